#include "online/GSMessage.h"
#include "online/GameMessage.h"
#include "online/MsgQueues.h"
#include "online/hooks/SdkAlloc.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A service message without body: the id marks it, the flag field gives
// priority (bits 0-4) and the supersede bit (0x20). 6 bytes encoded.
clGSMessage Service(uint8_t mark, uint8_t flags) {
    return clGSMessage(nullptr, mark, flags, 0, 0, nullptr);
}

// A game message of `size` encoded bytes, marked by its sender.
clGameMessage Game(uint16_t mark, uint8_t flags, uint32_t size) {
    Bytes payload(size - 7, 0x11);
    return clGameMessage(nullptr, mark, 1, flags, payload.data(), static_cast<uint32_t>(payload.size()));
}

Bytes Marks(const clSendMsgQueue& queue) {
    Bytes marks;
    for (const clSendElement* element : queue)
        marks.push_back(element->m_bytes[4]);
    return marks;
}

struct Item {
    uint8_t mark;
    uint8_t flags;
    uint16_t key;
};

struct PlacementCase {
    const char* what;
    std::vector<Item> queued;
    Item fresh;
    Bytes expected;
};

TEST(SendQueue, PlacementFollowsTheFrontRun) {
    const PlacementCase cases[] = {
        {"a 0 goes before the 1", {{1, 0, 0}, {2, 0, 0}, {3, 1, 0}}, {9, 0, 0}, {1, 2, 9, 3}},
        {"a 2 goes to the end", {{1, 0, 0}, {2, 0, 0}, {3, 1, 0}}, {9, 2, 0}, {1, 2, 3, 9}},
        {"a 0 behind a front of 1 goes to the end", {{1, 1, 0}, {2, 2, 0}}, {9, 0, 0}, {1, 2, 9}},
        {"equal elements keep arrival order", {{1, 0, 4}, {2, 0, 4}}, {9, 0, 4}, {1, 2, 9}},
        {"keys order within a priority", {{1, 0, 1}, {2, 0, 5}}, {9, 0, 3}, {1, 9, 2}},
        {"keys compare signed", {{1, 0, 1}, {2, 0, 5}}, {9, 0, 0x8000}, {1, 2, 9}},
        {"the supersede bit orders within a priority", {{1, 0, 0}, {2, 0x20, 0}, {3, 1, 0}}, {9, 0x20, 5}, {1, 2, 9, 3}},
        {"the new element's own bit plays no part in superseding", {{1, 0x20, 0}}, {9, 0, 0}, {9}},
        {"a superseding element replaces its kind", {{1, 0x23, 7}, {2, 0x23, 8}}, {9, 3, 7}, {2, 9}},
        {"without the bit the element stays", {{1, 3, 7}}, {9, 3, 7}, {1, 9}},
        {"another priority keeps it", {{1, 0x23, 7}}, {9, 2, 7}, {1, 9}},
    };
    for (const PlacementCase& c : cases) {
        clSendMsgQueue queue;
        for (const Item& item : c.queued) {
            clGSMessage message = Service(item.mark, item.flags);
            ASSERT_TRUE(queue.Add(item.key, message));
        }
        clGSMessage fresh = Service(c.fresh.mark, c.fresh.flags);
        ASSERT_TRUE(queue.Add(c.fresh.key, fresh));
        EXPECT_EQ(Marks(queue), c.expected) << c.what;
        EXPECT_EQ(queue.m_count, c.expected.size()) << c.what;
    }
}

TEST(SendQueue, SupersedeNeedsTheSameClass) {
    clSendMsgQueue queue;
    clGSMessage service = Service(1, 0x23);
    queue.Add(7, service);
    clGameMessage game = Game(2, 3, 8);
    queue.Add(7, game);
    EXPECT_EQ(queue.m_count, 2u);
}

struct ChunkCase {
    std::vector<uint32_t> sizes;
    uint32_t expected;
};

TEST(SendQueue, ChunksOfWholeElements) {
    const ChunkCase cases[] = {
        {{400, 500, 300}, 900},
        {{1500, 100}, 1500},
        {{999}, 999},
        {{1000, 10}, 1000},
        {{600, 400}, 600},
    };
    for (const ChunkCase& c : cases) {
        clSendMsgQueue queue;
        Bytes expected;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            clGameMessage message = Game(static_cast<uint16_t>(i + 1), 0, c.sizes[i]);
            ASSERT_TRUE(queue.Add(0, message));
        }
        for (const clSendElement* element : queue)
            if (expected.size() < c.expected)
                expected.insert(expected.end(), element->m_bytes, element->m_bytes + element->m_byteCount);
        uint32_t length = 0;
        uint8_t* chunk = queue.PeekChunk(1000, length);
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(length, c.expected);
        EXPECT_EQ(Bytes(chunk, chunk + length), expected);
        ENetworkVexlink::SdkFree(chunk);
        EXPECT_TRUE(queue.PopBytes(length));
        EXPECT_EQ(queue.m_count, c.sizes.size() - (c.expected == 900 ? 2 : 1));
    }
    clSendMsgQueue empty;
    uint32_t length = 5;
    EXPECT_EQ(empty.PeekChunk(1000, length), nullptr);
    EXPECT_EQ(length, 0u);
}

TEST(SendQueue, PopBytesTakesExactlyTheChunk) {
    clSendMsgQueue queue;
    for (uint32_t size : {400u, 500u, 300u}) {
        clGameMessage message = Game(static_cast<uint16_t>(size / 100), 0, size);
        queue.Add(0, message);
    }
    EXPECT_TRUE(queue.PopBytes(900));
    ASSERT_EQ(queue.m_count, 1u);
    EXPECT_EQ(queue.front()->m_byteCount, 300u);
    EXPECT_TRUE(queue.PopBytes(299));
    EXPECT_EQ(queue.m_count, 1u) << "an element that would pass the count stays";
}

TEST(MessageQueues, CountIsFullWidth) {
    static_assert(sizeof(clSendMsgQueue::m_count) >= 4 && sizeof(clRcvMsgQueue::m_count) >= 4);
}

clMessage* Received(uint8_t mark, uint8_t flags) {
    const uint8_t bytes[8] = {0, 0, 8, static_cast<uint8_t>(0x40 | flags), 1, 0, 0, mark};
    clGameMessage* message = new clGameMessage(nullptr);
    EXPECT_TRUE(message->Decode(bytes, 8));
    return message;
}

Bytes Drain(clRcvMsgQueue& queue) {
    Bytes marks;
    while (clMessage* message = queue.PopMessage()) {
        marks.push_back(static_cast<clGameMessage*>(message)->GetPayload()[0]);
        delete message;
    }
    return marks;
}

TEST(ReceiveQueue, OrderAndSupersede) {
    clRcvMsgQueue queue;
    for (uint8_t mark : {1, 2, 3})
        queue.Add(0, Received(mark, 0));
    EXPECT_EQ(queue.m_count, 3u);
    EXPECT_EQ(Drain(queue), (Bytes{1, 2, 3})) << "flags 0 and one key: arrival order";
    EXPECT_EQ(queue.m_count, 0u);
    EXPECT_EQ(queue.PopMessage(), nullptr);

    queue.Add(0, Received(1, 0x23));
    queue.Add(0, Received(2, 1));
    queue.Add(0, Received(3, 3));
    EXPECT_EQ(Drain(queue), (Bytes{2, 3})) << "the superseding 1 went";
    queue.Add(0, Received(4, 2));
    queue.Add(0, Received(5, 2));
    EXPECT_EQ(queue.m_count, 2u);
    // Destroying the queue destroys what it holds (the counting hooks check).
}

}  // namespace
