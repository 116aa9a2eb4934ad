#include "ui/support/BrowserFixture.h"

#include "core/FileUtils.h"
#include "support/ScriptedServer.h"
#include "ui/browse/FormBrowser.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <memory>
#include <optional>

namespace arvelo::test {

std::string Png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

void BrowserFixture::SetUp()
{
    WindowFixture::SetUp();
    // The web engine's processes live through every test: their temporary
    // files go where no test's end removes them.
    static QTemporaryDir engineTemp;
    ::setenv("TMPDIR", engineTemp.path().toUtf8().constData(), 1);
}

void BrowserFixture::OpenWindow()
{
    WindowFixture::OpenWindow();
    window->resize(1100, 800);
}

TFormBrowser *BrowserFixture::Browse() const
{
    return window->findChild<QWidget *>(QStringLiteral("tsBrowse"))->findChild<TFormBrowser *>();
}

QWebEngineView *BrowserFixture::View() const { return Browse()->View(); }

std::string BrowserFixture::Shown() const { return Browse()->Address().toStdString(); }

std::string BrowserFixture::Title() const { return View()->title().toStdString(); }

std::string BrowserFixture::StatusText() const { return Child<QLabel>("lblStatus")->text().toStdString(); }

bool BrowserFixture::WaitFor(const std::string &shown)
{
    bool finished = false;
    // A load cut short by this one ends too: only the target's end counts.
    auto connection = QObject::connect(Browse(), &TFormBrowser::LoadFinished,
                                       [&] { finished = finished || Shown() == shown; });
    const bool ok = PumpUntil([&] { return finished; }, 30);
    QObject::disconnect(connection);
    return ok;
}

bool BrowserFixture::Load(const std::string &address, const std::string &shown)
{
    Browse()->Navigate(address);
    return WaitFor(shown.empty() ? address : shown);
}

void BrowserFixture::ShowBrowsePage()
{
    bool finished = false;
    auto connection = QObject::connect(Browse(), &TFormBrowser::LoadFinished, [&] { finished = true; });
    window->findChild<QAction *>(QStringLiteral("actBrowse"))->trigger();
    ASSERT_TRUE(PumpUntil([&] { return View() != nullptr && finished; }, 30));
    QObject::disconnect(connection);
}

QVariant BrowserFixture::Evaluate(const QString &script)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    View()->page()->runJavaScript(script, [result](const QVariant &value) { *result = value; });
    EXPECT_TRUE(PumpUntil([&] { return result->has_value(); }, 10)) << script.toStdString();
    return result->value_or(QVariant());
}

bool BrowserFixture::BecomesTrue(const QString &script)
{
    return PumpUntil([&] { return Evaluate(script).toBool(); }, 20);
}

void BrowserFixture::Click(const QString &selector)
{
    const QVariantList at = Evaluate(QStringLiteral("(() => { const e = document.querySelector('%1'); e.scrollIntoView();"
                                                    " const r = e.getBoundingClientRect();"
                                                    " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
                                         .arg(selector))
                                .toList();
    ASSERT_EQ(at.size(), 2) << selector.toStdString();
    QTest::mouseClick(View()->focusProxy(), Qt::LeftButton, {}, QPoint(at[0].toInt(), at[1].toInt()));
}

void BrowserFixture::WriteSite(const std::string &folder)
{
    QDirIterator fonts(QStringLiteral("/usr/share/fonts"), {QStringLiteral("*.ttf")}, QDir::Files,
                       QDirIterator::Subdirectories);
    ASSERT_TRUE(fonts.hasNext()) << "no font to copy";
    ASSERT_TRUE(CopyFileForce(fonts.next().toStdString(), Path(folder + "fonts/face.ttf")));
    WriteFile(folder + "index.html",
              "<html><head><title>First page</title><link rel=\"stylesheet\" href=\"css/site.css\">"
              "<script src=\"js/site.js\" defer></script></head><body><p class=\"face\">text</p>"
              "<img src=\"img/a.png\"><img src=\"img/b%20b.png\">"
              "<p><a id=\"next\" href=\"b/second.html\">next</a> <a href=\"data.json\">data</a></p></body></html>");
    WriteFile(folder + "b/second.html", "<html><head><title>Second page</title></head><body>two</body></html>");
    WriteFile(folder + "css/site.css", "@font-face { font-family: Face; src: url(../fonts/face.ttf); }\n"
                                       "body { background: rgb(1, 2, 3); color: white; } .face { font-family: Face; }");
    WriteFile(folder + "js/site.js", "const x = new XMLHttpRequest(); x.onload = () => {"
                                     " document.body.dataset.script = 'ran: ' + JSON.parse(x.responseText).answer; };"
                                     " x.open('GET', 'data.json'); x.send();");
    WriteFile(folder + "data.json", "{\"answer\": 42}");
    WriteFile(folder + "img/a.png", Png(64, 48));
    WriteFile(folder + "img/b b.png", Png(48, 48));
}

void BrowserFixture::ExpectWhole(const std::string &what)
{
    EXPECT_TRUE(BecomesTrue(QStringLiteral("document.readyState == 'complete' && document.fonts.status == 'loaded'")));
    EXPECT_EQ(Evaluate(QStringLiteral("document.styleSheets.length")).toInt(), 1) << what;
    EXPECT_EQ(Evaluate(QStringLiteral("getComputedStyle(document.body).backgroundColor")).toString().toStdString(),
              "rgb(1, 2, 3)")
        << what;
    EXPECT_EQ(Evaluate(QStringLiteral("Array.from(document.images).filter(i => i.naturalWidth > 0).length")).toInt(), 2)
        << what;
    EXPECT_EQ(Evaluate(QStringLiteral("Array.from(document.fonts).filter(f => f.status == 'loaded').length")).toInt(), 1)
        << what;
    EXPECT_TRUE(BecomesTrue(QStringLiteral("document.body.dataset.script == 'ran: 42'"))) << what;
}

} // namespace arvelo::test
