// The client against a scripted server that records the exact request bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "net/basic_auth.h"
#include "net/http_client.h"
#include "net/wsa_error.h"
#include "platform/base/wide_string.h"
#include "servers/scripted_server.h"

using namespace skyvane::net;
using skyvane::test::FreePort;
using skyvane::test::ScriptedResponse;
using skyvane::test::ScriptedServer;

namespace {

const char kUserAgent[] = "User-Agent: Skyvane-Weather/1.00\r\n";

std::u16string Url(const ScriptedServer& server, const char* rest) {
    return u"http://127.0.0.1:" + skyvane::W(std::to_string(server.port())) + skyvane::W(rest);
}

std::string Port(const ScriptedServer& server) { return std::to_string(server.port()); }

const char kOk[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";

}  // namespace

TEST(HttpClientHead, DirectRequestCarriesTheHostWithoutPort) {
    ScriptedServer server;
    server.Add(kOk);
    HttpClient client;
    NavigateRequest request;
    request.extraHeaders = u"UA-Z: 1\r\n";
    ASSERT_TRUE(client.Navigate(Url(server, "/wsi/x.aspx?url=a b&dayf=10"), &request));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Request line, extra headers, Host, User-Agent, blank line; the query is not escaped.
    EXPECT_EQ(requests[0].bytes, std::string("GET /wsi/x.aspx?url=a b&dayf=10 HTTP/1.0\r\n") + "UA-Z: 1\r\n" +
                                     "Host: 127.0.0.1\r\n" + kUserAgent + "\r\n");
    EXPECT_EQ(client.StatusCode(), 200);
    EXPECT_EQ(client.Response().Body(), "ok");
}

TEST(HttpClientHead, ProxyRequestCarriesTheAbsoluteUrlAndPort) {
    ScriptedServer proxy;
    proxy.Add(kOk);
    proxy.Add(kOk);
    HttpClient client;
    client.SetProxy(u"127.0.0.1", proxy.port());
    NavigateRequest request;
    request.extraHeaders = u"UA-Z: 1\r\n";
    ASSERT_TRUE(client.Navigate(u"http://feed.example:8080/weather/local/USNY0996?cc=*", &request));
    ASSERT_TRUE(client.Navigate(u"http://feed.example/a b", &request));
    auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].bytes, std::string("GET http://feed.example:8080/weather/local/USNY0996?cc=* HTTP/1.0\r\n") +
                                     "Host: feed.example:8080\r\n" + "UA-Z: 1\r\n" + kUserAgent + "\r\n");
    EXPECT_EQ(requests[1].bytes, std::string("GET http://feed.example/a%20b HTTP/1.0\r\n") + "Host: feed.example\r\n" +
                                     "UA-Z: 1\r\n" + kUserAgent + "\r\n");
}

TEST(HttpClientHead, BodyLinesComeBeforeTheExtraHeaders) {
    ScriptedServer server;
    // A body from a producer cannot be sent twice, so the server says when it closes.
    const char okClose[] = "HTTP/1.0 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok";
    server.Add(okClose);
    server.Add(okClose);
    HttpClient client;
    NavigateRequest request;
    request.method = u"POST";
    request.contentType = u"text/xml";
    request.body = "<q/>";
    request.bodyLength = 4;
    request.extraHeaders = u"X-A: 1\r\n";
    std::vector<size_t> sent;
    request.sendProgress = [&](size_t n) { sent.push_back(n); };
    request.sendBlockSize = 3;
    ASSERT_TRUE(client.Navigate(Url(server, "/p"), &request));
    const std::string head = "POST /p HTTP/1.0\r\nContent-Length: 4\r\nContent-Type: text/xml\r\nX-A: 1\r\nHost: "
                             "127.0.0.1\r\n" + std::string(kUserAgent) + "\r\n";
    EXPECT_EQ(server.Requests()[0].bytes, head + "<q/>");
    EXPECT_EQ(sent, (std::vector<size_t>{head.size(), 3, 1}));  // head, then blocks of 3

    // The body from a producer callback.
    request.flags = ProcessResult | SendCallback;
    request.body = {};
    int calls = 0;
    request.bodyProducer = [&](char* out, size_t size) {
        const char* text = "<q/>" + calls * 2;
        ++calls;
        size_t n = std::min<size_t>(size, 2);
        std::memcpy(out, text, n);
        return n;
    };
    sent.clear();
    ASSERT_TRUE(client.Navigate(Url(server, "/p"), &request));
    EXPECT_EQ(server.Requests()[1].bytes, head + "<q/>");
    EXPECT_EQ(calls, 2);
}

