#include "shell/LocalPages.h"

#include "core/FileUtils.h"
#include "crawl/LocalNames.h"
#include "monitor/Reports.h"

#include <QFile>
#include <QMimeDatabase>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace arvelo {
namespace {

namespace fs = std::filesystem;

constexpr const char *kHostPrefix = "root";

// The path with "." and empty segments gone and each ".." taking the
// segment before it, so that a typed path compares with the roots.
std::string CleanPath(const std::string &path)
{
    StringList kept;
    size_t from = 0;
    while (from <= path.size()) {
        size_t to = path.find('/', from);
        if (to == std::string::npos)
            to = path.size();
        const std::string segment = path.substr(from, to - from);
        if (segment == "..") {
            if (!kept.empty())
                kept.pop_back();
        } else if (!segment.empty() && segment != ".") {
            kept.push_back(segment);
        }
        from = to + 1;
    }
    std::string clean;
    for (const std::string &segment : kept)
        clean += "/" + segment;
    if (clean.empty() || (path.size() > 1 && path.back() == '/'))
        clean += "/";
    return clean;
}

bool Holds(const std::string &root, const std::string &path)
{
    return path.compare(0, root.size(), root) == 0 || path + "/" == root;
}

std::string RealPath(const std::string &path)
{
    std::error_code error;
    const fs::path real = fs::canonical(fs::path(path), error);
    return error ? std::string() : real.string();
}

TLocalReply Reply(TLocalReply::TKind kind, std::string file = {}, QByteArray mimeType = {}, QByteArray listing = {})
{
    return {kind, std::move(file), std::move(mimeType), std::move(listing)};
}

QByteArray Encoded(const std::string &bytes) { return QByteArray::fromStdString(bytes).toPercentEncoding("/"); }

QByteArray MimeTypeOf(const std::string &file)
{
    // The copies' pages, whatever their names (".php", none at all).
    if (GroupOfFile(ExtractFileName(file)) == "HTML")
        return "text/html";
    QMimeDatabase types;
    const QString name = QFile::decodeName(QByteArray::fromStdString(file));
    QMimeType type = types.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (type.isDefault())
        type = types.mimeTypeForFile(name, QMimeDatabase::MatchContent);
    return type.name().toLatin1();
}

// A page listing the folder's entries, folders first; every name escaped
// in the text and percent-encoded in its link. base: the folder's address
// when the request named it without its closing "/", for the links to
// resolve inside it.
QByteArray Listing(const std::string &folder, const std::string &shown, bool atRoot, const std::string &base)
{
    struct TEntry {
        std::string name;
        bool folder;
    };
    std::vector<TEntry> entries;
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(fs::path(folder), error)) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name.front() == '.')
            continue;
        std::error_code kind;
        entries.push_back({std::move(name), entry.is_directory(kind)});
    }
    std::sort(entries.begin(), entries.end(), [](const TEntry &a, const TEntry &b) {
        if (a.folder != b.folder)
            return a.folder;
        const std::string lowerA = LowerAscii(a.name), lowerB = LowerAscii(b.name);
        return lowerA != lowerB ? lowerA < lowerB : a.name < b.name;
    });
    const std::string title = HtmlEscape("Index of " + shown);
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">";
    if (!base.empty())
        page += "<base href=\"" + base + "\">";
    page += "<title>" + title + "</title><style>body { font-family: sans-serif; margin: 16px 24px; } "
            "li { margin: 2px 0; } a { text-decoration: none; }</style></head>\n<body><h1>" + title + "</h1>\n<ul>\n";
    if (!atRoot)
        page += "<li><a href=\"../\">Parent folder</a></li>\n";
    for (const TEntry &entry : entries) {
        const std::string slash = entry.folder ? "/" : "";
        page += "<li><a href=\"" + Encoded(entry.name).toStdString() + slash + "\">" + HtmlEscape(entry.name) + slash +
                "</a></li>\n";
    }
    page += "</ul>\n</body></html>\n";
    return QByteArray::fromStdString(page);
}

} // namespace

QUrl TLocalPages::AddressOf(const std::string &path, const std::string &root)
{
    const std::string clean = CleanPath(path);
    std::string folder = root.empty() ? std::string() : IncludeTrailingSlash(CleanPath(root));
    if (folder.empty() || !Holds(folder, clean))
        folder = RootFor(clean);
    auto known = std::find(roots_.begin(), roots_.end(), folder);
    if (known == roots_.end())
        known = roots_.insert(roots_.end(), folder);
    std::string relative = clean.size() > folder.size() ? clean.substr(folder.size()) : std::string();
    if (!relative.empty() && relative.back() != '/' && FolderExists(clean))
        relative += "/";
    const std::string host = kHostPrefix + std::to_string(known - roots_.begin() + 1);
    return QUrl::fromEncoded(QByteArray(kScheme) + "://" + QByteArray::fromStdString(host) + "/" + Encoded(relative),
                             QUrl::StrictMode);
}

