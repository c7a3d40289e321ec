/*
 * Feeds single network events to CSessionEvents and reads the outcome from the lists a
 * FakeSessionTarget keeps. Each Handle call takes an event and the address of the connection it
 * came over, and several tests make the two disagree: the connection decides who is meant, not the
 * sender written in the event. The target's host flag and local address choose the side being
 * played, which is the host until AsClient is called. A true result means the event was a session
 * event, even if it was refused or dropped.
 */
#include "FakeSessionTarget.h"
#include "net/NetTickExchange.h"
#include "net/NetworkEvents.h"

#include <gtest/gtest.h>

namespace {

using namespace ENetworkX;
using NetTest::FakeSessionTarget;

constexpr uint32_t Host = NetworkAddress::Host;
constexpr uint32_t Joiner = 0x0A000001;
constexpr uint32_t Other = 0x0A000002;

class SessionEventsTest : public testing::Test {
protected:
    FakeSessionTarget target;
    CFaultLog faults;
    // Built from the two members above, so it has to stay declared after them.
    CSessionEvents events{target, faults};

    // Version 111 with checksum 222 is the pair the fake target accepts; a test changes one of
    // them to provoke a refusal.
    CEventUserInformation Joining(int32_t version, int32_t staticData) {
        CEventUserInformation information(EventId::UserInformation, Joiner, 0);
        information.SetUserName("Brenna");
        information.SetApplicationVersionID(version);
        information.SetStaticDataChecksum(staticData);
        return information;
    }
    void AsClient() {
        target.host = false;
        target.localAddress = Joiner;
    }
    CEventGameInformation WithMap() {
        CEventGameInformation information(EventId::GameInformation, Host, 0);
        information.SetMapName("Greenvale");
        information.SetMapGUID("g-1");
        return information;
    }
};

// The first joiner differs only in rule data (999), the second only in version (110), so each kick
// reason has one possible cause. Game information is sent only once a joiner has been accepted.
TEST_F(SessionEventsTest, AJoinerWithOtherRuleDataOrVersionIsKickedAndNotStored) {
    EXPECT_TRUE(events.Handle(Joining(111, 999), Joiner));
    EXPECT_TRUE(events.Handle(Joining(110, 222), Joiner));
    ASSERT_EQ(target.kicks.size(), 2u);
    EXPECT_EQ(target.kicks[0].reason, "<NetworkBasics/MessageKickPlayerStaticDataMismatch>");
    EXPECT_EQ(target.kicks[1].reason, "<NetworkBasics/MessageKickPlayerVersionIDMismatch>");
    EXPECT_EQ(target.kicks[0].address, Joiner);
    EXPECT_TRUE(target.kicks[0].withEvent);
    EXPECT_TRUE(target.stored.empty());
    EXPECT_EQ(target.gameInformationSent, 0);

    events.Handle(Joining(111, 222), Joiner);
    ASSERT_EQ(target.stored.size(), 1u);
    EXPECT_EQ(target.stored[0], "Brenna@" + std::to_string(Joiner)) << "stored under the connection's address";
    EXPECT_EQ(target.gameInformationSent, 1);
}

TEST_F(SessionEventsTest, UserInformationIsStoredUnderItsConnectionNotItsSenderField) {
    CEventUserInformation information = Joining(111, 222);
    information.SetSenderNetworkAddress(Other);
    events.Handle(information, Joiner);
    ASSERT_EQ(target.stored.size(), 1u);
    EXPECT_EQ(target.stored[0], "Brenna@" + std::to_string(Joiner));
}

// The script's answer 0 means the map is missing, 1 that it is there and 2 that its version
// differs. Three events therefore give two self-kicks, and the one answered with 1 gives none.
TEST_F(SessionEventsTest, AClientWithoutTheMapOrWithAnotherVersionKicksItself) {
    AsClient();
    target.mapKnown = 0;
    events.Handle(WithMap(), Host);
    target.mapKnown = 1;
    events.Handle(WithMap(), Host);
    target.mapKnown = 2;
    events.Handle(WithMap(), Host);
    ASSERT_EQ(target.selfKicks.size(), 2u);
    EXPECT_EQ(target.selfKicks[0], "<NetworkBasics/MessageKickPlayerMapNotExisting>");
    EXPECT_EQ(target.selfKicks[1], "<NetworkBasics/MessageKickPlayerMapWrongVersion>");
    EXPECT_EQ(target.information.GetMapName(), "Greenvale");
}

TEST_F(SessionEventsTest, TheWelcomeIsAnsweredWithThisMachinesInformation) {
    AsClient();
    target.localAddress = 0;
    // The welcome's first integer is the address given to this machine, whose own is still 0. The
    // reply goes to the host.
    events.Handle(CEvent3Integers(EventId::Welcome, Host, 0, int32_t(Joiner), 0, 0), Host);
    ASSERT_EQ(target.sent.size(), 1u);
    EXPECT_EQ(target.sent[0].id, EventId::UserInformation);
    EXPECT_EQ(target.sent[0].address, Host);
}

// The first > ends the prompt. At signs before it stay single, those after it are doubled, and a
// later > has no special meaning. In x@y> b@c@ the first sign is kept and the other two are
// doubled.
TEST(SessionChat, EscapeDoublesEveryAtSignFromTheFirstPrompt) {
    EXPECT_EQ(CSessionEvents::EscapeChatMarkup("a> b@c"), "a> b@@c");
    EXPECT_EQ(CSessionEvents::EscapeChatMarkup("x@y> b@c@"), "x@y> b@@c@@");
    EXPECT_EQ(CSessionEvents::EscapeChatMarkup("no prompt @ here>"), "no prompt @ here>");
    EXPECT_EQ(CSessionEvents::EscapeChatMarkup("a> b> @"), "a> b> @@");
}

TEST_F(SessionEventsTest, ChatAndMarkerCarryTheSlotOfTheirConnection) {
    // Slot 4 is tied to the joiner's connection, so that is the player reported, although the chat
    // event claims another address and player 7.
    target.information.GetEntry(4)->networkAddress = Joiner;
    events.Handle(CEventSendMessage(EventId::ChatToAllies, Other, 7, "a> b@c"), Joiner);
    ASSERT_EQ(target.chats.size(), 1u);
    EXPECT_EQ(target.chats[0].text, "a> b@@c");
    EXPECT_TRUE(target.chats[0].allied);
    EXPECT_EQ(target.chats[0].player, 4) << "not the sender field's 7";

    // Coordinates are cut towards zero: 1234.9 becomes 1234 and -20.5 becomes -20, where rounding
    // down would give -21.
    events.Handle(CEventSendMarker(EventId::MapMarker, Joiner, 4, 1, 1234.9f, -20.5f), Joiner);
    ASSERT_EQ(target.markers.size(), 1u);
    EXPECT_EQ(target.markers[0].player, 4);
    EXPECT_EQ(target.markers[0].x, 1234);
    EXPECT_EQ(target.markers[0].y, -20);
}

// The same event is handled twice and only the role changes between the calls, so the single entry
// in left comes from the client side.
TEST_F(SessionEventsTest, AUserLeftIsIgnoredAtTheHostAndRemovesTheUserOnceAtAClient) {
    CEventUserLeave left(EventId::UserLeft, Other, 2);
    left.SetUserGUID(CGUID(1, 2, 3, 4));
    events.Handle(left, Host);
    EXPECT_TRUE(target.left.empty());
    AsClient();
    events.Handle(left, Host);
    ASSERT_EQ(target.left.size(), 1u);
    EXPECT_EQ(target.left[0].address, Other);
    EXPECT_EQ(target.left[0].player, 2);
    EXPECT_TRUE(target.left[0].removeUser);
}

// The field which is an index into the forged array of the test below, so the order there and the
// numbers in the cases must change together.
struct ForgedCase {
    const char* name;
    bool atHost;
    uint32_t connection;
    int which;
};

// Found by GoogleTest through the type's namespace; failures then show the case's name instead of
// its raw bytes.
void PrintTo(const ForgedCase& c, std::ostream* out) {
    *out << c.name;
}

class ForgedSessionEvents : public testing::TestWithParam<ForgedCase> {};

// Each forged event is taken as a session event, changes nothing and is dropped.
TEST_P(ForgedSessionEvents, ChangeNothing) {
    const ForgedCase& c = GetParam();
    FakeSessionTarget target;
    target.host = c.atHost;
    target.localAddress = c.atHost ? Host : Joiner;
    CFaultLog faults;
    CSessionEvents events(target, faults);
    CEventGameInformation information(EventId::GameInformation, Host, 0);
    information.SetMapName("Forged");
    CEventGameInformation restart(EventId::Restart, Host, 0);
    CEventGameInformation start(EventId::StartGame, Host, 0);
    // Carries the accepted version and checksum, so it cannot be turned away for a mismatch; being
    // at a client is what must stop it.
    CEventUserInformation user(EventId::UserInformation, Other, 0);
    user.SetApplicationVersionID(111);
    user.SetStaticDataChecksum(222);
    CEventUserConnectVexlinkAccount link(EventId::AccountLink, Joiner, 0);
    link.SetPellixNetworkAddress(Other);
    link.SetVexlinkAccountName("thief");
    CEventKickUser kick(EventId::Kick, Host, 0);
    CEventUserLeave left(EventId::UserLeft, Other, 2);
    const QN::CEvent* forged[] = {&information, &restart, &start, &user, &link, &kick, &left};
    EXPECT_TRUE(events.Handle(*forged[c.which], c.connection));
    EXPECT_EQ(target.information.GetMapName(), "");
    EXPECT_TRUE(target.stored.empty());
    EXPECT_TRUE(target.selfKicks.empty());
    EXPECT_TRUE(target.left.empty());
    EXPECT_EQ(target.gameInformationSent, 0);
}

// Only the account link for another address runs at the host: it arrives over the joiner's
// connection but names Other.
INSTANTIATE_TEST_SUITE_P(
    Senders, ForgedSessionEvents,
    testing::Values(ForgedCase{"GameInformationFromAClient", false, Other, 0},
                    ForgedCase{"RestartFromAClient", false, Other, 1}, ForgedCase{"StartFromAClient", false, Other, 2},
                    ForgedCase{"UserInformationAtAClient", false, Other, 3},
                    ForgedCase{"AccountLinkForAnotherAddress", true, Joiner, 4},
                    ForgedCase{"AccountLinkAtAClient", false, Other, 4},
                    ForgedCase{"KickFromAClient", false, Other, 5},
                    ForgedCase{"UserLeftFromAClient", false, Other, 6}));

// The id alone does not prove the class. An event with the kick id that is no kick object is
// claimed and dropped, while an id outside the session's range returns false, leaving it to the
// caller.
TEST_F(SessionEventsTest, AnEventOfAnotherClassUnderASessionIdIsDropped) {
    AsClient();
    EXPECT_TRUE(events.Handle(CEvent3Integers(EventId::Kick, Host, 0, 1, 2, 3), Host));
    EXPECT_TRUE(target.selfKicks.empty());
    EXPECT_FALSE(events.Handle(CEvent3Integers(0x11002, Host, 0, 1, 2, 3), Host)) << "a game event is not ours";
}

}  // namespace