TEST(HttpClientStatus, JudgesTheStatus) {
    struct Case {
        const char* status;
        bool success;
    } cases[] = {{"200", true}, {"204", true}, {"206", true},  {"304", true},  {"305", true},  {"300", false},
                 {"307", false}, {"404", false}, {"500", false}, {"207", false}, {"401", false}, {"407", false}};
    for (const Case& c : cases) {
        ScriptedServer server;
        server.Add(std::string("HTTP/1.0 ") + c.status + " X\r\nContent-Length: 0\r\n\r\n");
        HttpClient client;
        EXPECT_EQ(client.Navigate(Url(server, "/")), c.success) << c.status;
        EXPECT_EQ(client.StatusCode(), atoi(c.status));
    }
    // Without ProcessResult every readable answer is a success.
    ScriptedServer server;
    server.Add("HTTP/1.0 500 Broken\r\nContent-Length: 0\r\n\r\n");
    HttpClient client;
    NavigateRequest request;
    request.flags = 0;
    EXPECT_TRUE(client.Navigate(Url(server, "/"), &request));
    EXPECT_EQ(client.StatusCode(), 500);
}

TEST(HttpClientRedirect, RelativeLocationsKeepTheQueryAndConnection) {
    ScriptedServer server;
    server.Add("HTTP/1.0 302 Found\r\nLocation: /a/b\r\nContent-Length: 0\r\n\r\n", false);
    server.Add("HTTP/1.0 302 Found\r\nLocation: c\r\nContent-Length: 0\r\n\r\n", false);
    server.Add("HTTP/1.0 301 Moved\r\nLocation: /d?z\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    server.Add(kOk);
    HttpClient client;
    NavigateRequest request;
    request.extraHeaders = u"X-Keep: 1\r\n";
    ASSERT_TRUE(client.Navigate(Url(server, "/x/y?q"), &request));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    const std::string tail = "X-Keep: 1\r\nHost: 127.0.0.1\r\n" + std::string(kUserAgent) + "\r\n";
    EXPECT_EQ(requests[0].bytes, "GET /x/y?q HTTP/1.0\r\n" + tail);
    EXPECT_EQ(requests[1].bytes, "GET /a/b?q HTTP/1.0\r\n" + tail);
    EXPECT_EQ(requests[2].bytes, "GET /a/c?q HTTP/1.0\r\n" + tail);
    EXPECT_EQ(requests[3].bytes, "GET /d?z?q HTTP/1.0\r\n" + tail);  // the Location's query comes first
    // One connection until the server asked to close it.
    EXPECT_EQ(requests[1].connection, requests[0].connection);
    EXPECT_EQ(requests[2].connection, requests[0].connection);
    EXPECT_NE(requests[3].connection, requests[2].connection);
    EXPECT_EQ(client.StatusCode(), 200);
}

TEST(HttpClientRedirect, AbsoluteLocationToAnotherServer) {
    ScriptedServer first, second;
    first.Add("HTTP/1.0 303 See Other\r\nLocation: http://localhost:" + Port(second) + "/new?k=v\r\n"
              "Content-Length: 0\r\n\r\n", false);
    second.Add(kOk);
    HttpClient client;
    ASSERT_TRUE(client.Navigate(Url(first, "/old?q")));
    ASSERT_EQ(second.Requests().size(), 1u);
    EXPECT_EQ(second.Requests()[0].bytes, "GET /new?k=v HTTP/1.0\r\nHost: localhost\r\n" + std::string(kUserAgent) +
                                              "\r\n");
}

TEST(HttpClientRedirect, ServerThatClosesWithoutSayingSoIsReconnected) {
    // HTTP/1.0 servers close after every answer, often without a Connection header.
    ScriptedServer server;
    server.Add("HTTP/1.0 302 Found\r\nLocation: /b\r\nContent-Length: 0\r\n\r\n", true);
    server.Add(kOk);
    HttpClient client;
    ASSERT_TRUE(client.Navigate(Url(server, "/a")));
    EXPECT_EQ(server.Connections(), 2);
    EXPECT_EQ(client.StatusCode(), 200);
}

TEST(HttpClientRedirect, FailuresAndLimits) {
    {
        // Redirect flag cleared: the 301 is a failure.
        ScriptedServer server;
        server.Add("HTTP/1.0 301 Moved\r\nLocation: /b\r\nContent-Length: 0\r\n\r\n");
        HttpClient client;
        NavigateRequest request;
        request.flags = ProcessResult;
        EXPECT_FALSE(client.Navigate(Url(server, "/a"), &request));
        EXPECT_EQ(server.Requests().size(), 1u);
    }
    {
        // No Location: nothing more happens and the step succeeds.
        ScriptedServer server;
        server.Add("HTTP/1.0 302 Found\r\nContent-Length: 0\r\n\r\n");
        HttpClient client;
        EXPECT_TRUE(client.Navigate(Url(server, "/a")));
        EXPECT_EQ(client.StatusCode(), 302);
    }
    {
        // A redirect to a missing page succeeds as a navigation; the caller sees 404.
        ScriptedServer server;
        server.Add("HTTP/1.0 302 Found\r\nLocation: /gone\r\nContent-Length: 0\r\n\r\n");
        server.Add("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        HttpClient client;
        EXPECT_TRUE(client.Navigate(Url(server, "/a")));
        EXPECT_EQ(client.StatusCode(), 404);
    }
    {
        // A loop ends in failure after the bound.
        ScriptedServer server;
        for (int i = 0; i < 20; ++i) server.Add("HTTP/1.0 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n");
        HttpClient client;
        EXPECT_FALSE(client.Navigate(Url(server, "/loop")));
        EXPECT_EQ(server.Requests().size(), size_t(HttpClient::kMaxRedirects + 1));
        EXPECT_FALSE(client.SocketOpen());
    }
    {
        // A redirect to another scheme cannot be followed.
        ScriptedServer server;
        server.Add("HTTP/1.0 302 Found\r\nLocation: https://secure.example/\r\nContent-Length: 0\r\n\r\n");
        HttpClient client;
        EXPECT_FALSE(client.Navigate(Url(server, "/a")));
    }
}

TEST(HttpClientAuth, ServerChallengeAnsweredOnce) {
    ScriptedServer server;
    server.Add("HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"w\"\r\nContent-Length: 0\r\n\r\n");
    server.Add(kOk);
    HttpClient client;
    client.AddAuthenticator(u"basic", std::make_unique<BasicAuthenticator>(1, u"Aladdin", u"open sesame"));
    NavigateRequest request;
    request.extraHeaders = u"UA-Z: 1\r\n";
    ASSERT_TRUE(client.Navigate(Url(server, "/secret?q"), &request));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // RFC 7617's own example credentials.
    EXPECT_EQ(requests[1].bytes, "GET /secret?q HTTP/1.0\r\nUA-Z: 1\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
                                 "Host: 127.0.0.1\r\n" + std::string(kUserAgent) + "\r\n");
    EXPECT_EQ(client.StatusCode(), 200);
}

TEST(HttpClientAuth, ProxyChallengeWithEmptyCredentials) {
    ScriptedServer proxy;
    proxy.Add("HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n"
              "Connection: close\r\nContent-Length: 0\r\n\r\n");
    proxy.Add(kOk);
    HttpClient client;
    client.SetProxy(u"127.0.0.1", proxy.port());
    client.AddAuthenticator(u"basic", std::make_unique<BasicAuthenticator>(1, u"", u""));
    ASSERT_TRUE(client.Navigate(u"http://feed.example/w"));
    auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].bytes, "GET http://feed.example/w HTTP/1.0\r\nHost: feed.example\r\n"
                                 "Proxy-Authorization: Basic Og==\r\n" + std::string(kUserAgent) + "\r\n");
    EXPECT_NE(requests[1].connection, requests[0].connection);  // "Connection: close" was honoured
}

