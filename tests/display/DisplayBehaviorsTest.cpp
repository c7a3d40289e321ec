// The display behaviours on display entities of models and animations written
// here, fed by fake logic slots: animation times and blends, gliding movers,
// building parts, texture layers and particle switches.
#include "ModelTestEngine.h"

#include "core/ClassFactory.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/XmlSerializer.h"
#include "display/DisplayHierarchyEntity.h"
#include "display/DisplayStaticEntity.h"
#include "display/EntityCreation.h"
#include "display/ResourceManager.h"
#include "display/behaviors/AnimationTime.h"
#include "display/behaviors/DisplayBehaviorAnimation.h"
#include "display/behaviors/DisplayBehaviorBuildingAnimation.h"
#include "display/behaviors/DisplayBehaviorMovement.h"
#include "display/behaviors/DisplayBehaviorWaterfallAnimation.h"
#include "display/behaviors/ParticleAttachment.h"
#include "display/effects/EffectClump.h"
#include "display/behaviors/ParticleEffectAttachmentBehavior.h"
#include "display/behaviors/ParticleEffectSwitchBehavior.h"
#include "display/effects/EffectParticleSystem.h"
#include "logic/glue/EffectsPropsMgr.h"
#include "display/behaviors/UVAnimBehaviors.h"
#include "logic/engine/BehaviorAnimation.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GLEBehaviorMultiSubAnims.h"
#include "logic/engine/MovementBehavior.h"
#include "logic/engine/ParticleEffectBehaviors.h"
#include "logic/engine/UVAnimBehavior.h"
#include "render/ext/AtomicEffectData.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwFrame.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/particles/RpPrtStd.h"

#include "tools/assetc/AnimationDescription.h"
#include "tools/assetc/UVAnimStep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using ED::CEntity;

// Runs the display behaviours frame by frame and checks what they leave on the model. A test fills
// the arguments of a fake slot, lists the behaviour's properties in the entity type, creates the
// entity and calls Update with a turn and a time; it then reads matrices, animation state, texture
// times or emitter flags. GetArgs copies the whole of args, so a change between two updates is
// there for the next read. The logic entity holds bare slot pointers, so a slot must outlive the
// entity. Ten turns make a second here: turn 5 begins at 0.5.
template <class Args, uint32_t Id>
class TFakeSlot final : public EGL::TSlot<Args, Id> {
public:
    void GetArgs(Args* out) override { *out = args; }
    Args args;
};

using CAnimationSlot = TFakeSlot<EGL::SSlotArgsAnimation, 796165920>;
using CMovingSlot = TFakeSlot<EGL::SSlotArgsMovingEntity, 1383452519>;
using CSubAnimsSlot = TFakeSlot<EGL::SSlotArgsMultiSubAnims, 890673469>;
using CSwitchSlot = TFakeSlot<EGL::SSlotArgsParticleEffectSwitch, 591789671>;
using CUVSlot = TFakeSlot<EGL::SSlotArgsUVAnims, 429242765>;
using CAttachmentSlot = TFakeSlot<EGL::SSlotArgsParticleEffectAttachment, 3491395847u>;

// A logic entity standing still whose behaviour slots the test fills.
class CSlotLogic final : public EGL::IEntityDisplay {
public:
    // An index past the end gives null, and so does one whose entry was added as null. This is how
    // a test makes a behaviour without a slot.
    EGL::ISlot* GetBehaviorSlot(uint32_t index) const override {
        return index < slots.size() ? slots[index] : nullptr;
    }
    void GetDisplayIdentity(EGL::CEntityDisplayIdentity& out) const override {
        out = {0x00010001, 1, 0, placement.x, placement.y};
    }
    void GetEntityInfo(EGL::CEntityInfo& out) const override { out = {1, 0x00010001, 1, 0}; }
    void GetPlacement(EGL::CEntityPlacement& out) const override { out = placement; }

    std::vector<EGL::ISlot*> slots;
    // The default place is away from the origin, so that a model left at the origin shows up in
    // the position checks.
    EGL::CEntityPlacement placement{250.0f, 420.0f, 0.0f, 0.0f, 0};
};

// The display globals without services: the behaviours read the animation names from them.
class CNoServices final : public ED::IDisplayServiceMaker {
public:
    // Both calls do nothing, so globals built with this maker get no service from it.
    void Make(ED::EDisplayService, ED::CGlobalsBaseEx&) override {}
    void Destroy(ED::EDisplayService, ED::CGlobalsBaseEx&) override {}
};

const char* const Box = "frame F\nmaterial M\ngeometry G\nbox G M 1 1 2 centre 0 0 2\natomic F G\n";

// Three bones below the root frame: nodes 100 (the hierarchy's root), 101 and 102.
const char* const Person =
    "frame Root\nframe Pelvis parent Root position 0 0 0.9 bone 100 hierarchy\n"
    "frame Spine parent Pelvis position 0 0 0.15 bone 101\nframe Chest parent Spine position 0 0 0.25 bone 102\n"
    "material M\ngeometry Body normals uvsets 1\ntube Body M Pelvis 0 0 0.15 0.1\n"
    "tube Body M Spine 0 0 0.25 0.1\ntube Body M Chest 0 0 0.3 0.1\nskin Body Pelvis\natomic Root Body\n";

// Two fires on nodes 100 and 101, each a particle atomic, and a hook on node 501.
const char* const Torches =
    "frame Root\nframe Left parent Root position -1 0 2 bone 100 hierarchy\n"
    "frame Right parent Left position 2 0 0 bone 101\nframe Hook parent Left position 0 0 1 bone 501\n"
    "material M\ngeometry Spark\nbox Spark M 0.05 0.05 0.05\n"
    "atomic Root Spark\natomic Left Spark flags 4\natomic Right Spark flags 4\n"
    "emitter Left\nparticle seed 1 max 40 batch 8 count 2 0 gap 0.1 0 life 1 0\n"
    "emitter Right\nparticle seed 2 max 40 batch 8 count 2 0 gap 0.1 0 life 1 0\n";

// Three water sheets, each material with a texture transform.
const char* const Falls =
    "frame F\nmaterial Back\nmaterial Middle\nmaterial Front\n"
    "effect Back uvtransform\neffect Middle uvtransform\neffect Front uvtransform\n"
    "geometry G normals uvsets 1\nbox G Back 1 0.1 2\nbox G Middle 1 0.1 2 centre 0 -0.2 0\n"
    "box G Front 1 0.1 2 centre 0 -0.4 0\natomic F G\n";

// Texture-animated lamps on bones 700 and 702 beside a plain base.
const char* const Lamps =
    "frame Root\nframe First parent Root position 0 0 1 bone 700 hierarchy\n"
    "frame Third parent First position 1 0 0 bone 702\n"
    "material Plain\nmaterial Lit\neffect Lit uvtransform\nuvanim Lit 0 Glow\n"
    "geometry Base\nbox Base Plain 1 1 0.1\ngeometry Lamp normals uvsets 1\nbox Lamp Lit 0.2 0.2 0.2\n"
    "atomic Root Base\natomic First Lamp\natomic Third Lamp\n";

// An animation of the person's three nodes holding the root at height z.
std::string Hold(float z, float duration = 1.0f) {
    // Both keys of each node hold the same pose, so the root's height does not depend on the time
    // within the animation. A height between two such animations can then only come from blending
    // them.
    const std::string d = std::to_string(duration);
    std::string text = "duration " + d + "\nnode 100 position 0 0 " + std::to_string(z) + "\nkey 0\nkey " + d + "\n";
    text += "node 101 position 0 0 0.15\nkey 0\nkey " + d + "\nnode 102 position 0 0 0.25\nkey 0\nkey " + d + "\n";
    return text;
}

// An animation of the two nodes from 101 down, turning 101 a quarter round in a second.
const char* const Turn =
    "duration 1\nnode 101 position 0 0 0.15\nkey 0\nkey 1 rotate 0 0 1 90\n"
    "node 102 position 0 0 0.25\nkey 0\nkey 1\n";

