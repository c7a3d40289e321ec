/*
 * Follows effects from creation to deletion in a live world: lifetime, flight, area lookup,
 * sounds, events and links to entities. The fixture registers properties under type numbers of its
 * own, creates effects through creators and finds them again by the returned id. Time advances
 * either through the store's update alone or through whole world turns. Effects of the counting
 * class are built by the engine from a class id, so they report through vectors at file scope,
 * which are cleared before each test.
 */
#include "LiveWorldSupport.h"

#include "core/ClassFactory.h"
#include "logic/engine/Effect.h"
#include "logic/engine/EffectProps.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/EventPosting.h"
#include "logic/engine/FlyingEffect.h"
#include "logic/engine/Handlers.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

using EGL::C2DVector;

std::vector<uint32_t> s_tickTurns;
std::vector<uint32_t> s_targets;

// Records the turns it is ticked in and the entity it is set on.
class CCountingEffect : public EGL::CEffect {
public:
    // Effect types name this id in effectClass; the registration at the end of the file connects
    // it to the class.
    static constexpr uint32_t ClassId = 0x7E57EF01;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Notes the world's turn number and not just a count, so a test can tell in which turns the
    // ticks fell.
    void Tick() override { s_tickTurns.push_back(EGL::CGLEGameLogic::GetCurrent()->GetCurrentTurn()); }
    void SetTarget(uint32_t entityId) override { s_targets.push_back(entityId); }
};

// Calls a function on each event it gets.
class CCallHandler : public EGL::IEventHandler {
public:
    // The function often captures a test's locals by reference, so those must live as long as
    // events can reach the handler.
    explicit CCallHandler(std::function<void()> call) : m_call(std::move(call)) {}
    void Handle(QN::CEvent*) override { m_call(); }

private:
    std::function<void()> m_call;
};

class EffectsTest : public EngineTest::LiveWorldTest {
protected:
    void SetUp() override {
        LiveWorldTest::SetUp();
        // These vectors outlive the fixture, and entries from an earlier test would break the
        // exact comparisons.
        s_tickTurns.clear();
        s_targets.clear();
    }

    uint32_t AddEffectType(std::unique_ptr<EGL::CGLEEffectProps> props) {
        // Derives durationTurns from duration, so it must follow the last change to duration and
        // come before the properties are handed over.
        props->ComputeDurationTurns();
        const uint32_t type = m_nextEffectType++;
        m_effectProps.SetProps(type, std::move(props));
        return type;
    }

    // For types that need no more than class and duration. An effectClass of 0 also yields a
    // working effect, which the tests use when the class does not matter.
    uint32_t AddEffectType(uint32_t effectClass, float duration, bool global = false) {
        auto props = std::make_unique<EGL::CGLEEffectProps>();
        props->effectClass = effectClass;
        props->duration = duration;
        props->global = global;
        return AddEffectType(std::move(props));
    }

    uint32_t FlyingType(float speed) {
        auto props = std::make_unique<EGL::CFlyingEffectProps>();
        props->effectClass = EGL::CFlyingEffect::ClassId;
        props->speed = speed;
        // Enters the vertical start speed, which the arc test works out by hand.
        props->gravityFactor = 10.0f;
        return AddEffectType(std::move(props));
    }

    // Uses the plain creator, which carries one position. The returned id is 0 if no effect was
    // made.
    uint32_t Make(uint32_t type, C2DVector position) {
        EGL::CGLEEffectCreator creator;
        creator.effectType = type;
        creator.position = position;
        return m_world->CreateEffect(creator);
    }

    // Uses the flying creator, whose start and target are what give the effect a flight; the plain
    // position is left alone.
    uint32_t Fly(uint32_t type, C2DVector from, C2DVector to) {
        EGL::CFlyingEffectCreator creator;
        creator.effectType = type;
        creator.startPosition = from;
        creator.targetPosition = to;
        return m_world->CreateEffect(creator);
    }

    // Goes through the global accessor and dereferences it, so a world must exist.
    EGL::CGLEEffectManager& Store() { return *EGL::GetEffectManager(); }

    uint32_t m_nextEffectType = 1;
};

// Ten turns make a second, so 2.5 gives 25. Zero and negative durations give 0 turns and no
// lifetime flag, so such effects do not expire by age. 1e12 seconds would overflow a signed 32-bit
// count and is capped at 2000000000.
TEST_F(EffectsTest, LifetimeInTurnsFromDuration) {
    const struct {
        float duration;
        int32_t turns;
        bool flagged;
    } rows[] = {{2.5f, 25, true}, {-1.0f, 0, false}, {0.0f, 0, false}, {0.1f, 1, true}, {1e12f, 2000000000, true}};
    for (const auto& row : rows) {
        EGL::CGLEEffectProps props;
        props.duration = row.duration;
        props.ComputeDurationTurns();
        EXPECT_EQ(props.durationTurns, row.turns) << row.duration;
        const uint32_t type = AddEffectType(0, row.duration);
        EGL::CEffect* effect = EGL::GetEffectByIDChecked(Make(type, {10.0f, 10.0f}));
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ((effect->GetFlags() & EGL::CEffect::HasLifetimeFlag) != 0, row.flagged) << row.duration;
    }
}

