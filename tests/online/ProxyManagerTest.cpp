/*
 * Exercises the manager that maps named services to proxies and opens them by way of the router.
 * The fixture connects a real router connection to a simulated server, and tests then play the
 * router's and the proxies' parts by calling AddProxy, LoggedIn or NotAdmitted directly. Results
 * are seen on two sides: the 204s sent to the router, and the notices queued for the caller. Both
 * are compared as rendered list text, so an expected list is built with the same library calls and
 * rendered the same way.
 */
#include "online/ProxyManager.h"
#include "online/Connection.h"
#include "online/CurMessage.h"
#include "online/DataList.h"
#include "online/ProxyConnection.h"
#include "tools/onlinesim/SimWire.h"

#include "NetTestSupport.h"
#include "RouterRequests.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string Text(const clDataList& list) {
    ExtAlloc::string text;
    list.AppendText(text);
    return std::string(text.begin(), text.end());
}

// [kind, [items...]] with numbers as the library writes them.
clDataList Nested(int32_t kind, const std::vector<std::string>& texts, const std::vector<int32_t>& numbers) {
    // Texts come before numbers in the inner list, so Nested(200, {"ladderquery"}, {0, 1}) gives
    // [200, ["ladderquery", 0, 1]].
    clDataList inner;
    for (const std::string& text : texts)
        inner.AddString(text.c_str());
    for (int32_t number : numbers)
        inner.AddLong(number);
    clDataList list;
    list.AddLong(kind);
    list.AddList(inner);
    return list;
}

class ProxyManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        OnlineSim::Behaviour behaviour;
        // With the echo off, the server does not send the manager's own 204s back as replies.
        behaviour.echo = false;
        m_server = std::make_unique<OnlineSim::Server>(behaviour);
        ASSERT_TRUE(m_server->Start());
        m_router.SetClock(&m_clock);
        // The router has to be connected before the manager is built on it, since opening a
        // service sends through it.
        ASSERT_TRUE(m_router.Connect("127.0.0.1", m_server->TcpPort(), 1, 30, 0, 0));
        m_manager = std::make_unique<CProxyManager>(&m_router, nullptr, "player", "1.0");
        m_manager->SetClock(&m_clock);
    }

    // The bodies of the 204s the router received so far.
    std::vector<std::string> RouterRequests() {
        return OnlineTest::RouterRequests(m_router, *m_server);
    }

    std::vector<std::string> Notices() {
        std::vector<std::string> notices;
        // NextNotice hands over ownership and answers null when none are left. Reading empties the
        // queue, so a second call to this helper returns only newer notices.
        while (CCurMessage* notice = m_manager->NextNotice()) {
            EXPECT_EQ(notice->GetId(), 204);
            EXPECT_EQ(notice->GetOrigin(), 0u);
            notices.push_back(Text(*notice->GetList()));
            delete notice;
        }
        return notices;
    }

    // The manager keeps pointers to the clock and the router, so it is declared after them and
    // destroyed before them.
    OnlineTest::FakeClock m_clock;
    std::unique_ptr<OnlineSim::Server> m_server;
    CConnection m_router;
    std::unique_ptr<CProxyManager> m_manager;
};

TEST_F(ProxyManagerTest, TheSameProxyIdTwiceKeepsTheFirstEntry) {
    ASSERT_TRUE(m_manager->AddProxy(3, "127.0.0.1", 4000));
    clProxyConnection* first = m_manager->ConnectionOf(3);
    // A repeated id still answers true, but the new host and port are ignored and the connection
    // object stays the same.
    EXPECT_TRUE(m_manager->AddProxy(3, "127.0.0.2", 5000));
    EXPECT_EQ(m_manager->ConnectionOf(3), first);
    EXPECT_STREQ(first->Host(), "127.0.0.1");
    EXPECT_EQ(first->Port(), 4000);
    EXPECT_EQ(first->ConnectionId(), 3);
}

