// The rows that take a player from the script, in a logic world: whatever
// player they name, the command sink stamps the sender the GUI sends for, and
// the logic drops a command naming another player (or acting with another
// player's entity) with a log line; the world goes on as without the calls.
#include "ScriptTableFixture.h"

#include "gui/game/GameGui.h"
#include "gui/game/Manager.h"

#include "core/Log.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/movement/MovementKinds.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/CGLGUIInterface.h"
#include "logic/world/AsciiWorld.h"
#include "script/LuaState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> Map = {
    "##########",
    "#A.......#",
    "#........#",
    "#.......B#",
    "##########",
};

// The single-player sink: a queued copy with the GUI's stamp, straight into the logic.
class CStampingSink final : public QN::IPostEvent {
public:
    explicit CStampingSink(QN::IPostEvent& logic) : m_logic(logic) {}
    void PostEvent(const QN::CEvent& event) override {
        std::unique_ptr<QN::CEvent> copy = GuiGameTest::CopyEvent(event);
        ASSERT_TRUE(copy);
        copy->SetSender(event.GetSender());
        m_logic.PostEvent(*copy);
        ++posted;
    }
    int posted = 0;

private:
    QN::IPostEvent& m_logic;
};

// Runs the world 10 turns after the script ran `chunk` through the table "GUI"
// (player 1 controlled); answers the checksum and the log.
uint32_t RunWorld(const std::string& chunk, std::string& log, int* posted = nullptr) {
    QNTest::TempDir logDir;
    const std::filesystem::path logPath = logDir.Path() / "run.log";
    QN::InitLog(logPath.c_str(), 0);
    uint32_t checksum = 0;
    {
        LogicTest::CAsciiWorld world(Map);
        const uint32_t unitType = world.UnitType(GGL::CDorvainMovement::ClassId);
        world.Create(unitType, world.Place('A'), 1);
        const uint32_t foreign = world.Create(unitType, world.Place('B'), 2);
        EScr::CLuaState* L = EScr::CreateLuaState(nullptr, false);
        { const CGDScripting table(L); }
        CStampingSink sink(world.Logic());
        GGUI::SInitRecord record;
        record.engineInterface = world.Engine().GetGUIInterface();
        record.guiInterface = world.Logic().GetGUIInterface();
        record.commandSink = &sink;
        record.scriptState = L;
        EXPECT_TRUE(GGUI::Init(record));
        const std::string run = "local foreign = " + std::to_string(foreign) + "\nlocal unitType = " +
                                std::to_string(unitType) + "\n" + chunk;
        EXPECT_EQ(luaL_dostring(L, run.c_str()), 0) << (lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
        world.Ticks(10);
        checksum = world.Checksum();
        if (posted)
            *posted = sink.posted;
        GGUI::Shutdown();
        EScr::CloseLuaState(L);
    }
    QN::CloseLogFile();
    log = QNTest::ReadFile(logPath);
    return checksum;
}

struct SForeignCase {
    const char* call;
    const char* dropped;
};

TEST(ScriptTableWorld, RowsNamingAnotherPlayerOrItsEntitySendButTheLogicDropsThem) {
    std::string quietLog;
    const uint32_t untouched = RunWorld("", quietLog);
    const SForeignCase cases[] = {
        {"GUI.UpgradeBuildingCategory(1, 2)", "Command 0x11009 of player 1 dropped: it names another player."},
        {"GUI.UpgradeDorvainCategory(1, 2)", "Command 0x1100A of player 1 dropped: it names another player."},
        {"GUI.PayTribute(2, 100)", "Command 0x11026 of player 1 dropped: it names another player."},
        {"GUI.SetDiplomacyState(2, 1, 3)", "Command 0x11027 of player 1 dropped: it names another player."},
        {"GUI.SellLorry(2, 1, 10)", "Command 0x11016 of player 1 dropped: it names another player."},
        {"GUI.BuyHero(2, unitType, 0)", "Command 0x1103C of player 1 dropped: it names another player."},
        {"GUI.BuyHero(1, unitType, foreign)", "Command 0x1103C of player 1 dropped: an entity of another player."},
        {"GUI.BuyMerchantOffer(foreign, 2, 1)", "Command 0x11042 of player 1 dropped: it names another player."},
    };
    for (const SForeignCase& row : cases) {
        std::string log;
        int posted = 0;
        EXPECT_EQ(RunWorld(row.call, log, &posted), untouched) << row.call;
        EXPECT_EQ(posted, 1) << row.call;
        EXPECT_NE(log.find(row.dropped), std::string::npos) << row.call << "\n" << log;
    }
}

}  // namespace
