/*
 * Checks clGameMessage, which carries a raw payload behind a seven-byte header: a three-byte size,
 * class and flag in one byte, the target kind, and the sender with its low byte first. The payload
 * skips the session cipher, so the tests pass a null session. They follow it through encoding,
 * decoding and copying, then through the text form, where its first byte names the event, and end
 * with a failed allocation.
 */
#include "online/GameMessage.h"

#include "online/MessageHeader.h"

#include "CountingHooks.h"
#include "OnlineBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using OnlineTest::Bytes;
using OnlineTest::TakeBlock;

Bytes Encoded(clGameMessage& message) {
    uint32_t size = 0;
    uint8_t* block = message.Encode(size);
    return block ? TakeBlock(block, size) : Bytes{};
}

TEST(GameMessage, EncodesTheSevenByteHeaderAndThePayload) {
    const uint8_t payload[] = {243, 1, 2};
    clGameMessage message(nullptr, 0x1234, 3, 0x20, payload, 3);
    // The size is 7 + 3 = 0x0A, and 0x60 combines the game class 0x40 with flag 0x20. Sender
    // 0x1234 is written as 34 12.
    EXPECT_EQ(Encoded(message), (Bytes{0x00, 0x00, 0x0A, 0x60, 3, 0x34, 0x12, 243, 1, 2}));
}

TEST(GameMessage, DecodesWhatItEncodesAndCopiesKeepThePayload) {
    const uint8_t payload[] = {240, 9};
    clGameMessage message(nullptr, 77, 5, 0, payload, 2);
    clGameMessage copy(message);
    // Encodes the copy and not the original, so the decoded payload proves that the copy carries
    // it.
    Bytes bytes = Encoded(copy);
    clGameMessage decoded(nullptr);
    ASSERT_TRUE(decoded.Decode(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(decoded.GetClass(), MSGCLASS_GAME);
    EXPECT_EQ(decoded.GetTargetKind(), 5);
    EXPECT_EQ(decoded.GetSender(), 77);
    ASSERT_EQ(decoded.GetLength(), 2u);
    EXPECT_EQ(Bytes(decoded.GetPayload(), decoded.GetPayload() + 2), Bytes(payload, payload + 2));
    // The two messages must hold separate buffers, so that one does not depend on the other's
    // lifetime.
    EXPECT_NE(copy.GetPayload(), message.GetPayload());
}

TEST(GameMessage, SixBytesFailSevenDecodeToAnEmptyPayload) {
    // Seven bytes are stored but six are passed, matching the size field. The general header check
    // therefore accepts them, and Decode itself has to insist on the longer game header.
    Bytes six{0x00, 0x00, 0x06, 0x40, 1, 0, 0};
    clGameMessage decoded(nullptr);
    EXPECT_TRUE(GSHeaderCheckSize(six.data(), 6));
    EXPECT_FALSE(decoded.Decode(six.data(), 6));
    // 0x7F is class 0x40 with all six flag bits set. With nothing behind the header, the payload
    // is a null pointer of length 0.
    Bytes seven{0x00, 0x00, 0x07, 0x7F, 2, 0x01, 0x02};
    ASSERT_TRUE(decoded.Decode(seven.data(), 7));
    EXPECT_EQ(decoded.GetLength(), 0u);
    EXPECT_EQ(decoded.GetPayload(), nullptr);
    EXPECT_EQ(decoded.GetFlag(), 0x3F);
    EXPECT_EQ(decoded.GetSender(), 0x0201);
    // The size field says 9 while 8 bytes are given.
    Bytes wrongSize{0x00, 0x00, 0x09, 0x40, 2, 0x01, 0x02, 5};
    EXPECT_FALSE(decoded.Decode(wrongSize.data(), 8));
}

TEST(GameMessage, BodyHooksCopyOnlyIntoAnOutputOfTheSameSize) {
    clGameMessage message(nullptr);
    const uint8_t in[] = {1, 2, 3};
    uint32_t size = 0;
    // With no output buffer the call fails but reports the needed size, 3.
    EXPECT_FALSE(message.EncodeBody(in, 3, nullptr, size));
    EXPECT_EQ(size, 3u);
    uint8_t out[4] = {9, 9, 9, 9};
    // Room for four is refused as well, because the size must equal the input's length exactly;
    // the buffer then stays untouched.
    size = 4;
    EXPECT_FALSE(message.DecodeBody(in, 3, out, size));
    EXPECT_EQ(out[0], 9);
    size = 3;
    EXPECT_TRUE(message.DecodeBody(in, 3, out, size));
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{1, 2, 3}));
}

struct TextCase {
    uint8_t targetKind;
    Bytes payload;
    const char* text;
};

class GameMessageText : public testing::TestWithParam<TextCase> {};

TEST_P(GameMessageText, NamesTargetAndEventAndListsTheBytes) {
    const TextCase& c = GetParam();
    clGameMessage message(nullptr, 258, c.targetKind, 0, c.payload.data(), static_cast<uint32_t>(c.payload.size()));
    ExtAlloc::string text;
    message.AppendText(text);
    EXPECT_STREQ(text.c_str(), c.text);
    testing::internal::CaptureStdout();
    message.Print();
    std::fflush(stdout);
    // Print and AppendText give identical text here, unlike in the service messages.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
}

// Target kinds and events without a name appear as numbers, as in "9:245". An empty payload has no
// event byte, so that place stays blank.
INSTANTIATE_TEST_SUITE_P(
    Table, GameMessageText,
    testing::Values(TextCase{1, {239, 7}, "SENDTOOTHERPLAYERS:EVENT_PLAYERINFOS:     Sender=258  Message=239-7-\n"},
                    TextCase{5, {250}, "SENDTOALLPLAYERS:EVENT_REGISTER:     Sender=258  Message=250-\n"},
                    TextCase{9, {245, 0}, "9:245:     Sender=258  Message=245-0-\n"},
                    TextCase{4, {}, "SENDTOSERVER::     Sender=258  Message=\n"}));

TEST(GameMessage, APayloadThatCannotBeAllocatedFailsTheDecode) {
    Bytes bytes{0x00, 0x00, 0x08, 0x40, 2, 0x01, 0x02, 5};
    clGameMessage decoded(nullptr);
    // Set after the message is constructed, so the allocation that fails is one made by Decode.
    OnlineTest::FailAllocationsAfter(0);
    EXPECT_FALSE(decoded.Decode(bytes.data(), 8));
    // The switch is global, so leaving it on would break later tests. The check above is an EXPECT
    // and not an ASSERT, so this line runs even when it fails.
    OnlineTest::StopFailingAllocations();
}

}  // namespace
