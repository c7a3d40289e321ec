#pragma once

#include "logic/interfaces/C2DVector.h"
#include "logic/world/AsciiWorld.h"
#include "support/TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace EGL {
class CGLEEntity;
}

namespace GGL {
class CBattleSerfBehavior;
class CDefendableBuildingBehavior;
class CWorkerAlarmModeBehavior;
}  // namespace GGL

namespace DefenceTest {

// A 60 x 60 map (water across row 30 when `island` is set, so that the two
// halves are separate sectors), players 1 and 2 hostile, 3 friendly to 1.
// Types made in code:
// - "PB_Tower": a defendable building (room for 4 defenders);
// - "PB_Home": a building of the category "SerfConversionBuilding";
// - "PU_Worker": a walking person with the alarm behaviour ("TL_TEST_DEFEND");
// - "PU_Enemy" and "PU_EnemySoldier" (answers that it is a soldier), 100 health, armour 0;
// - "PU_Serf" and "PU_BattleSerf" (leader props, "TL_TEST_TURN_BACK"), 100 health;
// - "XD_Stone": an object.
// Each person keeps the ids of the events 0x10009, 0x1300C and 0x2000D it got.
// The rules: "DefenderMSPerShot" 1000, "DefenderMaxRange" 2000,
// "DefenderProjectileDamage" 10, "DefenderMissChance" 0, rain range factor
// 0.5, "BattleSerfMaxSeconds" 60.
class CDefenceWorld {
public:
    explicit CDefenceWorld(bool island = false, int32_t battleSerfSeconds = 60);
    ~CDefenceWorld();

    uint32_t Create(const char* type, EGL::C2DVector at, int player = 1);
    EGL::CGLEEntity* Entity(uint32_t id) const;
    GGL::CDefendableBuildingBehavior& Tower(uint32_t id) const;
    GGL::CWorkerAlarmModeBehavior& Alarm(uint32_t id) const;
    GGL::CBattleSerfBehavior& BattleSerf(uint32_t id) const;
    // Links `holder` to `target` under the attachment type (no events).
    void Link(uint32_t holder, uint32_t type, uint32_t target);
    // The first entity `holder` holds under the type; 0 when none.
    uint32_t Held(uint32_t holder, uint32_t type) const;
    // Attaches n fresh persons to the building under the type.
    void Fill(uint32_t building, uint32_t type, int n);
    void SendPlain(uint32_t id, uint32_t eventId);
    void SendEntity(uint32_t id, uint32_t eventId, uint32_t entity);
    int Ask(uint32_t id, uint32_t eventId);
    int RunTask(uint32_t id, int taskId);
    // The events of the probed ids the person got, in order.
    std::vector<uint32_t> Events(uint32_t id) const;
    // Switches the player's alarm and tells its towers and workers, as the command does.
    void SetAlarm(int player, bool on);
    void SetWeather(int32_t state);
    // The entities of the player of the type, in the player's order.
    std::vector<uint32_t> OfType(const char* type, int player = 1);
    uint32_t TypeId(const char* name) const;
    uint32_t ListId(const char* name) const;
    void Ticks(int turns) { world.Ticks(turns); }
    uint32_t Checksum() { return world.Checksum(); }
    bool SaveAndLoad() { return world.SaveAndLoad(); }

    LogicTest::CAsciiWorld world;

private:
    void WriteData(int32_t battleSerfSeconds);
    void MakeTypes();
    static std::vector<std::string> Rows(bool island);

    QNTest::TempDir m_data;
};

}  // namespace DefenceTest