std::string TLocalPages::RootOf(const QUrl &address) const
{
    const QString host = address.host();
    if (address.scheme() != QLatin1String(kScheme) || !host.startsWith(QLatin1String(kHostPrefix)))
        return {};
    bool number = false;
    const size_t index = host.mid(int(std::char_traits<char>::length(kHostPrefix))).toUInt(&number);
    return number && index > 0 && index <= roots_.size() ? roots_[index - 1] : std::string();
}

std::string TLocalPages::PathOf(const QUrl &address) const
{
    const std::string root = RootOf(address);
    if (root.empty())
        return {};
    const QByteArray path = QByteArray::fromPercentEncoding(address.path(QUrl::FullyEncoded).toLatin1());
    return root + path.mid(path.startsWith('/') ? 1 : 0).toStdString();
}

std::string TLocalPages::RootFor(const std::string &path) const
{
    const std::string clean = CleanPath(path);
    const std::string *best = nullptr;
    for (const std::string &root : roots_)
        if (Holds(root, clean) && (!best || root.size() > best->size()))
            best = &root;
    if (best)
        return *best;
    return FolderExists(clean) ? IncludeTrailingSlash(clean) : ExtractFilePath(clean);
}

TLocalReply TLocalPages::Answer(const QUrl &address) const
{
    const std::string root = RootOf(address);
    if (root.empty())
        return Reply(TLocalReply::kNotFound);
    // Segment by segment, so that an escaped "/" or ".." never passes for a name.
    const QByteArray encoded = address.path(QUrl::FullyEncoded).toLatin1();
    std::string relative;
    for (const QByteArray &segment : encoded.split('/')) {
        if (segment.isEmpty())
            continue;
        const QByteArray name = QByteArray::fromPercentEncoding(segment);
        if (name == "." || name == ".." || name.contains('/') || name.contains('\0'))
            return Reply(TLocalReply::kDenied);
        relative += (relative.empty() ? "" : "/") + name.toStdString();
    }
    const std::string path = root + relative;
    std::error_code error;
    const fs::file_status status = fs::status(fs::path(path), error);
    if (error || !fs::exists(status))
        return Reply(TLocalReply::kNotFound);
    const std::string real = RealPath(path), realRoot = RealPath(root);
    if (real.empty() || realRoot.empty() || !Holds(IncludeTrailingSlash(realRoot), real))
        return Reply(TLocalReply::kDenied);
    if (::access(real.c_str(), R_OK) != 0)
        return Reply(TLocalReply::kDenied);
    if (fs::is_directory(status)) {
        const bool slashed = encoded.endsWith('/');
        const std::string base = slashed || relative.empty() ? std::string()
                                                             : Encoded(ExtractFileName(relative)).toStdString() + "/";
        return Reply(TLocalReply::kListing, {}, "text/html; charset=utf-8",
                     Listing(real, IncludeTrailingSlash(path), relative.empty(), base));
    }
    return Reply(TLocalReply::kFile, real, MimeTypeOf(real));
}

bool LocalRequestAllowed(const QUrl &target, const QUrl &origin, bool user)
{
    const QLatin1String scheme(TLocalPages::kScheme);
    const bool toLocal = target.scheme() == scheme;
    if (user)
        return true;
    if (origin.scheme() == scheme) {
        static const QStringList kOwnMaking = {QStringLiteral("data"), QStringLiteral("blob"), QStringLiteral("about")};
        return toLocal ? target.host() == origin.host() : kOwnMaking.contains(target.scheme());
    }
    return !toLocal;
}

std::string StartPageIn(const std::string &folder)
{
    if (!FolderExists(folder))
        return folder;
    for (const char *name : {"index.html", "index.htm"})
        if (FileExists(IncludeTrailingSlash(folder) + name))
            return IncludeTrailingSlash(folder) + name;
    return folder;
}

std::string TypedLocalPath(const std::string &text)
{
    if (!text.empty() && text.front() == '/')
        return text;
    const QUrl url(QString::fromStdString(text));
    if (url.isLocalFile())
        return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
    return {};
}

} // namespace arvelo
