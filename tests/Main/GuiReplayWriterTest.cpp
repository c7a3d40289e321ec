/*
 * Inputs handed over out of time order are written as a replay, read back by a second replay
 * system and compared with the expected sequence. The player gets its inputs from the file alone
 * and passes the due ones to a recording sink at each tick. The sink, the screen size and the
 * loaded replay are all set before playback starts.
 */
#include "GuiReplayWriter.h"

#include "Main/Replay/GUIReplaySystem.h"
#include "Main/Replay/ReplayFiles.h"
#include "core/InputEvent.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// Keeps (event id, key data, x, y) of the input it gets.
class CInputLog final : public QN::IPostEvent {
public:
    // The zeros give a key event the same tuple shape as a mouse event. Wheel delta and click
    // count are not kept, and an event of neither class leaves no entry.
    void PostEvent(const QN::CEvent& event) override {
        if (const auto* mouse = QN::CastByClassId<QN::CMouseEvent>(&event))
            inputs.emplace_back(event.GetEventType(), mouse->GetKeyData(), mouse->GetX(), mouse->GetY());
        else if (const auto* key = QN::CastByClassId<QN::CKeyEvent>(&event))
            inputs.emplace_back(event.GetEventType(), key->GetKeyData(), 0, 0);
    }
    std::vector<std::tuple<uint32_t, uint32_t, int32_t, int32_t>> inputs;
};

TEST(GuiReplayWriter, TheWrittenReplayPlaysTheInputsBackInTimeOrder) {
    QNTest::TempDir folder;
    std::vector<QNTest::SGuiInput> inputs = QNTest::RightClick(2.0, 700, 300);
    for (const QNTest::SGuiInput& input : QNTest::LeftClick(1.0, 512, 384, QN::ModifierShift))
        inputs.push_back(input);
    // The list now runs 2.0, 2.1, 1.0, 1.1, 0.5, so the expected order below comes from sorting,
    // not from insertion.
    inputs.push_back({0.5, QN::EventMouseMove, 0, 10, 20});
    inputs.push_back({3.0, QN::EventKeyDown, 0x41, 0, 0});
    const std::string file = QNTest::WriteGuiReplay(folder.Path(), "Greenvale", 0, 1024, 768, inputs);
    ASSERT_FALSE(file.empty());

    GK3VTools::CreateReplaySystem();
    double now = 50.0;
    GK3VTools::CGUIReplaySystem player([&now] { return now; });
    CInputLog log;
    player.SetInputSink(&log);
    player.SetScreenSize(1024, 768);
    ASSERT_TRUE(player.ReadGUIReplay(file, folder.Path().string()));
    EXPECT_EQ(player.GetMapData().mapName, "Greenvale");
    player.StartPlayback(now);
    // 1.05 seconds in lies between the press at 1.0 and the release at 1.1, so only the move at
    // 0.5 and the press are due.
    player.Tick(now + 1.05);
    using Input = std::tuple<uint32_t, uint32_t, int32_t, int32_t>;
    const uint32_t shiftLeft = QN::MouseButtonLeft | QN::ModifierShift;
    EXPECT_EQ(log.inputs, (std::vector<Input>{{QN::EventMouseMove, 0u, 10, 20}, {QN::EventButtonDown, shiftLeft, 512, 384}}));
    player.Tick(now + 10.0);
    // The log is not cleared between ticks, so this whole list also shows that the first two
    // inputs are not played twice.
    EXPECT_EQ(log.inputs, (std::vector<Input>{
                              {QN::EventMouseMove, 0u, 10, 20},
                              {QN::EventButtonDown, shiftLeft, 512, 384},
                              {QN::EventButtonUp, shiftLeft, 512, 384},
                              {QN::EventButtonDown, QN::MouseButtonRight, 700, 300},
                              {QN::EventButtonUp, QN::MouseButtonRight, 700, 300},
                              {QN::EventKeyDown, 0x41u, 0, 0},
                          }));
    GK3VTools::DestroyReplaySystem();
}

}  // namespace
