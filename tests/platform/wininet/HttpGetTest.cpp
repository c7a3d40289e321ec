/*
 * Checks which addresses HttpGet accepts and how it reports connections that fail. The address
 * table needs no network, and the other tests talk to loopback ports: one accepts connections but
 * never answers, one has just been closed. In each failure the answer is not received and carries
 * an error text.
 */
#include "platform/wininet/HttpGet.h"
#include "platform/winsock/Socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace WinInet;

struct SchemeCase {
    const char* name;
    const char* url;
    bool https;
};

class HttpGetScheme : public testing::TestWithParam<SchemeCase> {};

TEST_P(HttpGetScheme, OnlyHttpsAddressesAreFetched) {
    EXPECT_EQ(IsHttpsAddress(GetParam().url), GetParam().https);
    // An accepted address is not fetched, since that would need a host called "host".
    if (GetParam().https)
        return;
    HttpRequest request;
    request.url = GetParam().url;
    const HttpAnswer answer = HttpGet(request);
    EXPECT_FALSE(answer.received);
    EXPECT_EQ(answer.error, "not an https:// address");
}

// Covers the scheme in capitals, other schemes, the scheme in the wrong place, an empty address
// and a scheme one slash short.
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
    // The steps run in this order and stop at the first that fails. Binding to port 0 takes a free
    // port, which Port() can then report.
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
    // A short limit keeps the test quick; the bound of 3 seconds is loose on purpose, so only a
    // time-out that is not kept fails it.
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
    // Kept outside the block, because the listener has to be gone before the request is made.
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
    // The status stays 0 when no HTTP answer was read, so callers can tell this from a server's
    // error status.
    EXPECT_EQ(answer.status, 0);
    EXPECT_FALSE(answer.error.empty());
}

}  // namespace
