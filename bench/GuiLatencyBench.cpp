// How responsive the main window stays while it copies a real site: the
// window copies python3.11-doc from nginx on loopback with 10 connections
// under the offscreen platform, once showing Connections and once Tasks,
// while every gap of the window thread's event loop is recorded; then the
// chart of a 24-hour run is drawn; and arvelo-cli copies the same site in
// the same run for comparison. The editors are opened over 200 profiles and
// 50 file-type groups of 20 extensions (goals: open in under 200 ms, show
// another profile in under 50 ms).
// The task pane lists a category of 2,000 tasks (goal: under 1 s), the run
// dialog opens on a task of 100,000 items (under 100 ms) and that task's
// reports are written with no gap over 50 ms.
// The copies are made with the Connections, the Tasks and the Explore page shown.
//   build/bin/bench_gui_latency [--scenario connections|tasks|explore|chart|editors|pane] [--runs N] [SITE]
// Goals: no gap over 50 ms; the status panel repaints at most 4 times a
// second and the chart once a second; the 24-hour chart repaints in under
// 20 ms; the window's copy takes at most 10% longer than arvelo-cli's.

#include "BenchSupport.h"
#include "GuiBench.h"

#include "core/App.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "crawl/Engine.h"
#include "crawl/RunEvents.h"
#include "model/Profile.h"
#include "model/Task.h"
#include "support/NginxServer.h"
#include "model/FileTypes.h"
#include "ui/editors/DlgEditProfile.h"
#include "ui/editors/DlgEditTask.h"
#include "model/ItemList.h"
#include "monitor/Reports.h"
#include "schedule/RunChoice.h"
#include "ui/main/FormArvelo.h"
#include "ui/monitor/DlgTaskReport.h"
#include "ui/monitor/FormStatus.h"
#include "ui/schedule/DlgRunTask.h"
#include "ui/schedule/FormScheduler.h"

#include <QChartView>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cstdlib>
#include <sys/stat.h>

