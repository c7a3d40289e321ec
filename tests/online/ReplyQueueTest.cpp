/*
 * Pins down how the message queue matches a reply to the request it answers. Push works out a
 * reply id from the message's id and list, PeekId shows that of the oldest message, and Take
 * removes the first match and hands it to the caller. A reply id of 0 means there is nothing to
 * match, so such a message is never queued.
 */
#include "online/CurMessage.h"
#include "online/DataList.h"
#include "online/MsgQueue.h"

#include "ReplyItems.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using OnlineTest::Items;
using OnlineTest::Message;

struct ReplyIdCase {
    uint8_t id;
    std::vector<std::string> items;
    uint16_t replyId;
};

class ReplyIdTest : public ::testing::TestWithParam<ReplyIdCase> {};

TEST_P(ReplyIdTest, PeeksAndTakesByTheAnsweredRequest) {
    const ReplyIdCase& row = GetParam();
    CMsgQueue queue;
    // Push takes ownership even when it refuses, so the early return below has nothing to delete.
    const bool queued = queue.Push(Message(row.id, row.items));
    EXPECT_EQ(queued, row.replyId != 0) << "a message without a reply id is dropped at once";
    EXPECT_EQ(queue.PeekId(), row.replyId);
    if (row.replyId == 0)
        return;
    std::unique_ptr<CCurMessage> taken(queue.Take(row.replyId));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->GetId(), row.id);
    EXPECT_EQ(taken->GetOrigin(), 7u);
    EXPECT_EQ(queue.PeekId(), 0);
}

// For 38 and 39 the first item names the request, as one byte or as a number. A 209 names it in
// the first item of its nested list, and a 204 in its own first item. The 181 row falls back to
// the message id.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReplyIdTest,
    ::testing::Values(ReplyIdCase{39, {"b:102", "L", "w:1"}, 102},             // GSFAIL by its byte
                      ReplyIdCase{38, {"t:93", "L"}, 93},                      // not one byte: as a number
                      ReplyIdCase{209, {"t:38", "L", "t:24", "t:x"}, 24},      // a lobby result's inner id
                      ReplyIdCase{204, {"t:1025", "t:x"}, 1025},               // a service sub-id
                      ReplyIdCase{181, {"w:1", "t:page"}, 181},                // its own id
                      ReplyIdCase{38, {"w:102"}, 0},                           // neither byte nor number
                      ReplyIdCase{209, {"t:39"}, 0},                           // a result without its list
                      ReplyIdCase{204, {"b:3"}, 0},                            // no number
                      ReplyIdCase{38, {"b:0"}, 0}));                           // answers request 0

TEST(ReplyQueue, TakeFindsTheMatchWhereverItStands) {
    CMsgQueue queue;
    queue.Push(Message(38, {"b:102", "L"}));
    queue.Push(Message(204, {"t:7"}));
    queue.Push(Message(209, {"t:39", "L", "t:24"}));
    queue.Push(Message(222, {"t:x"}));
    // The reply ids queued are 102, 7, 24 and 222. No match answers null and leaves the queue as
    // it was.
    EXPECT_EQ(queue.Take(77), nullptr);
    std::unique_ptr<CCurMessage> lobby(queue.Take(24));
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->GetId(), 209);
    std::unique_ptr<CCurMessage> service(queue.Take(204));
    ASSERT_NE(service, nullptr) << "a 204 is taken by its own id whatever its sub-id";
    EXPECT_EQ(service->GetId(), 204);
    EXPECT_EQ(queue.PeekId(), 102);
    // The 102 and the 222 remain, with the 102 still in front.
    EXPECT_EQ(queue.Count(), 2u);
    queue.Clear();
    EXPECT_EQ(queue.PeekId(), 0);
    EXPECT_EQ(queue.Take(102), nullptr);
}

TEST(ReplyQueue, EmptyQueuePeeksZeroAndTakesNothing) {
    CMsgQueue queue;
    EXPECT_EQ(queue.PeekId(), 0);
    EXPECT_EQ(queue.Take(0), nullptr);
    EXPECT_EQ(queue.Take(38), nullptr);
    EXPECT_FALSE(queue.Push(nullptr));
}

TEST(ReplyQueue, MessagesCopyTheirLists) {
    clDataList list = Items({"t:a", "L", "t:b"});
    CCurMessage message(19, &list, 3);
    // Clearing the source must not reach the message, whose list still has two items: the text and
    // the nested list.
    list.Clear();
    CCurMessage copy(message);
    ASSERT_NE(copy.GetList(), nullptr);
    EXPECT_EQ(copy.GetList()->Count(), 2u);
    EXPECT_NE(copy.GetList(), message.GetList());
    EXPECT_EQ(copy.GetOrigin(), 3u);
    // A null list becomes an empty one, so GetList can be used without a null check.
    CCurMessage empty(5, nullptr, 0);
    ASSERT_NE(empty.GetList(), nullptr);
    EXPECT_EQ(empty.GetList()->Count(), 0u);
}

}  // namespace