TEST_F(EffectsTest, EffectOfOneTurnIsTickedTwiceAndThenDeleted) {
    const uint32_t type = AddEffectType(CCountingEffect::ClassId, 0.1f);
    // Set before the effect is made, because creation takes its start turn from here.
    m_world->GetGameTime().currentTurn = 100;
    const uint32_t id = Make(type, {100.0f, 100.0f});
    ASSERT_NE(id, 0u);
    EXPECT_EQ(EGL::GetEffectByIDChecked(id)->GetStartTurn(), 100u);
    // Updates the store without advancing the world, so this tick still falls in turn 100.
    Store().Update();
    Ticks(1);
    EXPECT_NE(EGL::GetEffectByIDChecked(id), nullptr);
    Ticks(1);
    EXPECT_EQ(EGL::GetEffectByIDChecked(id), nullptr);
    // The effect was still found after the first world turn and gone after the second, yet no tick
    // is recorded beyond turn 101.
    EXPECT_EQ(s_tickTurns, (std::vector<uint32_t>{100, 101}));
}

TEST_F(EffectsTest, FlyingEffectsArriveWithinOneStepOrWithoutFlight) {
    // Speed 1000: a step of 100 world units a turn.
    const uint32_t fast = FlyingType(1000.0f);
    const uint32_t still = FlyingType(0.0f);
    // A distance of exactly one step, 100, arrives in the first update, and so does a target equal
    // to the start. With speed 0 there is no flight time to divide by, and the effect arrives at
    // once. At 100.5 the half unit left over costs a second update.
    const struct {
        uint32_t type;
        C2DVector to;
        bool arrivesFirstTick;
    } rows[] = {{fast, {1100.0f, 1000.0f}, true}, {fast, {1000.0f, 1000.0f}, true},
                {still, {2000.0f, 1000.0f}, true}, {fast, {1100.5f, 1000.0f}, false}};
    for (const auto& row : rows) {
        const uint32_t id = Fly(row.type, {1000.0f, 1000.0f}, row.to);
        auto* effect = dynamic_cast<EGL::CFlyingEffect*>(EGL::GetEffectByIDChecked(id));
        ASSERT_NE(effect, nullptr);
        // Zero distance and zero speed are the cases where a careless division would give infinity
        // or NaN.
        EXPECT_TRUE(std::isfinite(effect->GetFlight().verticalSpeed));
        EXPECT_EQ(effect->GetPosition().x, 1000.0f);
        Store().Update();
        EXPECT_EQ(EGL::GetEffectByIDChecked(id) == nullptr, row.arrivesFirstTick) << row.to.x;
        // Arrival deletes the effect, so the pointer may be used just in the row where the first
        // update leaves it alive.
        if (!row.arrivesFirstTick) {
            EXPECT_FLOAT_EQ(effect->GetPosition().x, 1100.0f);
            Store().Update();
            EXPECT_EQ(EGL::GetEffectByIDChecked(id), nullptr);
        }
    }
}

TEST_F(EffectsTest, FlightOfAnArc) {
    const uint32_t type = FlyingType(1000.0f);
    const uint32_t id = Fly(type, {1000.0f, 1000.0f}, {3000.0f, 1000.0f});
    auto* effect = dynamic_cast<EGL::CFlyingEffect*>(EGL::GetEffectByIDChecked(id));
    ASSERT_NE(effect, nullptr);
    // Two seconds of flight on flat ground: v = 0 / 2 + 2 * 10.
    EXPECT_FLOAT_EQ(effect->GetFlight().verticalSpeed, 20.0f);
    // The slot arguments must carry the flight's target and speed as the creator and the type gave
    // them.
    EGL::SSlotArgsFlyingEffect args;
    effect->GetSlot().GetArgs(&args);
    EXPECT_EQ(args.targetX, 3000.0f);
    EXPECT_EQ(args.speed, 1000.0f);
    // A plain creator leaves the flying effect unplaced and without flight.
    const uint32_t unplaced = Make(type, {500.0f, 500.0f});
    // Remains 0 although the creator asked for 500.
    EXPECT_EQ(EGL::GetEffectByIDChecked(unplaced)->GetPosition().x, 0.0f);
}

