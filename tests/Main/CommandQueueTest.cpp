#include "Main/CommandQueue.h"
#include "Main/CommandQueueFormat.h"
#include "Main/GameClockEvents.h"
#include "Main/GameModeEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Keeps a description of every event it receives.
class CRecorder : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override {
        std::string text = std::to_string(event.GetClassIdentifier()) + "/" + std::to_string(event.GetEventType());
        if (auto* speed = QN::CastByClassId<Framework::CEventGameSpeed>(&event))
            text += " speed " + std::to_string(speed->GetSpeed());
        if (auto* value = QN::CastByClassId<EGL::CEventValueInt>(&event))
            text += " value " + std::to_string(value->GetValue());
        received.push_back(text);
        if (onReceive)
            onReceive();
    }
    std::vector<std::string> received;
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
    const std::vector<std::string> expected = {
        std::to_string(EGL::CEventValueInt::ClassId) + "/" + std::to_string(0x70001) + " value -5",
        std::to_string(Framework::CEventGameSpeed::ClassId) + "/" + std::to_string(0x50001) + " speed 2.500000",
        std::to_string(QN::CEvent::ClassId) + "/" + std::to_string(0x50003),
        std::to_string(EGL::CEventValueInt::ClassId) + "/" + std::to_string(0x70002) + " value 123456789",
    };
    EXPECT_EQ(recorder.received, expected);
    EXPECT_TRUE(queue.IsEmpty());
    queue.Deliver(recorder);
    EXPECT_EQ(recorder.received.size(), 4u);
}

TEST(CommandQueue, CommandsPostedDuringDeliveryWaitForTheNext) {
    Framework::CCommandQueue queue;
    queue.Append(EGL::CEventValueInt(0x70001, 1));
    CRecorder recorder;
    recorder.onReceive = [&] {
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

TEST(CommandQueue, ReadingStopsAtDamagedBytes) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Framework::WriteCommand(bytes, EGL::CEventValueInt(0x70001, 7)));
    const size_t whole = bytes.size();
    ASSERT_TRUE(Framework::WriteCommand(bytes, EGL::CEventValueInt(0x70002, 8)));

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
    std::vector<uint8_t> header(bytes.begin(), bytes.begin() + whole + 5);
    std::vector<uint8_t> unknown = bytes;
    unknown[whole] ^= 0xFF;  // class id of the second record
    std::vector<uint8_t> longer = bytes;
    longer[whole + 4] = 200;  // its size beyond the bytes present
    std::vector<uint8_t> shorter = bytes;
    shorter[whole + 4] -= 1;  // its size too small for its fields
    const Case cases[] = {{"cut", cut}, {"header", header}, {"unknown", unknown}, {"longer", longer}, {"shorter", shorter}};
    for (const Case& c : cases) {
        size_t position = 0;
        std::unique_ptr<QN::CEvent> first = Framework::ReadCommand(c.bytes, position);
        ASSERT_TRUE(first) << c.what;
        EXPECT_EQ(first->GetEventType(), 0x70001u) << c.what;
        EXPECT_EQ(position, whole) << c.what;
        EXPECT_FALSE(Framework::ReadCommand(c.bytes, position)) << c.what;
        EXPECT_EQ(position, whole) << c.what;
    }
}

}  // namespace
