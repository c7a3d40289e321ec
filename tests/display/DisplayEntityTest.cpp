// Display entities over models written here: creation in its order, updates
// by turn, placement on the ground and water, tint and alpha.
#include "ModelTestEngine.h"

#include "core/ClassFactory.h"
#include "display/DisplayHierarchyEntity.h"
#include "display/DisplayStaticEntity.h"
#include "display/EntityBehavior.h"
#include "display/EntityCreation.h"
#include "display/ModelClumpExtension.h"
#include "display/ResourceManager.h"
#include "logic/engine/Entity.h"
#include "render/core/RwFrame.h"
#include "render/ext/AtomicEffectData.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"

#include "tools/assetc/AnimationDescription.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using ED::CEntity;

// What the test behaviours saw, in order.
std::vector<std::string>& Calls() {
    // One list for the whole process: the class factory creates the behaviours, so the tests have
    // no object of their own to ask. SetUp clears it to keep one test's calls out of the next.
    static std::vector<std::string> calls;
    return calls;
}

// Records its calls with its props' slot index, and what the entity had then.
class CRecordingBehavior : public ED::IDisplayBehavior {
public:
    static constexpr uint32_t ClassId = 0x7E570001;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // An order key of 7 is the signal to ask for another model. OnCreate runs before the model is
    // instantiated, so writing 2 to the creation data still overrides the type's model.
    void OnCreate(CEntity& entity, const ED::CBehaviorProps& props, ED::SEntityCreation& creation) override {
        Record("OnCreate", props, entity);
        if (props.orderKey == 7)
            creation.modelId = 2;
    }
    void Init(CEntity& entity, const ED::CBehaviorProps& props) override { Record("Init", props, entity); }
    void UpdateFrame(int32_t turn, float) override { Calls().push_back("Frame " + std::to_string(turn)); }
    void UpdateTurn(int32_t turn, float) override { Calls().push_back("Turn " + std::to_string(turn)); }
    void Resync(int32_t turn, float) override { Calls().push_back("Resync " + std::to_string(turn)); }

private:
    // Builds texts such as "Init 2 model": the call, the slot index, whether a clump exists, and
    // "bound" once the clump's display data carries a nonzero entity id. That makes the order of
    // the creation steps visible in plain strings.
    static void Record(const char* what, const ED::CBehaviorProps& props, CEntity& entity) {
        const ED::SClumpDisplayData* data = ED::GetClumpDisplayData(entity.GetModelInstance());
        std::string text = std::string(what) + " " + std::to_string(props.slotIndex);
        text += entity.GetModelInstance() ? " model" : " no model";
        text += data && data->entityId ? " bound" : "";
        Calls().push_back(text);
    }
};

// Runs during static initialisation, before the first test, so that entity creation can find the
// behaviour by its class id. The variable exists to trigger the registration.
const bool s_registered = [] {
    QN::GetClassFactory()->AddClass(CRecordingBehavior::ClassId, "DisplayEntityTest::CRecordingBehavior",
                                    [] { return static_cast<QN::IObject*>(new CRecordingBehavior()); }, nullptr);
    return true;
}();

class CFakeLogic final : public EGL::IEntityDisplay {
public:
    EGL::ISlot* GetBehaviorSlot(uint32_t) const override { return nullptr; }
    void GetDisplayIdentity(EGL::CEntityDisplayIdentity& out) const override {
        out = {id, type, model, placement.x, placement.y};
    }
    void GetEntityInfo(EGL::CEntityInfo& out) const override { out = {type, id, player, model}; }
    void GetPlacement(EGL::CEntityPlacement& out) const override { out = placement; }

    // Must not be zero, since Record takes a zero entity id to mean that the clump is not bound
    // yet.
    uint32_t id = 0x00030005;
    uint32_t type = 1;
    uint32_t model = 0;
    int32_t player = 3;
    // In order: x, y, angle, scale and the value that ends up as the clump data's placement. The
    // scale of 0 leaves the model at its own size.
    EGL::CEntityPlacement placement{250.0f, 420.0f, 0.0f, 0.0f, 0};
};

