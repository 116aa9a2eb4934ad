// How quickly the Browse page's built-in browser shows a copy of 500 pages
// with a style sheet and pictures: from its folder, and from its zip
// archive (extracted for browsing first), until the start page has loaded
// with every picture. Needs a display:
//   xvfb-run -a build/bin/bench_browse
// Goal: the start page shown in under 1 s.
#include "BenchSupport.h"
#include "GuiBench.h"

#include "archive/ZipArchive.h"
#include "archive/ZipBrowser.h"
#include "core/App.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/WindowThread.h"
#include "ui/browse/BrowserProfile.h"
#include "ui/browse/FormBrowser.h"
#include "ui/main/FormArvelo.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace arvelo;
using namespace arvelo::bench;

namespace {

constexpr int kPages = 500;
constexpr int kPictures = 20;
constexpr const char *kSite = "www.site.example/";

std::string Png(int width, int height, int shade)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + shade) % 256, (y * 5 + shade) % 256, shade % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A copy of kPages pages under folder: a start page linking to every page
// and showing every picture, each page showing two of them. Its files, relative.
StringList MakeCopy(const std::string &folder)
{
    StringList files;
    auto write = [&](const std::string &name, const std::string &bytes) {
        ForceFolders(ExtractFilePath(folder + name));
        CreateOrReplaceFile(folder + name, bytes);
        files.push_back(name);
    };
    const std::string site = kSite;
    write(site + "css/site.css", "body { font-family: sans-serif; margin: 12px 24px; background: #f4f2ee; }\n"
                                 "img { margin: 2px; border: 1px solid #888; } a { color: #336699; }\n");
    for (int i = 0; i < kPictures; ++i)
        write(site + "img/picture" + std::to_string(i) + ".png", Png(160, 120, i * 11));
    const std::string text(1500, 'x');
    std::string start = "<!DOCTYPE html><html><head><title>Start</title><link rel=\"stylesheet\" href=\"css/site.css\">"
                        "</head><body><h1>A copied site</h1><p>";
    for (int i = 0; i < kPictures; ++i)
        start += "<img src=\"img/picture" + std::to_string(i) + ".png\" alt=\"\">";
    start += "</p><ul>";
    for (int i = 1; i < kPages; ++i) {
        const std::string name = "section" + std::to_string(i / 50) + "/page" + std::to_string(i) + ".html";
        start += "<li><a href=\"" + name + "\">Page " + std::to_string(i) + "</a></li>";
        write(site + name, "<!DOCTYPE html><html><head><title>Page " + std::to_string(i) +
                               "</title><link rel=\"stylesheet\" href=\"../css/site.css\"></head><body><p>"
                               "<img src=\"../img/picture" + std::to_string(i % kPictures) + ".png\" alt=\"\">"
                               "<img src=\"../img/picture" + std::to_string((i + 1) % kPictures) + ".png\" alt=\"\">"
                               "</p><p>" + text + "</p><a href=\"../index.html\">Start</a></body></html>");
    }
    write(site + "index.html", start + "</ul></body></html>");
    return files;
}

// Milliseconds from the action to the Browse page's browser showing the
// page (every picture loaded), or -1 after 30 s.
double TimeToShow(TFormBrowser &browser, const std::string &page, const std::function<void()> &action)
{
    double ms = -1;
    QElapsedTimer clock;
    auto connection = QObject::connect(&browser, &TFormBrowser::LoadFinished, [&] {
        if (ms < 0 && browser.Address().toStdString() == page)
            ms = clock.nsecsElapsed() / 1e6;
    });
    clock.start();
    action();
    PumpEventsUntil([&] { return ms >= 0 || clock.elapsed() > 30000; });
    QObject::disconnect(connection);
    return ms;
}

// The web view paints on the window thread: a gap during a QQuickWidget's
// paint (event 12) is the page drawn in software, not a file answered.
void ReportGaps(double longest, const std::vector<std::pair<qint64, std::string>> &gaps)
{
    Report("  longest window-thread gap", longest, "ms");
    for (const auto &[gap, during] : gaps)
        std::printf("    %lld ms during %s\n", static_cast<long long>(gap), during.c_str());
}

