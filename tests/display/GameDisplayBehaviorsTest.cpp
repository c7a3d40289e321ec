// The game's display behaviours on display entities of models written here,
// fed by fake logic slots: fades, camouflage, banners, and buildings that
// rise, shake, burn and raise dust.
#include "ModelTestEngine.h"

#include "core/ClassFactory.h"
#include "core/IDManagerGroups.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/XmlSerializer.h"
#include "display/BuildingEffectsProps.h"
#include "display/DisplayHierarchyEntity.h"
#include "display/DisplayStaticEntity.h"
#include "display/EntityCreation.h"
#include "display/GameGlobals.h"
#include "display/ResourceManager.h"
#include "display/behaviors/AlphaBlendingBehavior.h"
#include "display/behaviors/BuildingBehavior.h"
#include "display/behaviors/CamouflageBehavior.h"
#include "display/behaviors/LimitedAttachmentBannerBehavior.h"
#include "display/behaviors/ParticleAttachment.h"
#include "display/effects/EffectParticleSystem.h"
#include "display/props/BuildingBanners.h"
#include "display/props/DisplayBehaviorProps.h"
#include "logic/behaviours/heroes/CamouflageBehavior.h"
#include "logic/engine/Entity.h"
#include "logic/entities/LimitedAttachmentBehavior.h"
#include "logic/entities/buildings/BuildingBehavior.h"
#include "logic/entities/nature/AlphaBlendingBehavior.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "render/core/RwFrame.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using ED::CEntity;

// Stands in for any logic slot with plain arguments. GetArgs copies the whole of args on each
// call, so a test changes what a behaviour sees by writing slot.args between two updates. Id is
// handed to EGL::TSlot, so each alias below is a type of its own even where the argument structs
// look alike.
template <class Args, uint32_t Id>
class TFakeSlot final : public EGL::TSlot<Args, Id> {
public:
    void GetArgs(Args* out) override { *out = args; }
    Args args;
};

using CFadeSlot = TFakeSlot<GGL::SSlotArgsAlphaBlending, 765384995>;
using CAttachedSlot = TFakeSlot<GGL::SSlotArgsLimitedAttachment, 331624813>;
using CBuildingSlot = TFakeSlot<GGL::SSlotArgsBuilding, 119076711>;

// Hidden from every player but the owner (player 1), who sees through.
class CCamouflageSlot final : public GGL::ICamouflageSlot {
public:
    // Records who asked before it answers, and the answer does not depend on that player: both
    // flags come straight from the test.
    void GetArgs(GGL::SSlotArgsCamouflage* args) override {
        asked = args->askingPlayer;
        args->hiddenFromPlayer = hidden;
        args->askerIsOwner = seeThrough;
    }
    bool hidden = false;
    bool seeThrough = false;
    // Starts at -1 so that a recorded 0 proves the slot was really asked, and asked for player 0.
    int32_t asked = -1;
};

// A logic entity of player 3 standing still, whose behaviour slots the test fills.
class CSlotLogic final : public EGL::IEntityDisplay {
public:
    // An index past the end gives null and not a wild read, since slotIndex comes from the props
    // and not from this class.
    EGL::ISlot* GetBehaviorSlot(uint32_t index) const override {
        return index < slots.size() ? slots[index] : nullptr;
    }
    // The id 0x00010001 here must stay the same as in GetEntityInfo, as both describe the one
    // entity.
    void GetDisplayIdentity(EGL::CEntityDisplayIdentity& out) const override {
        out = {0x00010001, 1, 0, placement.x, placement.y};
    }
    void GetEntityInfo(EGL::CEntityInfo& out) const override { out = {1, 0x00010001, 3, 0}; }
    void GetPlacement(EGL::CEntityPlacement& out) const override { out = placement; }

    // Not owned: the slots are locals of the test bodies, so they must outlive every entity made
    // from this logic.
    std::vector<EGL::ISlot*> slots;
    EGL::CEntityPlacement placement{250.0f, 420.0f, 0.0f, 0.0f, 0};
};

class CNoServices final : public ED::IDisplayServiceMaker {
public:
    void Make(ED::EDisplayService, ED::CGlobalsBaseEx&) override {}
    void Destroy(ED::EDisplayService, ED::CGlobalsBaseEx&) override {}
};

// A house 4 high whose nodes carry the banner (200), two fires (300, 301)
// and two dust clouds (400, 401).
const char* const House =
    "frame Root\nframe Base parent Root bone 1 hierarchy\n"
    "frame Flag parent Base position 0 0 4 bone 200\n"
    "frame FireA parent Base position 1 0 3 bone 300\nframe FireB parent Base position -1 0 3 bone 301\n"
    "frame DustA parent Base position 2 2 1 bone 400\nframe DustB parent Base position -2 2 1 bone 401\n"
    "material M\ngeometry G\nbox G M 2 2 2 centre 0 0 2\natomic Root G\n";

const char* const Small = "frame F\nmaterial M\ngeometry G\nbox G M 0.2 0.2 0.2\natomic F G\n";

