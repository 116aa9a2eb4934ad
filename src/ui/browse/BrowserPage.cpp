#include "ui/browse/BrowserPage.h"

#include "ui/browse/BrowserProfile.h"

#include "core/Desktop.h"
#include "shell/LocalPages.h"

namespace arvelo {

TBrowserPage::TBrowserPage(QObject *parent) : QWebEnginePage(BrowserProfile(), parent)
{
    setUrlRequestInterceptor(&guard_);
}

// The guard goes before the page: no request may reach it meanwhile.
TBrowserPage::~TBrowserPage() { setUrlRequestInterceptor(nullptr); }

bool TBrowserPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    const bool user = isMainFrame && (type == NavigationTypeTyped || type == NavigationTypeBackForward ||
                                      type == NavigationTypeReload);
    if (LocalRequestAllowed(url, this->url(), user))
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (web && type == NavigationTypeLinkClicked)
        OpenUrl(url.toString(QUrl::FullyEncoded).toStdString());
    return false;
}

void TBrowserPage::TGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    using Info = QWebEngineUrlRequestInfo;
    const Info::NavigationType type = info.navigationType();
    const bool user = info.resourceType() == Info::ResourceTypeMainFrame &&
                      (type == Info::NavigationTypeTyped || type == Info::NavigationTypeBackForward ||
                       type == Info::NavigationTypeReload);
    // A document without an origin of its own (a sandboxed frame, a data:
    // frame) is judged as the page it lies in.
    const QUrl origin = info.initiator().isEmpty() ? page_.url() : info.initiator();
    if (!LocalRequestAllowed(info.requestUrl(), origin, user))
        info.block(true);
}

} // namespace arvelo
