#include "ui/browse/BrowserProfile.h"

#include "shell/LocalPages.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <fcntl.h>

namespace arvelo {
namespace {

// Answers the requests for local pages as the roots' table resolves them.
class TLocalPageHandler : public QWebEngineUrlSchemeHandler {
public:
    TLocalPageHandler(TLocalPages &pages, QObject *parent) : QWebEngineUrlSchemeHandler(parent), pages_(pages) {}

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        // The pages' guards have judged every request of a page; this one
        // refuses as well what a page of another origin asks for.
        const QUrl url = job->requestUrl();
        if (!job->initiator().isEmpty() && !LocalRequestAllowed(url, job->initiator(), false)) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const TLocalReply reply = pages_.Answer(url);
        switch (reply.kind) {
        case TLocalReply::kFile: {
            // Opened by its bytes: a name need not be valid UTF-8.
            auto *file = new QFile(job);
            const int fd = ::open(reply.file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
                if (fd >= 0)
                    ::close(fd);
                job->fail(QWebEngineUrlRequestJob::RequestDenied);
                return;
            }
            job->reply(reply.mimeType, file);
            return;
        }
        case TLocalReply::kListing: {
            auto *page = new QBuffer(job);
            page->setData(reply.listing);
            page->open(QIODevice::ReadOnly);
            job->reply(reply.mimeType, page);
            return;
        }
        case TLocalReply::kNotFound:
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        case TLocalReply::kDenied:
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
    }

private:
    TLocalPages &pages_;
};

} // namespace

void RegisterLocalPageScheme()
{
    QWebEngineUrlScheme scheme(TLocalPages::kScheme);
    // A host per root makes each copy an origin of its own.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure like a file on the disk; a copy's scripts may ask for its own
    // files (fetch, XMLHttpRequest), never for another origin's.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

TLocalPages &LocalPages()
{
    static TLocalPages pages;
    return pages;
}

QWebEngineProfile *BrowserProfile()
{
    static QWebEngineProfile *profile = [] {
        auto *made = new QWebEngineProfile(qApp); // off the record
        made->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        made->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        // Pages opened as files reach no other file and nothing on the network.
        QWebEngineSettings *settings = made->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        made->installUrlSchemeHandler(TLocalPages::kScheme, new TLocalPageHandler(LocalPages(), made));
        return made;
    }();
    return profile;
}

} // namespace arvelo