// The values are the ids the models get from their order in the XML of SetUp, beginning at 1:
// House is 1, FlagEmpty 2, and so on to Bush, 7. A model added or moved in one place has to be
// added or moved in the other.
enum Model : uint32_t { ModelHouse = 1, ModelEmpty, ModelHalf, ModelFull, ModelFire, ModelDust, ModelBush };

constexpr uint32_t Empty = 1, Occupied = 2, Full = 3;

// Sets up what a display entity needs to be made and updated without a game around it. A test adds
// behaviours with AddBehavior or CreateBuilding, which fill logic and type side by side, then
// changes its fake slot and calls Update with a turn number and a time. A turn lasts 0.1 seconds
// throughout, so turn 3 starts at 0.3.
class GameDisplayBehaviors : public DisplayTest::ModelEngine {
protected:
    // The order matters: the model names must be known before the resource manager and the banner
    // table are built over them, and the context must hold the resource manager before the first
    // Create.
    void SetUp() override {
        StartEngine();
        // Only the house asks to keep its hierarchy; it is the one model in which banners and
        // effects look for nodes by their bone id.
        SetModels("<root><Model id=\"House\"><DoNotDestroyHierarchy>true</DoNotDestroyHierarchy></Model>"
                  "<Model id=\"FlagEmpty\"/><Model id=\"FlagHalf\"/><Model id=\"FlagFull\"/>"
                  "<Model id=\"Fire\"/><Model id=\"Dust\"/><Model id=\"Bush\"/></root>");
        WriteModel("House", House);
        for (const char* name : {"FlagEmpty", "FlagHalf", "FlagFull", "Fire", "Dust", "Bush"})
            WriteModel(name, Small);
        resources = std::make_unique<ED::CResourceManager>(globals);
        context.resources = resources.get();
        displayGlobals = std::make_unique<ED::CGlobalsBaseEx>(globals, noServices);
        // Banner kind 1: a flag for each state.
        banners = std::make_unique<QN::CIDGroupsEx>(statusIds.get(), modelIds.get());
        // The kind is a group whose keys are status names and whose values are model names. It is
        // the first group, hence the 1 that the tests write into props->banner; 7 is then a kind
        // that does not exist.
        const uint32_t kind = banners->AddGroup("BannerHouse");
        banners->SetValue(kind, "BuildingBannerStatusEmpty", "FlagEmpty");
        banners->SetValue(kind, "BuildingBannerStatusOccupied", "FlagHalf");
        banners->SetValue(kind, "BuildingBannerStatusFull", "FlagFull");
        gameGlobals = std::make_unique<GD::CGlobalsBase>(static_cast<const QN::IIDGroups*>(banners.get()));
        // Between these two healths the number of fires grows from none to all. Each list holds a
        // single model, so whichever entry is picked the outcome is the same.
        effects.healthNoDamageEffects = 0.5f;
        effects.healthAllDamageEffects = 0.1f;
        effects.damageEffects = {ModelFire};
        effects.destroyEffects = {ModelDust};
    }
    // The props are allocated in AddBehavior and held as bare pointers, so they are freed here.
    // The test body has ended by now and its entities are gone, which leaves nobody still reading
    // them.
    void TearDown() override {
        for (ED::CBehaviorProps* props : type.behaviors)
            delete props;
    }

    // Adds a behaviour and its slot as a pair. The slot index is taken before the push, so the
    // first behaviour gets 0, the second 1, and GetBehaviorSlot finds each by that number. The
    // props stay owned by the fixture; the returned pointer is for filling in further fields
    // before Create.
    template <class Props = ED::CBehaviorProps>
    Props* AddBehavior(uint32_t classId, EGL::ISlot* slot) {
        auto* props = new Props();
        props->behaviorClass = classId;
        props->slotIndex = static_cast<int32_t>(logic.slots.size());
        logic.slots.push_back(slot);
        type.behaviors.push_back(props);
        return props;
    }
    // Can be called more than once: each call builds a new entity from the current state of logic,
    // slots and type, which the camouflage test uses to make a unit anew.
    std::unique_ptr<CEntity> Create(uint32_t model = ModelHouse) {
        type.displayClass = ED::CDisplayBuilding::ClassId;
        type.model = model;
        return ED::CreateDisplayEntity(logic, type, context);
    }
    // A house with the building behaviour picking from `effects`.
    std::unique_ptr<CEntity> CreateBuilding(CBuildingSlot& slot, int32_t damage = 2, int32_t destroy = 2) {
        // The effects are handed to the finished behaviour before its first update, because they
        // are no part of its props. A failed creation is passed on as null for the caller's
        // ASSERT_NE to report.
        auto* props = AddBehavior<GD::CBuildingBehaviorProps>(GD::CBuildingBehavior::ClassId, &slot);
        props->banner = 1;
        props->numDamageEffects = damage;
        props->numDestroyEffects = destroy;
        auto house = Create();
        if (house)
            Building(*house)->SetBuildingEffects(&effects);
        return house;
    }
    // Looks at the first behaviour only, so a test has to add the one it examines first. A
    // behaviour of another class gives null; an entity without behaviours makes at() throw.
    template <class T = GD::CBuildingBehavior>
    static T* Building(const CEntity& entity) {
        return dynamic_cast<T*>(entity.GetBehaviors().at(0).get());
    }
    static const RwMatrix& Matrix(const CEntity& entity) {
        return *RwFrameGetWorldMatrix(RpClumpGetFrame(entity.GetModelInstance()));
    }
    // The hierarchy node id a frame hangs below; -1 when it hangs nowhere.
    static int32_t NodeOf(RwFrame* frame) {
        // A frame's object.parent is its parent frame, null for a root. Effects and banners hang
        // in a frame of their own below the node, which is why the id is read from the parent and
        // not from the frame itself.
        auto* parent = frame ? static_cast<RwFrame*>(frame->object.parent) : nullptr;
        return parent ? RpHAnimFrameGetID(parent) : -1;
    }

