#include "Main/GameModes/GameGui.h"
#include "Main/GameModes/SinglePlayerMode.h"
#include "gui/game/GameGui.h"
#include "gui/game/GuiGameFakes.h"
#include "gui/game/Manager.h"

#include "core/Event.h"
#include "logic/interfaces/NetEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class CSink : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override { senders.push_back(event.GetSender()); }
    std::vector<int32_t> senders;
};

// The game modes' game GUI runs the GUI manager from a game's start to its end.
TEST(GameGui, RunsTheGuiManagerWhileAGameRuns) {
    Framework::CGameGui gui;
    CSink sink;
    EXPECT_FALSE(gui.IsInitialised());
    gui.Init(&sink, nullptr, nullptr, nullptr);
    EXPECT_TRUE(gui.IsInitialised());
    ASSERT_NE(GGUI::CManager::GetExisting(), nullptr);
    gui.PostEvent(QN::CEvent(0x70007));
    gui.Update(0.1f);
    gui.Render(0.1f);
    EXPECT_TRUE(sink.senders.empty());
    gui.Shutdown();
    EXPECT_FALSE(gui.IsInitialised());
    EXPECT_EQ(GGUI::CManager::GetExisting(), nullptr);
}

// The GUI stamps a command with the player it commands the acting entity for,
// and the single-player sink keeps that stamp; an unstamped command goes for
// the local player.
TEST(GameGui, TheSinglePlayerSinkKeepsTheSenderTheGuiStamped) {
    GuiGameTest::CFakeLogic logic;
    GuiGameTest::SFakeEntity serf;
    serf.person = true;
    serf.player = 2;
    const uint32_t id = logic.Add(serf);
    EGL::CNetEventEntityAndPosArray walk(0x11002);
    walk.entityId = id;
    walk.positions.push_back({100.0f, 200.0f});

    CSink next;
    Framework::CSinglePlayerMode::CNetworkEvent sink;
    sink.Init(&next, nullptr);
    sink.PostEvent(walk);

    GGUI::SInitRecord record;
    record.engineInterface = &logic;
    record.commandSink = &sink;
    record.guiInterface = &logic;
    ASSERT_TRUE(GGUI::Init(record));
    GGUI::CManager& manager = *GGUI::CManager::GetExisting();
    manager.PostCommand(walk);
    manager.SetPlayerControlFlag(2, true);
    manager.PostCommand(walk);
    manager.SetControlledPlayer(4);
    manager.PostCommand(walk);
    GGUI::Shutdown();

    sink.DeliverQueued();
    EXPECT_EQ(next.senders, (std::vector<int32_t>{1, 1, 2, 4}));
}

}  // namespace
