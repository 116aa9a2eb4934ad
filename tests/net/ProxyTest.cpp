#include "core/App.h"
#include "model/Task.h"
#include "net/Fetch.h"
#include "net/Proxy.h"
#include "support/ScriptedServer.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace arvelo {
namespace {

using test::TScriptedReply;
using test::TScriptedServer;

class NoBrowser : public TDefaultBrowserFinder {
public:
    std::string DefaultBrowser() const override { return "/usr/bin/true"; }
};

class Proxy : public test::TestHome {
protected:
    std::unique_ptr<TAVApp> MakeApp() { return std::make_unique<TAVApp>(kManyColours, std::make_unique<NoBrowser>()); }
};

TEST_F(Proxy, PreferencesReachTheFetchOnlyWhenSwitchedOn)
{
    auto app = MakeApp();
    TlqHTTP fetch;
    fetch.Proxy = "left:1";
    ProxyForFetch(*app, fetch);
    EXPECT_EQ(fetch.Proxy, "left:1");

    StoreProxyFields(*app, true, "  http://proxy.example \t", " 3128 ", "me", "pw");
    EXPECT_EQ(app->ProxyAddress(), "proxy.example");
    EXPECT_EQ(app->ProxyPort(), "3128");
    EXPECT_EQ(app->ProxyAuthorization(), "me:pw");
    ProxyForFetch(*app, fetch);
    EXPECT_EQ(fetch.Proxy, "proxy.example:3128");
    EXPECT_EQ(fetch.ProxyUsername, "me");
    EXPECT_EQ(fetch.ProxyPassword, "pw");

    // A user name without a password is dropped; the slot keeps what it had.
    StoreProxyFields(*app, true, "HTTP://upper", "", "me", "");
    EXPECT_EQ(app->ProxyAddress(), "HTTP://upper");
    EXPECT_EQ(app->ProxyAuthorization(), "");
    ProxyForFetch(*app, fetch);
    EXPECT_EQ(fetch.Proxy, "HTTP://upper:");
    EXPECT_EQ(fetch.ProxyUsername, "me");

    app->SetProxyAuthorization("nocolon");
    ProxyForFetch(*app, fetch);
    EXPECT_EQ(fetch.ProxyUsername, "");
    EXPECT_EQ(fetch.ProxyPassword, "nocolon");

    StoreProxyFields(*app, true, "", "80", "", "");
    ProxyForFetch(*app, fetch);
    EXPECT_EQ(fetch.Proxy, "");
}

TEST(ProxyDetection, AddressesOfTheDesktopAndTheEnvironment)
{
    const std::pair<const char *, const char *> addresses[] = {
        {"http://proxy.example:3128/", "proxy.example:3128"},
        {"http://user:secret@proxy.example:8080", "proxy.example:8080"},
        {"proxy.example", "proxy.example:80"},
        {"http://proxy.example 8080", "proxy.example:8080"},
        {"", ""},
        {"http://:8080", ""},
    };
    for (auto [address, proxy] : addresses)
        EXPECT_EQ(ProxyFromAddress(address), proxy) << address;

    EXPECT_EQ(ProxyFromKdeConfig("[Proxy Settings]\nProxyType=1\nhttpProxy=http://kde.example 3128\n"),
              "kde.example:3128");
    EXPECT_EQ(ProxyFromKdeConfig("[Proxy Settings]\nProxyType=0\nhttpProxy=http://kde.example 3128\n"), "");

    const char *saved = std::getenv("http_proxy");
    setenv("http_proxy", "http://env.example:8000/", 1);
    EXPECT_EQ(ProxyFromEnvironment(), "env.example:8000");
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    EXPECT_EQ(ProxyFromEnvironment(), "");
    if (saved)
        setenv("http_proxy", saved, 1);
}

TEST_F(Proxy, AgentChoiceTakesEffectWithTheNextFetch)
{
    auto app = MakeApp();
    TScriptedServer server({TScriptedReply("HTTP/1.0 404 Not Found\r\n\r\n"),
                            TScriptedReply("HTTP/1.0 404 Not Found\r\n\r\n"),
                            TScriptedReply("HTTP/1.0 404 Not Found\r\n\r\n")});
    TAVTask task;
    task.url = server.URL("/");
    task.intranetMode = true;
    task.destination = Path("site/");
    TlqHTTP fetch;
    auto fetchOnce = [&] {
        auto item = std::make_unique<TAVQItem>(&task);
        item->Text().URL = server.URL("/a.html");
        TAVQItem *added = task.items.AddItem(std::move(item));
        added->LoadFields();
        fetch.URL = server.URL("/a.html");
        fetch.QItem = added;
        fetch.Start();
        EXPECT_TRUE(test::PumpUntil([&] { return fetch.Finished(); }));
        fetch.FreeThread();
    };
    app->SetUserAgent("Internet Explorer 4.01");
    fetchOnce();
    app->SetUserAgent("Anonymous");
    fetchOnce();
    app->SetUserAgent("MyBot/2.0 (+https://bot.example/)");
    fetchOnce();
    std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[0].find("\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)\r\n"),
              std::string::npos);
    EXPECT_EQ(requests[1].find("User-Agent"), std::string::npos);
    EXPECT_NE(requests[2].find("\r\nUser-Agent: MyBot/2.0 (+https://bot.example/)\r\n"), std::string::npos);
    EXPECT_EQ(task.userAgentInUse, "MyBot/2.0 (+https://bot.example/)");
}

} // namespace
} // namespace arvelo
