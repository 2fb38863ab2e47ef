// The client against a scripted server that records the exact request bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "net/basic_auth.h"
#include "net/http_client.h"
#include "platform/base/wide_string.h"
#include "platform/kernel/nls/text_conv.h"
#include "platform/winsock/winsock.h"
#include "servers/scripted_server.h"

using namespace skyvane::net;
using skyvane::test::ScriptedResponse;
using skyvane::test::ScriptedServer;

namespace {

const char kUserAgent[] = "User-Agent: Skyvane-Weather/1.00\r\n";
const char kOk[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
const char kRedirectHead[] = "HTTP/1.0 302 Found\r\nContent-Length: 0\r\nLocation: ";

std::u16string Url(const ScriptedServer& server, const char* rest) {
    return u"http://127.0.0.1:" + skyvane::W(std::to_string(server.port())) + skyvane::W(rest);
}

std::string Port(const ScriptedServer& server) { return std::to_string(server.port()); }

// A 302 to location, and the connection kept open.
void AddRedirect(ScriptedServer& server, const std::string& location, bool close = false) {
    server.Add(kRedirectHead + location + "\r\n\r\n", close);
}

const uint32_t kDefaultFlags = NavigateRequest().flags;

// An answer after which the server keeps the connection open.
ScriptedResponse Kept(const std::string& bytes) {
    ScriptedResponse r;
    r.bytes = bytes;
    r.close = false;
    return r;
}

// A 200 whose body stops at 20 of its 100 bytes, and the connection with it.
ScriptedResponse CutBody() {
    ScriptedResponse r;
    r.bytes = "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(100, 'x');
    r.cutOff = 60;
    return r;
}

NavigateRequest WithExtraHeaders(const char16_t* lines) {
    NavigateRequest request;
    request.extraHeaders = lines;
    return request;
}

}  // namespace

TEST(HttpClientHead, DirectAndProxyRequestLines) {
    ScriptedServer server, proxy;
    server.Add(kOk);
    server.Add(kOk);
    proxy.Add(kOk);
    proxy.Add(kOk);
    NavigateRequest request = WithExtraHeaders(u"UA-Z: 1\r\n");

    HttpClient direct;
    // Request line, extra headers, Host (without the port), User-Agent; the query is not escaped.
    ASSERT_TRUE(direct.Navigate(Url(server, "/wsi/x.aspx?url=a b&dayf=10"), &request).ok());
    EXPECT_EQ(direct.Response().Body(), "ok");
    // A content type goes out also without a body.
    request.contentType = u"text/xml";
    ASSERT_TRUE(direct.Navigate(Url(server, "/p"), &request).ok());
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[0].bytes, std::string("GET /wsi/x.aspx?url=a b&dayf=10 HTTP/1.0\r\n") +
                                              "UA-Z: 1\r\nHost: 127.0.0.1\r\n" + kUserAgent + "\r\n");
    EXPECT_EQ(server.Requests()[1].bytes, std::string("GET /p HTTP/1.0\r\nContent-Type: text/xml\r\n") +
                                              "UA-Z: 1\r\nHost: 127.0.0.1\r\n" + kUserAgent + "\r\n");

    // Through a proxy: the absolute URL, and Host with the port when it is not 80.
    HttpClient viaProxy;
    viaProxy.SetProxy(u"127.0.0.1", proxy.port());
    ASSERT_TRUE(viaProxy.Navigate(u"http://feed.example:8080/weather/local/USNY0996?cc=*", &request).ok());
    request.contentType.clear();
    ASSERT_TRUE(viaProxy.Navigate(u"http://feed.example/a b", &request).ok());
    ASSERT_EQ(proxy.Requests().size(), 2u);
    EXPECT_EQ(proxy.Requests()[0].bytes,
              std::string("GET http://feed.example:8080/weather/local/USNY0996?cc=* HTTP/1.0\r\n") +
                  "Host: feed.example:8080\r\nContent-Type: text/xml\r\nUA-Z: 1\r\n" + kUserAgent + "\r\n");
    EXPECT_EQ(proxy.Requests()[1].bytes, std::string("GET http://feed.example/a%20b HTTP/1.0\r\n") +
                                             "Host: feed.example\r\nUA-Z: 1\r\n" + kUserAgent + "\r\n");
}