    // Members are destroyed in reverse order, and the order here relies on it: gameGlobals goes
    // before the banners it points to, banners before statusIds, and displayGlobals before the
    // noServices it was given.
    std::unique_ptr<ED::CResourceManager> resources;
    CNoServices noServices;
    std::unique_ptr<ED::CGlobalsBaseEx> displayGlobals;
    QN::TReleasePtr<QN::CIDManagerEx> statusIds{GD::CreateBuildingBannerStatusIDs()};
    std::unique_ptr<QN::CIDGroupsEx> banners;
    std::unique_ptr<GD::CGlobalsBase> gameGlobals;
    GD::CBuildingEffectsProps effects;
    ED::SEntityContext context;
    CSlotLogic logic;
    ED::CDisplayEntityProps type;
};

// --- Banners ----------------------------------------------------------------

TEST(BannerStatus, IsEmptyAtNoneOccupiedBelowTheLimitAndFullElse) {
    // The limit counts only once somebody is there: 0 of 0 is empty, while 1 of 0 is full. A
    // negative count is treated as none and a count above the limit, 5 of 4, stays full.
    const struct {
        int32_t count, limit, status;
    } cases[] = {{0, 0, 1}, {-1, 4, 1}, {0, 4, 1}, {1, 4, 2}, {3, 4, 2}, {4, 4, 3}, {5, 4, 3}, {1, 0, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(ED::BannerStatus(c.count, c.limit), c.status) << c.count << " of " << c.limit;
}

// Node 300 is used here instead of the usual flag node 200 to show that this behaviour takes the
// node from its props. The steps go up to full and back to empty, so replacing a banner by an
// earlier one is covered too.
TEST_F(GameDisplayBehaviors, TheBannerFollowsTheCountAgainstTheLimitAtItsNode) {
    CAttachedSlot slot;
    auto* props = AddBehavior<GD::CLimitedAttachmentBannerBehaviorProps>(GD::CLimitedAttachmentBannerBehavior::ClassId,
                                                                         &slot);
    props->banner = 1;
    props->node = 300;
    const auto house = Create();
    ASSERT_NE(house, nullptr);
    const auto* behavior = Building<GD::CLimitedAttachmentBannerBehavior>(*house);
    const struct {
        int32_t count, limit;
        uint32_t model;
    } turns[] = {{0, 0, ModelEmpty}, {1, 3, ModelHalf}, {3, 3, ModelFull}, {0, 3, ModelEmpty}};
    int32_t turn = 1;
    for (const auto& step : turns) {
        slot.args = {step.count, step.limit};
        house->Update(turn, 0.1f * float(turn));
        ++turn;
        EXPECT_EQ(behavior->GetBanner().GetModel(), step.model) << step.count << " of " << step.limit;
        RpAtomic* atomic = behavior->GetBanner().GetAtomic();
        ASSERT_NE(atomic, nullptr);
        EXPECT_EQ(NodeOf(RpAtomicGetFrame(atomic)), 300);
        // The banner is an atomic of its own but shares the geometry of the cached model, so
        // comparing geometry pointers tells which model it really came from.
        EXPECT_EQ(atomic->geometry, resources->GetModel(step.model)->firstAtomic->geometry);
    }
    // Frames inside the turn change nothing; the entity goes with its banner showing.
    RpAtomic* shown = behavior->GetBanner().GetAtomic();
    // The loop ended with turn 4 and an empty banner. The slot now says 3 of 3, but the update
    // repeats turn 4 at 0.45 seconds, so the same atomic must still hang there: the count is
    // looked at once a turn.
    slot.args = {3, 3};
    house->Update(turn - 1, 0.1f * float(turn - 1) + 0.05f);
    EXPECT_EQ(behavior->GetBanner().GetAtomic(), shown);
}

// Takes away one requirement at a time: first the node, then the kind in the table, last the table
// itself. The turns move on between the updates, since a repeated turn would not look at the
// banner again and would prove nothing.
TEST_F(GameDisplayBehaviors, ABannerWithoutTableModelOrNodeShowsNothing) {
    CAttachedSlot slot;
    auto* props = AddBehavior<GD::CLimitedAttachmentBannerBehaviorProps>(GD::CLimitedAttachmentBannerBehavior::ClassId,
                                                                         &slot);
    props->banner = 1;
    props->node = 999;  // no such node
    const auto house = Create();
    ASSERT_NE(house, nullptr);
    house->Update(1, 0.1f);
    EXPECT_EQ(Building<GD::CLimitedAttachmentBannerBehavior>(*house)->GetBanner().GetAtomic(), nullptr);
    props->node = 200;
    props->banner = 7;  // no such kind
    house->Update(3, 0.3f);
    EXPECT_EQ(Building<GD::CLimitedAttachmentBannerBehavior>(*house)->GetBanner().GetAtomic(), nullptr);
    // Destroys the game globals while the house is still alive, so the behaviour has to cope with
    // the table vanishing between two turns.
    gameGlobals.reset();
    props->banner = 1;
    house->Update(5, 0.5f);
    EXPECT_EQ(Building<GD::CLimitedAttachmentBannerBehavior>(*house)->GetBanner().GetAtomic(), nullptr);
}

// The building behaviour has no node in its props, and its banner goes to the Flag frame. Its
// status comes from workers against workplaces: 0 of 0 gives the empty flag and 2 of 2 the full
// one.
TEST_F(GameDisplayBehaviors, ABuildingsBannerCountsItsWorkersAtNode200) {
    CBuildingSlot slot;
    slot.args.constructionProgress = 1.0f;
    slot.args.healthFraction = 1.0f;
    slot.args.workersEmployed = 0;
    slot.args.workplaces = 0;
    const auto house = CreateBuilding(slot);
    ASSERT_NE(house, nullptr);
    house->Update(1, 0.1f);
    const auto* behavior = Building(*house);
    EXPECT_EQ(behavior->GetBanner().GetModel(), ModelEmpty);
    EXPECT_EQ(NodeOf(RpAtomicGetFrame(behavior->GetBanner().GetAtomic())), 200);
    slot.args.workersEmployed = 2;
    slot.args.workplaces = 2;
    house->Update(2, 0.2f);
    EXPECT_EQ(behavior->GetBanner().GetModel(), ModelFull);
    // The entity's player is the banner's.
    EXPECT_EQ(QNRw::GetAtomicEffectData(behavior->GetBanner().GetAtomic())->player, 3);
}

// --- Damage and destruction effects -------------------------------------------

struct SDamageCase {
    const char* name;
    float health;
    int32_t count;
    int32_t expected;
};

class DamageEffectCounts : public testing::TestWithParam<SDamageCase> {};

TEST_P(DamageEffectCounts, NoneAtTheUpperHealthAllAtTheLowerAndRoundedUpBetween) {
    // The count is the share of the way from 0.5 down to 0.1, times the number of effects, rounded
    // up. For 0.35 and four effects that is 0.15 / 0.4 x 4 = 1.5, so 2; for 0.49 it is 0.1, so
    // already 1.
    const SDamageCase& c = GetParam();
    EXPECT_EQ(GD::DamageEffectCount(c.health, 0.5f, 0.1f, c.count), c.expected);
}

// The last row fixes what a health that is not a number does: every comparison with it is false,
// and the result has to be all effects, not an undefined conversion to an integer.
INSTANTIATE_TEST_SUITE_P(
    Table, DamageEffectCounts,
    testing::Values(SDamageCase{"Whole", 1.0f, 4, 0}, SDamageCase{"AtNoDamage", 0.5f, 4, 0},
                    SDamageCase{"JustBelowNoDamage", 0.49f, 4, 1}, SDamageCase{"ThreeEighths", 0.35f, 4, 2},
                    SDamageCase{"AtAllDamage", 0.1f, 4, 4}, SDamageCase{"Below", 0.0f, 4, 4},
                    SDamageCase{"NoEffects", 0.0f, 0, 0},
                    SDamageCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), 3, 3}),
    [](const testing::TestParamInfo<SDamageCase>& info) { return std::string(info.param.name); });