TEST_F(EffectsTest, AreaPredicateAndGlobalEffects) {
    const uint32_t plain = AddEffectType(0, 0.0f);
    const uint32_t global = AddEffectType(0, 0.0f, true);
    const EGL::CGLEEffectPredicateArea area({0.0f, 0.0f}, {100.0f, 100.0f});
    const EGL::CGLEEffectPredicateArea away({5000.0f, 5000.0f}, {6000.0f, 6000.0f});
    // The area includes its edge: 100 passes and 100.5 does not. A global effect at exactly (0, 0)
    // passes for an area far away, but at (1, 0) it is tested like a plain one. The last row shows
    // that a plain effect at the origin gets no such exception.
    const struct {
        uint32_t type;
        C2DVector position;
        const EGL::CGLEEffectPredicateArea* predicate;
        bool passes;
    } rows[] = {{plain, {100.0f, 100.0f}, &area, true},  {plain, {100.5f, 50.0f}, &area, false},
                {global, {0.0f, 0.0f}, &away, true},     {global, {1.0f, 0.0f}, &away, false},
                {plain, {0.0f, 0.0f}, &away, false}};
    for (const auto& row : rows) {
        const EGL::CEffect* effect = EGL::GetEffectByIDChecked(Make(row.type, row.position));
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(row.predicate->Test(*effect), row.passes) << row.position.x << " " << row.position.y;
    }
    // Walks the five effects left over from the rows above, so changing those rows changes the
    // count expected here.
    EGL::CGLEEffectAreaIterator it({0.0f, 0.0f}, {100.0f, 100.0f});
    int found = 0;
    while (it.Next())
        ++found;
    // (100, 100), both global ones and the plain one at the origin.
    EXPECT_EQ(found, 4);
}

TEST_F(EffectsTest, BlockListsSwapTheLastIntoTheGap) {
    const uint32_t type = AddEffectType(0, 0.0f);
    EGL::CEffect* a = EGL::GetEffectByIDChecked(Make(type, {100.0f, 100.0f}));
    EGL::CEffect* b = EGL::GetEffectByIDChecked(Make(type, {200.0f, 100.0f}));
    EGL::CEffect* c = EGL::GetEffectByIDChecked(Make(type, {300.0f, 100.0f}));
    EGL::CEffect* lone = EGL::GetEffectByIDChecked(Make(type, {3300.0f, 100.0f}));
    const EGL::CEffectBlockLists& blocks = Store().GetBlockLists();
    // A block is 3200 units wide: 3200 belongs to the second one and 3199.9 still to the first.
    EXPECT_EQ(blocks.GetBlockIndexAt({3200.0f, 0.0f}), 1);
    EXPECT_EQ(blocks.GetBlockIndexAt({3199.9f, 0.0f}), 0);
    EXPECT_EQ(*blocks.GetBlock(0), (std::vector<EGL::CEffect*>{a, b, c}));
    // Deleting an effect also takes it off its block's list. The last entry, c, moves into the
    // place of a, giving {c, b}, so the order in a list must not be relied on.
    delete a;
    EXPECT_EQ(*blocks.GetBlock(0), (std::vector<EGL::CEffect*>{c, b}));
    delete lone;
    // The list itself stays after its last effect has gone, so the pointer can still be read.
    EXPECT_TRUE(blocks.GetBlock(1)->empty());
    // Moving across a border changes lists. y = 3300 lies in the second row of blocks, which
    // starts at index 2 because a row here has two.
    b->SetPosition({100.0f, 3300.0f});
    EXPECT_EQ(*blocks.GetBlock(0), (std::vector<EGL::CEffect*>{c}));
    EXPECT_EQ(*blocks.GetBlock(2), (std::vector<EGL::CEffect*>{b}));
}

TEST_F(EffectsTest, CreationPlaysTheTypesSound) {
    // Built by hand because the short overload of AddEffectType takes no sound.
    auto props = std::make_unique<EGL::CGLEEffectProps>();
    props->soundId = 42;
    props->soundVolume = 70;
    const uint32_t type = AddEffectType(std::move(props));
    Make(type, {500.0f, 500.0f});
    ASSERT_FALSE(m_sounds.eventIds.empty());
    EXPECT_EQ(m_sounds.eventIds.back(), 0x22001u);
    EXPECT_EQ(m_sounds.soundIds.back(), 42u);
}

TEST_F(EffectsTest, CreationFarOffAnyMapStillPlaysTheSoundThere) {
    auto props = std::make_unique<EGL::CGLEEffectProps>();
    props->soundId = 42;
    const uint32_t type = AddEffectType(std::move(props));
    const float inf = std::numeric_limits<float>::infinity();
    // Converting a float this large, an infinity or NaN to an integer is undefined in C++, so a
    // block index must not be computed from it unchecked. NaN needs its own case, since it
    // compares false with both limits.
    for (float far : {1.0e30f, -1.0e30f, inf, -inf, std::numeric_limits<float>::quiet_NaN()}) {
        m_sounds.soundIds.clear();
        EXPECT_NE(Make(type, {far, 500.0f}), 0u) << far;
        EXPECT_NE(Make(type, {500.0f, far}), 0u) << far;
        // The value was tried once as x and once as y, hence two sounds per pass.
        EXPECT_EQ(m_sounds.soundIds, (std::vector<uint32_t>{42, 42})) << far;
    }
}

