/*
 * Tests the send and receive message queues: where a new element is placed, when it replaces an
 * older one, and how the contents leave again. The send queue holds encoded bytes and gives them
 * out in chunks of whole elements; the receive queue holds message objects and passes them to the
 * caller. Its placement is compared with a simple model over long random runs. The last tests
 * decode frames from a byte fifo into the receive queue, in one go and under a time budget.
 */
#include "online/GSMessage.h"
#include "online/GameMessage.h"
#include "online/MsgQueues.h"
#include "online/hooks/SdkAlloc.h"

#include "online/Fifo.h"
#include "online/MessageReader.h"
#include "online/Stopwatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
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
    // Seven bytes are the game header, so the size must be at least 7 or the subtraction wraps.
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
    // Passed to Add beside the message; it is not part of the encoded bytes.
    uint16_t key;
};

struct PlacementCase {
    const char* what;
    std::vector<Item> queued;
    Item fresh;
    Bytes expected;
};

// A new element moves behind the run of elements at the front that it ranks equal to or above, and
// goes to the end if it does not outrank or equal any. Priority decides first, then the supersede
// bit, then the key as a signed number. That is why 0x8000, the lowest key, still lands last
// behind keys 1 and 5. For replacement the bit of the queued element counts, together with equal
// class, priority and key.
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
        // The count is kept beside the list, so a replacement has to lower it as well.
        EXPECT_EQ(queue.m_count, c.expected.size()) << c.what;
    }
}

// Key and priority match and the queued element has the bit set; the difference in class alone
// keeps both.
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

// The first element is taken whatever its size, so 1500 goes out whole. Further ones are added
// while the total stays below 1000: 400 + 500 gives 900, but 600 + 400 would reach the limit and
// stops at 600.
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
        // Peeking leaves the queue as it is. The chunk is a buffer of its own that the caller
        // frees, and PopBytes with the same length then removes the elements.
        uint8_t* chunk = queue.PeekChunk(1000, length);
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(length, c.expected);
        EXPECT_EQ(Bytes(chunk, chunk + length), expected);
        ENetworkVexlink::SdkFree(chunk);
        EXPECT_TRUE(queue.PopBytes(length));
        // The 900-byte case is the one row that takes two elements.
        EXPECT_EQ(queue.m_count, c.sizes.size() - (c.expected == 900 ? 2 : 1));
    }
    clSendMsgQueue empty;
    // Starts at a wrong value to show that an empty queue sets it to 0.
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
    // Elements leave whole or not at all: 299 bytes do not cover the remaining 300, and the call
    // still returns true.
    EXPECT_TRUE(queue.PopBytes(299));
    EXPECT_EQ(queue.m_count, 1u) << "an element that would pass the count stays";
}

TEST(MessageQueues, CountIsFullWidth) {
    // Checked while compiling. A 16-bit counter would wrap at 65536 queued messages.
    static_assert(sizeof(clSendMsgQueue::m_count) >= 4 && sizeof(clRcvMsgQueue::m_count) >= 4);
}

clMessage* Received(uint8_t mark, uint8_t flags) {
    // An encoded game message by hand: size 8, class 0x40 with the flags, then the sender as 0 and
    // the mark as its single payload byte.
    const uint8_t bytes[8] = {0, 0, 8, static_cast<uint8_t>(0x40 | flags), 1, 0, 0, mark};
    clGameMessage* message = new clGameMessage(nullptr);
    EXPECT_TRUE(message->Decode(bytes, 8));
    return message;
}

Bytes Drain(clRcvMsgQueue& queue) {
    Bytes marks;
    // PopMessage hands over ownership. The cast holds because the tests that use this queue
    // nothing but messages made by Received.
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

    // Mark 1 has priority 3 and the supersede bit, so mark 3 with the same priority and key
    // removes it and then goes behind mark 2.
    queue.Add(0, Received(1, 0x23));
    queue.Add(0, Received(2, 1));
    queue.Add(0, Received(3, 3));
    EXPECT_EQ(Drain(queue), (Bytes{2, 3})) << "the superseding 1 went";
    queue.Add(0, Received(4, 2));
    queue.Add(0, Received(5, 2));
    EXPECT_EQ(queue.m_count, 2u);
    // Destroying the queue destroys what it holds (the counting hooks check).
}

