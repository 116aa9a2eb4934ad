#pragma once

#include "ui/support/WindowFixture.h"

#include <QString>
#include <QVariant>

#include <string>

class QWebEngineView;

namespace arvelo {
class TFormBrowser;
}

namespace arvelo::test {

// A picture of the size, as PNG bytes.
std::string Png(int width, int height);

// The main window on a real display, driving the Browse page's built-in
// browser as a user does and asking its pages by script.
class BrowserFixture : public WindowFixture {
protected:
    void SetUp() override;
    // The window at a size that shows the pages whole.
    void OpenWindow();

    TFormBrowser *Browse() const;
    QWebEngineView *View() const;
    // The address the browser shows (a local page as its path).
    std::string Shown() const;
    std::string Title() const;
    std::string StatusText() const;
    // Waits for the Browse page's browser to show the page (its address as shown).
    bool WaitFor(const std::string &shown);
    bool Load(const std::string &address, const std::string &shown = {});
    // The Browse page as its link shows it, once its first page has loaded.
    void ShowBrowsePage();
    // The value of a script run in the page on show.
    QVariant Evaluate(const QString &script);
    bool BecomesTrue(const QString &script);
    // A click of the mouse on the element, as a user makes it.
    void Click(const QString &selector);

    // A site under folder: a page with a style sheet, two pictures, a font,
    // a script that reads the site's data, and a link on to a second page.
    void WriteSite(const std::string &folder);
    // The page on show is that site's first page with its style sheet, every
    // picture and font, and its script has run.
    void ExpectWhole(const std::string &what);
};

} // namespace arvelo::test