TEST_F(EffectsTest, DispatchCallsTheHandlersRegisteredWhenItBegan) {
    const uint32_t type = AddEffectType(0, 0.0f);
    const uint32_t id = Make(type, {100.0f, 100.0f});
    EGL::CEffect* effect = EGL::GetEffectByIDChecked(id);
    int first = 0;
    int added = 0;
    // Registers another handler for the same event while that event is being dispatched, which
    // changes the handler list in the middle of the walk.
    effect->AddEventHandler(0x30001, new CCallHandler([&] {
        ++first;
        effect->AddEventHandler(0x30001, new CCallHandler([&] { ++added; }));
    }));
    QN::CEvent event(0x30001);
    EGL::PostEventToEffect(event, id);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(added, 0);
    EGL::PostEventToEffect(event, id);
    // The second dispatch calls the first handler again and the one added during the first
    // dispatch. The handler added just now waits in turn, so added is 1 and not 2.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(added, 1);
    // The low 16 bits equal those of the live id, so the lookup has to compare the upper part too.
    EGL::PostEventToEffect(event, id + 0x10000);  // a stale id reaches nothing
    EXPECT_EQ(first, 2);
}

TEST_F(EffectsTest, SpawnOnEntitiesInRange) {
    const uint32_t entityType = AddType();
    const uint32_t near1 = Create(entityType, 0, -1, {1000.0f, 1000.0f});
    Create(entityType, 0, -1, {3000.0f, 1000.0f});
    const uint32_t near2 = Create(entityType, 0, -1, {1000.0f, 1300.0f});
    const uint32_t type = AddEffectType(CCountingEffect::ClassId, 1.0f);
    // The entities lie 0, 2000 and 300 away from the centre, so a range of 500 takes the first and
    // the third.
    Store().SpawnOnEntitiesInRange({1000.0f, 1000.0f}, 500.0f, nullptr, type);
    EXPECT_EQ(s_targets, (std::vector<uint32_t>{near1, near2}));
    // Walks all effects in the world, so finding two also shows that none was made for the distant
    // entity.
    EGL::CGLEEffectIterator it;
    int made = 0;
    while (it.Next()) {
        const EGL::CEffect* effect = EGL::GetEffectByIDChecked(it.Current());
        EXPECT_EQ(effect->GetType(), type);
        EXPECT_NE(effect->GetFlags() & EGL::CEffect::HasLifetimeFlag, 0u);
        ++made;
    }
    EXPECT_EQ(made, 2);
}

TEST_F(EffectsTest, LinkedEntityReachesTheEffectsPart) {
    const uint32_t type = AddEffectType(0, 0.0f);
    const uint32_t id = Make(type, {100.0f, 100.0f});
    // The id leads to the attachable part inside the effect, and the next line goes back from that
    // part to the id. An id without an effect gives null.
    EXPECT_EQ(EGL::EffectAttachmentProxyOf(id), &EGL::GetEffectByIDChecked(id)->GetAttachable());
    EXPECT_EQ(EGL::GetAttachedEffectID(EGL::EffectAttachmentProxyOf(id)), id);
    EXPECT_EQ(EGL::EffectAttachmentProxyOf(id + 1), nullptr);
}

TEST_F(EffectsTest, AnEffectLinkedToAnEntityIsToldWhenTheEntityGoes) {
    const uint32_t entity = Create(AddType(), 0, -1, {100.0f, 100.0f});
    const uint32_t id = Make(AddEffectType(0, 0.0f), {100.0f, 100.0f});
    EGL::CEffect* effect = EGL::GetEffectByIDChecked(id);
    int told = 0;
    effect->AddEventHandler(0x30002, new CCallHandler([&] { ++told; }));
    // The last argument is the event the effect receives when the entity goes. The 7 must match
    // the number used in the HasLinkToEntity checks.
    EGL::AttachEntity(&effect->GetAttachable(), 7, entity, 0, 0x30002);
    EXPECT_TRUE(EGL::HasLinkToEntity(&effect->GetAttachable(), 7, entity));
    Entity(entity).Kill(false);
    // The event arrives during Kill() itself, before any further turn, and the link is already
    // gone when the call returns.
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(EGL::HasLinkToEntity(&effect->GetAttachable(), 7, entity));
    // The world must also get through a turn after the link has been dissolved.
    Ticks(1);
}

}  // namespace

// Lets the engine create the class from its ClassId. Without it the types that name this class in
// effectClass could not produce a counting effect.
QN_REGISTER_CLASS(CCountingEffect);
