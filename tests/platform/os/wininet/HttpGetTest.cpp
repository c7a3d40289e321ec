/*
 * Exercises HttpGet against addresses it must refuse, against local ports that never complete a
 * handshake, and against a real HTTPS server on this machine. The table tests need no network:
 * they pair IsHttpsAddress with the error text HttpGet gives for the same address. The two
 * loopback tests cover the time-out and the refused connection. The fixture starts a server with
 * its own authority file, and its requests name that file, so certificate checks stay on while
 * status, body, size limit and refusals are tested.
 */
#include "platform/os/wininet/HttpGet.h"
#include "platform/os/winsock/Socket.h"
#include "support/TempDir.h"
#include "tools/onlinesim/SimHttps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace WinInet;

// The name becomes the suffix of the test's name, so it must be unique in the table and made of
// letters and digits.
struct SchemeCase {
    const char* name;
    const char* url;
    bool https;
};

class HttpGetScheme : public testing::TestWithParam<SchemeCase> {};

TEST_P(HttpGetScheme, OnlyHttpsAddressesAreFetched) {
    EXPECT_EQ(IsHttpsAddress(GetParam().url), GetParam().https);
    // Accepted addresses stop here, because "host" is a made-up name and fetching it would depend
    // on the network.
    if (GetParam().https)
        return;
    HttpRequest request;
    request.url = GetParam().url;
    const HttpAnswer answer = HttpGet(request);
    EXPECT_FALSE(answer.received);
    // The exact text shows that the address check refused the request, and not a failed
    // connection.
    EXPECT_EQ(answer.error, "not an https:// address");
}

INSTANTIATE_TEST_SUITE_P(Addresses, HttpGetScheme,
                         testing::Values(SchemeCase{"Https", "https://host/x", true},
                                         SchemeCase{"UpperCase", "HTTPS://host/x", true},
                                         SchemeCase{"Http", "http://host/x", false},
                                         SchemeCase{"Ftp", "ftp://host/x", false},
                                         SchemeCase{"File", "file:///etc/passwd", false},
                                         SchemeCase{"NoScheme", "host/https://", false},
                                         SchemeCase{"Empty", "", false},
                                         SchemeCase{"SchemeOnly", "https:/", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A listener that never accepts: the connection is made but no handshake comes.
class SilentListener {
public:
    // Port 0 lets the system pick a free port, so Port() means something only after Start has
    // succeeded. The system completes TCP connections for a listening socket by itself, which is
    // why no accept is needed.
    bool Start() {
        return m_socket.CreateTcp() && m_socket.Bind(Winsock::InetAddr("127.0.0.1"), 0) && m_socket.Listen(4);
    }
    uint16_t Port() const { return m_socket.LocalPort(); }

private:
    Winsock::Socket m_socket;
};

TEST(HttpGet, ASilentServerEndsAtTheTimeOut) {
    SilentListener listener;
    ASSERT_TRUE(listener.Start());
    HttpRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(listener.Port()) + "/config.ini";
    // 300 ms against the bound of 3 seconds below leaves a slow machine ten times the time-out,
    // yet still catches a request that hangs.
    request.timeoutMs = 300;
    const auto start = std::chrono::steady_clock::now();
    const HttpAnswer answer = HttpGet(request);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(answer.received);
    EXPECT_FALSE(answer.error.empty());
    EXPECT_TRUE(answer.body.empty());
    EXPECT_LT(took, std::chrono::seconds(3));
}

TEST(HttpGet, AClosedPortGivesAnErrorText) {
    // Declared outside the block so that the number outlives the listener. The request must come
    // after the block, when nothing listens on the port any more.
    uint16_t port = 0;
    {
        SilentListener listener;  // a port that was free a moment ago
        ASSERT_TRUE(listener.Start());
        port = listener.Port();
    }
    HttpRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(port) + "/";
    request.timeoutMs = 2000;
    const HttpAnswer answer = HttpGet(request);
    EXPECT_FALSE(answer.received);
    // No HTTP answer came, so the status keeps 0 and the reason is in the error text.
    EXPECT_EQ(answer.status, 0);
    EXPECT_FALSE(answer.error.empty());
}

// A test web server under a test authority of its own.
class HttpGetServer : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.Start(Authority())); }

    std::string Authority() const { return (m_folder.Path() / "authority.pem").string(); }
    // Returns a complete request by value, so a test can change one field and know that the rest
    // would have been accepted.
    HttpRequest Request(const std::string& path) const {
        HttpRequest request;
        request.url = m_server.Url(path);
        request.userAgent = "Ashgrove/1.0";
        request.authorityFile = Authority();
        return request;
    }

    // Declared before the server, so it is destroyed after it and the folder outlasts the server
    // that was given a path inside it.
    QNTest::TempDir m_folder;
    OnlineSim::HttpsServer m_server;
};