// The numbers follow the order of the Model elements in SetUp's list, counted from 1: Box is 1 and
// Lamps is 7. An element added or moved there needs the same change here, and 0 stays free for no
// model.
enum Model : uint32_t { ModelBox = 1, ModelPerson, ModelTorches, ModelFalls, ModelBeacon, ModelWaterfall, ModelLamps };

// Holds one logic entity and one entity type, which a test fills through AddBehavior before it
// calls Create. Both keep their contents between calls, so a second Create in the same test gives
// its entity the earlier behaviours too unless the list is emptied.
class DisplayBehaviors : public DisplayTest::ModelEngine {
protected:
    void SetUp() override {
        StartEngine();
        SetModels("<root><Model id=\"Box\"/><Model id=\"Person\"><DoNotDestroyHierarchy>true</DoNotDestroyHierarchy>"
                  "</Model><Model id=\"Torches\"/><Model id=\"Falls\"/><Model id=\"XD_Beacon\"/>"
                  "<Model id=\"XD_Waterfall1\"><HasUVAnim>true</HasUVAnim></Model>"
                  "<Model id=\"Lamps\"><HasUVAnim>true</HasUVAnim></Model></root>");
        WriteModel("Box", Box);
        WriteModel("Person", Person);
        WriteModel("Torches", Torches);
        WriteModel("Falls", Falls);
        // The root heights lie 1 apart, at 0.9, 1.9, 2.9 and 3.9, so a height above the standing
        // pose tells which animation shows and by how much. Quick lasts only 0.2 s, less than the
        // blend time of 0.3 s.
        WriteAnimation("Stand", Hold(0.9f));
        WriteAnimation("Raise", Hold(1.9f));
        WriteAnimation("Lift", Hold(2.9f));
        WriteAnimation("Quick", Hold(3.9f, 0.2f));
        // Describes two nodes where the person has three, which is the mismatch that
        // AnimationNeverPlays needs.
        WriteAnimation("Bad", "duration 1\nnode 100\nkey 0\nkey 1\nnode 101\nkey 0\nkey 1\n");
        // The digits at the end of these names choose the node the part hangs from. The person has
        // nodes 101 and 102 but no 109, so the second one finds nothing to play on.
        WriteAnimation("Mill_Turn101", Turn);
        WriteAnimation("Mill_Turn109", Turn);
        WriteAnimation("Mill_Nod102", "duration 1\nnode 102 position 0 0 0.25\nkey 0\nkey 1 rotate 0 1 0 30\n");
        resources = std::make_unique<ED::CResourceManager>(globals);
        context.resources = resources.get();
        displayGlobals = std::make_unique<ED::CGlobalsBaseEx>(globals, noServices);
    }
    // The fixture owns the properties that AddBehavior allocates. The entities are locals of the
    // tests and are gone by now, so nothing made from the properties is left when they are
    // deleted.
    void TearDown() override {
        for (ED::CBehaviorProps* props : type.behaviors)
            delete props;
    }

    // Turns the text form into an .anm file and registers the name, without which Anim could not
    // find an id for it. A failed ASSERT leaves only this helper and not the calling test, which
    // goes on without the animation.
    void WriteAnimation(const std::string& name, const std::string& description) {
        QNTools::CAnimationDescription animation;
        std::string error;
        ASSERT_TRUE(QNTools::ParseAnimationDescription(description, animation, error)) << error;
        const std::string bytes =
            QNTools::WriteAnimation(animation, QNTools::CAnimationDescription::Scheme::Float, error);
        ASSERT_FALSE(bytes.empty()) << error;
        dir.WriteFile("data/graphics/animations/" + name + ".anm", bytes);
        animationIds->AddID(name.c_str(), 0);
    }
    uint32_t Anim(const char* name) const { return animationIds->GetIDByName(name); }

    // Appends the slot and stores the position it gets, so the first behaviour has index 0 and the
    // next one 1. A null slot takes up a position as well, which keeps the indices in step. The
    // returned properties can still be changed before Create, as the waterfall tests do with their
    // periods.
    template <class Props = ED::CBehaviorProps>
    Props* AddBehavior(uint32_t classId, EGL::ISlot* slot) {
        auto* props = new Props();
        props->behaviorClass = classId;
        props->slotIndex = static_cast<int32_t>(logic.slots.size());
        logic.slots.push_back(slot);
        type.behaviors.push_back(props);
        return props;
    }
    // Writes the class and model into the shared type before creating, so the type describes the
    // entity created last.
    std::unique_ptr<CEntity> Create(uint32_t displayClass, uint32_t model) {
        type.displayClass = displayClass;
        type.model = model;
        return ED::CreateDisplayEntity(logic, type, context);
    }
    // Looks at the first behaviour only. The result is null if that one is of another class, and
    // at() throws if the entity has no behaviour at all.
    template <class T>
    static T* Behavior(const CEntity& entity) {
        return dynamic_cast<T*>(entity.GetBehaviors().at(0).get());
    }
    // Height of the hierarchy's root node.
    static float RootZ(CEntity& entity) { return entity.GetHierarchy()->pMatrixArray[0].pos.z; }
    // The clump's own frame carries the entity's placement, so this is where the model as a whole
    // stands, apart from any bone below it.
    static const RwMatrix& Matrix(const CEntity& entity) {
        return *RwFrameGetWorldMatrix(RpClumpGetFrame(entity.GetModelInstance()));
    }

    std::unique_ptr<ED::CResourceManager> resources;
    // Declared before displayGlobals, which is built with it: members are destroyed in reverse
    // order, so the maker outlives the globals.
    CNoServices noServices;
    std::unique_ptr<ED::CGlobalsBaseEx> displayGlobals;
    // Holds a plain pointer to the resource manager. A test that replaces the manager has to set
    // it again, or it would point at the one just deleted.
    ED::SEntityContext context;
    CSlotLogic logic;
    ED::CDisplayEntityProps type;
};

// --- Animation time ---------------------------------------------------------

struct STimeCase {
    const char* name;
    // The values are the id, the duration, the start time, the speed and whether it runs
    // backwards, in that order.
    ED::SAnimationState state;
    float gameTime;
    float expected;
};

class AnimationTimeCases : public testing::TestWithParam<STimeCase> {};

TEST_P(AnimationTimeCases, TimeRunsFromTheStartAtTheSpeedLoopsAndRunsBackwards) {
    const STimeCase& c = GetParam();
    EXPECT_NEAR(ED::AnimationTime(c.state, c.gameTime), c.expected, 1e-5f);
}

// The elapsed time is multiplied by the speed and then wrapped at the duration. Faster gives (2 -
// 1) * 3 = 3, which wraps at 2 to 1, and Looped gives 5.5, which wraps to 1.5. Exactly one
// duration is not wrapped, so AtTheEnd stays at 2. Running backwards takes the wrapped time from
// the duration: 4.5 wraps to 0.5 and gives 1.5.
INSTANTIATE_TEST_SUITE_P(
    Table, AnimationTimeCases,
    testing::Values(STimeCase{"AtTheStart", {1, 2.0f, 1.0f, 1.0f, false}, 1.0f, 0.0f},
                    STimeCase{"Inside", {1, 2.0f, 1.0f, 1.0f, false}, 2.5f, 1.5f},
                    STimeCase{"AtTheEnd", {1, 2.0f, 1.0f, 1.0f, false}, 3.0f, 2.0f},
                    STimeCase{"Looped", {1, 2.0f, 1.0f, 1.0f, false}, 6.5f, 1.5f},
                    STimeCase{"Faster", {1, 2.0f, 1.0f, 3.0f, false}, 2.0f, 1.0f},
                    STimeCase{"Backwards", {1, 2.0f, 1.0f, 1.0f, true}, 1.5f, 1.5f},
                    STimeCase{"BackwardsLooped", {1, 2.0f, 0.0f, 1.0f, true}, 4.5f, 1.5f}),
    [](const testing::TestParamInfo<STimeCase>& info) { return std::string(info.param.name); });