// The placement rule walked literally over a plain list: the model the
// receive queue's index must agree with.
struct ModelElement {
    // Kept for comparing addresses. The queue owns the message and may have deleted it, so it must
    // not be dereferenced through the model.
    const clMessage* message;
    uint8_t messageClass;
    uint8_t flags;
    uint16_t key;
};

// Whether n ranks strictly above e. Equal elements do not count, unlike in the send queue: a new 0
// after 0, 0, 1 with one key follows none of them and goes to the end, not before the 1.
bool ModelFollows(const ModelElement& n, const ModelElement& e) {
    const int np = n.flags & 31, ep = e.flags & 31;
    if (np != ep)
        return np > ep;
    const bool ns = n.flags & 0x20, es = e.flags & 0x20;
    if (ns != es)
        return ns;
    return static_cast<int16_t>(n.key) > static_cast<int16_t>(e.key);
}

void ModelAdd(std::vector<ModelElement>& model, const ModelElement& n) {
    // At most one element is replaced, the first that matches, and this happens before the place
    // is looked for.
    for (auto it = model.begin(); it != model.end(); ++it) {
        if (it->messageClass == n.messageClass && (it->flags & 31) == (n.flags & 31) && it->key == n.key &&
            (it->flags & 0x20)) {
            model.erase(it);
            break;
        }
    }
    // Elements ahead of the first one that n follows are passed over, and n goes in where the run
    // it follows ends. With keys 5, 1, 9 and a new 3, the 5 is skipped, the run starts at 1 and
    // ends at 9, giving 5, 1, 3, 9.
    bool following = false;
    for (auto it = model.begin(); it != model.end(); ++it) {
        const bool follows = ModelFollows(n, *it);
        if (!following) {
            following = follows;
        } else if (!follows) {
            model.insert(it, n);
            return;
        }
    }
    model.push_back(n);
}

std::vector<const clMessage*> Messages(const clRcvMsgQueue& queue) {
    std::vector<const clMessage*> messages;
    for (const clRcvElement* element : queue)
        messages.push_back(element->m_message);
    return messages;
}

std::vector<const clMessage*> Messages(const std::vector<ModelElement>& model) {
    std::vector<const clMessage*> messages;
    for (const ModelElement& element : model)
        messages.push_back(element.message);
    return messages;
}

// Long runs of adds (few ranks, so runs and ties are common), pops and
// removals from the middle: the queue keeps the order the rule's walk gives.
TEST(ReceiveQueue, PlacesAsTheRuleWalksOverLongMixedRuns) {
    const uint8_t flagChoices[] = {0, 1, 2, 3, 0x20, 0x21, 0x23, 31};
    const uint16_t keyChoices[] = {0, 1, 7, 0x7FFF, 0x8000, 0xFFFF};
    // A fixed seed makes a reported run and step reproducible.
    std::mt19937 random(109);
    for (int run = 0; run < 6; ++run) {
        clRcvMsgQueue queue;
        std::vector<ModelElement> model;
        for (int step = 0; step < 500; ++step) {
            const uint32_t what = random() % 10;
            if (what < 7) {
                // Even runs draw from flags 0, 1 and 2, which lack the supersede bit; odd runs use
                // all eight. Runs 0 and 3 also keep the key at 0, which gives many ties.
                const uint8_t flags = flagChoices[random() % (run % 2 ? 8 : 3)];
                const uint16_t key = run % 3 ? keyChoices[random() % 6] : 0;
                clMessage* message = random() % 2 ? static_cast<clMessage*>(new clGSMessage(nullptr, 1, flags, 0, 0, nullptr))
                                                  : Received(0, flags);
                ModelElement element{message, 0, 0, key};
                // Class and flags are read before Add, because after it the message belongs to the
                // queue.
                clMessageClassAndFlags(*message, element.messageClass, element.flags);
                ModelAdd(model, element);
                ASSERT_TRUE(queue.Add(key, message));
            } else if (what < 9) {
                // On an empty queue this deletes null, which does nothing, and the model is left
                // alone too.
                delete queue.PopMessage();
                if (!model.empty())
                    model.erase(model.begin());
            } else if (!model.empty()) {
                const size_t index = random() % model.size();
                auto it = queue.begin();
                std::advance(it, index);
                queue.Erase(it);
                // Erase does not adjust the count, so whoever calls it directly has to.
                --queue.m_count;
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(index));
            }
            ASSERT_EQ(Messages(queue), Messages(model)) << "run " << run << ", step " << step;
            ASSERT_EQ(queue.m_count, model.size());
        }
    }
}