TEST(HttpClientHead, BodyLinesComeBeforeTheExtraHeaders) {
    ScriptedServer server;
    // A body from a producer cannot be sent twice, so the server says when it closes.
    const char okClose[] = "HTTP/1.0 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok";
    server.Add(okClose);
    server.Add(okClose);
    HttpClient client;
    NavigateRequest request = WithExtraHeaders(u"X-A: 1\r\n");
    request.method = u"POST";
    request.contentType = u"text/xml";
    request.body = "<q/>";
    request.bodyLength = 4;
    std::vector<size_t> sent;
    request.sendProgress = [&](size_t n) { sent.push_back(n); };
    request.sendBlockSize = 3;
    ASSERT_TRUE(client.Navigate(Url(server, "/p"), &request).ok());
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
    ASSERT_TRUE(client.Navigate(Url(server, "/p"), &request).ok());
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
        NavigateResult result = client.Navigate(Url(server, "/"));
        EXPECT_EQ(result.ok(), c.success) << c.status;
        EXPECT_EQ(result.error, c.success ? NavigateError::None : NavigateError::Status) << c.status;
        EXPECT_EQ(result.status, atoi(c.status));
        EXPECT_EQ(result.readResult, ReadResult::Ok);
    }
    // Without ProcessResult every readable answer is a success.
    ScriptedServer server;
    server.Add("HTTP/1.0 500 Broken\r\nContent-Length: 0\r\n\r\n");
    HttpClient client;
    NavigateRequest request;
    request.flags = 0;
    NavigateResult result = client.Navigate(Url(server, "/"), &request);
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.status, 500);
}

TEST(HttpClientRedirect, RelativeLocationsKeepTheQueryAndConnection) {
    ScriptedServer server;
    AddRedirect(server, "/a/b");
    AddRedirect(server, "c");
    server.Add("HTTP/1.0 301 Moved\r\nLocation: /d?z\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    AddRedirect(server, "e#top");
    server.Add(kOk);
    HttpClient client;
    NavigateRequest request = WithExtraHeaders(u"X-Keep: 1\r\n");
    NavigateResult result = client.Navigate(Url(server, "/x/y?q"), &request);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.status, 200);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 5u);
    const std::string tail = "X-Keep: 1\r\nHost: 127.0.0.1\r\n" + std::string(kUserAgent) + "\r\n";
    EXPECT_EQ(requests[0].bytes, "GET /x/y?q HTTP/1.0\r\n" + tail);
    EXPECT_EQ(requests[1].bytes, "GET /a/b?q HTTP/1.0\r\n" + tail);
    EXPECT_EQ(requests[2].bytes, "GET /a/c?q HTTP/1.0\r\n" + tail);
    // A Location with a query of its own keeps it and gets no second one.
    EXPECT_EQ(requests[3].bytes, "GET /d?z HTTP/1.0\r\n" + tail);
    EXPECT_EQ(requests[4].bytes, "GET /e#top HTTP/1.0\r\n" + tail);
    // One connection until the server asked to close it.
    EXPECT_EQ(requests[1].connection, requests[0].connection);
    EXPECT_EQ(requests[2].connection, requests[0].connection);
    EXPECT_NE(requests[3].connection, requests[2].connection);
}

TEST(HttpClientRedirect, LocationIsEscapedLikeTheFirstAddress) {
    ScriptedServer server;
    // A bare CR, blanks and a tab inside the value cannot end the request line or add lines.
    AddRedirect(server, "/a b\rX-Injected: 1");
    AddRedirect(server, "/c?x\ry\tz");
    server.Add(kOk);
    HttpClient client;
    ASSERT_TRUE(client.Navigate(Url(server, "/start?q")).ok());
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::string tail = "Host: 127.0.0.1\r\n" + std::string(kUserAgent) + "\r\n";
    EXPECT_EQ(requests[1].bytes, "GET /a%20b%0DX-Injected:%201?q HTTP/1.0\r\n" + tail);
    EXPECT_EQ(requests[2].bytes, "GET /c?x%0Dy%09z HTTP/1.0\r\n" + tail);
}

TEST(HttpClientRedirect, AbsoluteLocationToAnotherServer) {
    ScriptedServer first, second;
    AddRedirect(first, "http://localhost:" + Port(second) + "/new?k=v");
    second.Add(kOk);
    HttpClient client;
    ASSERT_TRUE(client.Navigate(Url(first, "/old?q")).ok());
    ASSERT_EQ(second.Requests().size(), 1u);
    EXPECT_EQ(second.Requests()[0].bytes, "GET /new?k=v HTTP/1.0\r\nHost: localhost\r\n" + std::string(kUserAgent) +
                                              "\r\n");
}

