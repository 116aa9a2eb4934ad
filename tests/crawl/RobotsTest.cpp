#include "crawl/Robots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace arvelo {
namespace {

constexpr const char *kAgent = "Arvelo/2.61.125 (https://www.arvelo.example/)";

TEST(RobotsRules, WorkedFiles)
{
    struct Case {
        const char *name;
        const char *file;
        const char *path;
        bool allowed;
    } cases[] = {
        {"no file", "", "/a.html", true},
        {"a folder", "User-agent: *\nDisallow: /private/\n", "/private/a.html", false},
        {"outside it", "User-agent: *\nDisallow: /private/\n", "/public/a.html", true},
        {"a prefix, not a folder", "User-agent: *\nDisallow: /p\n", "/page.html", false},
        {"everything", "User-agent: *\nDisallow: /\n", "/", false},
        {"an empty Disallow", "User-agent: *\nDisallow:\n", "/a.html", true},
        {"the longer Allow wins", "User-agent: *\nDisallow: /a/\nAllow: /a/open/\n", "/a/open/x", true},
        {"the longer Disallow wins", "User-agent: *\nAllow: /a/\nDisallow: /a/shut/\n", "/a/shut/x", false},
        {"Allow on a tie", "User-agent: *\nDisallow: /a\nAllow: /a\n", "/a", true},
        {"a wildcard", "User-agent: *\nDisallow: /*.pdf\n", "/docs/x.pdf", false},
        {"an end anchor", "User-agent: *\nDisallow: /*.pdf$\n", "/docs/x.pdf?v=2", true},
        {"a query", "User-agent: *\nDisallow: /*?id=2\n", "/list.html?id=2", false},
        {"another query", "User-agent: *\nDisallow: /*?id=2\n", "/list.html?id=1", true},
        {"comments and CR LF", "# hi\r\nUser-agent: * # all\r\nDisallow: /x # not x\r\n", "/x", false},
        {"letter case of keys", "USER-AGENT: *\nDISALLOW: /x\n", "/x", false},
        {"the group naming us", "User-agent: *\nDisallow: /\n\nUser-agent: arvelo\nDisallow: /x\n", "/a", true},
        {"its rules alone", "User-agent: *\nDisallow: /a\n\nUser-agent: Arvelo\nDisallow: /x\n", "/x", false},
        {"another agent's group", "User-agent: OtherBot\nDisallow: /\n", "/a", true},
        {"a group of two agents", "User-agent: OtherBot\nUser-agent: Arvelo\nDisallow: /\n", "/a", false},
        {"rules before any group", "Disallow: /\n", "/a", true},
        {"robots.txt itself", "User-agent: *\nDisallow: /\n", "/robots.txt", true},
        {"binary garbage", "\x01\xFF:\x00:\n::::\nUser-agent\n", "/a", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TRobotsRules(c.file, kAgent).Allows(c.path), c.allowed) << c.name;
}

// The examples of RFC 9309 (section 5), asked for by each crawler they name.
TEST(RobotsRules, TheExamplesOfTheStandard)
{
    const std::string simple = "User-Agent: *\n"
                               "Disallow: *.gif$\n"
                               "Disallow: /example/\n"
                               "Allow: /publications/\n"
                               "\n"
                               "User-Agent: foobot\n"
                               "Disallow:/\n"
                               "Allow:/example/page.html\n"
                               "Allow:/example/allowed.gif\n"
                               "\n"
                               "User-Agent: barbot\n"
                               "User-Agent: bazbot\n"
                               "Disallow: /example/page.html\n"
                               "\n"
                               "User-Agent: quxbot\n"
                               "\n"
                               "EOF\n";
    const std::string longest = "User-Agent: foobot\n"
                                "Allow : /example/page/\n"
                                "Disallow : /example/page/disallowed.gif\n";
    struct Case {
        const std::string &file;
        const char *agent, *path;
        bool allowed;
    } cases[] = {
        {simple, "foobot/1.0", "/example/page.html", true},
        {simple, "foobot/1.0", "/example/allowed.gif", true},
        {simple, "foobot/1.0", "/example/other.html", false},
        {simple, "foobot/1.0", "/publications/", false},
        {simple, "FooBot/2 (+http://foo.example/)", "/a", false}, // the agent's name in any case
        {simple, "barbot", "/example/page.html", false},
        {simple, "bazbot", "/example/page.html", false},
        {simple, "bazbot", "/example/other.html", true},
        {simple, "quxbot", "/example/page.gif", true},
        {simple, kAgent, "/example/page.html", false},
        {simple, kAgent, "/images/a.gif", false},
        {simple, kAgent, "/images/a.gifs", true},
        {simple, kAgent, "/publications/a.gif", true}, // the longer pattern decides
        {simple, kAgent, "/publications/a.html", true},
        {simple, kAgent, "/a/example/b.html", true}, // a path starts with the pattern, or it does not match
        {longest, "foobot", "/example/page/", true},
        {longest, "foobot", "/example/page/x.gif", true},
        {longest, "foobot", "/example/page/disallowed.gif", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TRobotsRules(c.file, c.agent).Allows(c.path), c.allowed) << c.agent << " " << c.path;
}

TEST(RobotsRules, TheGroupIsChosenByTheAgentsNameAlone)
{
    struct Case {
        const char *name;
        const char *file;
        const char *path;
        bool allowed;
    } cases[] = {
        // Two groups for the same agent make one.
        {"both groups", "User-agent: Arvelo\nDisallow: /a\n\nUser-agent: arvelo\nDisallow: /b\n", "/b", false},
        {"not the star group beside it", "User-agent: arvelo\nDisallow: /b\n\nUser-agent: *\nDisallow: /a\n", "/a",
         true},
        // A name found elsewhere in the user agent text names another crawler.
        {"a word of our address", "User-agent: example\nDisallow: /\n", "/a", true},
        {"a word of our version", "User-agent: 2.61\nDisallow: /\n", "/a", true},
        {"a longer name", "User-agent: Arvelobot\nDisallow: /\n", "/a", true},
        {"a name with a version", "User-agent: Arvelo/1.0\nDisallow: /\n", "/a", false},
        // A page served where the file should be holds no rules.
        {"a web page", "<html><head><title>Not found</title></head><body>User-agent: * Disallow: /</body></html>\n",
         "/a", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TRobotsRules(c.file, kAgent).Allows(c.path), c.allowed) << c.name;
}

TEST(RobotsRules, AHostilePatternCostsLittle)
{
    // Backtracking to every "*" would take ages on these.
    std::string pattern = "/";
    for (int i = 0; i < 200; ++i)
        pattern += "*a";
    TRobotsRules rules("User-agent: *\nDisallow: " + pattern + "b\n", kAgent);
    EXPECT_TRUE(rules.Allows("/" + std::string(5000, 'a')));
    EXPECT_FALSE(rules.Allows("/" + std::string(5000, 'a') + "b"));
}

TEST(RobotsCache, EachServerIsAskedOnceWhileTheOthersWait)
{
    TRobotsCache cache(kAgent);
    std::atomic<int> fetches{0};
    auto fetch = [&](const std::string &url) {
        ++fetches;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return url == "http://a.example:8080/robots.txt" ? std::string("User-agent: *\nDisallow: /no/\n")
                                                          : std::string();
    };
    std::vector<std::thread> threads;
    std::atomic<int> allowed{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            allowed += cache.Allows(i % 2 ? "http://A.example:8080/no/x.html" : "http://a.example:8080/yes.html",
                                    fetch, [] {});
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(allowed, 4);
    // Another port, another scheme: other servers.
    EXPECT_TRUE(cache.Allows("http://a.example/no/x.html", fetch, [] {}));
    EXPECT_TRUE(cache.Allows("https://a.example:8080/no/x.html", fetch, [] {}));
    EXPECT_EQ(fetches, 3);
}

TEST(RobotsCache, AFetchThatFailsIsTriedAgainByTheNext)
{
    TRobotsCache cache(kAgent);
    int fetches = 0;
    auto failing = [&](const std::string &) -> std::string {
        ++fetches;
        throw std::runtime_error("cancelled");
    };
    EXPECT_THROW(cache.Allows("http://a.example/x", failing, [] {}), std::runtime_error);
    auto working = [&](const std::string &) {
        ++fetches;
        return std::string("User-agent: *\nDisallow: /x\n");
    };
    EXPECT_FALSE(cache.Allows("http://a.example/x", working, [] {}));
    EXPECT_EQ(fetches, 2);
}

} // namespace
} // namespace arvelo