TEST(HttpClientAuth, SecondRefusalDisablesTheAuthenticator) {
    ScriptedServer server;
    const std::string refusal = "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"w\"\r\nContent-Length: 0\r\n\r\n";
    for (int i = 0; i < 5; ++i) server.Add(refusal);
    HttpClient client;
    client.AddAuthenticator(u"Basic", std::make_unique<BasicAuthenticator>(255, u"u", u"wrong"));
    EXPECT_FALSE(client.Navigate(Url(server, "/")));
    EXPECT_EQ(server.Requests().size(), 2u);  // the question and one answer, no more
    EXPECT_EQ(client.StatusCode(), 401);
}

TEST(HttpClientAuth, UnansweredChallenges) {
    {
        ScriptedServer server;  // a 401 without any challenge
        server.Add("HTTP/1.0 401 Unauthorized\r\nContent-Length: 0\r\n\r\n");
        HttpClient client;
        client.AddAuthenticator(u"basic", std::make_unique<BasicAuthenticator>(1, u"u", u"p"));
        EXPECT_FALSE(client.Navigate(Url(server, "/")));
        EXPECT_EQ(server.Requests().size(), 1u);
    }
    {
        ScriptedServer server;  // only schemes nobody answers
        server.Add("HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"d\"\r\nWWW-Authenticate: NTLM\r\n"
                   "Content-Length: 0\r\n\r\n");
        HttpClient client;
        client.AddAuthenticator(u"basic", std::make_unique<BasicAuthenticator>(1, u"u", u"p"));
        EXPECT_FALSE(client.Navigate(Url(server, "/")));
        EXPECT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(client.StatusCode(), 401);
    }
    {
        // Credentials too long to send.
        ScriptedServer server;
        server.Add("HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"w\"\r\nContent-Length: 0\r\n\r\n");
        HttpClient client;
        client.AddAuthenticator(u"basic", std::make_unique<BasicAuthenticator>(1, std::u16string(300, u'u'),
                                                                              std::u16string(211, u'p')));
        EXPECT_FALSE(client.Navigate(Url(server, "/")));
        EXPECT_EQ(server.Requests().size(), 1u);
    }
}