class CFakeGround final : public ED::IEntityGround {
public:
    float GetTerrainHeight(float, float) const override { return terrain; }
    float GetWaterHeight(float, float) const override { return water; }
    // The interface makes this const, so the cell asked for is kept in a mutable member. Both
    // colours are half grey, which keeps the expected tint easy to work out by hand.
    void GetTintSources(int32_t cellX, int32_t cellY, float vertex[3], float light[3]) const override {
        cell[0] = cellX;
        cell[1] = cellY;
        for (int i = 0; i < 3; ++i) {
            vertex[i] = 0.5f;
            light[i] = 0.5f;
        }
    }
    // Terrain lies below the water, so a model standing on the ground (10) can be told from one
    // that takes the water surface (30).
    float terrain = 10.0f;
    float water = 30.0f;
    mutable int32_t cell[2] = {-1, -1};
};

// The centre is at z = 2 and the third size is 2. Read as a half extent, that puts the top at z =
// 4, the model height the selection test expects.
const char* const Box = "frame F\nmaterial M\ngeometry G\nbox G M 1 1 2 centre 0 0 2\natomic F G\n";

// A body skinned to three bones below the root frame.
const char* const SkinnedPerson =
    "frame Root\nframe Pelvis parent Root position 0 0 0.9 bone 100 hierarchy\n"
    "frame Spine parent Pelvis position 0 0 0.15 bone 101\nframe Chest parent Spine position 0 0 0.25 bone 102\n"
    "material M\ngeometry Body normals uvsets 1\ntube Body M Pelvis 0 0 0.15 0.1\n"
    "tube Body M Spine 0 0 0.25 0.1\ntube Body M Chest 0 0 0.3 0.1\nskin Body Pelvis\natomic Root Body\n";

// Holds everything CreateDisplayEntity needs: a fake logic entity, a fake ground, the type's props
// and the resource context. A test adjusts these members first and then calls Create.
class DisplayEntity : public DisplayTest::ModelEngine {
protected:
    void SetUp() override {
        StartEngine();
        // Model ids count from 1 in the order of this list: Hut 1, Pond 2, Glass 3, Serf 4, Mill
        // 5. The tests use these numbers directly, so a new model belongs at the end. Serf and
        // Mill share one description and differ in DoNotDestroyHierarchy alone.
        SetModels("<root><Model id=\"Hut\"/><Model id=\"Pond\"><UseSurfaceHeight>true</UseSurfaceHeight></Model>"
                  "<Model id=\"Glass\"><UseAlphaBlending>true</UseAlphaBlending></Model><Model id=\"Serf\"/>"
                  "<Model id=\"Mill\"><DoNotDestroyHierarchy>true</DoNotDestroyHierarchy></Model></root>");
        for (const char* name : {"Hut", "Pond", "Glass"})
            WriteModel(name, Box);
        WriteModel("Serf", SkinnedPerson);
        WriteModel("Mill", SkinnedPerson);
        resources = std::make_unique<ED::CResourceManager>(globals);
        context.resources = resources.get();
        context.ground = &ground;
        type.displayClass = ED::CDisplayStaticEntity::ClassId;
        type.model = 1;
        Calls().clear();
    }
    // AddBehavior allocates the props with new and the fixture frees them here. The entities are
    // locals of the test bodies, so they are gone before the props they were created from.
    void TearDown() override {
        for (ED::CBehaviorProps* props : type.behaviors)
            delete props;
    }

    // The default key of 100 keeps clear of 7, the key at which CRecordingBehavior swaps the
    // model.
    void AddBehavior(uint32_t classId, int32_t slot, int32_t key = 100) {
        auto* props = new ED::CBehaviorProps();
        props->behaviorClass = classId;
        props->slotIndex = slot;
        props->orderKey = key;
        type.behaviors.push_back(props);
    }
    std::unique_ptr<CEntity> Create() { return ED::CreateDisplayEntity(logic, type, context); }
    // Needs an entity with a model instance, because the clump's frame is dereferenced without a
    // check.
    static const RwMatrix& Matrix(const CEntity& entity) {
        return *RwFrameGetWorldMatrix(RpClumpGetFrame(entity.GetModelInstance()));
    }

    std::unique_ptr<ED::CResourceManager> resources;
    ED::SEntityContext context;
    CFakeGround ground;
    CFakeLogic logic;
    ED::CDisplayEntityProps type;
};

