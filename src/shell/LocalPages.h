#pragma once

#include <QByteArray>
#include <QUrl>

#include <string>
#include <vector>

namespace arvelo {

// What a request for a local page is answered with.
struct TLocalReply {
    enum TKind { kFile, kListing, kNotFound, kDenied };
    TKind kind = kNotFound;
    std::string file;    // kFile: the file to send, its real path
    QByteArray mimeType; // kFile and kListing
    QByteArray listing;  // kListing: the folder's page
};

// The local files the built-in browser shows, under addresses of a scheme
// of the program's own. Each root folder (a copy, the shipped pages, a
// folder browsed as such) is a host of that scheme, so that the pages of
// two roots are two origins, and a request is answered only with a file
// whose real path (links resolved) lies inside the root of its host.
class TLocalPages {
public:
    static constexpr const char *kScheme = "arvelo";

    // The address of a local file or folder under root (a folder; added
    // when new). When root is empty or does not hold the path, the most
    // specific known root that holds it, else its own folder.
    QUrl AddressOf(const std::string &path, const std::string &root = {});
    // The local path that an address of the scheme stands for (a folder's
    // ending in "/"); empty for any other address.
    std::string PathOf(const QUrl &address) const;
    // The most specific known root that holds the path, else its own
    // folder (the path itself when it is a folder).
    std::string RootFor(const std::string &path) const;
    // The answer to a request for the address: the file, a listing of the
    // folder, nothing for what is missing, a refusal for what leaves the root.
    TLocalReply Answer(const QUrl &address) const;

private:
    // The root folder of the address's host; empty for none.
    std::string RootOf(const QUrl &address) const;
    // The root folders, ending in "/"; the host "rootN" is roots_[N - 1].
    std::vector<std::string> roots_;
};

// Whether a page may make a request. origin: the address of the document
// that makes it (the page's own when the document has no address of its
// own); user: a navigation of the main frame by the user (typed, history,
// reload). A local page reaches only its own root's files and what it
// makes itself (data:, blob:, about:); nothing else opens a local page.
bool LocalRequestAllowed(const QUrl &target, const QUrl &origin, bool user);

// The page a reader starts from in a folder: its "index.html" or
// "index.htm", else the folder itself (shown as a listing).
std::string StartPageIn(const std::string &folder);

// A local address as it is typed ("/path" or "file:///path") as its path;
// empty for any other.
std::string TypedLocalPath(const std::string &text);

} // namespace arvelo
