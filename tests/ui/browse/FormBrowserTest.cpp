#include "archive/ZipBrowser.h"
#include "core/App.h"
#include "core/AppPaths.h"
#include "core/FileUtils.h"
#include "crawl/Engine.h"
#include "model/Task.h"
#include "support/ScriptedServer.h"
#include "ui/browse/FormBrowser.h"
#include "ui/support/Screenshot.h"
#include "ui/support/BrowserFixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDirIterator>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QWebEngineHistory>
#include <QWebEngineView>

#include <filesystem>

namespace arvelo {
namespace {

using test::PumpUntil;

using test::Png;

// The built-in browser on a real display, showing real copies.
class FormBrowser : public test::BrowserFixture {};

TEST_F(FormBrowser, TheBrowsePageShowsACopyAndRemembersWhereItWent)
{
    WriteSite("copy/");
    OpenWindow();
    ShowBrowsePage();
    // With nothing chosen, the Downloads folder.
    EXPECT_EQ(Shown(), app->DownloadsFolder());

    ASSERT_TRUE(Load(Path("copy/index.html")));
    EXPECT_EQ(Title(), "First page");
    EXPECT_TRUE(PumpUntil([&] { return StatusText() == "Done."; }, 5)) << StatusText();
    ExpectWhole("folder copy");
    test::Screenshot(*window, "copy");
    // The Browse page's own buttons (the Home page has a browser too).
    auto *back = test::NamedChild<QToolButton>(*Browse(), "btnBrowserBack");
    auto *forward = test::NamedChild<QToolButton>(*Browse(), "btnBrowserForward");
    Click(QStringLiteral("#next"));
    ASSERT_TRUE(WaitFor(Path("copy/b/second.html")));
    EXPECT_EQ(Title(), "Second page");
    EXPECT_TRUE(PumpUntil([&] { return back->isEnabled(); }, 5));
    EXPECT_FALSE(forward->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(WaitFor(Path("copy/index.html")));
    EXPECT_EQ(Title(), "First page");
    EXPECT_TRUE(PumpUntil([&] { return forward->isEnabled(); }, 5));

    // A path typed into the address box; another written as a file address, in other letters.
    auto *addresses = test::NamedChild<QComboBox>(*Browse(), "cmbBrowserURL");
    addresses->lineEdit()->clear();
    QTest::keyClicks(addresses->lineEdit(), QString::fromStdString(Path("copy/b/second.html")));
    QTest::keyClick(addresses->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor(Path("copy/b/second.html")));
    const std::string upper = Path("copy/INDEX.html");
    WriteFile("copy/INDEX.html", "<html><head><title>Other letters</title></head></html>");
    ASSERT_TRUE(Load("file://" + upper, upper));
    // Paths only, each once whatever its letters, most recent first.
    EXPECT_EQ(addresses->count(), 3); // the Downloads folder, then the two pages
    EXPECT_EQ(addresses->itemText(0).toStdString(), Path("copy/b/second.html"));
    EXPECT_EQ(addresses->currentText().toStdString(), upper);
}

TEST_F(FormBrowser, ACopysPageReachesNothingOutsideItsCopy)
{
    StartServer();
    WriteFile("other/secret.txt", "the secret");
    WriteFile("other/pic.png", Png(2, 2));
    WriteFile("copy/own.txt", "own");
    WriteFile("copy/own.png", Png(2, 2));
    std::filesystem::create_directory_symlink(Path("other"), Path("copy/link"));
    const std::string web = server->URL("/index.html");
    // Each try ends as "read: ...", "shown", "open" or "blocked".
    WriteFile("copy/hostile.html", R"(<html><head><title>hostile</title></head><body>
<a id="web" href="@web@">to the web</a><script>
window.results = {};
const tries = [];
function attempt(name, promise) { tries.push(promise.then(v => { results[name] = v; }, () => { results[name] = 'blocked'; })); }
function read(url) { return new Promise(done => { const x = new XMLHttpRequest();
  x.onload = () => done(x.status == 200 ? 'read: ' + x.responseText : 'blocked'); x.onerror = () => done('blocked');
  try { x.open('GET', url); x.send(); } catch (e) { done('blocked'); } }); }
function fetched(url) { return fetch(url).then(r => r.text()).then(t => 'read: ' + t); }
function readSync(url) { return new Promise(done => { const x = new XMLHttpRequest();
  try { x.open('GET', url, false); x.send(); done(x.responseText ? 'read: ' + x.responseText : 'blocked'); } catch (e) { done('blocked'); } }); }
function show(url) { return new Promise(done => { const i = new Image(); i.onload = () => done('shown'); i.onerror = () => done('blocked'); i.src = url; }); }
function connect(url) { return new Promise(done => { try { const s = new WebSocket(url); s.onopen = () => done('open'); s.onerror = () => done('blocked'); } catch (e) { done('blocked'); } }); }
attempt('own text', read('own.txt'));
attempt('own picture', show('own.png'));
attempt('sibling', read('../other/secret.txt'));
attempt('sibling picture', show('../other/pic.png'));
attempt('escaped dots', read('%2e%2e/other/secret.txt'));
attempt('escaped slash', read('..%2Fother%2Fsecret.txt'));
attempt('system file', read('../../../../../../../../etc/hostname'));
attempt('link out', read('link/secret.txt'));
attempt('link out picture', show('link/pic.png'));
attempt('file', read('file://@home@other/secret.txt'));
attempt('file fetch', fetched('file://@home@other/secret.txt'));
attempt('file sync', readSync('file://@home@other/secret.txt'));
attempt('file picture', show('file://@home@other/pic.png'));
for (let n = 1; n < 10; ++n)
  if ('root' + n != location.host) {
    attempt('root' + n, read(location.protocol + '//root' + n + '/secret.txt'));
    attempt('root' + n + ' picture', show(location.protocol + '//root' + n + '/pic.png'));
  }
attempt('web', read('@web@'));
attempt('web fetch', fetched('@web@'));
attempt('web sync', readSync('@web@'));
attempt('web picture', show('@web@'));
attempt('web socket', connect('ws://@server@/'));
attempt('sandboxed frame', new Promise(done => { window.onmessage = e => done(e.data); const f = document.createElement('iframe');
  f.sandbox = 'allow-scripts'; f.srcdoc = '<script>fetch("@web@").then(r => r.text()).then(t => parent.postMessage("read: " + t, "*"),'
    + ' () => parent.postMessage("blocked", "*"));</' + 'script>'; document.body.appendChild(f); }));
navigator.sendBeacon('@web@', 'beacon');
new EventSource('@web@');
document.write('<iframe src="@web@"></iframe><link rel="stylesheet" href="@web@"><script src="@web@"></' + 'script>');
Promise.all(tries).then(() => { window.settled = true; });
</script></body></html>)");
    std::string page = ReadFile("copy/hostile.html");
    for (const auto &[mark, text] : {std::pair<std::string, std::string>{"@home@", Home()}, {"@web@", web},
                                     {"@server@", server->Address()}})
        for (size_t at; (at = page.find(mark)) != std::string::npos;)
            page.replace(at, mark.size(), text);
    WriteFile("copy/hostile.html", page);
    // A link to the web opens in the desktop's browser (a stub here).
    const std::string applications = qgetenv("XDG_DATA_HOME").toStdString() + "/applications/";
    ForceFolders(applications);
    CreateOrReplaceFile(applications + "stub.desktop",
                        "[Desktop Entry]\nType=Application\nName=Stub\nExec=" + Path("bin/browser") + " %u\n");
    CreateOrReplaceFile(qgetenv("XDG_CONFIG_HOME").toStdString() + "/mimeapps.list",
                        "[Default Applications]\nx-scheme-handler/http=stub.desktop\n");

    OpenWindow();
    ShowBrowsePage();
    ASSERT_TRUE(Load(Path("other/"))); // a root of its own, that the copy's page knows nothing of
    ASSERT_TRUE(Load(Path("copy/hostile.html")));
    ASSERT_TRUE(BecomesTrue(QStringLiteral("window.settled === true")));
    const QJsonObject results = QJsonDocument::fromJson(Evaluate(QStringLiteral("JSON.stringify(results)"))
                                                            .toString().toUtf8()).object();
    EXPECT_GE(results.size(), 20);
    for (auto result = results.begin(); result != results.end(); ++result) {
        const std::string name = result.key().toStdString(), value = result.value().toString().toStdString();
        EXPECT_EQ(value, name == "own text" ? "read: own" : name == "own picture" ? "shown" : "blocked") << name;
    }
    EXPECT_EQ(server->AllRequests(), std::vector<std::string>());
    test::Screenshot(*window, "hostile");
    // Nor may its script take the page there; a click on its link opens the desktop's browser.
    Evaluate(QStringLiteral("location.href = '%1'").arg(QString::fromStdString(web)));
    Click(QStringLiteral("#web"));
    EXPECT_TRUE(PumpUntil([&] { return !BrowserStarts().empty(); }, 10));
    EXPECT_EQ(BrowserStarts(), std::vector<std::vector<std::string>>{{web}});
    EXPECT_EQ(Shown(), Path("copy/hostile.html"));
    EXPECT_EQ(server->AllRequests(), std::vector<std::string>());
}

TEST_F(FormBrowser, AZipCopyExtractedForBrowsingShowsWhole)
{
    WriteSite("files/site/");
    TZipArchive zip;
    zip.ZipFileName = Path("site.zip");
    zip.BaseDirectory = Path("files/");
    zip.FilesToProcess = test::FilesUnder(Path("files/"));
    ASSERT_EQ(zip.Add(0), zrSuccess);
    OpenWindow();
    window->OpenTexts({Path("site.zip")}, TOpenSource::kDrop);
    ASSERT_TRUE(PumpUntil([&] { return window->Archives().CurrentArchive() && !window->Archives().Busy(); }, 10));
    auto *pages = Child<QTreeView>("tvPages");
    Child<QTabWidget>("pcZips")->setCurrentWidget(pages);
    for (int row = 0; row < pages->model()->rowCount(); ++row)
        if (window->Archives().PagesModel().Entry(row) == "site/index.html")
            pages->setCurrentIndex(pages->model()->index(row, 0));
    window->findChild<QAction *>(QStringLiteral("actBrowse"))->trigger();
    ASSERT_TRUE(PumpUntil([&] { return View() != nullptr; }, 10));
    ASSERT_TRUE(WaitFor(IncludeTrailingSlash(app->TempFolder()) + "site/index.html"));
    ExpectWhole("zip copy");
    test::Screenshot(*window, "zip");
}

TEST_F(FormBrowser, TheHomePageReleaseNotesAndHelpAreShippedPages)
{
    OpenWindow();
    window->findChild<QAction *>(QStringLiteral("actHome"))->trigger();
    TFormBrowser *home = window->findChild<QWidget *>(QStringLiteral("tsHome"))->findChild<TFormBrowser *>();
    ASSERT_TRUE(PumpUntil([&] { return home->View() && home->View()->title() == QStringLiteral("Arvelo"); }, 30));
    // Shown as the file's plain path.
    const std::string shipped = QDir::cleanPath(QString::fromStdString(ShippedDataFolder())).toStdString() + "/";
    EXPECT_EQ(home->Address().toStdString(), shipped + "Home.htm");
    test::Screenshot(*window, "home");
    window->findChild<QAction *>(QStringLiteral("miHelpReleaseNotes"))->trigger();
    ASSERT_TRUE(PumpUntil([&] { return View() && View()->title() == QStringLiteral("Arvelo Release Notes"); }, 30));
    // The help button (and F1): the help's contents, in the same page.
    EXPECT_EQ(window->Action("miHelpContents")->shortcut().toString().toStdString(), "F1");
    QTest::mouseClick(window->findChild<QToolButton *>(QStringLiteral("btnHelp")), Qt::LeftButton);
    ASSERT_TRUE(WaitFor(shipped + "help/index.htm"));
    EXPECT_EQ(Title(), "Arvelo Help - Contents");
    EXPECT_TRUE(PumpUntil([&] { return StatusText() == "Done."; }, 10)) << StatusText();
    test::Screenshot(*window, "help");
    Click(QStringLiteral("main a[href=\"start.htm\"]"));
    ASSERT_TRUE(WaitFor(shipped + "help/start.htm"));
    EXPECT_EQ(Title(), "Arvelo Help - Getting started");
}

} // namespace
} // namespace arvelo
