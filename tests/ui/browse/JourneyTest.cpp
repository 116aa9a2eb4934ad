#include "core/App.h"
#include "core/FileUtils.h"
#include "crawl/Engine.h"
#include "model/Task.h"
#include "schedule/TaskTable.h"
#include "support/NginxServer.h"
#include "support/ScriptedServer.h"
#include "ui/editors/DlgEditTask.h"
#include "ui/schedule/FormScheduler.h"
#include "ui/support/BrowserFixture.h"
#include "ui/support/Modal.h"
#include "ui/support/Screenshot.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace arvelo {
namespace {

using test::PumpUntil;

// A new user's first hour: a site copied from the first GO, watched in the
// task list and browsed offline in the built-in browser, as a folder and as
// an archive, and a copy set up in the task editor.
class Journey : public test::BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        WriteSite("site/");
        site = std::make_unique<test::TNginxServer>(Path("site"));
        ASSERT_TRUE(site->Running()) << site->Error();
        OpenWindow();
        window->resize(1280, 900);
    }

    TFormScheduler &Pane() const { return *Child<TFormScheduler>("FormScheduler"); }
    // The chosen row of the task list, and one column of it.
    std::string Chosen(int column = TTaskTableModel::colName) const
    {
        const QModelIndex current = Pane().lvTasks->currentIndex();
        return current.isValid() ? current.siblingAtColumn(column).data().toString().toStdString() : std::string();
    }
    // The address typed, the profile picked and GO pressed, as a user does.
    void Go(const std::string &profile)
    {
        TypeAddress(site->URL("/index.html"), profile);
        QTest::mouseClick(Child<QToolButton>("btnGo"), Qt::LeftButton);
    }
    // The chosen task's copy in the built-in browser (Task > Browse > Offline).
    void BrowseChosen()
    {
        for (QMenu *menu : window->findChildren<QMenu *>())
            if (menu->title() == QStringLiteral("&Task"))
                Q_EMIT menu->aboutToShow();
        QAction *integrated = Child<QAction>("miTaskOfflineIntegrated");
        ASSERT_TRUE(integrated->isEnabled());
        integrated->trigger();
    }
    // The files of a copy of the site under root, by their local names
    // (without the reports written beside them, whose names begin with "!").
    std::vector<std::string> CopiedSite(const std::string &root) const
    {
        std::vector<std::string> files = test::FilesUnder(root + "127.0.0.1_" + std::to_string(site->Port()) + "/");
        std::erase_if(files, [](const std::string &file) { return file.front() == '!'; });
        return files;
    }
    // The one task of that name the program holds.
    TAVTask *Task(const std::string &name) const
    {
        for (const auto &task : window->Engine().tasks.Tasks())
            if (task->taskName == name)
                return task.get();
        return nullptr;
    }
    std::string StartPage(const std::string &root) const
    {
        return root + "127.0.0.1_" + std::to_string(site->Port()) + "/index.html";
    }

    std::unique_ptr<test::TNginxServer> site;
};