namespace arvelo::bench {
namespace {

constexpr int kConnections = 10;

struct TCopyFigures {
    double seconds = 0, longestGapMs = 0, statusPaintsPerSecond = 0, chartPaintsPerSecond = 0;
    size_t longGaps = 0;
    int64_t files = 0;
};

// Waits, with the window thread's events running, until the condition holds.
// The loop sleeps between events as the program's own does: a loop that
// spins would take a core from the copy it measures.
bool Wait(const std::function<bool()> &condition, double seconds)
{
    if (condition())
        return true;
    Stopwatch clock;
    QEventLoop loop;
    QTimer check;
    bool met = false;
    QObject::connect(&check, &QTimer::timeout, [&] {
        met = condition();
        if (met || clock.Seconds() > seconds)
            loop.quit();
    });
    check.start(10);
    loop.exec();
    return met;
}

TCopyFigures CopyWithWindow(const std::string &home, const std::string &address, const char *page)
{
    UseFreshHome(home);
    TCopyFigures figures;
    TAVApp app;
    app.RunFirstRun();
    app.SetNoAds(true);
    app.SetConnections(kConnections);
    app.SetSaveMode(1);
    app.SetBrowser("/bin/true"); // the reports at the end open nowhere
    // The site's own files only: nothing is fetched beyond loopback.
    TAVProfile profile;
    profile.file = app.ProfilesFolder() + "Site.avp";
    profile.profileName = "Site";
    profile.resourceLocation = locStartSite;
    profile.Save();

    TFormArvelo window;
    window.resize(1000, 700);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    window.findChild<QAction *>(QString::fromLatin1(page))->trigger();
    Wait([] { return false; }, 0.3); // the page laid out and painted before counting
    TPaintCounter statusPaints(window.findChild<QProgressBar *>(QStringLiteral("gaugePages")));
    TPaintCounter chartPaints(window.findChild<QChartView *>(QStringLiteral("chartStats"))->viewport());
    bool ended = false;
    QObject::connect(&window.Events(), &TRunEvents::RunEnded, [&](TAVTask *) { ended = true; });

    TLoopGapMonitor monitor;
    monitor.Start();
    Stopwatch clock;
    auto *profiles = window.findChild<QComboBox *>(QStringLiteral("cmbProfile"));
    profiles->setCurrentIndex(profiles->findText(QStringLiteral("Site")));
    // Typed as the keyboard does: into the combo box, which has the focus.
    auto *urls = window.findChild<QComboBox *>(QStringLiteral("cmbURL"));
    urls->setFocus();
    QTest::keyClicks(urls, QString::fromStdString(address));
    QTest::keyClick(urls, Qt::Key_Return);
    // GO shows the Tasks page; the page measured is shown again at once.
    window.findChild<QAction *>(QString::fromLatin1(page))->trigger();
    if (!Wait([&] { return ended; }, 1800))
        std::printf("the window's copy did not end in 30 minutes\n");
    figures.seconds = clock.Seconds();
    monitor.Stop();
    figures.longestGapMs = monitor.LongestGapMs();
    figures.longGaps = monitor.LongGaps().size();
    for (const auto &[gap, event] : monitor.LongGaps())
        std::printf("  gap of %lld ms after %s\n", static_cast<long long>(gap), event.c_str());
    auto &slow = static_cast<TTimedApplication *>(qApp)->slowEvents;
    for (const auto &[took, event] : slow)
        std::printf("  %s took %lld ms\n", event.c_str(), static_cast<long long>(took));
    slow.clear();
    figures.statusPaintsPerSecond = statusPaints.MostInOneSecond();
    figures.chartPaintsPerSecond = chartPaints.MostInOneSecond();
    if (!window.Engine().tasks.Tasks().empty())
        figures.files = window.Engine().tasks.Tasks().front()->pagesSaved +
                        window.Engine().tasks.Tasks().front()->resourcesSaved;
    return figures;
}

double CopyWithCli(const std::string &home, const std::string &address)
{
    UseFreshHome(home);
    QProcess cli;
    cli.setProgram(QStringLiteral(ARVELO_CLI_PATH));
    cli.setArguments({QStringLiteral("copy"), QString::fromStdString(address), QString::fromStdString(home + "copy"),
                      QStringLiteral("--connections"), QString::number(kConnections), QStringLiteral("--resources"),
                      QStringLiteral("site"), QStringLiteral("--quiet")});
    Stopwatch clock;
    cli.start();
    cli.waitForFinished(1800 * 1000);
    // 4: done, with addresses that failed (the site links to a page it lacks).
    if (cli.exitCode() != 0 && cli.exitCode() != 4)
        std::printf("arvelo-cli ended with %d: %s\n", cli.exitCode(), cli.readAllStandardError().constData());
    return clock.Seconds();
}

void ChartOfADay(const std::string &home)
{
    UseFreshHome(home);
    TAVApp app;
    TFormStatus panel;
    panel.resize(900, 240);
    panel.show();
    (void)QTest::qWaitForWindowExposed(&panel);
    auto *view = panel.findChild<QChartView *>(QStringLiteral("chartStats"));
    TLoopGapMonitor monitor;
    monitor.Start();
    for (int second = 1; second <= 86400 + 86400 / 60; ++second)
        panel.AddSample(kConnections, second, 1, second * 37.5 + (second % 97) * 3.0);
    Wait([] { return false; }, 1.5); // the graph's next batch
    monitor.Stop();
    Report("24-hour chart: samples kept", static_cast<double>(panel.Samples().Samples().size()), "");
    Report("24-hour chart: longest gap, samples added and graph redrawn", monitor.LongestGapMs(), "ms (goal < 20)");
    Stopwatch clock;
    constexpr int kRepaints = 20;
    for (int i = 0; i < kRepaints; ++i)
        view->viewport()->repaint();
    Report("24-hour chart: one repaint", clock.Seconds() * 1000 / kRepaints, "ms (goal < 20)");

    // A run whose samples come ten times a second (as fast as a copy of a few
    // seconds gives none): the graph still redraws at most once a second.
    panel.ClearStats();
    TPaintCounter chartPaints(view->viewport());
    QTimer samples;
    int second = 0;
    QObject::connect(&samples, &QTimer::timeout, [&] {
        ++second;
        panel.AddSample(kConnections, second, 1, second * 40.0);
    });
    samples.start(100);
    Wait([] { return false; }, 5);
    samples.stop();
    Report("live chart: samples", second, "");
    Report("live chart: paints, most in one second", chartPaints.MostInOneSecond(), "(goal <= 1)");
}

// The editors over a large store: 200 profiles and 50 file-type groups of
// 20 extensions. Each editor is opened, then profiles are switched.
void EditorsOverALargeStore(const std::string &home)
{
    UseFreshHome(home);
    TAVApp app;
    app.RunFirstRun();
    for (int g = 0; g < 50; ++g) {
        std::string extensions;
        for (int e = 0; e < 20; ++e)
            extensions += ".g" + std::to_string(g) + "e" + std::to_string(e) + ";";
        WriteFileTypeGroup("Group " + std::to_string(g), extensions);
    }
    for (int p = 0; p < 200; ++p) {
        TAVProfile profile;
        profile.file = app.ProfilesFolder() + "Profile " + std::to_string(p) + ".avp";
        profile.profileName = "Profile " + std::to_string(p);
        profile.depth = p % 5;
        profile.fileTypes = {".g" + std::to_string(p % 50) + "e1", ".html"};
        profile.urlFiltersInclude = {"[PL]docs,manual", "[AL]en"};
        profile.Save();
    }
    TAVTask task;
    task.taskName = "site";
    task.category = "General";
    task.taskFile = app.TasksFolder() + "General/site.avt";
    task.url = "http://127.0.0.1/";
    task.intranetMode = true;
    task.destination = app.LocalIntranetFolder();

    Stopwatch open;
    auto taskEditor = std::make_unique<TdlgEditTask>(task, TTaskEditTitle::kCreate, StringList{}, nullptr);
    taskEditor->show();
    (void)QTest::qWaitForWindowExposed(taskEditor.get());
    Report("task editor: opens", open.Seconds() * 1000, "ms (goal < 200)");
    double slowest = 0;
    for (int p = 1; p <= 20; ++p) {
        Stopwatch fill;
        taskEditor->cmbProfile->setCurrentIndex(p * 9);
        Q_EMIT taskEditor->cmbProfile->activated(p * 9);
        QCoreApplication::processEvents();
        slowest = std::max(slowest, fill.Seconds() * 1000);
    }
    Report("task editor: profile switch, slowest of 20", slowest, "ms (goal < 50)");
    taskEditor.reset();

    Stopwatch openProfiles;
    auto profiles = std::make_unique<TdlgEditProfile>();
    profiles->show();
    (void)QTest::qWaitForWindowExposed(profiles.get());
    Report("profiles editor: opens", openProfiles.Seconds() * 1000, "ms (goal < 200)");
    slowest = 0;
    for (int p = 1; p <= 20; ++p) {
        Stopwatch fill;
        profiles->lvProfiles->setCurrentIndex(profiles->lvProfiles->model()->index(p * 9, 0));
        QCoreApplication::processEvents();
        slowest = std::max(slowest, fill.Seconds() * 1000);
    }
    Report("profiles editor: profile switch, slowest of 20", slowest, "ms (goal < 50)");
}

// The task pane over a category of 2,000 tasks, and the run dialog and the
// reports of a task whose state file holds 100,000 items.
void TaskPaneOverManyTasks(const std::string &home)
{
    UseFreshHome(home);
    TAVApp app;
    app.RunFirstRun();
    app.SetBrowser("/bin/true");
    for (int t = 0; t < 2000; ++t) {
        TAVTask task;
        task.taskName = "Task " + std::to_string(t);
        task.category = "Many";
        task.taskFile = app.TasksFolder() + "Many/" + task.taskName + ".avt";
        task.url = "http://127.0.0.1/" + std::to_string(t) + "/";
        task.status = t % 2 ? tsTaskComplete : tsUnscheduled;
        task.intranetMode = true;
        task.destination = home + "copy/";
        task.Save();
    }
    TAVTask big;
    big.taskName = "Big";
    big.category = "General";
    big.taskFile = app.TasksFolder() + "General/Big.avt";
    big.url = "http://www.site.example/index.html";
    big.status = tsTaskComplete;
    big.intranetMode = true;
    big.destination = home + "copy/";
    std::string state;
    const std::string separator(kFieldSeparator);
    for (int i = 0; i < 100000; ++i) {
        const bool page = i % 4 == 0;
        state += "http://www.site.example/" + std::to_string(i) + (page ? ".html" : ".png") + "\r\n10" + separator +
                 separator + (page ? "HTML" : "Images") + separator + separator + "1" + separator +
                 "http://www.site.example/index.html" + separator + separator + "1" + separator + "Title " +
                 std::to_string(i) + separator + "1234" + separator + "\r\n";
    }
    WriteFileAtomic(big.StateFile(), state);
    big.pagesSaved = big.totalPages = 25000;
    big.resourcesSaved = big.totalResources = 75000;
    big.Save();

    TFormArvelo window;
    window.resize(1000, 700);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    window.findChild<QAction *>(QStringLiteral("actTasks"))->trigger();
    auto *pane = window.findChild<TFormScheduler *>(QStringLiteral("FormScheduler"));
    Wait([] { return false; }, 0.3);
    Stopwatch list;
    pane->ShowCategory("Many");
    QCoreApplication::processEvents();
    Report("task pane: a category of 2,000 tasks lists", list.Seconds() * 1000, "ms (goal < 1000)");
    Report("task pane: rows", pane->lvTasks->model()->rowCount(), "");

    pane->ShowCategory("General");
    TAVTask *task = window.Engine().tasks.Find(big.taskFile);
    Stopwatch open;
    const bool asks = NeedsRunChoice(*task);
    TdlgRunTask dialog(*task, &window);
    dialog.show();
    (void)QTest::qWaitForWindowExposed(&dialog);
    Report("run dialog: opens over 100,000 items", open.Seconds() * 1000, asks ? "ms (goal < 100)" : "ms (not asked!)");
    dialog.reject();

    TLoopGapMonitor monitor;
    monitor.Start();
    Stopwatch reports;
    pane->OpenReportWindow(*window.Engine().tasks.Find(big.taskFile));
    QPointer<TdlgTaskReport> watched(pane->findChild<TdlgTaskReport *>());
    Wait([&] { return watched.isNull(); }, 600);
    monitor.Stop();
    Report("reports of 100,000 items: written", reports.Seconds(), "s");
    Report("reports of 100,000 items: longest gap of the window thread", monitor.LongestGapMs(), "ms (goal <= 50)");
    for (const auto &[gap, event] : monitor.LongGaps())
        std::printf("  gap of %lld ms after %s\n", static_cast<long long>(gap), event.c_str());
    auto &slow = static_cast<TTimedApplication *>(qApp)->slowEvents;
    for (const auto &[took, event] : slow)
        std::printf("  %s took %lld ms\n", event.c_str(), static_cast<long long>(took));
    slow.clear();
}

} // namespace
} // namespace arvelo::bench

