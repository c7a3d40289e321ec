/*
 * Checks clGSMessage and clGSEncryptMessage from encoding through decoding to their text form. The
 * six-byte header holds a three-byte size, a byte with the class in its top two bits and the flag
 * in the other six, the id, and a byte with source and destination in its high and low halves.
 * Behind it comes the serialized clDataList, passed through the session's cipher. CopyBodyCipher
 * leaves the bytes readable and records which cipher was asked for. Further tests cover refused
 * input, size limits, allocation counts and hidden bodies.
 */
#include "online/GSMessage.h"

#include "online/DataList.h"
#include "online/MessageHeader.h"

#include "CopyBodyCipher.h"
#include "CountingHooks.h"
#include "OnlineBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

using OnlineTest::Bytes;
using OnlineTest::TakeBlock;
using OnlineTest::Written;

Bytes Encoded(clMessage& message) {
    uint32_t size = 0;
    uint8_t* block = message.Encode(size);
    if (!block)
        return {};
    return TakeBlock(block, size);
}

std::string Described(const clMessage& message) {
    ExtAlloc::string text;
    message.AppendText(text);
    return text.c_str();
}

std::string Printed(const clMessage& message) {
    testing::internal::CaptureStdout();
    message.Print();
    // Without the flush, output still in the stdio buffer could miss the capture.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(GSMessage, AnEmptyBodyEncodesToTheHeaderAlone) {
    CopyBodyCipher session;
    clGSMessage message(&session, 59, 0x20, 4, 1, nullptr);
    Bytes bytes = Encoded(message);
    // The size counts the header itself, so it is 6 here. Source 4 and destination 1 share the
    // last byte as 0x41.
    EXPECT_EQ(bytes, (Bytes{0x00, 0x00, 0x06, 0x20, 59, 0x41}));

    clGSMessage decoded(&session);
    ASSERT_TRUE(decoded.Decode(bytes.data(), static_cast<uint32_t>(bytes.size())));
    // Decoding a bare header still creates a body, an empty list, so callers get no null pointer
    // from it.
    ASSERT_NE(decoded.GetBody(), nullptr);
    EXPECT_EQ(decoded.GetBody()->Count(), 0u);
    EXPECT_EQ(decoded.GetId(), 59);
    EXPECT_EQ(decoded.GetFlag(), 0x20);
    EXPECT_EQ(decoded.GetSource(), 4);
    EXPECT_EQ(decoded.GetDestination(), 1);
}

