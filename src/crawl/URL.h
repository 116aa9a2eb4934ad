#pragma once

#include <string>

// Addresses are plain text: nothing here decodes escapes, lower-cases host
// names or touches the network. Positions in comments are 1-based.
namespace arvelo {

// An address split into its parts.
class TlqURL {
public:
    std::string URL;
    std::string Protocol;  // up to and including the first "://"
    std::string Host;      // without the port
    std::string Port;
    std::string Path;      // no leading "/", a trailing "/" when not empty
    std::string FileName;  // the last segment when it is taken as a file
    std::string Extension; // of FileName, with its dot
    std::string Query;     // from the first "?", with it
    std::string Fragment;  // from the first "#" of the last segment

    TlqURL() = default;
    explicit TlqURL(const std::string &text) { SetURL(text); }
    void SetURL(const std::string &text);
};

std::string URLProtocol(const std::string &url);
std::string URLHost(const std::string &url);
std::string URLPath(const std::string &url);
std::string URLFileAndQuery(const std::string &url);
std::string URLQuery(const std::string &url);
std::string URLFragment(const std::string &url);
// The extension that decides an address's file type: the file name's own,
// lower-cased; for an address with a query ".html", unless its own extension
// belongs to a file-type group other than the page group (a style sheet,
// script or image with a cache-defeating query keeps its type).
std::string URLExtension(const std::string &url);
std::string URLExtension(const TlqURL &parts);
// A short name for the site of an address ("site" for "http://www.site.example/").
std::string SiteShortName(const std::string &url);
// "http://" or "https://" in any letter case: the schemes the program fetches.
bool IsWebScheme(const std::string &protocol);
bool IsWebAddress(const std::string &url);
bool IsSecureAddress(const std::string &url);
// An http or https address from its "//" on ("//host/dir/"), so that the same
// place compares equal under either scheme; other text unchanged.
std::string WithoutScheme(const std::string &url);
// Takes "user:password@" out of an address ("http://user:pass@host/"),
// decoded; false when it holds none.
bool SplitCredentials(std::string &url, std::string &user, std::string &password);
// Completes and cleans an address in place; true only for an http or https address.
bool NormalizeURL(std::string &url);
// A path (with its query) without "." and ".." segments, never above the root.
std::string WithoutDotSegments(const std::string &pathAndQuery);
std::string URLDirectory(const std::string &url);
std::string URLAncestor(const std::string &dirURL, int n);
std::string ResolveURL(const std::string &link, const std::string &baseDir);
// ResolveURL then NormalizeURL; empty when the result is not an http or https address.
std::string ResolveHTTPURL(const std::string &link, const std::string &baseDir);
std::string StripFragment(const std::string &url);
// A link split at its first "#": the address, and the fragment with its "#"
// (empty when there is none). A fragment may hold "/" or "?" ("#/tab",
// "#!/x?y"), so it is taken off before anything reads the address.
struct TLinkParts {
    std::string address, fragment;
};
TLinkParts SplitFragment(const std::string &link);

} // namespace arvelo