TEST(HttpClientSocket, ErrorsCarryWinSockNumbers) {
    HttpClient client;
    NavigateRequest request;
    request.timeout = 2000;
    EXPECT_FALSE(client.Navigate(u"http://127.0.0.1:" + skyvane::W(std::to_string(FreePort())) + u"/", &request));
    EXPECT_EQ(client.LastError(), WSAECONNREFUSED);

    HttpClient unknown;
    EXPECT_FALSE(unknown.Navigate(u"http://no-such-host.invalid/", &request));
    EXPECT_EQ(unknown.LastError(), WSAHOST_NOT_FOUND);

    HttpClient invalid;
    EXPECT_FALSE(invalid.Navigate(u""));
    EXPECT_FALSE(invalid.Navigate(u"https://example.org/"));  // only http
    EXPECT_FALSE(invalid.Navigate(u"http:///path"));          // no host
    EXPECT_FALSE(invalid.Navigate(u"http://h/" + std::u16string(2100, u'x')));
    EXPECT_EQ(invalid.LastError(), 0);
    EXPECT_EQ(invalid.StatusCode(), -1);
}

TEST(HttpClientSocket, StalledServerEndsAtTheTimeOut) {
    ScriptedServer server;
    ScriptedResponse slow;
    slow.bytes = kOk;
    slow.delayMs = 1500;
    server.Add(slow);
    HttpClient client;
    NavigateRequest request;
    request.timeout = 300;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Navigate(Url(server, "/"), &request));
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(took.count(), 1400);
    EXPECT_EQ(client.LastReadResult(), ReadResult::HeadIncomplete);
    EXPECT_EQ(client.LastError(), 0);  // a wait that ran out records no socket error
}