int PicturesShown(TFormBrowser &browser)
{
    int shown = -1;
    browser.View()->page()->runJavaScript(
        QStringLiteral("Array.from(document.images).filter(i => i.complete && i.naturalWidth > 0).length"),
        [&](const QVariant &value) { shown = value.toInt(); });
    PumpEventsUntil([&] { return shown >= 0; });
    return shown;
}

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage", 0);
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    QTemporaryDir work;
    const std::string home = work.path().toStdString() + "/home/";
    ::setenv("TMPDIR", work.path().toUtf8().constData(), 1);
    UseFreshHome(home);

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    RegisterLocalPageScheme();
    QApplication application(argc, argv);
    TAVApp app;
    app.RunFirstRun();

    const std::string copy = home + "copy/";
    const StringList files = MakeCopy(copy);
    const std::string archive = home + "site.zip";
    TZipArchive zip;
    zip.ZipFileName = archive;
    zip.BaseDirectory = copy;
    zip.FilesToProcess = files;
    zip.Add(0);

    auto window = std::make_unique<TFormArvelo>();
    window->resize(1100, 800);
    window->show();
    while (!window->windowHandle() || !window->windowHandle()->isExposed())
        QApplication::processEvents();
    auto *browser = window->findChild<QWidget *>(QStringLiteral("tsBrowse"))->findChild<TFormBrowser *>();
    QAction *browse = window->findChild<QAction *>(QStringLiteral("actBrowse"));
    QAction *homePage = window->findChild<QAction *>(QStringLiteral("actHome"));

    // The web engine started: the Browse page with nothing chosen.
    const double engine = TimeToShow(*browser, app.DownloadsFolder(), [&] { browse->trigger(); });

    // The files are answered on the window thread: how long it is away meanwhile.
    TLoopGapMonitor monitor;
    const std::string start = copy + kSite + "index.html";
    monitor.Start();
    const double folderFirst = TimeToShow(*browser, start, [&] { browser->Navigate(start, copy); });
    monitor.Stop();
    const double folderGap = monitor.LongestGapMs();
    const auto folderGaps = monitor.LongGaps();
    const int folderPictures = PicturesShown(*browser);
    const std::string other = copy + kSite + "section3/page150.html";
    TimeToShow(*browser, other, [&] { browser->Navigate(other, copy); });
    const double folderAgain = TimeToShow(*browser, start, [&] { browser->Navigate(start, copy); });

    // The archive chosen in the archive pane, its start page under Pages, then Browse.
    window->OpenTexts({archive}, TOpenSource::kDrop);
    PumpEventsUntil([&] { return window->Archives().CurrentArchive() && !window->Archives().Busy(); });
    auto *pages = window->findChild<QTreeView *>(QStringLiteral("tvPages"));
    window->findChild<QTabWidget *>(QStringLiteral("pcZips"))->setCurrentWidget(pages);
    for (int row = 0; row < pages->model()->rowCount(); ++row)
        if (window->Archives().PagesModel().Entry(row) == std::string(kSite) + "index.html")
            pages->setCurrentIndex(pages->model()->index(row, 0));
    const std::string extracted = IncludeTrailingSlash(app.TempFolder()) + kSite + "index.html";
    auto browseArchive = [&] {
        homePage->trigger();
        return TimeToShow(*browser, extracted, [&] { browse->trigger(); });
    };
    monitor.Start();
    const double zipFirst = browseArchive();
    monitor.Stop();
    const double zipGap = monitor.LongestGapMs();
    const auto zipGaps = monitor.LongGaps();
    const int zipPictures = PicturesShown(*browser);
    const double zipAgain = browseArchive();

    std::printf("browse (Xvfb; %d pages, %d pictures of 160x120, one style sheet; archive %lld KB)\n", kPages, kPictures,
                static_cast<long long>(ReadFileBytes(archive).size() / 1024));
    Report("web engine started, Downloads folder shown", engine, "ms");
    Report("folder copy: start page shown", folderFirst, "ms (goal < 1000)");
    Report("  pictures loaded", folderPictures, "");
    ReportGaps(folderGap, folderGaps);
    Report("folder copy: start page shown again", folderAgain, "ms (goal < 1000)");
    Report("zip copy: extracted and start page shown", zipFirst, "ms (goal < 1000)");
    Report("  pictures loaded", zipPictures, "");
    ReportGaps(zipGap, zipGaps);
    Report("zip copy: extraction current, start page shown", zipAgain, "ms (goal < 1000)");
    const bool met = folderFirst >= 0 && folderFirst < 1000 && folderAgain >= 0 && folderAgain < 1000 && zipFirst >= 0 &&
                     zipFirst < 1000 && zipAgain >= 0 && zipAgain < 1000 && folderPictures == kPictures &&
                     zipPictures == kPictures;
    std::printf("  %s\n", met ? "all goals met" : "GOAL MISSED");
    window.reset();
    return met ? 0 : 1;
}