// The weight is the time since the change divided by 0.3, so 0.15 gives 0.5 and 0.29 gives 0.9667.
// A new animation of 0.2 s would be over before the blend was, so it gets the full weight at once.
TEST(AnimationBlendWeight, RisesOverThreeTenthsOfASecondUnlessTheNewAnimationIsShorter) {
    EXPECT_FLOAT_EQ(ED::AnimationBlendWeight(0.0f, 1.0f), 0.0f);
    EXPECT_NEAR(ED::AnimationBlendWeight(0.15f, 1.0f), 0.5f, 1e-6f);
    EXPECT_NEAR(ED::AnimationBlendWeight(0.29f, 1.0f), 0.9666666f, 1e-5f);
    EXPECT_FLOAT_EQ(ED::AnimationBlendWeight(0.1f, 0.2f), 1.0f);
}

// --- Animation behaviours ---------------------------------------------------

TEST_F(DisplayBehaviors, ABlendIsHalfWayFifteenHundredthsOfASecondAfterAChange) {
    CAnimationSlot slot;
    slot.args.animationId = Anim("Stand");
    AddBehavior(ED::CDisplayBehaviorAnimation::ClassId, &slot);
    const auto person = Create(ED::CDisplayStaticWithHierarchy::ClassId, ModelPerson);
    ASSERT_NE(person, nullptr);
    ASSERT_NE(person->GetHierarchy(), nullptr);
    person->Update(1, 0.10f);
    const float standing = RootZ(*person);

    // The new animation starts at turn 2, which is 0.20 s, and the blend is counted from there. At
    // 0.20 its weight is 0, at 0.35 it is 0.15 / 0.3 = 0.5, and by 0.55 the blend is over and the
    // previous animation has been dropped.
    slot.args = {Anim("Raise"), 2, 10, false, 1.0f};
    person->Update(2, 0.20f);  // the change: all of the old one
    EXPECT_NEAR(RootZ(*person), standing, 1e-4f);
    EXPECT_EQ(Behavior<ED::CDisplayBehaviorAnimation>(*person)->GetPrevious().id, Anim("Stand"));
    person->Update(2, 0.35f);  // 0.15 s into the blend
    const float halfway = RootZ(*person);
    person->Update(3, 0.55f);  // past the blend
    const float raised = RootZ(*person);
    EXPECT_NEAR(raised - standing, 1.0f, 1e-4f);
    EXPECT_NEAR(halfway, (standing + raised) / 2.0f, 1e-4f);
    EXPECT_EQ(Behavior<ED::CDisplayBehaviorAnimation>(*person)->GetPrevious().id, 0u);
}

TEST_F(DisplayBehaviors, AChangeDuringABlendBlendsAgainFromTheAnimationThenCurrent) {
    CAnimationSlot slot;
    slot.args.animationId = Anim("Stand");
    AddBehavior(ED::CDisplayBehaviorAnimation::ClassId, &slot);
    const auto person = Create(ED::CDisplayStaticWithHierarchy::ClassId, ModelPerson);
    ASSERT_NE(person, nullptr);
    person->Update(1, 0.10f);
    const float standing = RootZ(*person);
    slot.args = {Anim("Raise"), 2, 10, false, 1.0f};
    person->Update(2, 0.20f);
    person->Update(2, 0.25f);
    // The change comes 0.10 s into the first blend, when Raise has only a third of the weight. The
    // new blend still starts from the whole of Raise and not from the mixed pose, because only one
    // previous animation is kept.
    slot.args = {Anim("Lift"), 3, 10, false, 1.0f};
    person->Update(3, 0.30f);
    const auto* behavior = Behavior<ED::CDisplayBehaviorAnimation>(*person);
    EXPECT_EQ(behavior->GetPrevious().id, Anim("Raise"));
    EXPECT_EQ(behavior->GetCurrent().id, Anim("Lift"));
    // The second blend is 0.15 s old, so its weight is 0.5 and the height is (1 + 2) / 2 = 1.5.
    // Starting from the mixed pose would have given less.
    person->Update(3, 0.45f);
    // Half way from the raised pose (1 above standing) to the lifted one (2 above).
    EXPECT_NEAR(RootZ(*person) - standing, 1.5f, 1e-4f);
}

TEST_F(DisplayBehaviors, WithoutBlendingANewAnimationShowsAtOnce) {
    CAnimationSlot slot;
    slot.args.animationId = Anim("Stand");
    AddBehavior(ED::CDisplayBehaviorAnimationNoBlending::ClassId, &slot);
    const auto person = Create(ED::CDisplayStaticWithHierarchy::ClassId, ModelPerson);
    ASSERT_NE(person, nullptr);
    person->Update(1, 0.10f);
    const float standing = RootZ(*person);
    slot.args = {Anim("Raise"), 2, 10, false, 1.0f};
    // A blending behaviour would be only a thirtieth of the way after 0.01 s. The full height of 1
    // shows that there is no blend at all.
    person->Update(2, 0.21f);
    EXPECT_NEAR(RootZ(*person) - standing, 1.0f, 1e-4f);
}

TEST_F(DisplayBehaviors, ANewAnimationShorterThanTheBlendShowsWhole) {
    CAnimationSlot slot;
    slot.args.animationId = Anim("Stand");
    AddBehavior(ED::CDisplayBehaviorAnimation::ClassId, &slot);
    const auto person = Create(ED::CDisplayStaticWithHierarchy::ClassId, ModelPerson);
    ASSERT_NE(person, nullptr);
    person->Update(1, 0.10f);
    const float standing = RootZ(*person);
    // Quick lasts 2 turns. At 0.25 it is 0.05 s old, where a blend would have raised the root by a
    // sixth of 3, that is 0.5; the expected 3 means full weight.
    slot.args = {Anim("Quick"), 2, 2, false, 1.0f};
    person->Update(2, 0.25f);
    EXPECT_NEAR(RootZ(*person) - standing, 3.0f, 1e-4f);
}

// Runs the test once for each animation class, with the class id as the parameter.
class AnimationNeverPlays : public DisplayBehaviors, public testing::WithParamInterface<uint32_t> {};

TEST_P(AnimationNeverPlays, AnAnimationWhoseNodeCountDiffersOrThatIsMissingNeverPlays) {
    CAnimationSlot slot;
    slot.args.animationId = Anim("Stand");
    AddBehavior(GetParam(), &slot);
    const auto person = Create(ED::CDisplayStaticWithHierarchy::ClassId, ModelPerson);
    ASSERT_NE(person, nullptr);
    person->Update(1, 0.10f);
    const float standing = RootZ(*person);
    // The cast names the class without blending for both parameters. It gives a usable pointer for
    // the blending class only because that one derives from it.
    const auto* behavior = Behavior<ED::CDisplayBehaviorAnimationNoBlending>(*person);
    // The first id has an animation with the wrong number of nodes, the second has no animation.
    // Both are treated alike: the id is recorded as current, but the start is put so far ahead
    // that no game time reaches it, and the duration is set to 1.
    for (uint32_t id : {Anim("Bad"), 999u}) {
        slot.args = {id, 2, 10, false, 1.0f};
        person->Update(2, 0.20f);
        EXPECT_EQ(behavior->GetCurrent().id, id);
        EXPECT_GT(behavior->GetCurrent().start, 1.0e8f);
        EXPECT_FLOAT_EQ(behavior->GetCurrent().duration, 1.0f);
        person->Update(2, 0.25f);
        // A late frame, well past the recorded duration of 1, shows that waiting does not start
        // the animation either.
        person->Update(9, 5.0f);
        EXPECT_NE(person->GetHierarchy()->currentAnim->pCurrentAnim, resources->GetAnimation(Anim("Bad")));
        EXPECT_NEAR(RootZ(*person), standing, 1e-4f);
        // Puts the standing animation back, so that the second id is again a change and is
        // measured from the same pose.
        slot.args = {Anim("Stand"), 10, 10, false, 1.0f};
        person->Update(10, 1.0f);
    }
    // An id below 1 clears the animation.
    slot.args = {0, 11, 10, false, 1.0f};
    person->Update(11, 1.1f);
    EXPECT_EQ(behavior->GetCurrent().id, 0u);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, AnimationNeverPlays,
                         testing::Values(ED::CDisplayBehaviorAnimationNoBlending::ClassId,
                                         ED::CDisplayBehaviorAnimation::ClassId));

