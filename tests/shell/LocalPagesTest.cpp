#include "core/FileUtils.h"
#include "shell/LocalPages.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace arvelo {
namespace {

// A copy beside files that none of its pages may reach.
class LocalPages : public test::TestHome {
protected:
    void SetUp() override
    {
        TestHome::SetUp();
        ImportShippedFileTypes();
        for (const char *file : {"copy/index.html", "copy/style.css", "copy/img/a b.png", "copy/page", "copy/data.php",
                                 "copy/sub/deeper/x.htm", "copy/<b>&amp;.txt", "copy/.hidden", "secret/key.txt"})
            WriteFile(file, "bytes");
        std::filesystem::create_directory_symlink(Path("secret"), Path("copy/out"));
        std::filesystem::create_directory_symlink(Path("copy/img"), Path("copy/in"));
        copy = pages.AddressOf(Path("copy/index.html"), Path("copy/")).toString(QUrl::RemovePath).toStdString();
    }
    QUrl At(const std::string &encodedPath) const { return QUrl::fromEncoded(QByteArray::fromStdString(copy + encodedPath)); }

    TLocalPages pages;
    std::string copy; // "arvelo://rootN"
};

TEST_F(LocalPages, EachRootIsAHostAndAnAddressShowsAsItsPath)
{
    EXPECT_EQ(copy, "arvelo://root1");
    const std::pair<std::string, std::string> addresses[] = {
        {"copy/index.html", "arvelo://root1/index.html"},
        {"copy/img/a b.png", "arvelo://root1/img/a%20b.png"},
        {"copy/sub", "arvelo://root1/sub/"}, // a folder, so that its links resolve inside it
        {"copy/", "arvelo://root1/"},
        {"copy/sub/../style.css", "arvelo://root1/style.css"},
        {"copy/sub/deeper/x.htm", "arvelo://root1/sub/deeper/x.htm"}, // the most specific known root
        {"secret/key.txt", "arvelo://root2/key.txt"},                 // no known root holds it: its own folder
    };
    for (const auto &[path, address] : addresses) {
        const QUrl url = pages.AddressOf(Path(path));
        EXPECT_EQ(url.toString(QUrl::FullyEncoded).toStdString(), address) << path;
    }
    // A root that does not hold the file gives way to one that does.
    EXPECT_EQ(pages.AddressOf(Path("copy/style.css"), Path("secret/")).host().toStdString(), "root1");
    // A more specific root, once known, wins; the way back gives the path.
    EXPECT_EQ(pages.AddressOf(Path("copy/sub/deeper/x.htm"), Path("copy/sub/")).toString().toStdString(),
              "arvelo://root3/deeper/x.htm");
    EXPECT_EQ(pages.RootFor(Path("copy/sub/deeper/")), Path("copy/sub/"));
    const std::string odd = Path("copy/\xC3\xA9t\xE9 #1?.html");
    EXPECT_EQ(pages.PathOf(pages.AddressOf(odd)), odd);
    EXPECT_EQ(pages.PathOf(QUrl(QStringLiteral("arvelo://root1/sub/"))), Path("copy/sub/"));
    EXPECT_EQ(pages.PathOf(QUrl(QStringLiteral("arvelo://root9/index.html"))), "");
    EXPECT_EQ(pages.PathOf(QUrl(QStringLiteral("https://root1/index.html"))), "");

    EXPECT_EQ(TypedLocalPath("/home/a b/x.html"), "/home/a b/x.html");
    EXPECT_EQ(TypedLocalPath("file:///home/a%20b/x.html"), "/home/a b/x.html");
    EXPECT_EQ(TypedLocalPath("http://www.example.com/"), "");
    EXPECT_EQ(TypedLocalPath("www.example.com"), "");
}

TEST_F(LocalPages, ARequestIsAnsweredOnlyWithAFileInsideItsRoot)
{
    const std::string real = std::filesystem::canonical(Path("copy")).string() + "/";
    struct TCase {
        const char *path;
        TLocalReply::TKind kind;
        std::string file, mimeType;
    };
    const TCase cases[] = {
        {"/index.html", TLocalReply::kFile, real + "index.html", "text/html"},
        {"/style.css", TLocalReply::kFile, real + "style.css", "text/css"},
        {"/img/a%20b.png?v=2#top", TLocalReply::kFile, real + "img/a b.png", "image/png"},
        {"/page", TLocalReply::kFile, real + "page", "text/html"}, // the copies' pages by the HTML group
        {"/data.php", TLocalReply::kFile, real + "data.php", "text/html"},
        {"/in/a%20b.png", TLocalReply::kFile, real + "img/a b.png", "image/png"}, // a link that stays inside
        {"/missing.html", TLocalReply::kNotFound, "", ""},
        {"/out/key.txt", TLocalReply::kDenied, "", ""}, // a link that leads out
        {"/../secret/key.txt", TLocalReply::kDenied, "", ""},
        {"/%2e%2e/secret/key.txt", TLocalReply::kDenied, "", ""},
        {"/..%2Fsecret%2Fkey.txt", TLocalReply::kDenied, "", ""},
        {"/sub%2F..%2F..%2Fsecret/key.txt", TLocalReply::kDenied, "", ""},
        {"/index.html%00.png", TLocalReply::kDenied, "", ""},
    };
    for (const TCase &c : cases) {
        const TLocalReply reply = pages.Answer(At(c.path));
        EXPECT_EQ(reply.kind, c.kind) << c.path;
        EXPECT_EQ(reply.file, c.file) << c.path;
        EXPECT_EQ(reply.mimeType.toStdString(), c.mimeType) << c.path;
    }
    EXPECT_EQ(pages.Answer(QUrl(QStringLiteral("arvelo://root7/index.html"))).kind, TLocalReply::kNotFound);
    EXPECT_EQ(pages.Answer(QUrl(QStringLiteral("http://root1/index.html"))).kind, TLocalReply::kNotFound);
}

TEST_F(LocalPages, AFolderIsAnEscapedListingFoldersFirst)
{
    const TLocalReply top = pages.Answer(At("/"));
    ASSERT_EQ(top.kind, TLocalReply::kListing);
    EXPECT_EQ(top.mimeType.toStdString(), "text/html; charset=utf-8");
    const std::string page = top.listing.toStdString();
    const std::string items[] = {
        "<a href=\"img/\">img/</a>", "<a href=\"sub/\">sub/</a>",
        "<a href=\"%3Cb%3E%26amp%3B.txt\">&lt;b&gt;&amp;amp;.txt</a>", "<a href=\"data.php\">data.php</a>",
        "<a href=\"index.html\">index.html</a>",
    };
    size_t at = 0;
    for (const std::string &item : items) {
        const size_t found = page.find(item, at);
        ASSERT_NE(found, std::string::npos) << item << "\n" << page;
        at = found;
    }
    EXPECT_EQ(page.find(".hidden"), std::string::npos);
    EXPECT_EQ(page.find("Parent folder"), std::string::npos); // nothing above the root
    EXPECT_NE(page.find("<title>Index of " + Path("copy/") + "</title>"), std::string::npos);

    // Named without its "/", its links still resolve inside it.
    const std::string sub = pages.Answer(At("/sub")).listing.toStdString();
    EXPECT_NE(sub.find("<base href=\"sub/\">"), std::string::npos) << sub;
    EXPECT_NE(sub.find("<a href=\"../\">Parent folder</a>"), std::string::npos);
    EXPECT_NE(sub.find("<a href=\"deeper/\">"), std::string::npos);
}

TEST_F(LocalPages, AFolderStartsFromItsIndexPage)
{
    EXPECT_EQ(StartPageIn(Path("copy/")), Path("copy/index.html"));
    WriteFile("other/index.htm", "x");
    EXPECT_EQ(StartPageIn(Path("other")), Path("other/index.htm"));
    EXPECT_EQ(StartPageIn(Path("copy/sub/")), Path("copy/sub/")); // a listing
}

TEST_F(LocalPages, ALocalPageReachesOnlyItsOwnRoot)
{
    const QUrl root1(QStringLiteral("arvelo://root1")), web(QStringLiteral("http://127.0.0.1:8080"));
    struct TCase {
        const char *target;
        QUrl origin;
        bool user, allowed;
    };
    const TCase cases[] = {
        {"arvelo://root1/img/a.png", root1, false, true},
        {"arvelo://root1/other.html", root1, false, true},
        {"data:image/png;base64,AAAA", root1, false, true},
        {"blob:arvelo://root1/0d1e", root1, false, true},
        {"about:blank", root1, false, true},
        {"arvelo://root2/index.html", root1, false, false}, // another copy
        {"http://127.0.0.1:8080/a.png", root1, false, false},
        {"https://www.example.com/", root1, false, false},
        {"ws://127.0.0.1:8080/", root1, false, false},
        {"ftp://127.0.0.1/a", root1, false, false},
        {"file:///etc/hostname", root1, false, false},
        {"arvelo://root1/index.html", web, false, false}, // a web page into a copy
        {"arvelo://root1/index.html", QUrl(), false, false},
        {"http://127.0.0.1:8080/a.png", web, false, true},
        // What the user types, or goes back to, opens wherever it is.
        {"arvelo://root2/index.html", root1, true, true},
        {"http://127.0.0.1:8080/", root1, true, true},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(LocalRequestAllowed(QUrl(QString::fromLatin1(c.target)), c.origin, c.user), c.allowed)
            << c.target << " from " << c.origin.toString().toStdString();
}

} // namespace
} // namespace arvelo