TEST(HttpClientRedirect, ServerThatClosesWithoutSayingSoIsReconnected) {
    // HTTP/1.0 servers close after every answer, often without a Connection header.
    ScriptedServer server;
    AddRedirect(server, "/b", true);
    server.Add(kOk);
    HttpClient client;
    NavigateResult result = client.Navigate(Url(server, "/a"));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(server.Connections(), 2);
    EXPECT_EQ(result.status, 200);
}

TEST(HttpClientRedirect, FailuresAndLimits) {
    const std::string moved = "HTTP/1.0 301 Moved\r\nLocation: /b\r\nContent-Length: 0\r\n\r\n";
    const std::string toB = kRedirectHead + std::string("/b\r\n\r\n");
    const std::string toC = kRedirectHead + std::string("/c\r\n\r\n");
    const std::string loop = kRedirectHead + std::string("/loop\r\n\r\n");
    struct Case {
        const char* what;
        std::vector<ScriptedResponse> script;
        uint32_t flags;
        NavigateError error;
        int32_t status;
        size_t requests;
    } cases[] = {
        {"redirect flag cleared", {Kept(moved)}, ProcessResult, NavigateError::Status, 301, 1},
        {"no Location: nothing more happens",
         {Kept("HTTP/1.0 302 Found\r\nContent-Length: 0\r\n\r\n")}, kDefaultFlags, NavigateError::None, 302, 1},
        {"to a missing page: the caller sees the 404",
         {Kept(toB), Kept("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n")}, kDefaultFlags,
         NavigateError::None, 404, 2},
        {"a body cut short two redirects down", {Kept(toB), Kept(toC), CutBody()}, kDefaultFlags,
         NavigateError::Read, 200, 3},
        {"a loop: the first request and ten redirects", std::vector<ScriptedResponse>(20, Kept(loop)), kDefaultFlags,
         NavigateError::RedirectLimit, 302, 11},
        {"to another scheme", {Kept(kRedirectHead + std::string("https://secure.example/\r\n\r\n"))},
         kDefaultFlags, NavigateError::InvalidUrl, 302, 1},
    };
    for (const Case& c : cases) {
        ScriptedServer server;
        for (const ScriptedResponse& r : c.script) server.Add(r);
        HttpClient client;
        NavigateRequest request;
        request.flags = c.flags;
        NavigateResult result = client.Navigate(Url(server, "/loop"), &request);
        EXPECT_EQ(result.error, c.error) << c.what;
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(server.Requests().size(), c.requests) << c.what;
        EXPECT_EQ(client.SocketOpen(), result.ok()) << c.what;  // a failure closes the connection
    }
}

TEST(HttpClientAuth, ServerChallengeAnsweredOnce) {
    ScriptedServer server;
    server.Add("HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"w\"\r\nContent-Length: 0\r\n\r\n");
    server.Add(kOk);
    HttpClient client;
    client.AddAuthenticator(u"basic", std::make_unique<BasicAuthenticator>(1, u"Aladdin", u"open sesame"));
    NavigateRequest request = WithExtraHeaders(u"UA-Z: 1\r\n");
    NavigateResult result = client.Navigate(Url(server, "/secret?q"), &request);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.status, 200);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // RFC 7617's own example credentials.
    EXPECT_EQ(requests[1].bytes, "GET /secret?q HTTP/1.0\r\nUA-Z: 1\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
                                 "Host: 127.0.0.1\r\n" + std::string(kUserAgent) + "\r\n");
}

TEST(HttpClientAuth, ProxyChallengeWithEmptyCredentials) {
    ScriptedServer proxy;
    proxy.Add("HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n"
              "Connection: close\r\nContent-Length: 0\r\n\r\n");
    proxy.Add(kOk);
    HttpClient client;
    client.SetProxy(u"127.0.0.1", proxy.port());
    client.AddAuthenticator(u"basic", std::make_unique<BasicAuthenticator>(1, u"", u""));
    ASSERT_TRUE(client.Navigate(u"http://feed.example/w").ok());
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
    NavigateResult result = client.Navigate(Url(server, "/"));
    EXPECT_EQ(result.error, NavigateError::Status);
    EXPECT_EQ(result.status, 401);
    EXPECT_EQ(server.Requests().size(), 2u);  // the question and one answer, no more
}