TEST_F(DisplayBehaviors, AModelWhoseFirstBoneIsItsOwnFrameStaysWhereItsEntityStands) {
    // Replaces the person's file before Create asks for the model. There is no Root above Pelvis
    // now, so bone 100 is the clump's own frame, which also carries the placement. Writing the
    // animated pose of node 100 into it would pull the whole model to the origin.
    WriteModel("Person", "frame Pelvis bone 100 hierarchy\nframe Spine parent Pelvis position 0 0 0.15 bone 101\n"
                         "frame Chest parent Spine position 0 0 0.25 bone 102\nmaterial M\ngeometry G\n"
                         "box G M 0.1 0.1 0.1\natomic Pelvis G\natomic Spine G\n");
    CAnimationSlot slot;
    slot.args.animationId = Anim("Raise");
    AddBehavior(ED::CDisplayBehaviorAnimation::ClassId, &slot);
    const auto person = Create(ED::CDisplayStaticWithHierarchy::ClassId, ModelPerson);
    ASSERT_NE(person, nullptr);
    ASSERT_NE(person->GetHierarchy(), nullptr);
    person->Update(1, 0.15f);
    // Raise holds node 100 at x 0 and y 0, so a model still at 250 and 420 shows that the
    // placement was kept.
    EXPECT_NEAR(Matrix(*person).pos.x, 250.0f, 1e-3f);
    EXPECT_NEAR(Matrix(*person).pos.y, 420.0f, 1e-3f);
    // The bones below it move with the animation.
    RwFrame* spine = person->GetHierarchy()->pNodeInfo[1].pFrame;
    ASSERT_NE(spine, nullptr);
    // The spine is offset from its parent in z only, so it has the x of the entity as long as the
    // frame above it has not been overwritten.
    EXPECT_NEAR(RwFrameGetWorldMatrix(spine)->pos.x, 250.0f, 1e-3f);
}

TEST_F(DisplayBehaviors, AnAnimationBehaviourWithoutHierarchyOrSlotDoesNothing) {
    CAnimationSlot slot;
    slot.args.animationId = Anim("Stand");
    // Covers two reasons for doing nothing: the first behaviour has a slot, but the box has no
    // bones, and the second has no slot to read. Both updates must get through, and the first
    // behaviour must not have taken up the animation.
    AddBehavior(ED::CDisplayBehaviorAnimation::ClassId, &slot);
    AddBehavior(ED::CDisplayBehaviorAnimation::ClassId, nullptr);
    const auto box = Create(ED::CDisplayStaticEntity::ClassId, ModelBox);
    ASSERT_NE(box, nullptr);
    box->Update(1, 0.1f);
    box->Update(2, 0.2f);
    EXPECT_EQ(Behavior<ED::CDisplayBehaviorAnimation>(*box)->GetCurrent().id, 0u);
}

// --- Movement ---------------------------------------------------------------

TEST(ShortTurn, TurnsTheShortWayRound) {
    const float degree = 3.14159265f / 180.0f;
    // The difference is brought into half a round either way. From 350 to 10 it is -340, and a
    // full round more makes 20. From 0 to 181 the way back is shorter, so the result is -179.
    // Whole rounds vanish, as 720 to 0 shows.
    const struct {
        float from, to, expected;
    } cases[] = {{350, 10, 20}, {10, 350, -20}, {0, 90, 90}, {170, -170, 20}, {-170, 170, -20}, {0, 0, 0},
                 {720, 0, 0}, {0, 181, -179}};
    for (const auto& c : cases)
        EXPECT_NEAR(ED::ShortTurn(c.from * degree, c.to * degree), c.expected * degree, 1e-4f)
            << c.from << " to " << c.to;
}

TEST_F(DisplayBehaviors, AMoverDrawnTwiceInOneTurnStandsAtTwoPlacesOnItsWay) {
    CMovingSlot slot;
    // The slot holds the place the mover comes from and the logic placement the place it goes to,
    // so x runs from 0 to 100 within one turn of 0.1 s.
    slot.args = {0.0f, 50.0f, 0.0f};
    logic.placement = {100.0f, 50.0f, 0.0f, 0.0f, 0};
    AddBehavior(ED::CDisplayBehaviorMovement::ClassId, &slot);
    const auto mover = Create(ED::CDisplayStaticEntity::ClassId, ModelBox);
    ASSERT_NE(mover, nullptr);
    EXPECT_NE(mover->GetFlags() & CEntity::FlagSurfaceHeight, 0u);
    // The share of the way is (time - turn * 0.1) / 0.1, kept between 0 and 1. Turn 5 at 0.57
    // gives 0.7 and so x 70. Turn 6 at 0.95 would give 3.5 and stops at 100, and turn 7 at 0.65
    // lies before its turn begins and stays at 0.
    const struct {
        int32_t turn;
        float time, x;
    } frames[] = {{5, 0.50f, 0.0f},  {5, 0.52f, 20.0f}, {5, 0.57f, 70.0f},  {6, 0.60f, 0.0f},
                  {6, 0.65f, 50.0f}, {6, 0.95f, 100.0f}, {7, 0.65f, 0.0f}};  // late and early frames
    for (const auto& frame : frames) {
        mover->Update(frame.turn, frame.time);
        EXPECT_NEAR(Matrix(*mover).pos.x, frame.x, 1e-3f) << frame.time;
        EXPECT_NEAR(Matrix(*mover).pos.y, 50.0f, 1e-3f);
    }
}

TEST_F(DisplayBehaviors, ATurnFrom350To10DegreesPassesThroughNought) {
    const float degree = 3.14159265f / 180.0f;
    CMovingSlot slot;
    AddBehavior(ED::CDisplayBehaviorMovement::ClassId, &slot);
    const auto mover = Create(ED::CDisplayStaticEntity::ClassId, ModelBox);
    ASSERT_NE(mover, nullptr);
    const struct {
        float from, to, f, expected;
    } cases[] = {{350, 10, 0.25f, 355}, {350, 10, 0.5f, 0}, {350, 10, 0.75f, 5},
                 {10, 350, 0.5f, 0},     {90, 90, 0.5f, 90},  {0, 90, 0.5f, 45}};
    int32_t turn = 2;
    for (const auto& c : cases) {
        // The position is that of the logic placement, so the mover turns on the spot and only the
        // angle differs.
        slot.args = {250.0f, 420.0f, c.from * degree};
        logic.placement.orientation = c.to * degree;
        // Places the frame at the share f of its turn. For 350 to 10 at 0.25 the short way is 20
        // degrees, and a quarter of it gives 355.
        mover->Update(turn, 0.1f * float(turn) + 0.1f * c.f);
        const float angle = std::atan2(Matrix(*mover).right.y, Matrix(*mover).right.x) / degree;
        // The angle from atan2 lies between -180 and 180, so 355 comes out as -5. The remainder by
        // 360 makes the two count as equal; a plain difference would be a whole round.
        const float off = std::remainder(angle - c.expected, 360.0f);
        EXPECT_NEAR(off, 0.0f, 1e-2f) << c.from << " to " << c.to << " at " << c.f;
        turn += 10;  // each case resynchronises
    }
}

// --- Building parts ---------------------------------------------------------

TEST(SubAnimationNode, TheNameEndsInTheNode) {
    // The last three characters are read as a decimal number, so leading zeros do not matter and
    // 007 is node 7. The answer for no node is -1, because 0 is a node that a name can ask for.
    EXPECT_EQ(ED::SubAnimationNode("Mill_Turn101"), 101);
    EXPECT_EQ(ED::SubAnimationNode("Wheel007"), 7);
    EXPECT_EQ(ED::SubAnimationNode("Ab"), -1);
    // A name that does not end in three digits names no node, not node 0.
    EXPECT_EQ(ED::SubAnimationNode("XD_Beacon_Flicker"), -1);
    EXPECT_EQ(ED::SubAnimationNode("Wheel7ab"), -1);
    EXPECT_EQ(ED::SubAnimationNode("Mill_Turn-01"), -1);
    EXPECT_EQ(ED::SubAnimationNode("000"), 0);
    EXPECT_EQ(ED::SubAnimationNode(nullptr), -1);
}