TEST_F(DisplayEntity, CreationMakesBehavioursThenInitsTheEntityThenTheBehavioursThenBindsTheLogic) {
    AddBehavior(CRecordingBehavior::ClassId, 0);
    // Class 0 makes no behaviour: three props give two behaviours, and slot 1 is missing from the
    // recorded calls.
    AddBehavior(0, 1);
    AddBehavior(CRecordingBehavior::ClassId, 2, 7);
    const auto entity = Create();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetBehaviors().size(), 2u);
    // Neither Init line ends in "bound". The behaviours are initialised when the model instance
    // exists but before its display data receives the entity id, which the checks below then find
    // in place.
    const std::vector<std::string> expected = {"OnCreate 0 no model", "OnCreate 2 no model", "Init 0 model",
                                               "Init 2 model"};
    EXPECT_EQ(Calls(), expected);
    const ED::SClumpDisplayData* data = ED::GetClumpDisplayData(entity->GetModelInstance());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->entityId, logic.id);
    EXPECT_EQ(data->player, 3);
    EXPECT_EQ(data->entity, entity.get());
    EXPECT_EQ(entity->GetEntityID(), logic.id);
    // The second behaviour's OnCreate asked for model 2.
    EXPECT_EQ(entity->GetModel(), resources->GetModel(2));
    // The callback becomes a plain function pointer and cannot capture, hence the literal 3 for
    // the logic's player. Returning the atomic keeps the walk going; null would end it early.
    RpClumpForAllAtomics(
        entity->GetModelInstance(),
        [](RpAtomic* atomic, void*) {
            EXPECT_EQ(QNRw::GetAtomicEffectData(atomic)->player, 3);
            return atomic;
        },
        nullptr);
}

TEST_F(DisplayEntity, ClassZeroOrAClassThatIsNoDisplayEntityGivesNone) {
    type.displayClass = 0;
    EXPECT_EQ(Create(), nullptr);
    // The class factory knows this class, so finding the class is not enough: creation also has to
    // notice that the object is no display entity.
    type.displayClass = CRecordingBehavior::ClassId;
    EXPECT_EQ(Create(), nullptr);
}

TEST_F(DisplayEntity, UpdatesGoByTurn) {
    AddBehavior(CRecordingBehavior::ClassId, 0);
    const auto entity = Create();
    ASSERT_NE(entity, nullptr);
    // Drops the OnCreate and Init entries, leaving the update calls alone to be compared.
    Calls().clear();
    entity->Update(5, 0.50f);  // the first update
    entity->Update(5, 0.55f);  // a second frame in the same turn
    entity->Update(5, 0.58f);
    entity->Update(6, 0.60f);  // the next turn
    entity->Update(8, 0.80f);  // a jump of two
    entity->Update(7, 0.70f);  // time went back
    // Each update makes one call. The same turn again gives UpdateFrame and the turn directly
    // after gives UpdateTurn. The other cases give Resync: the first update, 6 to 8 because turn 7
    // was skipped, and 8 to 7 because time ran backwards.
    const std::vector<std::string> expected = {"Resync 5", "Frame 5", "Frame 5", "Turn 6", "Resync 8", "Resync 7"};
    EXPECT_EQ(Calls(), expected);
    // The last turn follows time backwards as well, so it is 7 here and not the highest turn seen,
    // 8.
    EXPECT_EQ(entity->GetLastTurn(), 7);
}

TEST_F(DisplayEntity, PlaceTurnsAndScalesAboveZeroOnly) {
    const auto entity = Create();
    ASSERT_NE(entity, nullptr);
    EXPECT_FLOAT_EQ(Matrix(*entity).pos.x, 250.0f);
    EXPECT_FLOAT_EQ(Matrix(*entity).pos.y, 420.0f);
    // The terrain's 10, although the water stands at 30: model 1 does not use the surface height.
    EXPECT_FLOAT_EQ(Matrix(*entity).pos.z, 10.0f);
    EXPECT_FLOAT_EQ(Matrix(*entity).right.x, 1.0f);

    // A quarter turn at scale 2 moves the right vector from x = 1 to y = 2. The near comparison
    // allows for the cosine of a float half pi not being exactly zero.
    entity->Place({100.0f, 200.0f, float(M_PI / 2), 2.0f, 4});
    EXPECT_NEAR(Matrix(*entity).right.x, 0.0f, 1e-5f);
    EXPECT_NEAR(Matrix(*entity).right.y, 2.0f, 1e-5f);
    EXPECT_EQ(ED::GetClumpDisplayData(entity->GetModelInstance())->placement, 4);

    entity->SetHeightOffset(5.0f);
    // Scale 0 means no scaling, so the right vector is back at length 1 and is neither flattened
    // to 0 nor left at the earlier 2.
    entity->Place({100.0f, 200.0f, 0.0f, 0.0f, 0});
    EXPECT_FLOAT_EQ(Matrix(*entity).right.x, 1.0f);
    // Terrain 10 plus the offset 5. The display data checked below still holds the bare ground
    // height of 10, without the offset.
    EXPECT_FLOAT_EQ(Matrix(*entity).pos.z, 15.0f);
    const ED::SClumpDisplayData* data = ED::GetClumpDisplayData(entity->GetModelInstance());
    EXPECT_EQ(data->flags & ED::SClumpDisplayData::FlagGroundHeight, ED::SClumpDisplayData::FlagGroundHeight);
    EXPECT_FLOAT_EQ(data->groundHeight, 10.0f);
}

