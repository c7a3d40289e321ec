/*
 * Drives walkers part of the way to a target, turns them into bytes with Save and brings them back
 * with Load. One test runs the reloaded walker beside an untouched twin and compares them turn by
 * turn; the other damages the bytes in a repeatable pattern and uses whatever Load still returns.
 */
#include "LiveWorldSupport.h"
#include "SavedWalkerSupport.h"

#include "logic/engine/EntityManager.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/engine/MovingEntity.h"
#include "logic/interfaces/EngineEvents.h"

#include <cstring>

// Entities written with the binary object stream and read back: a walker
// saved mid-way goes on as the one that was never saved, and damaged saves are
// read or refused without harm.
namespace EngineTest {

namespace {

using EGL::CMovingEntity;

class SavedEntity : public LiveWorldTest {
protected:
    uint32_t WalkerType() {
        return AddType(WalkerProps(170.0f, 0.2f));
    }

    CMovingEntity& Walker(uint32_t type) {
        auto* entity = dynamic_cast<CMovingEntity*>(EGL::GetEntityByID(Create(type, 2, -1, {120.0f, 80.0f})));
        EGL::CEventPosition move(EGL::EventId::MoveToPosition, {1450.0f, 930.0f});
        entity->DispatchEvent(move);
        return *entity;
    }
};

// Comparing bits is stricter than comparing floats: 0 and -0 count as different.
uint64_t Bits(const EGL::C2DVector& p) {
    uint32_t x = 0;
    uint32_t y = 0;
    std::memcpy(&x, &p.x, 4);
    std::memcpy(&y, &p.y, 4);
    return static_cast<uint64_t>(x) << 32 | y;
}

TEST_F(SavedEntity, AWalkerSavedMidwayGoesOnAsTheStraightRun) {
    const uint32_t type = WalkerType();
    CMovingEntity& straight = Walker(type);
    CMovingEntity& saved = Walker(type);
    Ticks(2);
    const std::vector<uint8_t> bytes = Save(saved);
    saved.Kill(false);
    CMovingEntity* loaded = Load(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetTaskState(), 3);
    // The way is about 1578 units, which takes at least ten steps of 170: two before the save and
    // these eight.
    for (int turn = 0; turn < 8; ++turn) {
        Ticks(1);
        EXPECT_EQ(Bits(loaded->GetPosition()), Bits(straight.GetPosition())) << turn;
        EXPECT_EQ(loaded->GetOrientation(), straight.GetOrientation()) << turn;
    }
    EXPECT_TRUE(loaded->IsAtTarget());
}

TEST_F(SavedEntity, DamagedSavesAreReadOrRefused) {
    const uint32_t type = WalkerType();
    CMovingEntity& walker = Walker(type);
    walker.SetName("Walker");
    walker.SetScriptingValue(1, 5);
    Ticks(1);
    const std::vector<uint8_t> original = Save(walker);
    uint32_t state = 12345;
    auto next = [&state](uint32_t bound) {
        // The fixed starting state makes the damage the same in every run. The low bits of such a
        // generator repeat quickly, so the draw skips the lowest eight.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    int read = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = original;
        const uint32_t changes = 1 + next(4);
        for (uint32_t c = 0; c < changes; ++c) {
            const uint32_t at = next(static_cast<uint32_t>(bytes.size()));
            // About one change in three cuts the data at the drawn place, which is always below
            // the size; the others overwrite one byte.
            if (next(3) == 0)
                bytes.resize(at);
            else if (!bytes.empty())
                bytes[at] = static_cast<uint8_t>(next(256));
            // An empty buffer ends the changes, as the next draw would take a remainder by zero.
            // Load still gets the empty buffer.
            if (bytes.empty())
                break;
        }
        if (CMovingEntity* loaded = Load(bytes)) {
            ++read;
            loaded->Tick();
            EXPECT_LE(loaded->GetBehaviorCount(), 64u);
            loaded->SetName("");
            loaded->Kill(false);
        }
        Ticks(1);
    }
    // Without one successful read the checks on loaded walkers would never have run.
    EXPECT_GT(read, 0);
}

}  // namespace

}  // namespace EngineTest