TEST_F(ProxyManagerTest, ServicesAreKnownByNameAndBothValues) {
    ASSERT_TRUE(m_manager->AddProxy(3, "127.0.0.1", 4000));
    EXPECT_TRUE(m_manager->AddService(3, "persistantdata", 1, 0));
    // A service is identified by its name together with both values, so value 2 makes a second
    // service. Repeating all three is refused, and so is an unknown proxy such as 9.
    EXPECT_TRUE(m_manager->AddService(3, "persistantdata", 2, 0));
    EXPECT_FALSE(m_manager->AddService(3, "persistantdata", 2, 0));
    EXPECT_FALSE(m_manager->AddService(9, "persistantdata", 3, 0));
    EXPECT_EQ(m_manager->ServiceIdOf(3, "persistantdata", 1, 0), 1);
    EXPECT_EQ(m_manager->ServiceIdOf(3, "persistantdata", 2, 0), 2);
    const std::string longName(40, 'n');
    EXPECT_TRUE(m_manager->AddService(3, longName.c_str(), 0, 0));
    // The name is stored cut to 32 characters, yet the full 40 still find it.
    ASSERT_TRUE(m_manager->OpenService(longName.c_str(), 0, 0));
    char name[CProxyManager::kNameSize] = {};
    // Proxy 3 also carries two services that were never opened; the name expected here is that of
    // the open one.
    EXPECT_TRUE(m_manager->ServiceNameOfProxy(3, name));
    EXPECT_EQ(std::string(name), std::string(32, 'n'));
    EXPECT_FALSE(m_manager->ServiceNameOfProxy(9, name));
}

TEST_F(ProxyManagerTest, OpeningAsksTheRouterOnceAndNoticesALoggedInProxy) {
    ASSERT_TRUE(m_manager->AddProxy(5, "127.0.0.1", 4000));
    ASSERT_TRUE(m_manager->AddService(5, "remotealgorithm", 0, 0));
    // Sending on a service that is not open answers 0. After opening, the first request gets id 1
    // even though the proxy has only been asked for.
    EXPECT_EQ(m_manager->SendServiceRequest("remotealgorithm", 0, 0, 1537, nullptr), 0u);
    EXPECT_FALSE(m_manager->IsServiceOpen("remotealgorithm", 0, 0));
    ASSERT_TRUE(m_manager->OpenService("remotealgorithm", 0, 0));
    EXPECT_EQ(m_manager->StateOf(5), CProxyManager::kAsked);
    EXPECT_TRUE(m_manager->IsServiceOpen("remotealgorithm", 0, 0));
    EXPECT_EQ(m_manager->SendServiceRequest("remotealgorithm", 0, 0, 1537, nullptr), 1u);
    // Opening sends the router [2, [5]], naming the proxy and not the service.
    EXPECT_EQ(RouterRequests(), std::vector<std::string>{Text(Nested(2, {}, {5}))});
    EXPECT_TRUE(Notices().empty());

    m_manager->LoggedIn(5);
    EXPECT_TRUE(m_manager->AnyProxyLoggedIn());
    // The proxy is now logged in, so opening again queues the notice [38, [77, [5]]] straight away
    // and does not ask the router a second time.
    ASSERT_TRUE(m_manager->OpenService("remotealgorithm", 0, 0));
    clDataList id;
    id.AddLong(5);
    clDataList inner;
    inner.AddLong(77);
    inner.AddList(id);
    clDataList expected;
    expected.AddLong(38);
    expected.AddList(inner);
    EXPECT_EQ(Notices(), std::vector<std::string>{Text(expected)});
    // This helper lists what the router has received since the start, so 1 means nothing was
    // added.
    EXPECT_EQ(RouterRequests().size(), 1u);
}

