#pragma once

#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EffectProps.h"
#include "logic/engine/EntityProps.h"
#include "logic/interfaces/C2DVector.h"
#include "script/ScriptTypes.h"
#include "support/TempDir.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace EGL {
class CGLEGameLogic;
class CGLELandscape;
class CGLEEntity;
}

namespace GGL {
class CGLGameLogic;
class CPlayerStatus;
}

namespace LogicTest {

// A game logic over a map drawn in ASCII, for the logic's tests.
//
// The map is a list of rows, one character a cell of 100 world units; the
// first row is y = 0 and the first column x = 0; cell (x, y) has its world
// point at (100x, 100y), as on the landscape:
//   '.'        open ground
//   '#'        a wall: the cell blocks walking
//   '~'        water: the cell's ground lies below the water level (water
//              blocks walking, so land parted by water makes islands)
//   'A'..'Z'   open ground with a named place; Place('A') is the cell's point
// The landscape is square, in whole blocks of 32 cells as the tiling needs;
// every cell not drawn is a wall, and the engine keeps row 0 and column 0
// blocked as the map's border, so draw those as walls.
//
// Task lists named at construction exist (empty lists, in the world's own
// data folder, with the task list id table published while the world lives).
// Players 1-8 exist, none hostile to another until SetDiplomacy. Types are
// made in code (AddType, UnitType, ObjectType) and keep their ids for the
// world's life. SaveAndLoad writes the game into a temporary folder and reads
// it back into a new game logic (the script state stays), drawing the map's
// walls again (the tiling is rebuilt from them). Not copyable; one at a time
// (the game logic is a singleton). A test binary links qn_test_logic_world
// beside the game entities' library.
//
//   CAsciiWorld world({"#######",
//                      "#A.#.B#",
//                      "#..#..#",
//                      "#.....#",
//                      "#######"});
//   const uint32_t id = world.Create(world.UnitType(GGL::CDorvainMovement::ClassId), world.Place('A'));
//   world.Walk(id, world.Place('B'));
//   world.Ticks(100);
class CAsciiWorld {
public:
    explicit CAsciiWorld(const std::vector<std::string>& rows, const std::vector<std::string>& taskLists = {});
    ~CAsciiWorld();
    CAsciiWorld(const CAsciiWorld&) = delete;
    CAsciiWorld& operator=(const CAsciiWorld&) = delete;

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    // The point of the first cell drawn with that letter; (-1, -1) when none is.
    EGL::C2DVector Place(char letter) const;
    static EGL::C2DVector CellPoint(int32_t x, int32_t y);
    // The character drawn at the cell; '#' for one not drawn.
    char Drawn(int32_t x, int32_t y) const;

    // Both players' view of each other (GGL::Diplomacy* states).
    void SetDiplomacy(int playerA, int playerB, int32_t state);
    GGL::CPlayerStatus& Player(int player);

    // A type of these props under the name; answers its id.
    uint32_t AddType(const char* name, std::unique_ptr<EGL::CGLEEntityProps> props);
    // A walking unit (the test unit type) with a movement behaviour of the
    // class, "Speed" and "RotationSpeed" 18; without movement props when speed is 0.
    uint32_t UnitType(uint32_t movementClass, float speed = 300.0f);
    uint32_t ObjectType();
    // An effect type of these props under the name; answers its id. The
    // world's effect-type names are published from the first one on.
    uint32_t AddEffectType(const char* name, std::unique_ptr<EGL::CGLEEffectProps> props);

    uint32_t Create(uint32_t type, EGL::C2DVector position, int player = 1);
    // Starts a path-finding move (0x1100D) of the unit.
    void Walk(uint32_t id, EGL::C2DVector target);
    EGL::CGLEEntity* Entity(uint32_t id) const;
    // x, y of each entity in order; -1, -1 for one that is gone.
    std::vector<float> Positions(const std::vector<uint32_t>& ids) const;

    void Ticks(int turns);
    uint32_t Checksum();
    // False (with the log's text in `log` when given) when the save or the load failed.
    bool SaveAndLoad(std::string* log = nullptr);

    GGL::CGLGameLogic& Logic() { return *m_logic; }
    EGL::CGLEGameLogic& Engine();
    EGL::CGLELandscape& Landscape();
    EScr::CLuaState* Script() { return m_script; }

private:
    void MakeLogic();
    void DrawMap();

    std::vector<std::string> m_rows;
    int32_t m_width = 0;
    int32_t m_height = 0;
    QNTest::TempDir m_dir;
    QN::TReleasePtr<QN::CIDManagerEx> m_types{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_categories{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_taskLists{QN::CIDManagerEx::Create()};
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    QN::TReleasePtr<QN::CIDManagerEx> m_effectTypes{QN::CIDManagerEx::Create()};
    std::unique_ptr<EGL::CGLEEffectsProps> m_effects;
    bool m_effectTypesPublished = false;
    EScr::CLuaState* m_script = nullptr;
    GGL::CGLGameLogic* m_logic = nullptr;
    uint32_t m_nextType = 1;
    int m_saves = 0;
};

}  // namespace LogicTest
