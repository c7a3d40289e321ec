// The GUI's commands in a logic world: a walk for a unit of player 2 is sent
// for player 2 only while this machine controls that player, and the logic
// takes it (it tells that the unit was sent); else it goes for the controlled
// player, the logic drops it with a log line and the world goes on as without it.
#include "gui/game/GameGui.h"
#include "gui/game/Manager.h"
#include "gui/game/ViewHandler.h"
#include "gui/game/ViewServices.h"

#include "core/Log.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/movement/MovementKinds.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/CGLGUIInterface.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/world/AsciiWorld.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

const std::vector<std::string> Map = {
    "##########",
    "#A.......#",
    "#........#",
    "#.......B#",
    "##########",
};

// The single-player sink: the GUI's stamp, straight into the logic.
class CStampingSink final : public QN::IPostEvent {
public:
    explicit CStampingSink(QN::IPostEvent& logic) : m_logic(logic) {}
    void PostEvent(const QN::CEvent& event) override {
        EGL::CNetEventEntityAndPosArray command(event.GetEventType());
        const auto& walk = static_cast<const EGL::CNetEventEntityAndPosArray&>(event);
        command.entityId = walk.entityId;
        command.positions = walk.positions;
        command.orientation = walk.orientation;
        command.SetSender(event.GetSender());
        m_logic.PostEvent(command);
    }

private:
    QN::IPostEvent& m_logic;
};

// Runs the world 20 turns after the GUI walked player 2's unit to B (when
// `walk`, with player 2 controlled when `control`); answers the checksum, the
// log and whether the logic told that the unit was sent.
// Notes the logic's notifications that reach the GUI.
class CHeard final : public GGUI::IViewServices {
public:
    void OnFeedbackEvent(const QN::CEvent& event) override { ids.push_back(event.GetEventType()); }
    std::vector<uint32_t> ids;
};

constexpr uint32_t UnitSent = 0x13006;

uint32_t RunWorld(bool walk, bool control, std::string& log, bool* sent = nullptr) {
    QNTest::TempDir logDir;
    const std::filesystem::path logPath = logDir.Path() / "run.log";
    QN::InitLog(logPath.c_str(), 0);
    uint32_t checksum = 0;
    {
        LogicTest::CAsciiWorld world(Map);
        const uint32_t unit = world.Create(world.UnitType(GGL::CDorvainMovement::ClassId), world.Place('A'), 2);
        CStampingSink sink(world.Logic());
        GGUI::SInitRecord record;
        record.engineInterface = world.Engine().GetGUIInterface();
        record.guiInterface = world.Logic().GetGUIInterface();
        record.commandSink = &sink;
        EXPECT_TRUE(GGUI::Init(record));
        GGUI::CManager& manager = *GGUI::CManager::GetExisting();
        CHeard heard;
        manager.SetViewServices(&heard);
        if (control)
            manager.SetPlayerControlFlag(2, true);
        if (walk) {
            manager.GetSelection().Add(unit);
            manager.Get3DViewHandler().SetState(0xC6BF8157);
            GGUI::SCommandTarget target;
            target.position = world.Place('B');
            EXPECT_TRUE(manager.ExecuteForSelection(target, manager.Get3DViewHandler().GetState()));
        }
        world.Ticks(20);
        checksum = world.Checksum();
        manager.SetViewServices(nullptr);
        if (sent)
            *sent = std::find(heard.ids.begin(), heard.ids.end(), UnitSent) != heard.ids.end();
        GGUI::Shutdown();
    }
    QN::CloseLogFile();
    log = QNTest::ReadFile(logPath);
    return checksum;
}

TEST(WorldCommands, AUnitOfAnotherPlayerIsCommandedOnlyWhileThatPlayerIsControlled) {
    std::string quiet;
    const uint32_t untouched = RunWorld(false, false, quiet);
    std::string dropped;
    bool sent = true;
    EXPECT_EQ(RunWorld(true, false, dropped, &sent), untouched);
    EXPECT_FALSE(sent);
    EXPECT_NE(dropped.find("Command 0x11002 of player 1 dropped: an entity of another player."), std::string::npos)
        << dropped;
    // The logic takes the move: it tells that the unit was sent.
    std::string taken;
    RunWorld(true, true, taken, &sent);
    EXPECT_EQ(taken.find("dropped"), std::string::npos) << taken;
    EXPECT_TRUE(sent);
}

}  // namespace