namespace {
// A socket whose receives keep reporting that they would block.
class BlockingSocket : public EventSocket {
public:
    int recvCalls = 0, sleeps = 0, succeedAfter = 1000;
    DWORD slept = 0;

protected:
    long SysRecv(int fd, char* buffer, size_t size) override {
        if (++recvCalls > succeedAfter) return EventSocket::SysRecv(fd, buffer, size);
        errno = EAGAIN;
        return -1;
    }
    void SysSleep(DWORD ms) override {
        ++sleeps;
        slept += ms;
    }
};
}  // namespace

TEST(HttpClientSocket, WouldBlockIsRetried120TimesAt250ms) {
    ScriptedServer server;
    server.Add(kOk);
    BlockingSocket socket;
    ASSERT_TRUE(socket.Connect("127.0.0.1", server.port()));
    size_t sent = 0;
    const std::string head = "GET / HTTP/1.0\r\n\r\n";
    ASSERT_TRUE(socket.Send(head.data(), head.size(), nullptr, 0, &sent));
    char buffer[64];
    size_t received = 99;
    EXPECT_FALSE(socket.Receive(buffer, sizeof(buffer), &received));
    EXPECT_EQ(socket.LastError(), WSAEWOULDBLOCK);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(socket.sleeps, 119);  // 120 attempts after the wait, 250 ms apart
    EXPECT_EQ(socket.slept, 119u * 250u);

    // A receive that succeeds on a later attempt is an ordinary receive.
    socket.recvCalls = 0;
    socket.sleeps = 0;
    socket.succeedAfter = 5;
    ASSERT_TRUE(socket.Receive(buffer, sizeof(buffer), &received));
    EXPECT_GT(received, 0u);
    EXPECT_EQ(socket.sleeps, 4);  // four more attempts after the wait

    socket.Close();
    EXPECT_FALSE(socket.Receive(buffer, sizeof(buffer), &received));
    EXPECT_EQ(socket.LastError(), WSAENOTCONN);
    EXPECT_FALSE(socket.Send(head.data(), head.size(), nullptr, 0, &sent));
    EXPECT_EQ(socket.LastError(), WSAENOTCONN);
}

TEST(HttpClientSocket, CutResponseFailsAndClosesTheSocket) {
    ScriptedServer server;
    ScriptedResponse cut;
    cut.bytes = "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(100, 'x');
    cut.cutOff = 60;
    server.Add(cut);
    HttpClient client;
    EXPECT_FALSE(client.Navigate(Url(server, "/")));
    EXPECT_EQ(client.LastReadResult(), ReadResult::BodyIncomplete);
    EXPECT_EQ(client.StatusCode(), 200);
    EXPECT_FALSE(client.SocketOpen());
}

TEST(HttpClientResponse, SplitResponsesReadTheSameThroughTheSocket) {
    const std::string bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-A: 1\r\n\r\n"
                              "4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n";
    for (std::vector<size_t> cuts : {std::vector<size_t>{1, 17, 18, 40, 60}, std::vector<size_t>{3, 50, 51, 52},
                                     std::vector<size_t>{62, 63, 70}}) {
        ScriptedServer server;
        ScriptedResponse r;
        r.bytes = bytes;
        r.cuts = cuts;
        server.Add(r);
        HttpClient client;
        ASSERT_TRUE(client.Navigate(Url(server, "/")));
        EXPECT_EQ(client.Response().Body(), "Wikipedia");
        ASSERT_NE(client.GetHeader(u"x-a"), nullptr);
    }
}