TEST(DamageEffectCount, EqualLimitsSplitAtTheLimitInsteadOfDividingByZero) {
    // With both limits at 0.3 the range between them is empty. The limit itself still counts as
    // undamaged, so 0.3 gives none and 0.29 gives both at once.
    EXPECT_EQ(GD::DamageEffectCount(0.3f, 0.3f, 0.3f, 2), 0);
    EXPECT_EQ(GD::DamageEffectCount(0.29f, 0.3f, 0.3f, 2), 2);
}

// With two fires, health 0.35 gives 0.15 / 0.4 x 2 = 0.75, rounded up to 1, and 0.45 gives 0.25,
// also 1. The last two steps raise the health again, so fires must go out as well as start.
TEST_F(GameDisplayBehaviors, DamageEffectsBurnAtNodes300OnAsTheHealthFalls) {
    CBuildingSlot slot;
    slot.args.constructionProgress = 1.0f;
    slot.args.healthFraction = 0.5f;
    const auto house = CreateBuilding(slot);
    ASSERT_NE(house, nullptr);
    const auto* behavior = Building(*house);
    const struct {
        float health;
        size_t count;
    } turns[] = {{0.5f, 0}, {0.35f, 1}, {0.1f, 2}, {0.0f, 2}, {0.45f, 1}, {0.9f, 0}};
    int32_t turn = 1;
    for (const auto& step : turns) {
        slot.args.healthFraction = step.health;
        house->Update(turn, 0.1f * float(turn));
        ++turn;
        ASSERT_EQ(behavior->GetDamageEffectCount(), step.count) << step.health;
        for (size_t k = 0; k < step.count; ++k) {
            const ED::CParticleAttachment& fire = behavior->GetDamageEffect(k);
            ASSERT_TRUE(fire.IsAttached()) << k;
            // Fire k burns at node 300 + k, so a single fire is at FireA and the second joins it
            // at FireB.
            EXPECT_EQ(NodeOf(fire.GetEffect()->GetFrame()), 300 + int32_t(k));
        }
    }
    EXPECT_EQ(behavior->GetDestroyEffectCount(), 0u);
}