TEST_F(DisplayEntity, ASurfaceHeightModelStandsOnTheHigherOfGroundAndWater) {
    type.model = 2;
    auto floating = Create();
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->GetFlags() & CEntity::FlagSurfaceHeight, CEntity::FlagSurfaceHeight);
    // The higher of terrain 10 and water 30. Once the water drops to 4, placing the entity again
    // gives the terrain's 10.
    EXPECT_FLOAT_EQ(Matrix(*floating).pos.z, 30.0f);
    ground.water = 4.0f;
    floating->Place(logic.placement);
    EXPECT_FLOAT_EQ(Matrix(*floating).pos.z, 10.0f);
    // The counterpart: with the water back at 30, a model without UseSurfaceHeight still stands at
    // 10.
    type.model = 1;
    ground.water = 30.0f;
    const auto standing = Create();
    EXPECT_FLOAT_EQ(Matrix(*standing).pos.z, 10.0f);
}

TEST_F(DisplayEntity, AlphaBelow255BlendsEveryAtomicAnd255StopsIt) {
    type.model = 3;  // alpha-blended by its entry: mode 0x80
    const auto entity = Create();
    ASSERT_NE(entity, nullptr);
    EXPECT_NE(entity->GetModel()->flags & ED::CModel::FlagOffLogicList, 0u);
    // Reads the two blend mode bits (mask 0xC0) and the alpha of the clump's first atomic. The
    // callback stores what it found and returns null to stop the walk there, which is enough for a
    // box model with one atomic.
    const auto modeOf = [&entity] {
        RpAtomic* atomic = nullptr;
        RpClumpForAllAtomics(
            entity->GetModelInstance(),
            [](RpAtomic* found, void* data) {
                *static_cast<RpAtomic**>(data) = found;
                return static_cast<RpAtomic*>(nullptr);
            },
            &atomic);
        return std::pair<int, int>(atomic->object.object.flags & 0xC0, QNRw::GetAtomicEffectData(atomic)->colour[3]);
    };
    EXPECT_EQ(modeOf(), std::make_pair(0x80, 255));
    entity->SetAlpha(200);
    // Alpha 200 replaces the model's own mode 0x80 with 0x40, and the same alpha reaches the
    // atomic's effect colour.
    EXPECT_EQ(modeOf(), std::make_pair(0x40, 200));
    EXPECT_EQ(entity->GetTint()[3], 200);
    entity->SetAlpha(255);
    // Back at 255 both mode bits are clear. The 0x80 the atomic had after creation does not
    // return.
    EXPECT_EQ(modeOf(), std::make_pair(0, 255));
}

TEST_F(DisplayEntity, TheTerrainTintTakesTheModelsPortionsOfVertexAndLightColour) {
    const auto entity = Create();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetTint()[0], 255);  // no portions: no tint
    ED::SetTerrainColorPortions(*entity->GetModel(), 1.0f, 0.5f);
    // The portions are set on the model, while the tint belongs to the entity, so it has to be
    // worked out again.
    entity->Retint();
    // light 0.5 x 1 + 0; vertex 0.5 x 0.5 + 0.5: 0.5 x 0.75 x 255 = 95.6
    EXPECT_EQ(entity->GetTint()[0], 95);
    // 95.6 is cut down to 95, not rounded to 96. The channels agree because both source colours
    // are grey.
    EXPECT_EQ(entity->GetTint()[2], 95);
    // The entity stands at 250, 420. Divided by a cell size of 100 and cut to whole numbers, that
    // is cell 2, 4.
    EXPECT_EQ(ground.cell[0], 2);
    EXPECT_EQ(ground.cell[1], 4);

    const float bright[3] = {2.0f, 1.0f, 0.0f};
    const float full[3] = {1.0f, 1.0f, 1.0f};
    uint8_t out[3];
    // The bright colour counts in full and the other is 1, so the channels come to 2.0, 1.0 and
    // 0.0 times 255. The first, 510, has to be held at 255 because it would wrap in a byte.
    ED::ComputeTerrainTint(0.0f, 1.0f, bright, full, out);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2], 0);
}