TEST(SubAnimationTime, LoopsOrHoldsTheLastFrameAndRunsBackwards) {
    // Looping takes the remainder, so 3 of 2 gives 1. Without a loop only a time past the end is
    // held: 3 gives 2, but exactly 2 still gives 0. Backwards takes the result from the duration,
    // so 0.5 gives 1.5 and a held end gives 0. A duration of zero or less gives 0 and is not
    // divided by.
    const struct {
        float elapsed, d;
        bool loop, backwards;
        float expected;
    } cases[] = {{0.5f, 2.0f, false, false, 0.5f}, {2.0f, 2.0f, false, false, 0.0f},
                 {3.0f, 2.0f, false, false, 2.0f}, {3.0f, 2.0f, true, false, 1.0f},
                 {3.0f, 2.0f, false, true, 0.0f},  {0.5f, 2.0f, false, true, 1.5f},
                 {3.0f, 0.0f, true, false, 0.0f},  {3.0f, -1.0f, false, true, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(ED::SubAnimationTime(c.elapsed, c.d, c.loop, c.backwards), c.expected, 1e-6f)
            << c.elapsed << " of " << c.d << (c.loop ? " looped" : "") << (c.backwards ? " backwards" : "");
}

TEST_F(DisplayBehaviors, ABuildingPartWithoutLoopHoldsItsLastFrame) {
    CSubAnimsSlot slot;
    slot.args.lastUpdateTurn = 1;
    // The third flag is the loop: part 0 plays once and holds, part 2 repeats. Node 102 lies below
    // 101, so it belongs to both parts.
    slot.args.animationSlot[0] = {true, false, false, Anim("Mill_Turn101"), 0, 0, 0.0f};
    slot.args.animationSlot[1] = {true, false, true, Anim("Mill_Turn109"), 0, 0, 0.0f};  // no node 109
    slot.args.animationSlot[2] = {true, false, true, Anim("Mill_Nod102"), 0, 0, 0.0f};
    AddBehavior(ED::CDisplayBehaviorBuildingAnimation::ClassId, &slot);
    const auto mill = Create(ED::CDisplayBuilding::ClassId, ModelPerson);
    ASSERT_NE(mill, nullptr);
    mill->Update(1, 0.1f);
    const auto* behavior = Behavior<ED::CDisplayBehaviorBuildingAnimation>(*mill);
    RpHAnimHierarchy* held = behavior->GetSubHierarchy(0);
    RpHAnimHierarchy* looped = behavior->GetSubHierarchy(2);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(looped, nullptr);
    // Neither has a part, but for different reasons: record 1 is filled but its name asks for a
    // node the person lacks, while record 3 was left as it was.
    EXPECT_EQ(behavior->GetSubHierarchy(1), nullptr);
    EXPECT_EQ(behavior->GetSubHierarchy(3), nullptr);
    // The part takes in the named node and those below it: 101 and 102 for the first, and 102
    // alone for the other.
    EXPECT_EQ(held->numNodes, 2);
    EXPECT_EQ(held->pNodeInfo[0].nodeID, 101);
    EXPECT_EQ(looped->numNodes, 1);

    // Both animations last 1 s. At 2.5 the unlooped one is held at 1.0, while the looped one is
    // half-way through its third round.
    mill->Update(1, 2.5f);
    EXPECT_FLOAT_EQ(held->currentAnim->currentTime, 1.0f);
    EXPECT_NEAR(looped->currentAnim->currentTime, 0.5f, 1e-5f);
    // The held part stands turned a quarter round.
    RwFrame* spine = held->pNodeInfo[0].pFrame;
    ASSERT_NE(spine, nullptr);
    // A quarter turn about the upright carries the right vector onto y, so its y component is sin
    // 90 = 1.
    EXPECT_NEAR(spine->modelling.right.y, 1.0f, 1e-4f);

    // The records are read again only when the change counter moves.
    slot.args.animationSlot[0].isLooped = true;
    // The turn has moved on but lastUpdateTurn has not, so the part is still held. Had the loop
    // flag been read, the time would be 0.6 here.
    mill->Update(2, 2.6f);
    EXPECT_FLOAT_EQ(held->currentAnim->currentTime, 1.0f);
    slot.args.lastUpdateTurn = 2;
    mill->Update(3, 2.7f);
    EXPECT_NEAR(held->currentAnim->currentTime, 0.7f, 1e-5f);
}

// --- Waterfall --------------------------------------------------------------

TEST_F(DisplayBehaviors, AWaterfallScrollsEachLayerByItsPeriodAndSkipsPeriodsNotAboveNought) {
    // This behaviour takes its input from its properties, so it needs no slot. The periods are in
    // seconds; 0 and -5 leave their layers unmoved, although GetLayer still finds the last one.
    auto* props = AddBehavior<ED::CWaterfallAnimationBehaviorProps>(ED::CDisplayBehaviorWaterfallAnimation::ClassId,
                                                                     nullptr);
    props->layerSpeed[0] = 2;
    props->layerSpeed[1] = 0;
    props->layerSpeed[2] = -5;
    const auto waterfall = Create(ED::CDisplayWaterfall::ClassId, ModelFalls);
    ASSERT_NE(waterfall, nullptr);
    auto* behavior = Behavior<ED::CDisplayBehaviorWaterfallAnimation>(*waterfall);
    RpMaterial* first = behavior->GetLayer(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(behavior->GetLayer(2), nullptr);
    RwMatrix transform;
    RwMatrixSetIdentity(&transform);
    // Hangs the test's own matrix on the material, so that the offset written by the behaviour can
    // be read back from it directly.
    RpMatFXMaterialSetUVTransformMatrices(first, &transform, nullptr);

    // Time counts from the first update, at 1.0. At 1.5 the offset is 0.5 / 2 = 0.25, and at 3.25
    // it is 2.25 s, less one period, over 2 = 0.125. Exactly one period, at 3.0, gives 1.0 and is
    // not wrapped to 0.
    const struct {
        float time, offset;
    } frames[] = {{1.0f, 0.0f}, {1.5f, 0.25f}, {3.0f, 1.0f}, {3.25f, 0.125f}, {7.5f, 0.25f}};
    for (const auto& frame : frames) {
        waterfall->Update(1, frame.time);
        EXPECT_NEAR(behavior->GetOffset(0), frame.offset, 1e-5f) << frame.time;
        EXPECT_FLOAT_EQ(behavior->GetOffset(1), 0.0f);
        EXPECT_FLOAT_EQ(behavior->GetOffset(2), 0.0f);
    }
    // The matrix gets 1 minus the offset, so the texture coordinate falls as the offset grows. The
    // other parts of the matrix keep their identity values.
    EXPECT_NEAR(transform.pos.y, 1.0f - 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(transform.pos.x, 0.0f);
    EXPECT_FLOAT_EQ(transform.right.x, 1.0f);
    // The material keeps only the pointer to the matrix, which is a local, so it has to be taken
    // off before the test ends. It also sets up the last check, since a material without a
    // transform cannot be given an offset.
    RpMatFXMaterialSetUVTransformMatrices(first, nullptr, nullptr);
    EXPECT_FALSE(ED::SetLayerOffset(nullptr, 0.5f));
    EXPECT_FALSE(ED::SetLayerOffset(first, 0.5f));
}

// --- Texture layers ---------------------------------------------------------

class DisplayUVBehaviors : public DisplayBehaviors {
protected:
    // The base goes first because it makes the directory and the resource manager. The files
    // written afterwards are found because the lamps are loaded only when a test creates them. The
    // name Glow has to match the one that the Lit material asks for in the model text.
    void SetUp() override {
        DisplayBehaviors::SetUp();
        QNTools::CUVAnimDescription glow;
        std::string error;
        ASSERT_TRUE(QNTools::ParseUVAnimDescription("animation Glow linear 1\nnode 0\nkey 0 1 0 0 1 0 0\n"
                                                    "key 1 1 0 0 1 0 1\n",
                                                    glow, error))
            << error;
        dir.WriteFile("data/graphics/animations/lamps.uva", QNTools::WriteUVAnimDictionary(glow, error));
        WriteModel("Lamps", Lamps);
    }
    static float TimeOf(RpAtomic* atomic) { return QNRw::GetAtomicEffectData(atomic)->uvAnimTime; }
    static bool Applies(RpAtomic* atomic) {
        return QNRw::GetAtomicEffectData(atomic)->flags & QNRw::SAtomicEffectData::FlagUVAnimated;
    }
};

TEST_F(DisplayUVBehaviors, ALayerOnBones700To703FollowsTheGameTimeWhileItsFlagIsSet) {
    CUVSlot slot;
    // Flag k belongs to the atomic on bone 700 + k. The lamps have bones 700 and 702, so layers 0
    // and 2 are found and layers 1 and 3 are null.
    slot.args.active[0] = true;
    AddBehavior(ED::CUVAnimBehavior::ClassId, &slot);
    const auto lamps = Create(ED::CDisplayStaticEntity::ClassId, ModelLamps);
    ASSERT_NE(lamps, nullptr);
    const auto* behavior = Behavior<ED::CUVAnimBehavior>(*lamps);
    RpAtomic* first = behavior->GetLayer(0);
    RpAtomic* third = behavior->GetLayer(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(behavior->GetLayer(1), nullptr);
    EXPECT_EQ(behavior->GetLayer(3), nullptr);
    EXPECT_TRUE(Applies(first));
    // The atomic is prepared for texture animation when the entity is created, even though its
    // flag is still off.
    EXPECT_TRUE(Applies(third));
    // The flags are read once a turn and the time is written at each frame. The third layer goes
    // on with turn 2 and still follows at 0.25, although its flag is already off again. Turn 3
    // reads the cleared flag, and the layer keeps its last time of 0.25.
    const struct {
        int32_t turn;
        float time;
        bool thirdOn;
        float first, third;
    } frames[] = {{1, 0.10f, false, 0.10f, 0.0f}, {1, 0.15f, false, 0.15f, 0.0f}, {2, 0.20f, true, 0.20f, 0.20f},
                  {2, 0.25f, false, 0.25f, 0.25f}, {3, 0.30f, false, 0.30f, 0.25f}};
    for (const auto& frame : frames) {
        slot.args.active[2] = frame.thirdOn;
        lamps->Update(frame.turn, frame.time);
        EXPECT_FLOAT_EQ(TimeOf(first), frame.first) << frame.time;
        EXPECT_FLOAT_EQ(TimeOf(third), frame.third) << frame.time;
    }
}

TEST_F(DisplayUVBehaviors, APermanentTextureAnimationRunsEveryAnimatedAtomic) {
    AddBehavior(ED::CPermanentUVAnimBehavior::ClassId, nullptr);
    const auto lamps = Create(ED::CDisplayStaticEntity::ClassId, ModelLamps);
    ASSERT_NE(lamps, nullptr);
    lamps->Update(4, 0.4f);
    std::vector<RpAtomic*> atomics;
    // The callback returns the atomic because a null result would end the walk over the clump
    // early.
    RpClumpForAllAtomics(
        lamps->GetModelInstance(),
        [](RpAtomic* atomic, void* data) {
            static_cast<std::vector<RpAtomic*>*>(data)->push_back(atomic);
            return atomic;
        },
        &atomics);
    int animated = 0;
    for (RpAtomic* atomic : atomics) {
        // The atomic's own flag decides, so the plain base has to stay at time 0 and without the
        // effect while both lamps run.
        const bool uv = atomic->object.object.flags & QNRw::AtomicFlagUVAnimated;
        animated += uv;
        EXPECT_EQ(Applies(atomic), uv);
        EXPECT_FLOAT_EQ(TimeOf(atomic), uv ? 0.4f : 0.0f);
    }
    // Guards the loop above, which would pass on a model that had no animated atomic at all.
    EXPECT_EQ(animated, 2);
}

// --- Particle switch --------------------------------------------------------

bool Emitting(RpAtomic* atomic) {
    // Gathers the emit flags with an or, so a single emitting emitter is enough, and an atomic
    // without emitters counts as not emitting.
    bool emitting = false;
    RpPrtStdAtomicForAllEmitters(
        atomic,
        [](RpAtomic*, RpPrtStdEmitter* emitter, void* data) {
            *static_cast<bool*>(data) |= (emitter->flag & rpPRTSTDEMITTERFLAGEMIT) != 0;
            return emitter;
        },
        &emitting);
    return emitting;
}

TEST_F(DisplayBehaviors, ParticleSwitchBitsTurnTheEmittersOfTheirNodesOnAndOff) {
    CSwitchSlot slot;
    AddBehavior(ED::CParticleEffectSwitchBehavior::ClassId, &slot);
    const auto torches = Create(ED::CDisplayStaticWithHierarchy::ClassId, ModelTorches);
    ASSERT_NE(torches, nullptr);
    // The search is by node. Left and Right are bones 100 and 101, and no frame of the torches
    // carries 102.
    RpAtomic* left = ED::FindParticleAtomic(*torches, 100);
    RpAtomic* right = ED::FindParticleAtomic(*torches, 101);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(ED::FindParticleAtomic(*torches, 102), nullptr);
    // Bit k switches node 100 + k, so 0x2 lights only the right torch and 0x1 only the left. With
    // all bits set, those that have no matching node change nothing.
    const struct {
        uint32_t bits;
        bool left, right;
    } steps[] = {{0x0, false, false}, {0x2, false, true}, {0x1, true, false}, {0xFFFFFFFF, true, true},
                 {0x0, false, false}};
    int32_t turn = 1;
    for (const auto& step : steps) {
        // Each step is a turn of its own, so the table does not cover bits that change within a
        // turn.
        slot.args.onOffBits = step.bits;
        torches->Update(turn, 0.1f * float(turn));
        EXPECT_EQ(Emitting(left), step.left) << std::hex << step.bits;
        EXPECT_EQ(Emitting(right), step.right) << std::hex << step.bits;
        ++turn;
    }
}

// --- Particle attachments ---------------------------------------------------

TEST_F(DisplayBehaviors, AnAttachmentShowsFromItsStartForItsDurationAndIsReleasedAfter) {
    // An attachment names its effect by its place in this table: 1 is the dust, which draws the
    // box model, while 0 and 2 are plain effects without a particle system.
    GGlue::CEffectsDisplayTable effects;
    effects.props.push_back(std::make_unique<ED::CEffectProps>());
    auto dust = std::make_unique<ED::CEffectParticleSystemProps>();
    dust->model = ModelBox;
    effects.props.push_back(std::move(dust));
    effects.props.push_back(std::make_unique<ED::CEffectProps>());  // no particle system
    globals.effectTypesView = &effects;
    // The old globals are taken down before the new ones are built; a plain assignment would build
    // the new ones first. They are rebuilt after the table has been set, so that it is there from
    // their construction on.
    displayGlobals.reset();
    displayGlobals = std::make_unique<ED::CGlobalsBaseEx>(globals, noServices);

    CAttachmentSlot slot;
    // The values are the start turn, the effect type and the duration in turns, so this one shows
    // in turns 10 to 14. Its place in the array chooses the node, 500 + 1 = 501, which is the
    // hook.
    slot.args.attachedEffect[1] = {10, 1, 5};
    slot.args.attachedEffect[2] = {10, 2, 5};
    AddBehavior(ED::CParticleEffectAttachmentBehavior::ClassId, &slot);
    const auto torches = Create(ED::CDisplayStaticWithHierarchy::ClassId, ModelTorches);
    ASSERT_NE(torches, nullptr);
    const auto* behavior = Behavior<ED::CParticleEffectAttachmentBehavior>(*torches);
    // The end is exclusive, so turn 15 shows nothing. Going back from 15 to 12 shows the effect
    // again: the state follows from the turn alone and not from having been shown before.
    const struct {
        int32_t turn;
        bool shown;
    } turns[] = {{9, false}, {10, true}, {12, true}, {14, true}, {15, false}, {12, true}, {30, false}};
    for (const auto& step : turns) {
        torches->Update(step.turn, 0.1f * float(step.turn));
        EXPECT_FALSE(behavior->GetAttachment(0).IsAttached());
        EXPECT_FALSE(behavior->GetAttachment(2).IsAttached());
        ASSERT_EQ(behavior->GetAttachment(1).IsAttached(), step.shown) << step.turn;
        if (!step.shown)
            continue;
        RwFrame* frame = behavior->GetAttachment(1).GetEffect()->GetFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->object.parent, nullptr);
        // The effect's frame hangs directly below the hook's, so it moves along with the node.
        EXPECT_EQ(RpHAnimFrameGetID(static_cast<RwFrame*>(frame->object.parent)), 501);
    }
    // The table is a local of this test while the globals belong to the fixture, so the pointer
    // must not outlast the test.
    globals.effectTypesView = nullptr;
    displayGlobals.reset();
}

// The entity goes while its attachment shows: its behaviours go before its
// model, and the effect's frame must leave the model's node first.
TEST_F(DisplayBehaviors, AnEntityDestroyedWhileItsAttachmentShowsFreesEverythingOnce) {
    GGlue::CEffectsDisplayTable effects;
    effects.props.push_back(std::make_unique<ED::CEffectProps>());
    auto dust = std::make_unique<ED::CEffectParticleSystemProps>();
    dust->model = ModelBox;
    effects.props.push_back(std::move(dust));
    globals.effectTypesView = &effects;
    displayGlobals.reset();
    displayGlobals = std::make_unique<ED::CGlobalsBaseEx>(globals, noServices);

    CAttachmentSlot slot;
    slot.args.attachedEffect[1] = {10, 1, 5};
    AddBehavior(ED::CParticleEffectAttachmentBehavior::ClassId, &slot);
    auto torches = Create(ED::CDisplayStaticWithHierarchy::ClassId, ModelTorches);
    ASSERT_NE(torches, nullptr);
    torches->Update(10, 1.0f);
    ASSERT_TRUE(Behavior<ED::CParticleEffectAttachmentBehavior>(*torches)->GetAttachment(1).IsAttached());
    // Destroyed by hand while the effect table and the display globals still exist. No check
    // follows, so a frame freed twice would show only as a crash or in a memory checker.
    torches.reset();
    globals.effectTypesView = nullptr;
    displayGlobals.reset();
}

TEST_F(DisplayBehaviors, AnEffectClumpHungOnANodeLeavesItWhenDestroyed) {
    RwFrame* node = RwFrameCreate();
    RpClump* clump = RpClumpCreate();
    RwFrame* own = RwFrameCreate();
    RpClumpSetFrame(clump, own);
    // The clump's frame becomes a child of the node, as it does for an effect shown on an entity.
    // Destroying the clump has to unlink that frame first, or the node would keep a pointer to
    // freed memory.
    RwFrameAddChild(node, own);
    ED::DestroyEffectClump(clump);
    EXPECT_EQ(node->child, nullptr) << "the node still links the freed frame";
    RwFrameDestroy(node);
}

TEST_F(DisplayBehaviors, AWorldPlacedAttachmentStandsOnTheGroundBelowItsNode) {
    const auto torches = Create(ED::CDisplayStaticWithHierarchy::ClassId, ModelTorches);
    ASSERT_NE(torches, nullptr);
    ED::CParticleAttachment attachment;
    // The last argument asks for a place in the world and not on the node, so the effect's frame
    // gets no parent and will not follow the entity.
    attachment.Attach(*torches, ModelBox, 501, true);
    ASSERT_TRUE(attachment.IsAttached());
    RwFrame* frame = attachment.GetEffect()->GetFrame();
    EXPECT_EQ(frame->object.parent, nullptr);
    const RwV3d& at = RwFrameGetWorldMatrix(frame)->pos;
    // The hook lies at -1 0 3 within the model: Left is at -1 0 2 and the hook 1 above it. Its x
    // and y are carried over to the entity's place, but the height of 3 is dropped for the ground
    // at 0.
    EXPECT_NEAR(at.x, 250.0f - 1.0f, 1e-3f);
    EXPECT_NEAR(at.y, 420.0f, 1e-3f);
    EXPECT_NEAR(at.z, 0.0f, 1e-3f);
    // The same model at the same node again changes nothing; model 0 or a missing node shows nothing.
    const auto* effect = attachment.GetEffect();
    attachment.Attach(*torches, ModelBox, 501, true);
    EXPECT_EQ(attachment.GetEffect(), effect);
    // Model 0 drops the effect that was showing. The next call starts with nothing attached and
    // checks only that a node the model lacks does not bring one back.
    attachment.Attach(*torches, 0, 501, false);
    EXPECT_FALSE(attachment.IsAttached());
    attachment.Attach(*torches, ModelBox, 599, false);
    EXPECT_FALSE(attachment.IsAttached());
}

// --- The sample data --------------------------------------------------------

TEST_F(DisplayBehaviors, TheSampleBeaconAndWaterfallHaveWhatTheirBehavioursLookFor) {
    WriteSampleModel("XD_Beacon");
    WriteSampleModel("XD_Waterfall1");
    for (const char* name : {"XD_Beacon_Burn", "XD_Beacon_Flicker002", "XD_Beacon_Embers"})
        WriteAnimation(name, QNTest::ReadFile(Sources() / "data" / "graphics" / "src" / "animations" /
                                              (std::string(name) + ".txt")));
    QNTools::CUVAnimDescription sheets;
    std::string error;
    ASSERT_TRUE(QNTools::ParseUVAnimDescription(
        QNTest::ReadFile(Sources() / "data" / "graphics" / "src" / "uvanimations" / "XD_Waterfall1.txt"), sheets,
        error))
        << error;
    dir.WriteFile("data/graphics/animations/xd_waterfall1.uva", QNTools::WriteUVAnimDictionary(sheets, error));
    // The new manager is made after the sample files have been written and their names registered.
    // The assignment deletes the old one, so the context has to be pointed at the new one before
    // anything is created.
    resources = std::make_unique<ED::CResourceManager>(globals);
    context.resources = resources.get();

    CAnimationSlot animation;
    animation.args.animationId = Anim("XD_Beacon_Burn");
    CSwitchSlot glow;
    glow.args.onOffBits = 0x2;
    AddBehavior(ED::CDisplayBehaviorAnimation::ClassId, &animation);
    AddBehavior(ED::CParticleEffectSwitchBehavior::ClassId, &glow);
    const auto beacon = Create(ED::CDisplayStaticWithHierarchy::ClassId, ModelBeacon);
    ASSERT_NE(beacon, nullptr);
    ASSERT_NE(beacon->GetHierarchy(), nullptr);
    beacon->Update(1, 0.1f);
    // An animation plays on the whole model only if its node count equals the hierarchy's. The
    // flicker is left out because it belongs to a single branch.
    for (const char* name : {"XD_Beacon_Burn", "XD_Beacon_Embers"})
        EXPECT_EQ(RtAnimAnimationGetNumNodes(resources->GetAnimation(Anim(name))), beacon->GetHierarchy()->numNodes)
            << name;
    // A rejected animation would have a start beyond 1.0e8, so a small start means that this one
    // was accepted.
    EXPECT_LT(Behavior<ED::CDisplayBehaviorAnimation>(*beacon)->GetCurrent().start, 1.0f);
    EXPECT_EQ(beacon->GetHierarchy()->currentAnim->pCurrentAnim, resources->GetAnimation(Anim("XD_Beacon_Burn")));
    RpAtomic* sparks = ED::FindParticleAtomic(*beacon, 101);
    ASSERT_NE(sparks, nullptr);
    // The bits 0x2 set above belong to node 101, where the sparks are.
    EXPECT_TRUE(Emitting(sparks));
    // The index is -1 if the hierarchy has no such node. Attachments look for their nodes from 500
    // on.
    EXPECT_GE(RpHAnimIDGetIndex(beacon->GetHierarchy(), 500), 0);

    for (ED::CBehaviorProps* props : type.behaviors)
        delete props;
    // The waterfall must not inherit the beacon's behaviours. Clearing the list also keeps
    // TearDown from deleting the same properties again. The slots stay, so the waterfall's
    // behaviour gets index 2.
    type.behaviors.clear();
    auto* periods = AddBehavior<ED::CWaterfallAnimationBehaviorProps>(
        ED::CDisplayBehaviorWaterfallAnimation::ClassId, nullptr);
    periods->layerSpeed[0] = 4;
    const auto waterfall = Create(ED::CDisplayWaterfall::ClassId, ModelWaterfall);
    ASSERT_NE(waterfall, nullptr);
    // The first update sets the origin and the second comes 1 s later, so a period of 4 gives the
    // first layer an offset of 0.25.
    waterfall->Update(1, 1.0f);
    waterfall->Update(1, 2.0f);
    const auto* behavior = Behavior<ED::CDisplayBehaviorWaterfallAnimation>(*waterfall);
    for (int k = 0; k < 3; ++k) {
        RwMatrix* base = nullptr;
        ASSERT_NE(behavior->GetLayer(k), nullptr) << k;
        RpMatFXMaterialGetUVTransformMatrices(behavior->GetLayer(k), &base, nullptr);
        ASSERT_NE(base, nullptr) << k;
        // Layers 1 and 2 keep their default periods, so the matrix is compared with whatever
        // offset the behaviour reports. The matrices come with the sample model here and not from
        // the test.
        EXPECT_NEAR(base->pos.y, 1.0f - behavior->GetOffset(k), 1e-5f) << k;
    }
    EXPECT_NEAR(behavior->GetOffset(0), 0.25f, 1e-5f);
}

TEST_F(DisplayBehaviors, TheSampleBeaconsFlameFlickersOnItsOwnBranchOverTheBurningBeacon) {
    WriteSampleModel("XD_Beacon");
    for (const char* name : {"XD_Beacon_Burn", "XD_Beacon_Flicker002"})
        WriteAnimation(name, QNTest::ReadFile(Sources() / "data" / "graphics" / "src" / "animations" /
                                              (std::string(name) + ".txt")));
    resources = std::make_unique<ED::CResourceManager>(globals);
    context.resources = resources.get();

    // As the beacon's task list has it: the beacon burns and its flame flickers, looped.
    CAnimationSlot burn;
    burn.args.animationId = Anim("XD_Beacon_Burn");
    CSubAnimsSlot flicker;
    flicker.args.lastUpdateTurn = 1;
    flicker.args.animationSlot[0] = {true, false, true, Anim("XD_Beacon_Flicker002"), 0, 0, 0.0f};
    AddBehavior(ED::CDisplayBehaviorAnimation::ClassId, &burn);
    AddBehavior(ED::CDisplayBehaviorBuildingAnimation::ClassId, &flicker);
    const auto beacon = Create(ED::CDisplayStaticWithHierarchy::ClassId, ModelBeacon);
    ASSERT_NE(beacon, nullptr);
    // The building behaviour was added second, so the helper, which looks only at the first,
    // cannot be used.
    const auto* behavior = dynamic_cast<ED::CDisplayBehaviorBuildingAnimation*>(beacon->GetBehaviors().at(1).get());
    ASSERT_NE(behavior, nullptr);
    beacon->Update(1, 0.1f);
    RpHAnimHierarchy* flame = behavior->GetSubHierarchy(0);
    ASSERT_NE(flame, nullptr) << "the flicker found no node to play on";
    // The flicker takes node 2 from its name and drives it together with node 101 below it, while
    // the burn plays on the whole hierarchy. Both write to these nodes, and the checks below
    // expect the flicker's pose to win.
    EXPECT_EQ(flame->numNodes, 2);
    EXPECT_EQ(flame->pNodeInfo[0].nodeID, 2);
    EXPECT_EQ(flame->pNodeInfo[1].nodeID, 101);

    // A turn of 20 degrees about the upright a third of the way through, looped
    // in the second round; the glow rises half-way through.
    beacon->Update(1, 0.6f + 0.198f);
    RwFrame* flameFrame = flame->pNodeInfo[0].pFrame;
    ASSERT_NE(flameFrame, nullptr);
    EXPECT_NEAR(flameFrame->modelling.right.y, std::sin(20.0f * 3.14159265f / 180.0f), 1e-3f);
    EXPECT_NEAR(flameFrame->modelling.pos.z, 220.0f, 1e-3f);
    // One round lasts 0.6 s, so this is 0.3 s into the third. The heights of 220 and 75 come from
    // the sample files and change with them.
    beacon->Update(1, 1.2f + 0.3f);
    EXPECT_NEAR(flame->pNodeInfo[1].pFrame->modelling.pos.z, 75.0f, 1e-3f);
}

// --- Registration -----------------------------------------------------------

TEST(DisplayBehaviorClasses, EachIsMadeByItsClassIdWithItsPriority) {
    const struct {
        uint32_t classId;
        const char* name;
        int32_t priority;
    } classes[] = {
        {ED::CDisplayBehaviorMovement::ClassId, "ED::CDisplayBehaviorMovement", 25},
        {ED::CDisplayBehaviorAnimationNoBlending::ClassId, "ED::CDisplayBehaviorAnimationNoBlending", 50},
        {ED::CDisplayBehaviorAnimation::ClassId, "ED::CDisplayBehaviorAnimation", 50},
        {ED::CDisplayBehaviorBuildingAnimation::ClassId, "ED::CDisplayBehaviorBuildingAnimation", 100},
        {ED::CUVAnimBehavior::ClassId, "ED::CUVAnimBehavior", 50},
        {ED::CPermanentUVAnimBehavior::ClassId, "ED::CPermanentUVAnimBehavior", 50},
        {ED::CParticleEffectSwitchBehavior::ClassId, "ED::CParticleEffectSwitchBehavior", 100},
        {ED::CDisplayBehaviorWaterfallAnimation::ClassId, "ED::CDisplayBehaviorWaterfallAnimation", 100},
        {ED::CParticleEffectAttachmentBehavior::ClassId, "ED::CParticleEffectAttachmentBehavior", 100},
    };
    for (const auto& c : classes) {
        // The factory makes the object from the id alone, so a class that was not registered gives
        // no behaviour and the ASSERT below stops the test before the pointer is used.
        std::unique_ptr<QN::IObject> object(QN::GetClassFactory()->CreateObject(c.classId));
        const auto* behavior = dynamic_cast<const ED::IDisplayBehavior*>(object.get());
        ASSERT_NE(behavior, nullptr) << c.name;
        EXPECT_EQ(behavior->GetClassIdentifier(), c.classId);
        EXPECT_EQ(behavior->GetPriority(), c.priority) << c.name;
        EXPECT_STREQ(QN::GetClassFactory()->GetClassName(c.classId), c.name);
    }
}

TEST(DisplayBehaviorClasses, WaterfallPropsReadTheirLayerPeriodsAfterTheBase) {
    EXPECT_STREQ(QN::GetClassFactory()->GetClassName(ED::CWaterfallAnimationBehaviorProps::ClassId),
                 "ED::CWaterfallAnimationBehaviorProps");
    // Layer02Speed is left out on purpose of the checks below: the second period has to keep its
    // default of 1000, while a written 0 has to replace the default. The elements count from 01
    // and the array from 0.
    const std::string xml =
        "<root><Class>ED::CDisplayBehaviorWaterfallAnimation</Class><Layer01Speed>2000</Layer01Speed>"
        "<Layer03Speed>0</Layer03Speed></root>";
    QN::CMemoryStream stream;
    stream.Write(xml.data(), static_cast<uint32_t>(xml.size()));
    // Writing leaves the position at the end of the stream, so it goes back to the start before
    // the reader takes over.
    stream.Seek(0, 0);
    ED::CWaterfallAnimationBehaviorProps props;
    QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
    ASSERT_TRUE(reader->Deserialize(&stream, &props));
    // The base property is given as a class name in the text and arrives as the class id.
    EXPECT_EQ(props.behaviorClass, ED::CDisplayBehaviorWaterfallAnimation::ClassId);
    EXPECT_EQ(props.layerSpeed[0], 2000);
    EXPECT_EQ(props.layerSpeed[1], 1000);
    EXPECT_EQ(props.layerSpeed[2], 0);
}

}  // namespace