TEST(HttpClientAuth, ChallengesAnsweredOrNot) {
    const std::string basic = "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"w\"\r\nContent-Length: 0\r\n\r\n";
    struct Case {
        const char* what;
        std::string challenge;
        std::u16string user, password;
        size_t requests;  // 2 when the challenge was answered
    } cases[] = {
        {"no challenge at all", "HTTP/1.0 401 Unauthorized\r\nContent-Length: 0\r\n\r\n", u"u", u"p", 1},
        {"only schemes nobody answers",
         "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"d\"\r\nWWW-Authenticate: NTLM\r\n"
         "Content-Length: 0\r\n\r\n",
         u"u", u"p", 1},
        // "user:password" may have 511 characters, not one more.
        {"511 characters", basic, std::u16string(300, u'u'), std::u16string(210, u'p'), 2},
        {"512 characters", basic, std::u16string(300, u'u'), std::u16string(211, u'p'), 1},
    };
    for (const Case& c : cases) {
        ScriptedServer server;
        server.Add(c.challenge);
        server.Add(kOk);
        HttpClient client;
        client.AddAuthenticator(u"basic", std::make_unique<BasicAuthenticator>(1, c.user, c.password));
        NavigateResult result = client.Navigate(Url(server, "/"));
        EXPECT_EQ(result.ok(), c.requests == 2) << c.what;
        EXPECT_EQ(result.status, c.requests == 2 ? 200 : 401) << c.what;
        EXPECT_EQ(server.Requests().size(), c.requests) << c.what;
    }
}

TEST(HttpClientSocket, InvalidAddressesFailBeforeAnySocket) {
    HttpClient client;
    for (std::u16string url : {std::u16string(), std::u16string(u"https://example.org/"), std::u16string(u"http:///path"),
                               u"http://h/" + std::u16string(2100, u'x')}) {
        NavigateResult result = client.Navigate(url);
        EXPECT_EQ(result.error, NavigateError::InvalidUrl) << skyvane::ToUtf8(url).substr(0, 40);
        EXPECT_EQ(result.socketError, 0);
        EXPECT_EQ(result.status, -1);
    }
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
    NavigateResult result = client.Navigate(Url(server, "/"), &request);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(took.count(), 1400);
    EXPECT_EQ(result.error, NavigateError::Read);
    EXPECT_EQ(result.readResult, ReadResult::HeadIncomplete);
    EXPECT_EQ(result.socketError, 0);  // a wait that ran out records no socket error
}

namespace {
// A socket whose receives keep reporting that they would block.
class BlockingSocket : public EventSocket {
public:
    int recvCalls = 0, pauses = 0, succeedAfter = 1000;
    DWORD paused = 0;

protected:
    int Recv(Socket s, char* buffer, int size) override {
        if (++recvCalls > succeedAfter) return EventSocket::Recv(s, buffer, size);
        WSASetLastError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
    }
    void Pause(DWORD ms) override {
        ++pauses;
        paused += ms;
    }
};
}  // namespace

TEST(HttpClientSocket, WouldBlockIsRetried120TimesAt250ms) {
    ScriptedServer server;
    server.Add(kOk);
    HttpClient starter;  // starts WinSock for the process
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
    EXPECT_EQ(socket.pauses, 119);  // 120 attempts after the wait, 250 ms apart
    EXPECT_EQ(socket.paused, 119u * 250u);

    // A receive that succeeds on a later attempt is an ordinary receive.
    socket.recvCalls = 0;
    socket.pauses = 0;
    socket.succeedAfter = 5;
    ASSERT_TRUE(socket.Receive(buffer, sizeof(buffer), &received));
    EXPECT_GT(received, 0u);
    EXPECT_EQ(socket.pauses, 4);  // four more attempts after the wait

    socket.Close();
    EXPECT_FALSE(socket.Receive(buffer, sizeof(buffer), &received));
    EXPECT_EQ(socket.LastError(), WSAENOTCONN);
    EXPECT_FALSE(socket.Send(head.data(), head.size(), nullptr, 0, &sent));
    EXPECT_EQ(socket.LastError(), WSAENOTCONN);
}

TEST(HttpClientSocket, ResponsesInPiecesAndCutShort) {
    // Pieces with pauses between them, as a slow network hands them over.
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
        ASSERT_TRUE(client.Navigate(Url(server, "/")).ok());
        EXPECT_EQ(client.Response().Body(), "Wikipedia");
        ASSERT_NE(client.GetHeader(u"x-a"), nullptr);
    }

    ScriptedServer server;
    server.Add(CutBody());
    HttpClient client;
    NavigateResult result = client.Navigate(Url(server, "/"));
    EXPECT_EQ(result.error, NavigateError::Read);
    EXPECT_EQ(result.readResult, ReadResult::BodyIncomplete);
    EXPECT_EQ(result.status, 200);
    EXPECT_FALSE(client.SocketOpen());
}