TEST_F(HttpGetServer, AVerifiedAnswerBringsStatusBodyAndTheUserAgentArrives) {
    m_server.SetAnswer(200, "[Servers]\n");
    HttpAnswer answer = HttpGet(Request("/config?a=1"));
    EXPECT_TRUE(answer.received) << answer.error;
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "[Servers]\n");
    EXPECT_TRUE(answer.error.empty());
    // A 404 still counts as received: the flag tells that a verified answer arrived, not that the
    // status is a success.
    m_server.SetAnswer(404, "missing");
    answer = HttpGet(Request("/gone"));
    EXPECT_TRUE(answer.received);
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.body, "missing");
    const std::vector<OnlineSim::HttpsRequest> requests = m_server.Requests();
    // An assertion that ends the test, because the lines below index the list.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/config?a=1");
    EXPECT_EQ(requests[0].userAgent, "Ashgrove/1.0");
    EXPECT_EQ(requests[1].target, "/gone");
}

TEST_F(HttpGetServer, TheBodyIsReadToTheEndUpToItsLimit) {
    // A body of exactly the limit, 65536 bytes, is accepted. One byte more fails the whole
    // request, and the body comes back empty instead of cut off at the limit.
    m_server.SetAnswer(200, std::string(DefaultMaxBodyBytes, 'a'));
    HttpAnswer answer = HttpGet(Request("/"));
    EXPECT_TRUE(answer.received) << answer.error;
    EXPECT_EQ(answer.body.size(), DefaultMaxBodyBytes);
    m_server.SetAnswer(200, std::string(DefaultMaxBodyBytes + 1, 'a'));
    answer = HttpGet(Request("/"));
    EXPECT_FALSE(answer.received);
    EXPECT_TRUE(answer.body.empty());
    EXPECT_EQ(answer.error, "the answer is longer than 65536 bytes");
}

TEST_F(HttpGetServer, AnUnknownAuthorityOrAnotherHostNameIsRefused) {
    m_server.SetAnswer(200, "body");
    HttpRequest request = Request("/");
    request.authorityFile.clear();  // the system's authorities do not know the test's
    HttpAnswer answer = HttpGet(request);
    EXPECT_FALSE(answer.received);
    EXPECT_FALSE(answer.error.empty());

    OnlineSim::HttpsServer other;
    ASSERT_TRUE(other.Start((m_folder.Path() / "other.pem").string()));
    // The request still goes to m_server and only the authority changes, to one that belongs to a
    // different server.
    request.authorityFile = (m_folder.Path() / "other.pem").string();
    answer = HttpGet(request);
    EXPECT_FALSE(answer.received);
    EXPECT_TRUE(answer.body.empty());

    // This certificate names elsewhere.example while the request goes to 127.0.0.1. The authority
    // file matches, so the host name alone is left as the reason to refuse, and the error must
    // mention the host asked for.
    OnlineSim::HttpsServer elsewhere(OnlineSim::HttpsServer::Scheme::Https, "DNS:elsewhere.example");
    ASSERT_TRUE(elsewhere.Start((m_folder.Path() / "elsewhere.pem").string()));
    elsewhere.SetAnswer(200, "body");
    request.url = elsewhere.Url("/");
    request.authorityFile = (m_folder.Path() / "elsewhere.pem").string();
    answer = HttpGet(request);
    EXPECT_FALSE(answer.received);
    EXPECT_NE(answer.error.find("127.0.0.1"), std::string::npos) << answer.error;
    // Neither server saw a request, so the refusals happen before the path and headers are sent.
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_TRUE(elsewhere.Requests().empty());
}

}  // namespace