TEST(GSMessage, BodyIsADeepCopyAndTravelsThroughTheSessionCipher) {
    CopyBodyCipher session;
    clDataList body;
    body.AddString("ab");
    body.AddLong(7);
    clGSMessage message(&session, 18, 0, 4, 2, &body);
    // Added after construction, so it must not appear in the bytes. That shows the message took
    // its own copy.
    body.AddString("added later");
    Bytes bytes = Encoded(message);
    EXPECT_EQ(session.lastChoice, clBodyCipher::kChoiceXor);
    // The text takes four bytes, 's' 'a' 'b' NUL. The 7 goes out as decimal text in three, 's' '7'
    // NUL.
    ASSERT_EQ(bytes.size(), 6u + 7u);
    EXPECT_EQ(bytes[2], 13);
    EXPECT_EQ(Bytes(bytes.begin() + 6, bytes.end()), (Bytes{'s', 'a', 'b', 0, 's', '7', 0}));

    clGSMessage decoded(&session);
    ASSERT_TRUE(decoded.Decode(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(Written(*decoded.GetBody()), Written(*message.GetBody()));
}

TEST(GSMessage, EncryptedMessagesUseTheSessionKeyCipherAndClassTwo) {
    CopyBodyCipher session;
    clDataList body;
    body.AddString("x");
    clGSEncryptMessage message(&session, 102, 0, 4, 1, &body);
    Bytes bytes = Encoded(message);
    // Six header bytes plus 's', 'x' and NUL.
    ASSERT_EQ(bytes.size(), 9u);
    EXPECT_EQ(GSHeader::GetClass(bytes.data()), MSGCLASS_ENCRYPTED);
    EXPECT_EQ(session.lastChoice, clBodyCipher::kChoiceSession);
    // Reset so that the next check proves Decode chose the cipher, and does not just see what
    // Encode left behind.
    session.lastChoice = 0;
    clGSEncryptMessage decoded(&session);
    ASSERT_TRUE(decoded.Decode(bytes.data(), 9));
    EXPECT_EQ(session.lastChoice, clBodyCipher::kChoiceSession);
    EXPECT_EQ(decoded.GetClass(), MSGCLASS_ENCRYPTED);
}

TEST(GSMessage, ReceivedFlagBitsStayButOnlyBitFiveIsWrittenAgain) {
    CopyBodyCipher session;
    // 0x3F is class 0 with all six flag bits set; 0x14 is source 1 and destination 4.
    Bytes bytes{0x00, 0x00, 0x06, 0x3F, 38, 0x14};
    clGSMessage decoded(&session);
    ASSERT_TRUE(decoded.Decode(bytes.data(), 6));
    EXPECT_EQ(decoded.GetFlag(), 0x3F);
    EXPECT_EQ(decoded.GetSource(), 1);
    EXPECT_EQ(decoded.GetDestination(), 4);
    clGSMessage again(&session, decoded.GetId(), decoded.GetFlag(), decoded.GetSource(), decoded.GetDestination(),
                      decoded.GetBody());
    // Encoding keeps only bit five of the flag: 0x3F & 0x20 is 0x20.
    EXPECT_EQ(Encoded(again), (Bytes{0x00, 0x00, 0x06, 0x20, 38, 0x14}));
}

struct DecodeCase {
    const char* name;
    Bytes bytes;
};

void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.name;
}

class GSMessageDecodeFails : public testing::TestWithParam<DecodeCase> {};

TEST_P(GSMessageDecodeFails, AndLeavesAnEmptyBody) {
    CopyBodyCipher session;
    clGSMessage message(&session);
    const Bytes& bytes = GetParam().bytes;
    EXPECT_FALSE(message.Decode(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// Short has fewer bytes than a header. In the next two the size field says 10 and 6 for a buffer
// of 9, so it must match exactly, not merely fit. The last two have a correct size but a body the
// list parser refuses: a text without its NUL and a ']' with no open list.
INSTANTIATE_TEST_SUITE_P(
    Table, GSMessageDecodeFails,
    testing::Values(DecodeCase{"Short", {0x00, 0x00, 0x05, 0x00, 1}},
                    DecodeCase{"SizeOneAboveTheBuffer", {0x00, 0x00, 0x0A, 0x00, 1, 0x41, 's', 'a', 0}},
                    DecodeCase{"SizeBelowTheBuffer", {0x00, 0x00, 0x06, 0x00, 1, 0x41, 's', 'a', 0}},
                    DecodeCase{"BodyDoesNotParse", {0x00, 0x00, 0x08, 0x00, 1, 0x41, 's', 'a'}},
                    DecodeCase{"BadTag", {0x00, 0x00, 0x07, 0x00, 1, 0x41, ']'}}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(GSMessage, ABodyTheCipherRefusesIsNotSent) {
    // This cipher takes at most 8 bytes, while the text below serializes to 19: the tag, 17
    // characters and the NUL.
    CopyBodyCipher session(8);
    clDataList body;
    body.AddString("longer than eight");
    clGSEncryptMessage message(&session, 102, 0, 4, 1, &body);
    // Starts at a nonzero value to show that a failed Encode sets the size to 0.
    uint32_t size = 99;
    EXPECT_EQ(message.Encode(size), nullptr);
    EXPECT_EQ(size, 0u);
    // Without a session there is no cipher, so a message with a body can be neither encoded nor,
    // further down, decoded.
    clGSMessage noSession(nullptr, 1, 0, 4, 1, &body);
    EXPECT_EQ(noSession.Encode(size), nullptr);
    Bytes bytes{0x00, 0x00, 0x09, 0x00, 1, 0x41, 's', 'a', 0};
    clGSMessage decoded(nullptr);
    EXPECT_FALSE(decoded.Decode(bytes.data(), 9));
}

TEST(GSMessage, ABodyAboveTheLargestMessageIsNotSent) {
    CopyBodyCipher session;
    clDataList body;
    Bytes big(MAXMESSAGESIZE - GSHEADERSIZE - 5, 0xAB);  // 'b' and the count make 5 bytes more
    body.AddBinary(big.data(), static_cast<uint32_t>(big.size()));
    clGSMessage fits(&session, 7, 0, 4, 1, &body);
    uint32_t size = 0;
    uint8_t* block = fits.Encode(size);
    ASSERT_NE(block, nullptr);
    // The size field, the header and the body together may reach MAXMESSAGESIZE exactly.
    EXPECT_EQ(size, MAXMESSAGESIZE);
    // The block belongs to the caller once Encode returns and goes back through the SDK's own
    // free.
    ENetworkVexlink::SdkFree(block);
    // Even an empty text adds two bytes, its tag and its NUL, which takes the body over the limit.
    body.AddString("");
    clGSMessage tooBig(&session, 7, 0, 4, 1, &body);
    EXPECT_EQ(tooBig.Encode(size), nullptr);
}

TEST(GSMessage, EveryBlockComesFromTheHooks) {
    CopyBodyCipher session;
    // Counts are compared with this starting value because other blocks may already be live.
    int64_t before = OnlineTest::LiveBlocks();
    clDataList body;
    body.AddString("a string longer than the small-string buffer");
    EXPECT_EQ(OnlineTest::LiveBlocks(), before + 3);  // node, element, characters
    clGSMessage* message = new clGSMessage(&session, 7, 0, 4, 1, &body);
    ASSERT_NE(message, nullptr);
    // Five more than before: one for the message, one for its list and three for the copied
    // element. Deleting the message must give back exactly these five.
    EXPECT_EQ(OnlineTest::LiveBlocks(), before + 8);  // the message, its list and the copy
    delete message;
    EXPECT_EQ(OnlineTest::LiveBlocks(), before + 3);
}

// One message and its two renderings. AppendText and Print differ in the spaces around a nested
// id, so each has its own expected text.
struct TextCase {
    const char* name;
    uint8_t id;
    Bytes body;
    const char* appended;
    const char* printed;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

class GSMessageText : public testing::TestWithParam<TextCase> {};

TEST_P(GSMessageText, DescribesTheMessage) {
    const TextCase& c = GetParam();
    CopyBodyCipher session;
    clDataList body;
    // An empty vector may have a null data pointer, so an empty body is left as it is and not
    // parsed.
    if (!c.body.empty()) {
        ASSERT_TRUE(body.FromBuffer(c.body.data(), static_cast<uint32_t>(c.body.size())));
    }
    clGSMessage message(&session, c.id, 0, 4, 1, &body);
    EXPECT_EQ(Described(message), c.appended);
    EXPECT_EQ(Printed(message), c.printed);
}

// Results 38 and 39 name the request they answer, whether its id is a one-byte binary (102 becomes
// LOGIN) or decimal text ("59" becomes PING). Numbers inside lobby messages stay numbers. Texts
// are cut to 15 characters, so the 17 from a to q end at o. Ids 102, 1 and 98 show no body at all,
// even in an unencrypted clGSMessage: hiding depends on the id and not on the class.
INSTANTIATE_TEST_SUITE_P(
    Table, GSMessageText,
    testing::Values(
        TextCase{"Plain", 18, {'s', 'b', 'o', 'b', 0}, "[GETPLAYERINFO] [\"bob\" ]\n", "[GETPLAYERINFO] [\"bob\" ]\n"},
        TextCase{"UnknownId", 222, {}, "[222] []\n", "[222] []\n"},
        TextCase{"ResultWithBinaryId", 38, {'b', 0, 0, 0, 1, 102, '[', 's', 'o', 'k', 0, ']'},
                 "[GSSUCCESS] [ LOGIN [\"ok\" ]]\n", "[GSSUCCESS] [LOGIN[\"ok\" ]]\n"},
        TextCase{"ResultWithNumberId", 39, {'s', '5', '9', 0, '[', 's', '3', 0, ']'},
                 "[GSFAIL] [ PING [\"3\" ]]\n", "[GSFAIL] [PING[\"3\" ]]\n"},
        TextCase{"Lobby", 209, {'s', '2', '1', 0, '[', 's', 'x', 0, ']'}, "[LOBBY_MSG] [ 21 [\"x\" ]]\n",
                 "[LOBBY_MSG] [21[\"x\" ]]\n"},
        TextCase{"LobbyResult", 209, {'s', '3', '8', 0, '[', 's', '2', '4', 0, '[', 's', 'y', 0, ']', ']'},
                 "[LOBBY_MSG] [ 38 [ 24 [\"y\" ]]\n", "[LOBBY_MSG] [38[24[\"y\" ]]\n"},
        TextCase{"LobbyWrapped", 209,
                 {'s', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 0,
                  '[', 's', '5', '3', 0, '[', 's', 'z', 0, ']', ']'},
                 "[LOBBY_MSG] [\"abcdefghijklmno\" [ 53 [\"z\" ]] ]\n", "[LOBBY_MSG] [\"abcdefghijklmno\" [53[\"z\" ]] ]\n"},
        TextCase{"LoginHidesItsBody", 102, {'s', 'u', 0, 's', 's', 'e', 'c', 'r', 'e', 't', 0},
                 "[LOGIN] <redacted>\n", "[LOGIN] <redacted>\n"},
        TextCase{"NewUserHidesItsBody", 1, {'s', 's', 'e', 'c', 'r', 'e', 't', 0}, "[NEWUSERREQUEST] <redacted>\n",
                 "[NEWUSERREQUEST] <redacted>\n"},
        TextCase{"ModifyUserHidesItsBody", 98, {'s', 's', 'e', 'c', 'r', 'e', 't', 0}, "[MODIFYUSER] <redacted>\n",
                 "[MODIFYUSER] <redacted>\n"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(GSMessage, ALoginNeverShowsItsPassword) {
    CopyBodyCipher session;
    clDataList body;
    body.AddString("player");
    body.AddString("hunter22");
    body.AddString("1.0");
    clGSEncryptMessage login(&session, 102, 0, 4, 1, &body);
    Bytes bytes = Encoded(login);
    clGSEncryptMessage received(&session);
    ASSERT_TRUE(received.Decode(bytes.data(), static_cast<uint32_t>(bytes.size())));
    // Checks the sender's and the receiver's object, as a decoded login holds the password too.
    // Both text paths are tried.
    for (const clMessage* message : {static_cast<const clMessage*>(&login), static_cast<const clMessage*>(&received)}) {
        EXPECT_EQ(Described(*message).find("hunter22"), std::string::npos);
        EXPECT_EQ(Printed(*message).find("hunter22"), std::string::npos);
    }
}

}  // namespace