// A stream of 20,000 small frames, as a hostile server sends them: every
// frame is decoded and queued in arrival order (a poll of this took about a
// minute when each insert walked the queue).
TEST(ReceiveQueue, TwentyThousandFramesDecodeInArrivalOrder) {
    constexpr int kFrames = 20000;
    clFifo fifo;
    for (int i = 0; i < kFrames; ++i) {
        clGSMessage frame(nullptr, static_cast<uint8_t>(i), 0, 0, 0, nullptr);
        uint32_t size = 0;
        uint8_t* bytes = frame.Encode(size);
        ASSERT_NE(bytes, nullptr);
        ASSERT_TRUE(fifo.Push(bytes, size));
        // The fifo must hold its own copy by now, as the encoded buffer is released right after
        // the push.
        ENetworkVexlink::SdkFree(bytes);
    }
    clRcvMsgQueue queue;
    ASSERT_TRUE(clReadStreamMessages(fifo, nullptr, queue));
    ASSERT_EQ(queue.m_count, static_cast<uint32_t>(kFrames));
    for (int i = 0; i < kFrames; ++i) {
        clMessage* message = queue.PopMessage();
        ASSERT_NE(message, nullptr);
        // The id has one byte, so the order is checked modulo 256: frame 256 carries 0 again.
        EXPECT_EQ(static_cast<clGSMessage*>(message)->GetId(), static_cast<uint8_t>(i));
        delete message;
    }
}

// It runs on from one test to the next, so only differences between readings mean anything.
int64_t g_fakeNanoseconds = 0;

// Each reading is 1 ms later.
bool MillisecondPerReading(int64_t& nanoseconds) {
    g_fakeNanoseconds += 1000000;
    nanoseconds = g_fakeNanoseconds;
    return true;
}

// With a reading costing 1 ms, a budget of 3 decodes three frames. A budget of 0 still decodes
// one, so repeated calls make progress and the loop in the test ends.
struct BudgetCase {
    int32_t budget;
    uint32_t perCall;
};

class ReceiveBudget : public testing::TestWithParam<BudgetCase> {};

// Decoding stops once the budget is spent and goes on at the next call.
TEST_P(ReceiveBudget, DecodesWithinTheBudgetAndKeepsTheRest) {
    clFifo fifo;
    for (int i = 0; i < 10; ++i) {
        clGSMessage frame(nullptr, static_cast<uint8_t>(i), 0, 0, 0, nullptr);
        uint32_t size = 0;
        uint8_t* bytes = frame.Encode(size);
        ASSERT_TRUE(fifo.Push(bytes, size));
        ENetworkVexlink::SdkFree(bytes);
    }
    clStopwatch watch(MillisecondPerReading);
    clRcvMsgQueue queue;
    uint32_t expected = 0;
    while (expected < 10) {
        ASSERT_TRUE(clReadStreamMessages(fifo, nullptr, queue, &watch, GetParam().budget));
        // The last call may find fewer frames than it could take: with 4 per call the count goes
        // 4, 8, 10.
        expected = std::min<uint32_t>(10, expected + GetParam().perCall);
        ASSERT_EQ(queue.m_count, expected);
    }
    // All bytes are used up, and frame 0 is still in front although the decoding was split over
    // several calls.
    EXPECT_EQ(fifo.m_byteCount, 0);
    EXPECT_EQ(static_cast<clGSMessage*>(queue.front()->m_message)->GetId(), 0);
}

INSTANTIATE_TEST_SUITE_P(Budgets, ReceiveBudget,
                         testing::Values(BudgetCase{0, 1}, BudgetCase{1, 1}, BudgetCase{3, 3}, BudgetCase{4, 4}));

}  // namespace