// Either flag alone raises both dust clouds, and both together raise no more than two. The calm
// third step checks that they are taken away again before the second flag brings them back.
TEST_F(GameDisplayBehaviors, DestructionEffectsStandOnTheGroundWhileShakingOrDestroyed) {
    CBuildingSlot slot;
    slot.args.constructionProgress = 1.0f;
    slot.args.healthFraction = 1.0f;
    const auto house = CreateBuilding(slot);
    ASSERT_NE(house, nullptr);
    const auto* behavior = Building(*house);
    const struct {
        uint8_t first, second;
        size_t count;
    } turns[] = {{0, 0, 0}, {1, 0, 2}, {0, 0, 0}, {0, 1, 2}, {1, 1, 2}};
    int32_t turn = 1;
    for (const auto& step : turns) {
        slot.args.destroyed = step.first;
        slot.args.beingWorkedOn = step.second;
        house->Update(turn, 0.1f * float(turn));
        ++turn;
        ASSERT_EQ(behavior->GetDestroyEffectCount(), step.count);
        for (size_t k = 0; k < step.count; ++k) {
            const ED::CParticleAttachment& dust = behavior->GetDestroyEffect(k);
            ASSERT_TRUE(dust.IsAttached());
            RwFrame* frame = dust.GetEffect()->GetFrame();
            // Unlike the fires, dust is not hung below the building's node. A frame without a
            // parent keeps to the ground while the building shakes or sinks; the node stands 1
            // above the base, yet the height must be 0.
            EXPECT_EQ(frame->object.parent, nullptr);
            EXPECT_NEAR(RwFrameGetWorldMatrix(frame)->pos.z, 0.0f, 1e-3f);  // flat ground
        }
    }
    const RwV3d& first = RwFrameGetWorldMatrix(behavior->GetDestroyEffect(0).GetEffect()->GetFrame())->pos;
    const RwV3d& second = RwFrameGetWorldMatrix(behavior->GetDestroyEffect(1).GetEffect()->GetFrame())->pos;
    // The dust nodes lie at x 2 and -2, so the clouds stand 4 apart. This shows that the nodes
    // still decide the place on the ground, even though the frames are free of them.
    EXPECT_NEAR(first.x - second.x, 4.0f, 2e-2f);
}

// The damage count of 1 << 30 at health 0 would ask for that many effects and is cut to
// MaxEffects; the destruction count of -5 becomes 0 although the building is destroyed. With no
// damage models to pick from, the places are counted but stay unattached.
TEST_F(GameDisplayBehaviors, EffectCountsAreBoundedAndEmptyListsPickNothing) {
    effects.damageEffects.clear();
    CBuildingSlot slot;
    slot.args.constructionProgress = 1.0f;
    slot.args.healthFraction = 0.0f;
    slot.args.destroyed = 1;
    const auto house = CreateBuilding(slot, 1 << 30, -5);
    ASSERT_NE(house, nullptr);
    house->Update(1, 0.1f);
    const auto* behavior = Building(*house);
    EXPECT_EQ(behavior->GetDamageEffectCount(), size_t(GD::CBuildingBehavior::MaxEffects));
    EXPECT_FALSE(behavior->GetDamageEffect(0).IsAttached());
    EXPECT_EQ(behavior->GetDestroyEffectCount(), 0u);
}

// --- Construction and shaking ------------------------------------------------