TEST_F(DisplayEntity, SelectionInformationAndHeightComeFromTheModel) {
    auto entity = Create();
    ASSERT_NE(entity, nullptr);
    float x = 0, y = 0, radius = 0;
    // Starts at 9 so that the 0 expected below proves the call wrote it.
    uint32_t texture = 9;
    ASSERT_TRUE(entity->GetSelectionInfo(x, y, radius, texture));
    EXPECT_FLOAT_EQ(x, 250.0f);
    EXPECT_FLOAT_EQ(y, 420.0f);
    EXPECT_FLOAT_EQ(radius, entity->GetModel()->radius);
    EXPECT_EQ(texture, 0u);
    EXPECT_FLOAT_EQ(entity->GetModelHeight(), 4.0f);
    EXPECT_EQ(entity->CastToIdentifier(ED::CDisplayStaticEntity::DoodadDecalInterface), nullptr);

    // A model that cannot be loaded leaves the entity without one.
    type.model = 9;
    // Creation still succeeds without a model. The calls that follow must cope with a null model
    // instance, answering false or 0 where they return something.
    entity = Create();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetModelInstance(), nullptr);
    EXPECT_FALSE(entity->GetSelectionInfo(x, y, radius, texture));
    EXPECT_EQ(entity->GetModelHeight(), 0.0f);
    // No expectation follows these two calls; getting through them without a model instance is the
    // check.
    entity->SetAlpha(10);
    entity->Update(1, 0.1f);
}

TEST_F(DisplayEntity, EachClassHasItsIdAndTheHierarchyKindsFindTheirHierarchy) {
    // The type keeps model 1, a box without bones, so even the classes that look for a hierarchy
    // find none here and AttachToNode has to refuse.
    const uint32_t classes[] = {ED::CDisplayStaticEntity::ClassId, ED::CDisplayStaticWithHierarchy::ClassId,
                                ED::CDisplayBuilding::ClassId, GD::CDisplayDorvain::ClassId,
                                ED::CDisplayWaterfall::ClassId};
    for (uint32_t classId : classes) {
        type.displayClass = classId;
        const auto entity = Create();
        ASSERT_NE(entity, nullptr) << std::hex << classId;
        EXPECT_EQ(entity->GetClassIdentifier(), classId);
        EXPECT_EQ(entity->GetHierarchy(), nullptr);
        RwFrame* frame = RwFrameCreate();
        EXPECT_EQ(entity->AttachToNode(100, frame), nullptr);
        // Detaching a frame that was never attached must do no harm. The frame stays the test's
        // own and is destroyed below.
        entity->DetachFromNode(100, frame);
        RwFrameDestroy(frame);
    }
}

TEST_F(DisplayEntity, APersonDrivesItsSkinByTheHierarchyWhoseFramesWereCut) {
    type.displayClass = GD::CDisplayDorvain::ClassId;
    // Serf has the bones but not DoNotDestroyHierarchy, so its frames are cut away after loading.
    // With no frames left to write to, the two update flags must be clear.
    type.model = 4;
    type.animations = {1};
    const auto person = Create();
    ASSERT_NE(person, nullptr);
    RpHAnimHierarchy* hierarchy = person->GetHierarchy();
    ASSERT_NE(hierarchy, nullptr);
    EXPECT_EQ(hierarchy->flags & (rpHANIMHIERARCHYUPDATEMODELLINGMATRICES | rpHANIMHIERARCHYUPDATELTMS), 0);
    // Bones relative to the placed model: the skin stands where the entity does, not at the origin.
    EXPECT_NE(hierarchy->flags & rpHANIMHIERARCHYLOCALSPACEMATRICES, 0);
    RpAtomic* body = nullptr;
    // Returning the atomic continues the walk, so body ends as the last one found. Serf has a
    // single atomic.
    RpClumpForAllAtomics(
        person->GetModelInstance(),
        [](RpAtomic* atomic, void* data) {
            *static_cast<RpAtomic**>(data) = atomic;
            return atomic;
        },
        &body);
    ASSERT_NE(body, nullptr);
    // Skin and entity have to share one hierarchy; otherwise animating the entity's would leave
    // the body still.
    EXPECT_EQ(RpSkinAtomicGetHAnimHierarchy(body), hierarchy);
    // Without frames there is nothing to hang things on.
    RwFrame* torch = RwFrameCreate();
    // Bone 101 exists in this model, yet the attachment is refused because its frame is gone.
    EXPECT_EQ(person->AttachToNode(101, torch), nullptr);
    RwFrameDestroy(torch);
}

