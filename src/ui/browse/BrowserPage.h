#pragma once

#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

namespace arvelo {

// A page of the built-in browsers. A local page reaches the files of its
// own root and nothing else: a link to the web that the user clicks opens
// in the desktop's browser, and any other navigation or request that leaves
// the root is refused. Only the user opens a local page.
class TBrowserPage : public QWebEnginePage {
public:
    explicit TBrowserPage(QObject *parent);
    ~TBrowserPage() override;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    // Judges each request of the page's documents (files, scripts' requests,
    // frames), on the window thread.
    class TGuard : public QWebEngineUrlRequestInterceptor {
    public:
        explicit TGuard(TBrowserPage &page) : page_(page) {}
        void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    private:
        TBrowserPage &page_;
    };
    TGuard guard_{*this};
};

} // namespace arvelo
