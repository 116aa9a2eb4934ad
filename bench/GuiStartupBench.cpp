// How quickly the program is there: from the start of main() to the main
// window shown, with 500 scheduled tasks on the active list; how quickly a
// second start of the real program hands its argument over and ends; how
// long applying a skin takes.

#include "GuiBench.h"

#include "core/App.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "crawl/Engine.h"
#include "model/Task.h"
#include "schedule/TaskManager.h"
#include "support/ChildProcess.h"
#include "ui/main/FormArvelo.h"
#include "ui/main/SingleInstance.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <memory>
#include <thread>

using namespace arvelo;

namespace {

constexpr int kTasks = 500;

// Scheduled tasks, so that all of them are on the active list.
void MakeTasks(const std::string &home)
{
    TAVApp app;
    app.RunFirstRun();
    TTaskManager tasks;
    for (int i = 0; i < kTasks; ++i) {
        auto task = std::make_unique<TAVTask>();
        task->taskName = "site " + std::to_string(i);
        task->category = "General";
        task->taskFile = app.TasksFolder() + "General/site " + std::to_string(i) + ".avt";
        task->url = "http://127.0.0.1:1/" + std::to_string(i) + "/";
        task->destination = home + "copies/" + std::to_string(i) + "/";
        task->intranetMode = true;
        // Far ahead: listed as scheduled, never started while measuring.
        task->schedule = "Once at 12/31/2099  3:00:00 AM";
        task->nextRun = TDateTime::FromParts(2099, 12, 31, 3);
        task->status = tsScheduled;
        tasks.Add(std::move(task));
    }
}

bool Serving(const std::string &home)
{
    const QString server = TSingleInstance::ServerPath(QString::fromStdString(home));
    for (int i = 0; i < 600; ++i) {
        QLocalSocket probe;
        probe.connectToServer(server);
        if (probe.waitForConnected(100))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir work;
    const std::string home = work.path().toStdString() + "/home/";
    ::setenv("TMPDIR", work.path().toUtf8().constData(), 1);
    bench::UseFreshHome(home);
    MakeTasks(home);
    const qint64 prepared = sinceStart.elapsed();

    // The window as main() shows it.
    QElapsedTimer clock;
    clock.start();
    QApplication application(argc, argv);
    TAVApp app;
    app.RunFirstRun();
    auto window = std::make_unique<TFormArvelo>();
    window->show();
    while (!window->isVisible() || !window->windowHandle() || !window->windowHandle()->isExposed())
        QApplication::processEvents();
    QApplication::processEvents();
    const qint64 shown = clock.elapsed();
    const size_t active = window->Engine().tasks.Tasks().size();

    // A skin applied, back and forth.
    constexpr int kApplies = 20;
    double longestApply = 0, totalApply = 0;
    for (int i = 0; i < kApplies; ++i) {
        app.SetSkin(i % 2 ? "Default" : "Graphite");
        QElapsedTimer apply;
        apply.start();
        window->ApplySkin();
        QApplication::processEvents();
        const double ms = apply.nsecsElapsed() / 1e6;
        longestApply = std::max(longestApply, ms);
        totalApply += ms;
    }
    window.reset();

    // The real program: the first start serves, a second hands over and ends.
    test::TChildProcess first({ARVELO_GUI_PATH});
    QElapsedTimer firstClock;
    firstClock.start();
    const bool serving = Serving(home);
    const qint64 firstServing = firstClock.elapsed();
    double longestHandOver = 0, totalHandOver = 0;
    constexpr int kSeconds = 5;
    int handedOver = 0;
    for (int i = 0; serving && i < kSeconds; ++i) {
        QElapsedTimer handOver;
        handOver.start();
        test::TChildProcess second({ARVELO_GUI_PATH, "nothing.txt"});
        const int status = second.Wait(10);
        const double ms = handOver.nsecsElapsed() / 1e6;
        if (status == 0)
            ++handedOver;
        longestHandOver = std::max(longestHandOver, ms);
        totalHandOver += ms;
    }
    first.Signal(SIGTERM);
    first.Wait(10);

    std::printf("gui_startup (offscreen, %zu tasks on the active list; %lld ms to make them)\n", active,
                static_cast<long long>(prepared));
    std::printf("  main window shown:            %lld ms (goal < 1500)\n", static_cast<long long>(shown));
    std::printf("  apply a skin:                 %.1f ms mean, %.1f ms longest of %d (goal < 100)\n",
                totalApply / kApplies, longestApply, kApplies);
    std::printf("  real first start serving:     %lld ms\n", static_cast<long long>(firstServing));
    std::printf("  second start hands over:      %.1f ms mean, %.1f ms longest, %d of %d ended with 0 (goal < 300)\n",
                handedOver ? totalHandOver / kSeconds : 0.0, longestHandOver, handedOver, kSeconds);
    const bool met = shown < 1500 && longestApply < 100 && serving && handedOver == kSeconds && longestHandOver < 300;
    std::printf("  %s\n", met ? "all goals met" : "GOAL MISSED");
    return met ? 0 : 1;
}
