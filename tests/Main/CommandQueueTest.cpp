/*
 * Appends events to a command queue and delivers them to a recorder that turns each into text, so
 * that order, payload, sender and timing are compared as plain strings and numbers. The recorder
 * can call back into the test from within a delivery, which is how posting during delivery is
 * tried. Most events are appended as temporaries that are gone before Deliver runs, so what
 * arrives has to be the queue's own copy.
 */
#include "Main/GameModes/CommandQueue.h"
#include "Main/GameModes/GameModeEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Keeps a description of every event it receives.
class CRecorder : public QN::IPostEvent {
public:
    // The text starts as "class/type" and a matching cast adds the payload, such as " value -5";
    // other classes keep the bare pair. The hook runs last, so it finds this event already counted
    // in received.
    void PostEvent(const QN::CEvent& event) override {
        std::string text = std::to_string(event.GetClassIdentifier()) + "/" + std::to_string(event.GetEventType());
        if (auto* speed = QN::CastByClassId<Framework::CEventGameSpeed>(&event))
            text += " speed " + std::to_string(speed->GetSpeed());
        if (auto* value = QN::CastByClassId<EGL::CEventValueInt>(&event))
            text += " value " + std::to_string(value->GetValue());
        received.push_back(text);
        senders.push_back(event.GetSender());
        if (onReceive)
            onReceive();
    }
    std::vector<std::string> received;
    std::vector<int32_t> senders;
    // Empty unless a test sets it, and calling an empty std::function throws, hence the check in
    // PostEvent.
    std::function<void()> onReceive;
};

// An event class the class factory does not know.
class CUnknownEvent : public QN::CEvent {
public:
    CUnknownEvent() : QN::CEvent(0x70009) {}
    uint32_t GetClassIdentifier() const override { return 0x12345678; }
};

TEST(CommandQueue, DeliversFreshCopiesInPostingOrder) {
    Framework::CCommandQueue queue;
    EXPECT_TRUE(queue.Append(EGL::CEventValueInt(0x70001, -5)));
    EXPECT_TRUE(queue.Append(Framework::CEventGameSpeed(2.5)));
    EXPECT_TRUE(queue.Append(QN::CEvent(0x50003)));
    EXPECT_TRUE(queue.Append(EGL::CEventValueInt(0x70002, 123456789)));
    CRecorder recorder;
    queue.Deliver(recorder);
    // The speed event was given no type, so 0x50001 has to come from its class. std::to_string
    // writes six decimals, which makes 2.5 "2.500000".
    const std::vector<std::string> expected = {
        std::to_string(EGL::CEventValueInt::ClassId) + "/" + std::to_string(0x70001) + " value -5",
        std::to_string(Framework::CEventGameSpeed::ClassId) + "/" + std::to_string(0x50001) + " speed 2.500000",
        std::to_string(QN::CEvent::ClassId) + "/" + std::to_string(0x50003),
        std::to_string(EGL::CEventValueInt::ClassId) + "/" + std::to_string(0x70002) + " value 123456789",
    };
    EXPECT_EQ(recorder.received, expected);
    EXPECT_TRUE(queue.IsEmpty());
    // The first delivery emptied the queue, so a second one adds nothing and the count stays at 4.
    queue.Deliver(recorder);
    EXPECT_EQ(recorder.received.size(), 4u);
}

TEST(CommandQueue, EachCommandKeepsTheSenderItWasQueuedWith) {
    Framework::CCommandQueue queue;
    QN::CEvent forged(0x11005);
    forged.SetSender(2);  // what the event claims does not count
    queue.Append(forged, 3);
    queue.Append(EGL::CEventValueInt(0x70001, 1), 1);
    queue.Append(QN::CEvent(0x50003));
    CRecorder recorder;
    queue.Deliver(recorder);
    // The third event was appended without a sender and arrives with 0.
    EXPECT_EQ(recorder.senders, (std::vector<int32_t>{3, 1, 0}));
}

TEST(CommandQueue, CommandsPostedDuringDeliveryWaitForTheNext) {
    Framework::CCommandQueue queue;
    queue.Append(EGL::CEventValueInt(0x70001, 1));
    CRecorder recorder;
    recorder.onReceive = [&] {
        // Posts on the first event only; otherwise each delivery would leave another command
        // behind.
        if (recorder.received.size() == 1)
            queue.Append(EGL::CEventValueInt(0x70002, 2));
    };
    queue.Deliver(recorder);
    EXPECT_EQ(recorder.received.size(), 1u);
    EXPECT_FALSE(queue.IsEmpty());
    queue.Deliver(recorder);
    EXPECT_EQ(recorder.received.size(), 2u);
}

TEST(CommandQueue, UnknownClassIsNotQueued) {
    Framework::CCommandQueue queue;
    EXPECT_FALSE(queue.Append(CUnknownEvent()));
    EXPECT_TRUE(queue.IsEmpty());
}

}  // namespace