TEST_F(GameDisplayBehaviors, ABuildingRisesSmoothlyInsideATurnAndJumpsWithTheTurn) {
    // Progress arrives once a turn, and the display moves from the last value to the new one over
    // that turn. In turn 11 it goes from 0.5 to 0.6, so at 1.15, half of the 0.1 seconds in, it
    // shows 0.55. The interpolation therefore runs one turn behind the logic.
    CBuildingSlot slot;
    slot.args.healthFraction = 1.0f;
    slot.args.constructionProgress = 0.5f;
    const auto house = CreateBuilding(slot);
    ASSERT_NE(house, nullptr);
    // The offset is (shown - 1) x height: a half-built house stands half its height below the
    // ground and a finished one at 0. A height of 0 would make every expected offset 0, hence the
    // check that follows.
    const float height = house->GetModelHeight();
    ASSERT_GT(height, 0.0f);
    const struct {
        int32_t turn;
        float time, progress, shown;
    } frames[] = {
        {10, 1.00f, 0.5f, 0.5f},   // the first update: at once
        {11, 1.10f, 0.6f, 0.5f},   // the turn's start: where it was
        {11, 1.15f, 0.6f, 0.55f},  // half way through the turn
        {11, 1.19f, 0.6f, 0.59f},
        {12, 1.20f, 0.6f, 0.6f},   // no change: stays
        {12, 1.25f, 0.6f, 0.6f},
        {14, 1.40f, 0.8f, 0.8f},   // a jump of two turns: at once
        {14, 1.45f, 0.8f, 0.8f},
        {15, 1.50f, 0.7f, 0.8f},   // sinking again
        {15, 1.55f, 0.7f, 0.75f},
        {15, 1.90f, 0.7f, 0.7f},   // a late frame stops at the turn's progress
    };
    for (const auto& frame : frames) {
        slot.args.constructionProgress = frame.progress;
        house->Update(frame.turn, frame.time);
        const auto* placed = dynamic_cast<ED::CDisplayStaticEntity*>(house.get());
        EXPECT_NEAR(placed->GetHeightOffset(), (frame.shown - 1.0f) * height, 1e-3f) << frame.time;
        EXPECT_NEAR(Matrix(*house).pos.z, (frame.shown - 1.0f) * height, 1e-3f) << frame.time;
        EXPECT_FLOAT_EQ(Matrix(*house).pos.x, 250.0f);
    }
}

// The offsets are not known in advance, so only their bound is checked on each axis, plus the fact
// that some frame moved at all. Both effect counts are 0 to keep the dust out of this test.
TEST_F(GameDisplayBehaviors, AShakingBuildingMovesAboutItsPlaceByAtMost15) {
    CBuildingSlot slot;
    slot.args.healthFraction = 1.0f;
    slot.args.constructionProgress = 1.0f;
    slot.args.destroyed = 1;
    const auto house = CreateBuilding(slot, 0, 0);
    ASSERT_NE(house, nullptr);
    bool moved = false;
    for (int32_t turn = 1; turn < 40; ++turn) {
        // Sinking, so that every frame is drawn anew.
        slot.args.constructionProgress = 1.0f - 0.01f * float(turn);
        // Three frames in each turn: one at its start and two inside it, where the building is
        // drawn between two heights. The bound has to hold for the interpolated frames as well.
        for (float part : {0.0f, 0.03f, 0.07f}) {
            house->Update(turn, 0.1f * float(turn) + part);
            const RwMatrix& at = Matrix(*house);
            EXPECT_LE(std::fabs(at.pos.x - 250.0f), 15.0f + 1e-3f);
            EXPECT_LE(std::fabs(at.pos.y - 420.0f), 15.0f + 1e-3f);
            // Without this flag a building that never shook would pass all the bounds above.
            moved = moved || std::fabs(at.pos.x - 250.0f) > 0.1f || std::fabs(at.pos.y - 420.0f) > 0.1f;
        }
    }
    EXPECT_TRUE(moved);
    // Calm again: back at its place.
    slot.args.destroyed = 0;
    slot.args.constructionProgress = 0.5f;
    // Turn 40 follows 39, so the building still sinks between these two frames and its matrix is
    // set again. The exact comparison shows that shaking is added to the logic's place each time
    // and does not pile up in it.
    house->Update(40, 4.0f);
    house->Update(40, 4.05f);
    EXPECT_FLOAT_EQ(Matrix(*house).pos.x, 250.0f);
    EXPECT_FLOAT_EQ(Matrix(*house).pos.y, 420.0f);
}

// Health 0 brings both fires, and the flags bring dust, while the house is half built. The second
// update lies in the middle of a turn, so the house goes away during a movement.
TEST_F(GameDisplayBehaviors, ABuildingDestroyedWithEverythingShowingFreesItAll) {
    CBuildingSlot slot;
    slot.args = {0.5f, 1, 2, 0.0f, 1, 1};
    auto house = CreateBuilding(slot);
    ASSERT_NE(house, nullptr);
    house->Update(1, 0.1f);
    house->Update(2, 0.25f);
    ASSERT_EQ(Building(*house)->GetDamageEffectCount(), 2u);
    ASSERT_NE(Building(*house)->GetBanner().GetAtomic(), nullptr);
    // Destroyed inside the body, while the slot, the props and the resource manager its parts came
    // from are all still there.
    house.reset();
}

// --- Camouflage ----------------------------------------------------------------

