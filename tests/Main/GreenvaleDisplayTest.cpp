// Greenvale with the game display attached, on the recording back end: while
// player 1's serfs walk, every display entity of the visible-entity manager
// stands where its logic entity stands on every turn, and the game gives the
// checksums of a run without the display.
#include "GreenvaleDisplayGame.h"

#include "display/Entity.h"
#include "display/GameDisplay.h"
#include "display/GlobalsBase.h"
#include "display/GlobalsLogic.h"
#include "display/RenderSettings.h"
#include "display/VisibleEntityManager.h"
#include "display/VisibleRegionGrid.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/interfaces/EngineEvents.h"
#include "render/core/RwFrame.h"
#include "render/world/objects/RpClump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// StartWalking sends this event number with a target position to each serf it finds.
constexpr uint32_t PathMove = 0x1100D;
// Each turn stands for 0.1 seconds in the display times below, so 120 turns are 12 seconds of
// play.
constexpr int32_t Turns = 120;

class GreenvaleDisplay : public QNTest::GreenvaleDisplayGame {
protected:
    GreenvaleDisplay() : GreenvaleDisplayGame(D3D9::BackEnd::Recording, 64, 48) {}

    // Greenvale with player 1's serfs sent across the map.
    void StartWalking() {
        ASSERT_NE(Start(), nullptr);
        ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
        // Needs the loaded map and the published type table, since the type is looked up by name.
        EGL::CPlayerEntityIterator serfs(1, QNTest::EntityTypeId("PU_Serf"));
        while (serfs.Next()) {
            EGL::CGLEEntity* serf = serfs.Current();
            m_serfs.push_back(serf->GetID());
            // The start is noted before the event goes out. It shares its index with the id in
            // m_serfs, and HasMoved relies on that pairing.
            const EGL::C2DVector from = serf->GetPosition();
            m_starts.push_back(from);
            // The target is relative to the serf's own place: one at (1000, 2000) is sent to
            // (2500, 2800).
            EGL::CEventPosition move(PathMove, {from.x + 1500.0f, from.y + 800.0f});
            serf->DispatchEvent(move);
        }
        ASSERT_FALSE(m_serfs.empty());
    }

    // Every region of the map is seen.
    void SeeEverything() {
        m_grid.Reset();
        for (int32_t y = 0; y < ED::CVisibleRegionGrid::MaxRegions; ++y)
            for (int32_t x = 0; x < ED::CVisibleRegionGrid::MaxRegions; ++x)
                m_grid.Mark(x, y, {0, 0, 32, 32}, 0xFFFF);
    }

    // Display entities whose model stands off their logic entity's place, as text.
    static std::string Misplaced(ED::CVisibleEntityManager& manager, int32_t& placed) {
        // The text stays empty when all compared entities stand right. Otherwise it holds a space
        // and an id for each one that does not, such as " 12 40".
        std::string misplaced;
        for (int32_t y = 0; y < ED::CVisibleRegionGrid::MaxRegions; ++y) {
            for (int32_t x = 0; x < ED::CVisibleRegionGrid::MaxRegions; ++x) {
                for (ED::CEntity* entity : manager.GetRegionEntities(x, y)) {
                    RpClump* clump = entity->GetModelInstance();
                    // Entities without a model or a logic entity have nothing to compare. They are
                    // left out of `placed` too, so the caller can tell "none misplaced" from "none
                    // compared".
                    if (!clump || !entity->GetLogic())
                        continue;
                    EGL::CEntityPlacement placement;
                    entity->GetLogic()->GetPlacement(placement);
                    const RwV3d& at = RwFrameGetWorldMatrix(RpClumpGetFrame(clump))->pos;
                    ++placed;
                    // Only x and y are compared, not the height. A gap of 0.005 passes, one of
                    // 0.02 is reported.
                    if (std::fabs(at.x - placement.x) > 0.01f || std::fabs(at.y - placement.y) > 0.01f)
                        misplaced += " " + std::to_string(entity->GetEntityID());
                }
            }
        }
        return misplaced;
    }

    // Plays one whole game from Start to End and returns one checksum per turn. Both runs share
    // this code, so the display is the only difference between them.
    std::vector<uint32_t> Checksums(bool withDisplay) {
        StartWalking();
        // Stays null in the plain run, and the loop below uses that to skip all display work.
        ED::CVisibleEntityManager* manager = nullptr;
        if (withDisplay) {
            m_environment->AttachGameLogic(m_logic);
            ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
            EXPECT_NE(logic, nullptr);
            manager = logic ? static_cast<ED::CVisibleEntityManager*>(logic->visibleEntities) : nullptr;
            EXPECT_NE(manager, nullptr);
            // Without the movement display behaviours, the forced refresh places every entity each frame.
            ED::GetDisplayGlobals()->renderSettings->SetSwitchBits(ED::CRenderSettings::StartRecordSwitches);
        }
        std::vector<uint32_t> checksums;
        for (int32_t i = 0; i < Turns; ++i) {
            m_logic->Tick();
            uint32_t checksum = 0;
            // Taken before this turn's display updates, so a display update that disturbed the
            // logic would show in a later turn's checksum.
            m_logic->GetSyncChecksum(&checksum);
            checksums.push_back(checksum);
            if (!manager)
                continue;
            const int32_t turn = m_logic->GetTurn();
            // Two frames per turn, the second half a turn later: turn 7 is shown at 0.70 and 0.75
            // seconds, both with 0.7 as the turn's own time.
            for (int frame = 0; frame < 2; ++frame) {
                GD::GetDisplay()->Update(turn, float(turn) * 0.1f + 0.05f * float(frame), double(turn) * 0.1);
                SeeEverything();
                manager->Update(turn, float(turn) * 0.1f + 0.05f * float(frame), m_grid);
            }
            int32_t placed = 0;
            EXPECT_EQ(Misplaced(*manager, placed), "") << "turn " << turn;
            // Without this, a turn in which no entity was compared would pass the check above.
            EXPECT_GT(placed, 0);
            for (uint32_t serf : m_serfs)
                EXPECT_NE(manager->GetEntity(serf), nullptr) << "turn " << turn;
            // Once true it stays true, so it is enough that a serf was off its start after one of
            // the turns.
            m_moved = m_moved || HasMoved();
        }
        End();
        return checksums;
    }

    bool HasMoved() {
        // One serf off its start is enough. Serfs that have left the world are passed over.
        for (size_t i = 0; i < m_serfs.size(); ++i)
            if (EGL::CGLEEntity* entity = EGL::GetEntityByID(m_serfs[i]))
                if (entity->GetPosition().x != m_starts[i].x || entity->GetPosition().y != m_starts[i].y)
                    return true;
        return false;
    }

    std::vector<uint32_t> m_serfs;
    ED::CVisibleRegionGrid m_grid;
    std::vector<EGL::C2DVector> m_starts;
    bool m_moved = false;
};

TEST_F(GreenvaleDisplay, EveryDisplayEntityStandsOnItsLogicEntityAndTheChecksumsStayTheSame) {
    const std::vector<uint32_t> shown = Checksums(true);
    // StartWalking appends to both lists, so the ids of the ended game must go before the second
    // run.
    m_serfs.clear();
    m_starts.clear();
    const std::vector<uint32_t> plain = Checksums(false);
    EXPECT_TRUE(m_moved);
    ASSERT_EQ(shown.size(), size_t(Turns));
    EXPECT_EQ(shown, plain);
}

}  // namespace