TEST_F(ProxyManagerTest, AServiceNoProxyCarriesIsRefusedWithANotice) {
    ASSERT_TRUE(m_manager->AddProxy(5, "127.0.0.1", 4000));
    ASSERT_TRUE(m_manager->AddService(5, "ladderquery", 0, 0));
    // Names must match in full and both values must agree: a longer name fails, and so does a
    // second value of 1. Either refusal queues a 200 notice with the name and values asked for,
    // and the router hears nothing.
    EXPECT_FALSE(m_manager->OpenService("ladderquery2", 0, 0));
    EXPECT_FALSE(m_manager->OpenService("ladderquery", 0, 1));
    EXPECT_EQ(Notices(), (std::vector<std::string>{Text(Nested(200, {"ladderquery2"}, {0, 0})),
                                                   Text(Nested(200, {"ladderquery"}, {0, 1}))}));
    EXPECT_TRUE(RouterRequests().empty());
}

TEST_F(ProxyManagerTest, AProxyWhoseConnectionEndedIsRemovedByThePoll) {
    ASSERT_TRUE(m_manager->AddProxy(5, "127.0.0.1", 4000));
    ASSERT_TRUE(m_manager->AddService(5, "persistantdata", 0, 0));
    ASSERT_TRUE(m_manager->AddService(5, "remotealgorithm", 0, 0));
    ASSERT_TRUE(m_manager->OpenService("persistantdata", 0, 0));
    m_manager->LoggedIn(5);  // its connection never logged in: state 0
    // The poll finds the connection in state zero, drops the proxy with both its services and
    // answers false. The later poll finds no such service and answers false too, without a crash.
    EXPECT_FALSE(m_manager->Poll("persistantdata", 0, 0, 10));
    EXPECT_FALSE(m_manager->HasProxy(5));
    // Only the open service is reported closed.
    EXPECT_EQ(Notices(), std::vector<std::string>{Text(Nested(201, {"persistantdata"}, {0, 0}))});
    EXPECT_FALSE(m_manager->Poll("persistantdata", 0, 0, 10));
}

TEST_F(ProxyManagerTest, ClosingTheLastServiceRemovesItsProxy) {
    ASSERT_TRUE(m_manager->AddProxy(5, "127.0.0.1", 4000));
    ASSERT_TRUE(m_manager->AddService(5, "persistantdata", 0, 0));
    ASSERT_TRUE(m_manager->AddService(5, "remotealgorithm", 0, 0));
    ASSERT_TRUE(m_manager->OpenService("persistantdata", 0, 0));
    // The proxy stays while it still carries a service. The second one was never opened, but
    // closing it also takes it off the proxy, which then goes.
    m_manager->CloseService("persistantdata", 0, 0);
    EXPECT_TRUE(m_manager->HasProxy(5));
    m_manager->CloseService("remotealgorithm", 0, 0);
    EXPECT_FALSE(m_manager->HasProxy(5));
    // Closing at the caller's request queues no 201, unlike a lost connection.
    EXPECT_TRUE(Notices().empty());
    EXPECT_FALSE(m_manager->NotAdmitted(5, 1));
}

TEST_F(ProxyManagerTest, ARefusedAdmissionReturnsTheProxyToStateZero) {
    ASSERT_TRUE(m_manager->AddProxy(5, "127.0.0.1", 4000));
    ASSERT_TRUE(m_manager->AddService(5, "persistantdata", 0, 0));
    ASSERT_TRUE(m_manager->OpenService("persistantdata", 0, 0));
    // True means the proxy is known. Its state falls back from asked to known; an unknown id such
    // as 9 answers false.
    EXPECT_TRUE(m_manager->NotAdmitted(5, 12));
    EXPECT_EQ(m_manager->StateOf(5), CProxyManager::kKnown);
    EXPECT_FALSE(m_manager->Admitted(9));
}

TEST_F(ProxyManagerTest, TheServiceRequestAsksTheRouter) {
    // Needs no known proxy: it sends the router [1, [name, 0, 0]], where OpenService would refuse
    // the same name.
    ASSERT_TRUE(m_manager->RequestService("ladderquery", 0, 0));
    EXPECT_EQ(RouterRequests(), std::vector<std::string>{Text(Nested(1, {"ladderquery"}, {0, 0}))});
}

}  // namespace