TEST_F(GameDisplayBehaviors, AHiddenUnitIsBuiltWithTheCamouflageModel) {
    // Being hidden is already asked about when the entity is made, because it decides the model.
    // The behaviour cannot swap the model afterwards; it only raises FlagRebuild and leaves making
    // a new entity to others, here the second Create.
    CCamouflageSlot slot;
    slot.hidden = true;
    auto* props = AddBehavior<GD::CCamouflageBehaviorProps>(GD::CCamouflageBehavior::ClassId, &slot);
    props->camouflageModel = ModelBush;
    props->camouflageAlpha = 100;
    const auto unit = Create();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetModel(), resources->GetModel(ModelBush));
    EXPECT_EQ(slot.asked, 0);  // no render settings: no viewing player
    // The alpha of 100 belongs to the see-through case alone; a hidden unit shows its camouflage
    // model fully opaque.
    unit->Update(1, 0.1f);
    EXPECT_EQ(unit->GetTint()[3], 255);
    EXPECT_EQ(unit->GetFlags() & CEntity::FlagRebuild, 0u);
    // Hiding ends: the entity is to be made anew, with its own model.
    slot.hidden = false;
    unit->Update(2, 0.2f);
    EXPECT_NE(unit->GetFlags() & CEntity::FlagRebuild, 0u);
    const auto rebuilt = Create();
    EXPECT_EQ(rebuilt->GetModel(), resources->GetModel(ModelHouse));
}

TEST_F(GameDisplayBehaviors, AUnitItsPlayerSeesThroughIsDrawnAtTheCamouflageAlpha) {
    // Here the unit is not hidden, so it keeps the house model and only its alpha changes. Seeing
    // through goes on and off without raising FlagRebuild, since no other model is needed.
    CCamouflageSlot slot;
    auto* props = AddBehavior<GD::CCamouflageBehaviorProps>(GD::CCamouflageBehavior::ClassId, &slot);
    props->camouflageModel = ModelBush;
    props->camouflageAlpha = 100;
    const auto unit = Create();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetModel(), resources->GetModel(ModelHouse));
    const struct {
        bool seeThrough;
        uint8_t alpha;
    } turns[] = {{false, 255}, {true, 100}, {true, 100}, {false, 255}};
    int32_t turn = 1;
    for (const auto& step : turns) {
        slot.seeThrough = step.seeThrough;
        unit->Update(turn, 0.1f * float(turn));
        ++turn;
        EXPECT_EQ(unit->GetTint()[3], step.alpha);
    }
    EXPECT_EQ(unit->GetFlags() & CEntity::FlagRebuild, 0u);
}

// --- Fades ---------------------------------------------------------------------

TEST(FadeAlpha, RunsFromTheStartToTheTargetOverTheDuration) {
    // The alpha is start + (target - start) / duration x elapsed, with the change cut towards
    // zero: 254 - 63 = 191. The current value, 200 in every row, is returned only while the
    // elapsed time is not above 0; a negative duration is looked at first and gives the target.
    const struct {
        int32_t current, start, target;
        float duration, elapsed;
        int32_t expected;
    } cases[] = {
        {200, 0, 254, 2.0f, -1.0f, 200},  // not begun
        {200, 0, 254, 2.0f, 0.0f, 200},   // begins now
        {200, 0, 254, 2.0f, 1.0f, 127},
        {200, 254, 0, 2.0f, 0.5f, 191},   // (0 - 254) / 2 x 0.5 = -63.5, truncated to -63
        {200, 0, 254, 2.0f, 2.0f, 254},
        {200, 0, 254, 2.0f, 9.0f, 254},
        {200, 0, 254, -1.0f, 0.0f, 254},  // no fade yet: the target
        {200, 0, 900, 1.0f, 5.0f, 255},   // out of range
    };
    for (const auto& c : cases)
        EXPECT_EQ(GD::FadeAlpha(c.current, c.start, c.target, c.duration, c.elapsed), c.expected)
            << c.start << " to " << c.target << " at " << c.elapsed;
}

// The fade goes from 255 to 55 in 2 seconds, starting at 5.0. That is 100 a second, so 6.0 shows
// 155 and 6.5 shows 105. The frame at 6.5 repeats turn 60, so the alpha follows the time and not
// just the turn.
TEST_F(GameDisplayBehaviors, AFadeStartingLaterKeepsTheAlphaUntilItBegins) {
    CFadeSlot slot;
    slot.args = {255, 55, 2.0f, 5.0f};
    AddBehavior(GD::CAlphaBlendingBehavior::ClassId, &slot);
    const auto tree = Create();
    ASSERT_NE(tree, nullptr);
    const struct {
        int32_t turn;
        float time;
        uint8_t alpha;
    } frames[] = {{10, 1.0f, 255}, {40, 4.0f, 255}, {40, 4.99f, 255}, {60, 6.0f, 155}, {60, 6.5f, 105},
                  {70, 7.0f, 55}, {90, 9.0f, 55}};
    for (const auto& frame : frames) {
        tree->Update(frame.turn, frame.time);
        EXPECT_EQ(tree->GetTint()[3], frame.alpha) << frame.time;
    }
}

// --- Props and registration ------------------------------------------------------

