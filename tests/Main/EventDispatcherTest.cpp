/*
 * Checks how the dispatcher hands an event to its listeners. Two sinks write into one shared list,
 * so the list shows both who was called and in which order.
 */
#include "Main/Framework/EventDispatcher.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Writes its tag and the event's type into a shared list.
class CRecordingSink : public QN::IPostEvent {
public:
    // Keeps a reference to the list, so the list has to outlive the sink.
    CRecordingSink(int tag, std::vector<std::pair<int, uint32_t>>& seen) : m_tag(tag), m_seen(seen) {}
    void PostEvent(const QN::CEvent& event) override { m_seen.emplace_back(m_tag, event.GetEventType()); }

private:
    int m_tag;
    std::vector<std::pair<int, uint32_t>>& m_seen;
};

TEST(EventDispatcher, EachListenerOnceInTheOrderAdded) {
    std::vector<std::pair<int, uint32_t>> seen;
    CRecordingSink first(1, seen);
    CRecordingSink second(2, seen);
    CEventDispatcher dispatcher;
    dispatcher.PostEvent(QN::CEvent(0x10));
    EXPECT_TRUE(seen.empty());
    // The second sink is added first and once more later. The repeat and the null pointer must
    // change nothing, so each event gives the tags 2, 1.
    dispatcher.AddListener(&second);
    dispatcher.AddListener(&first);
    dispatcher.AddListener(&second);
    dispatcher.AddListener(nullptr);
    dispatcher.PostEvent(QN::CEvent(0x20));
    dispatcher.PostEvent(QN::CEvent(0x30));
    const std::vector<std::pair<int, uint32_t>> expected = {{2, 0x20}, {1, 0x20}, {2, 0x30}, {1, 0x30}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