TEST_F(DisplayEntity, APersonShowsItsFirstAnimationAtTimeZeroBeforeAnyBehaviour) {
    // The nodes 100 to 102 and their positions repeat the bones of SkinnedPerson, so the animation
    // fits the Mill model used below.
    QNTools::CAnimationDescription sway;
    std::string error;
    ASSERT_TRUE(QNTools::ParseAnimationDescription(
        "duration 1.5\nnode 100 position 0 0 0.9\nkey 0\nkey 1.5 rotate 0 0 1 90\n"
        "node 101 position 0 0 0.15\nkey 0\nkey 1.5\nnode 102 position 0 0 0.25\nkey 0\nkey 1.5\n",
        sway, error))
        << error;
    const std::string bytes = QNTools::WriteAnimation(sway, QNTools::CAnimationDescription::Scheme::Float, error);
    ASSERT_FALSE(bytes.empty()) << error;
    dir.WriteFile("data/graphics/animations/Sway.anm", bytes);
    // Loads the file once without the resource manager, to show that the written bytes read back.
    // This copy belongs to the test and is freed by it.
    RtAnimAnimation* read = ED::LoadAnimation("Sway");
    ASSERT_NE(read, nullptr);
    EXPECT_FLOAT_EQ(read->duration, 1.5f);
    ED::FreeAnimation(read);

    animationIds->AddID("Sway", 0);
    // The manager from SetUp was built before the name was added, so a new one takes its place,
    // also in the context. Sway is then animation 1, the number used in the type's animations.
    resources = std::make_unique<ED::CResourceManager>(globals);
    context.resources = resources.get();
    EXPECT_FLOAT_EQ(resources->GetAnimationDuration(1), 1.5f);
    type.displayClass = GD::CDisplayDorvain::ClassId;
    type.model = 5;  // its frames kept
    type.animations = {1};
    const auto person = Create();
    ASSERT_NE(person, nullptr);
    RpHAnimHierarchy* hierarchy = person->GetHierarchy();
    ASSERT_NE(hierarchy, nullptr);
    // The type has no behaviours, so it was creation itself that set the first animation.
    EXPECT_EQ(hierarchy->currentAnim->pCurrentAnim, resources->GetAnimation(1));
    // Unlike Serf, Mill keeps its frames, so the hierarchy goes on updating their matrices.
    EXPECT_NE(hierarchy->flags & rpHANIMHIERARCHYUPDATEMODELLINGMATRICES, 0);
    EXPECT_NE(hierarchy->flags & rpHANIMHIERARCHYLOCALSPACEMATRICES, 0);
}

TEST_F(DisplayEntity, ABuildingHangsFramesBelowItsNodes) {
    type.displayClass = ED::CDisplayBuilding::ClassId;
    type.model = 5;
    const auto building = Create();
    ASSERT_NE(building, nullptr);
    ASSERT_NE(building->GetHierarchy(), nullptr);
    RwFrame* flag = RwFrameCreate();
    // No bone has the id 7, so nothing is attached and the frame is free for the next call.
    EXPECT_EQ(building->AttachToNode(7, flag), nullptr);
    RpHAnimHierarchy* hierarchy = building->AttachToNode(101, flag);
    ASSERT_EQ(hierarchy, building->GetHierarchy());
    // An exact comparison: a building's hierarchy lacks the local space flag that a person's has.
    EXPECT_EQ(hierarchy->flags, rpHANIMHIERARCHYUPDATEMODELLINGMATRICES);
    ASSERT_NE(flag->object.parent, nullptr);
    // The flag hangs directly below the frame of bone 101, not below the root.
    EXPECT_EQ(RpHAnimFrameGetID(static_cast<RwFrame*>(flag->object.parent)), 101);
    // Detached before it is destroyed, so the building's frame tree holds no pointer to a freed
    // frame.
    building->DetachFromNode(101, flag);
    EXPECT_EQ(flag->object.parent, nullptr);
    RwFrameDestroy(flag);
}

}  // namespace