TEST(GameDisplayBehaviorClasses, EachIsMadeByItsClassIdWithPriority100) {
    // Entities and the props reader make these objects from a class id alone, so a class that is
    // not registered would be missed only at run time. The names are checked as well, since the
    // XML files use them.
    const struct {
        uint32_t classId;
        const char* name;
    } classes[] = {
        {GD::CAlphaBlendingBehavior::ClassId, "GD::CAlphaBlendingBehavior"},
        {GD::CLimitedAttachmentBannerBehavior::ClassId, "GD::CLimitedAttachmentBannerBehavior"},
        {GD::CCamouflageBehavior::ClassId, "GD::CCamouflageBehavior"},
        {GD::CBuildingBehavior::ClassId, "GD::CBuildingBehavior"},
        {GD::CLimitedAttachmentBannerBehaviorProps::ClassId, "GD::CLimitedAttachmentBannerBehaviorProps"},
        {GD::CCamouflageBehaviorProps::ClassId, "GD::CCamouflageBehaviorProps"},
        {GD::CBuildingBehaviorProps::ClassId, "GD::CBuildingBehaviorProps"},
    };
    for (const auto& c : classes) {
        std::unique_ptr<QN::IObject> object(QN::GetClassFactory()->CreateObject(c.classId));
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(object->GetClassIdentifier(), c.classId);
        EXPECT_STREQ(QN::GetClassFactory()->GetClassName(c.classId), c.name);
        // The list mixes behaviours and props; an object that is not a display behaviour gives
        // null here and skips the priority check.
        if (const auto* behavior = dynamic_cast<const ED::IDisplayBehavior*>(object.get()))
            EXPECT_EQ(behavior->GetPriority(), 100) << c.name;
    }
}

// Reads `xml` into `props`.
void ReadProps(const std::string& xml, QN::IObject& props) {
    QN::CMemoryStream stream;
    stream.Write(xml.data(), static_cast<uint32_t>(xml.size()));
    // Writing leaves the position at the end of the stream, so it has to go back to the start
    // before anything can be read.
    stream.Seek(0, 0);
    QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
    // A failing ASSERT leaves only this helper, not the test that called it. The caller then goes
    // on and still puts the id tables back.
    ASSERT_TRUE(reader->Deserialize(&stream, &props));
}

TEST(GameDisplayBehaviorProps, ReadTheirFieldsAfterTheBaseWithBannersAndModelsByName) {
    // Asking for id 0 lets the manager give the next free one, beginning at 1. BannerWorkplace
    // therefore becomes 2 and Rock 1, the numbers expected below.
    QN::TReleasePtr<QN::CIDManagerEx> kinds(QN::CIDManagerEx::Create());
    kinds->AddID("BannerDwelling", 0);
    kinds->AddID("BannerWorkplace", 0);
    QN::TReleasePtr<QN::CIDManagerEx> models(QN::CIDManagerEx::Create());
    models->AddID("Rock", 0);
    // The id tables are global to the process and the new ones point to locals of this test, so
    // the old models table is kept for putting back at the end.
    QN::IIDManager* const oldModels = EGL::GetIDTable(EGL::EIDTable::Models);
    GGlue::SetGlueIDTable(GGlue::EGlueIDTable::BuildingBanners, kinds.get());
    EGL::SetIDTable(EGL::EIDTable::Models, models.get());

    GD::CBuildingBehaviorProps building;
    ReadProps("<root><Class>GD::CBuildingBehavior</Class><Banner>BannerWorkplace</Banner>"
              "<NumDamageEffects>3</NumDamageEffects><NumDestroyEffects>2</NumDestroyEffects></root>",
              building);
    // The Class element carries a name and arrives as the class id. It belongs to the base props,
    // so this shows that the base fields are read along with the derived ones.
    EXPECT_EQ(building.behaviorClass, GD::CBuildingBehavior::ClassId);
    EXPECT_EQ(building.banner, 2u);
    EXPECT_EQ(building.numDamageEffects, 3);
    EXPECT_EQ(building.numDestroyEffects, 2);

    GD::CLimitedAttachmentBannerBehaviorProps banner;
    ReadProps("<root><Banner>Unknown</Banner><Node>201</Node></root>", banner);
    // A banner name the table does not know gives 0, which is no valid kind, and reading goes on
    // to the node.
    EXPECT_EQ(banner.banner, 0u);
    EXPECT_EQ(banner.node, 201);

    GD::CCamouflageBehaviorProps camouflage;
    ReadProps("<root><CamouflageModelID>Rock</CamouflageModelID><CamouflageAlpha>120</CamouflageAlpha></root>",
              camouflage);
    EXPECT_EQ(camouflage.camouflageModel, 1u);
    EXPECT_EQ(camouflage.camouflageAlpha, 120);

    // Must run before the managers go out of scope, or later tests would look names up in freed
    // tables. The checks above are EXPECTs, so a failure does not skip it.
    GGlue::SetGlueIDTable(GGlue::EGlueIDTable::BuildingBanners, nullptr);
    EGL::SetIDTable(EGL::EIDTable::Models, oldModels);
}

}  // namespace