int main(int argc, char **argv)
{
    using namespace arvelo;
    using namespace arvelo::bench;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string scenario, site = "/usr/share/doc/python3.11/html";
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--scenario" && i + 1 < argc)
            scenario = argv[++i];
        else if (argument == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            site = argument;
    }
    QTemporaryDir work;
    ::setenv("TMPDIR", work.path().toUtf8().constData(), 1);
    TTimedApplication application(argc, argv);
    const std::string root = work.path().toStdString() + "/";
    if (scenario.empty() || scenario == "chart")
        ChartOfADay(root + "chart/");
    if (scenario.empty() || scenario == "editors")
        EditorsOverALargeStore(root + "editors/");
    if (scenario.empty() || scenario == "pane")
        TaskPaneOverManyTasks(root + "pane/");
    if (scenario == "chart" || scenario == "editors" || scenario == "pane")
        return 0;
    if (!FolderExists(site)) {
        std::printf("no site at %s (scripts/setup installs python3.11-doc)\n", site.c_str());
        return 1;
    }
    test::TNginxServer server(site, "    access_log off;\n");
    if (!server.Running()) {
        std::printf("nginx did not start: %s\n", server.Error().c_str());
        return 1;
    }
    const std::string address = server.URL("/index.html");
    // A copy of this site takes about a second, which varies by a tenth
    // from one copy to the next: each is made several times, the copies of
    // both programs taking turns, and the medians are compared.
    struct TPage {
        const char *action;
        std::string name;
        std::vector<TCopyFigures> copies;
    };
    std::vector<TPage> pages = {{"actConnections", "connections", {}}, {"actTasks", "tasks", {}},
                                {"actExplore", "explore", {}}};
    std::erase_if(pages, [&](const TPage &page) { return !scenario.empty() && scenario != page.name; });
    std::vector<double> cli;
    int run = 0;
    for (int turn = 0; turn < runs; ++turn) {
        cli.push_back(CopyWithCli(root + "cli" + std::to_string(turn) + "/", address));
        for (TPage &page : pages)
            page.copies.push_back(CopyWithWindow(root + "window" + std::to_string(run++) + "/", address, page.action));
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double cliMedian = median(cli);
    Report(("arvelo-cli: copy, median of " + std::to_string(runs)).c_str(), cliMedian, "s");
    for (const TPage &page : pages) {
        std::vector<double> seconds;
        TCopyFigures worst;
        for (const TCopyFigures &copy : page.copies) {
            seconds.push_back(copy.seconds);
            worst.files = copy.files;
            worst.longestGapMs = std::max(worst.longestGapMs, copy.longestGapMs);
            worst.longGaps += copy.longGaps;
            worst.statusPaintsPerSecond = std::max(worst.statusPaintsPerSecond, copy.statusPaintsPerSecond);
            worst.chartPaintsPerSecond = std::max(worst.chartPaintsPerSecond, copy.chartPaintsPerSecond);
        }
        std::printf("Window showing %s:\n", page.name.c_str());
        Report("  files saved", static_cast<double>(worst.files), "");
        Report("  copy, median", median(seconds), "s");
        Report("  copy against arvelo-cli", 100.0 * (median(seconds) / cliMedian - 1), "% (goal <= 10)");
        Report("  longest gap of the window thread", worst.longestGapMs, "ms (goal <= 50)");
        Report("  gaps over 50 ms", static_cast<double>(worst.longGaps), "");
        Report("  status panel paints, most in one second", worst.statusPaintsPerSecond, "(goal <= 4)");
        Report("  chart paints, most in one second", worst.chartPaintsPerSecond, "(goal <= 1)");
    }
    return 0;
}