TEST_F(Journey, TheFirstGoCopiesASiteThatBrowsesWholeOfflineAsAFolderAndAsAnArchive)
{
    const std::vector<std::string> siteFiles = {"b/second.html", "css/site.css", "data.json",     "fonts/face.ttf",
                                                "img/a.png",     "img/b b.png",  "index.html",    "js/site.js"};
    test::Screenshot(*window, "1-first-start");

    // Into the Personal Intranet with a profile a first start offers.
    QTest::mouseClick(Child<QToolButton>("btnIntranetMode"), Qt::LeftButton);
    Go("Whole site");
    // The Tasks page, the new task's row chosen while it runs.
    EXPECT_EQ(window->CurrentPage()->objectName().toStdString(), "tsTasks");
    ASSERT_EQ(window->Engine().tasks.Tasks().size(), 1u);
    EXPECT_EQ(Chosen(), window->Engine().tasks.Tasks().front()->taskName);
    EXPECT_EQ(Chosen(TTaskTableModel::colStatus), "Downloading...");
    test::Screenshot(*window, "2-running");
    ASSERT_TRUE(PumpUntil([&] { return Chosen(TTaskTableModel::colStatus) == "Task Complete"; }, 60))
        << Chosen(TTaskTableModel::colStatus);
    EXPECT_EQ(CopiedSite(app->LocalIntranetFolder()), siteFiles);
    test::Screenshot(*window, "3-complete");

    // Offline in the built-in browser: whole, and its link leads on within the copy.
    const size_t requests = site->AllRequests().size();
    BrowseChosen();
    ASSERT_TRUE(WaitFor(StartPage(app->LocalIntranetFolder())));
    ExpectWhole("folder copy");
    test::Screenshot(*window, "4-browsed");
    Click(QStringLiteral("#next"));
    ASSERT_TRUE(WaitFor(app->LocalIntranetFolder() + "127.0.0.1_" + std::to_string(site->Port()) + "/b/second.html"));
    EXPECT_EQ(Title(), "Second page");
    // A page of the copy reaches nothing outside it, on disk or on the network.
    WriteFile("secret.txt", "secret");
    Evaluate(QStringLiteral("window.tries = []; for (const url of ['%1', '%2']) { const x = new XMLHttpRequest();"
                            " x.onload = () => tries.push(x.status == 200 ? 'read' : 'blocked');"
                            " x.onerror = () => tries.push('blocked'); x.open('GET', url); x.send(); }")
                 .arg(QString::fromStdString(site->URL("/data.json")), QStringLiteral("../../../../secret.txt")));
    ASSERT_TRUE(BecomesTrue(QStringLiteral("tries.length == 2")));
    EXPECT_EQ(Evaluate(QStringLiteral("tries.join()")).toString().toStdString(), "blocked,blocked");
    EXPECT_EQ(site->AllRequests().size(), requests);

    // Into an archive: after a restart of the window its Browse extracts it and shows it whole.
    window->ShowPage(Child<QWidget>("tsTasks"));
    QTest::mouseClick(Child<QToolButton>("btnArveloMode"), Qt::LeftButton);
    Go("Whole site");
    const std::string zipTask = Chosen();
    ASSERT_TRUE(PumpUntil([&] { return Chosen(TTaskTableModel::colStatus) == "Zipped!"; }, 60))
        << Chosen(TTaskTableModel::colStatus);
    CloseWindow();
    OpenWindow();
    window->resize(1280, 900);
    window->ShowPage(Child<QWidget>("tsTasks"));
    TAVTask *zipped = Task(zipTask);
    ASSERT_NE(zipped, nullptr);
    Pane().ShowTask(zipped);
    ASSERT_EQ(Chosen(), zipTask);
    EXPECT_TRUE(FileExists(zipped->destination)) << zipped->destination;
    BrowseChosen();
    ASSERT_TRUE(WaitFor(StartPage(IncludeTrailingSlash(app->TempFolder()))));
    ExpectWhole("zip copy");
    EXPECT_EQ(CopiedSite(IncludeTrailingSlash(app->TempFolder())), siteFiles);
    test::Screenshot(*window, "5-zip-browsed");
    window->resize(540, 400);
    PumpUntil([] { return false; }, 0.3);
    test::Screenshot(*window, "5-zip-browsed-smallest");
    window->resize(1280, 900);

    // "Custom" sets the copy up in the editor, which starts it at once.
    window->ShowPage(Child<QWidget>("tsTasks"));
    bool startsNow = false;
    test::OnNextModal<TdlgEditTask>([&](TdlgEditTask &editor) {
        editor.ListView1->setCurrentRow(7);
        startsNow = editor.rbNow->isChecked();
        test::Screenshot(editor, "6-custom-schedule");
        QTest::mouseClick(editor.btnOK, Qt::LeftButton);
    });
    Go("Custom");
    EXPECT_TRUE(startsNow);
    EXPECT_EQ(window->CurrentPage()->objectName().toStdString(), "tsTasks");
    ASSERT_TRUE(PumpUntil([&] { return Chosen(TTaskTableModel::colStatus) == "Zipped!"; }, 60))
        << Chosen(TTaskTableModel::colStatus);
    EXPECT_EQ(Pane().lvTasks->model()->rowCount(), 3);
    // The panel shows the run's outcome as its row does (a gauge's caption, a blank, its percentage).
    EXPECT_TRUE(PumpUntil([&] { return Child<QProgressBar>("gaugePages")->text() == QStringLiteral("2/2 ->  100%"); }, 5))
        << Child<QProgressBar>("gaugePages")->text().toStdString();
    test::Screenshot(*window, "7-three-copies");
}

} // namespace
} // namespace arvelo
