// Model records made from files and their "Models.xml" entries: the loading
// steps over models written here by the asset tool, the clump extension and
// the copies display entities take.
#include "ModelTestEngine.h"

#include "display/DisplayLogic.h"
#include "display/ModelClumpExtension.h"
#include "render/core/RwFrame.h"
#include "render/ext/AtomicEffectData.h"
#include "render/world/fs/RtDict.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/uvanim/RpUVAnim.h"
#include "tools/assetc/UVAnimStep.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using ED::CModel;
using QNRw::SAtomicEffectData;

// Collects the clump's atomics in the order RenderWare visits them. The callback has no captures,
// as it must convert to a plain function pointer, so the vector travels through the data pointer.
// Returning the atomic keeps the walk going; a null would stop it.
std::vector<RpAtomic*> Atomics(RpClump* clump) {
    std::vector<RpAtomic*> atomics;
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* atomic, void* data) {
            static_cast<std::vector<RpAtomic*>*>(data)->push_back(atomic);
            return atomic;
        },
        &atomics);
    return atomics;
}

// Counts the frame and everything below it by recursing into each child along the sibling chain.
// Siblings of the frame passed in are not counted, and a null frame gives 0.
int CountFrames(RwFrame* frame) {
    int count = frame ? 1 : 0;
    for (RwFrame* child = frame ? frame->child : nullptr; child; child = child->next)
        count += CountFrames(child);
    return count;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A flat triangle 4 wide in x and 1 high in z: radius 2, height 1.
const char* const Triangle =
    "frame F\nmaterial M\ngeometry G\nvertex G -2 0 0\nvertex G 2 0 0\nvertex G 0 0 1\n"
    "triangle G 0 1 2 M\natomic F G\n";

// A box on the root frame and a second atomic on a child frame carrying `property`.
std::string WithGroundAtomic(const std::string& property) {
    // The two atomics can be told apart by their frame: the body hangs on the clump's root frame,
    // the flat box on the child. The tests below rely on that to see which one was removed or
    // flagged.
    return "frame Root\nframe Ground parent Root\nproperty Ground " + property +
           "\nmaterial M\ngeometry Body\nbox Body M 1 1 1\ngeometry Flat\nbox Flat M 3 3 0.01\n"
           "atomic Root Body\natomic Ground Flat\n";
}

// A body skinned to three bones below the root frame; `extra` adds lines.
std::string Skinned(const std::string& extra = "") {
    // Four frames in all, the root and a chain of three bones, which is the number the frame
    // counts below start from. The text ends after a complete line, so `extra` can add further
    // geometry and atomics.
    return "frame Root\nframe Pelvis parent Root position 0 0 0.9 bone 100 hierarchy\n"
           "frame Spine parent Pelvis position 0 0 0.15 bone 101\n"
           "frame Chest parent Spine position 0 0 0.25 bone 102\n"
           "material M\ngeometry Body normals uvsets 1\n"
           "tube Body M Pelvis 0 0 0.15 0.1\ntube Body M Spine 0 0 0.25 0.1\ntube Body M Chest 0 0 0.3 0.1\n"
           "skin Body Pelvis\natomic Root Body\n" +
           extra;
}

class ModelLoad : public DisplayTest::ModelEngine {
protected:
    void SetUp() override { StartEngine(); }
};

// `configured` is the text placed inside the SelectionRadius element, and `expected` is the radius
// for a model that itself measures 2.
struct SelectionCase {
    const char* name;
    const char* configured;
    float expected;
};

class ModelSelectionRadius : public ModelLoad, public testing::WithParamInterface<SelectionCase> {};

// A negative entry is a factor for the model's radius, so -1.5 gives 1.5 * 2 = 3. Zero gives the
// model's own 2, and a positive entry such as 7 is taken as it is. The offset comes out as 5 in
// every row, so it does not depend on how the radius was found.
TEST_P(ModelSelectionRadius, ComesFromTheEntryOrTheModelsRadius) {
    SetModels(std::string("<root><Model id=\"Flat\"><SelectionRadius>") + GetParam().configured +
              "</SelectionRadius><SelectionOffsetX>5</SelectionOffsetX></Model></root>");
    WriteModel("Flat", Triangle);
    const auto model = Load("Flat");
    ASSERT_NE(model, nullptr);
    EXPECT_FLOAT_EQ(model->radius, 2.0f);
    EXPECT_FLOAT_EQ(model->height, 1.0f);
    EXPECT_FLOAT_EQ(model->selectionRadius, GetParam().expected);
    EXPECT_FLOAT_EQ(model->selectionOffsetX, 5.0f);
}

INSTANTIATE_TEST_SUITE_P(Rows, ModelSelectionRadius,
                         testing::Values(SelectionCase{"AMultipleOfTheRadius", "-1.5", 3.0f},
                                         SelectionCase{"TheRadiusAtZero", "0", 2.0f},
                                         SelectionCase{"TheConfiguredValue", "7", 7.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The bytes of a float in the file.
std::string FloatBytes(float value) {
    // The bytes are in the machine's own order, so a search with them finds a value only in a file
    // that stores its floats in that order.
    return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
}

// Vertex 0 gets the NaN in x and z, vertex 3 the infinity in y, and only the second triangle uses
// them. The other three vertices are those of the plain triangle, so radius 2 and height 1 must
// come out again. A NaN or an infinity let into the measure would spoil both.
TEST_F(ModelLoad, PositionsThatAreNotNumbersAreLeftOutOfTheMeasure) {
    // The triangle above and a second one whose marked co-ordinates become a NaN and an infinity in the file.
    QNTools::CModelDescription description;
    std::string error;
    ASSERT_TRUE(QNTools::ParseModelDescription(
        "frame F\nmaterial M\ngeometry G\nvertex G 1234.5 0 1234.5\nvertex G -2 0 0\nvertex G 2 0 0\n"
        "vertex G 0 2345.5 1\nvertex G 0 0 1\ntriangle G 1 2 4 M\ntriangle G 0 3 4 M\natomic F G\n",
        description, error))
        << error;
    std::string bytes = QNTools::WriteModel(description, error);
    // The description is written with ordinary numbers as marks, which are then swapped in the
    // finished bytes. Both marks are exact in a float, so their byte patterns are predictable, and
    // no other co-ordinate uses them.
    for (const auto& [mark, value] : {std::pair{1234.5f, std::numeric_limits<float>::quiet_NaN()},
                                      std::pair{2345.5f, std::numeric_limits<float>::infinity()}}) {
        // Starts from the front after every replacement and ends when no mark is left. It does
        // end, because the bytes put in never contain the mark. The length stays the same, so the
        // file's chunk sizes remain right.
        for (size_t at = bytes.find(FloatBytes(mark)); at != std::string::npos; at = bytes.find(FloatBytes(mark)))
            bytes.replace(at, sizeof(float), FloatBytes(value));
    }
    dir.WriteFile("data/graphics/models/Damaged.dff", bytes);
    SetModels("<root><Model id=\"Damaged\"/></root>");
    const auto model = Load("Damaged");
    ASSERT_NE(model, nullptr);
    EXPECT_FLOAT_EQ(model->radius, 2.0f);
    EXPECT_FLOAT_EQ(model->height, 1.0f);
}

// Of the two atomics only the one on the root frame is left, and `firstAtomic` must point to it
// and not to the removed one. What the decal needs later is kept in the record and reached through
// GetDoodadDecal.
TEST_F(ModelLoad, ADoodadDecalAtomicIsRemovedAndItsDescriptionKept) {
    SetModels("<root><Model id=\"Tree\"/></root>");
    WriteModel("Tree", WithGroundAtomic("decal=Doodad"));
    const auto model = Load("Tree");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->GetDoodadDecal(), nullptr);
    const std::vector<RpAtomic*> atomics = Atomics(model->GetClump());
    ASSERT_EQ(atomics.size(), 1u);
    EXPECT_EQ(RpAtomicGetFrame(atomics[0]), RpClumpGetFrame(model->GetClump()));
    EXPECT_EQ(model->firstAtomic, atomics[0]);
}

// The decal scale of 2 applies only where the entry gives no selection radius: Hall gets twice its
// own radius, while Hut keeps its configured 4 and not 8. The display properties are read before
// the models are loaded, since the scale is needed during loading.
TEST_F(ModelLoad, AnotherDecalAtomicStaysForTheDecalPassAndWidensTheSelection) {
    displayProps = ReadDisplayProps("<root><SelectionRadiusScaleForModelsWithDecal>2"
                                    "</SelectionRadiusScaleForModelsWithDecal></root>");
    SetModels("<root><Model id=\"Hall\"/><Model id=\"Hut\"><SelectionRadius>4</SelectionRadius></Model></root>");
    WriteModel("Hall", WithGroundAtomic("decal=Road"));
    WriteModel("Hut", WithGroundAtomic("decal=Road"));
    const auto hall = Load("Hall");
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->GetDoodadDecal(), nullptr);
    int decals = 0;
    for (RpAtomic* atomic : Atomics(hall->GetClump())) {
        // The decal is recognised by hanging on a frame other than the clump's root. It must carry
        // Flag20 and have lost rpATOMICRENDER, which keeps it out of the normal clump rendering;
        // the body must show the opposite on both counts.
        const bool decal = RpAtomicGetFrame(atomic) != RpClumpGetFrame(hall->GetClump());
        decals += decal;
        EXPECT_EQ((QNRw::GetAtomicEffectData(atomic)->flags & SAtomicEffectData::Flag20) != 0, decal);
        EXPECT_EQ((atomic->object.object.flags & rpATOMICRENDER) == 0, decal);
    }
    EXPECT_EQ(decals, 1);
    EXPECT_FLOAT_EQ(hall->selectionRadius, 2.0f * hall->radius);
    const auto hut = Load("Hut");
    ASSERT_NE(hut, nullptr);
    EXPECT_FLOAT_EQ(hut->selectionRadius, 4.0f);
}

// `name` is the model's id and file name as well as the test's name, because the prefix rule reads
// the id. `dataFlags` is the expected value of the two occlusion bits, 0x2 for a caster and 0x4
// for a receiver.
struct OcclusionCase {
    const char* name;
    const char* entry;
    uint8_t dataFlags;
};

class ModelOcclusion : public ModelLoad, public testing::WithParamInterface<OcclusionCase> {};

// The prefix needs its underscore, so CBx stays unmarked, and upper or lower case makes no
// difference. An entry can set the same caster bit for a name without the prefix.
TEST_P(ModelOcclusion, ThePrefixOrTheEntryMarksEveryAtomic) {
    SetModels(std::string("<root><Model id=\"") + GetParam().name + "\">" + GetParam().entry + "</Model></root>");
    WriteModel(GetParam().name, Triangle);
    const auto model = Load(GetParam().name);
    ASSERT_NE(model, nullptr);
    for (RpAtomic* atomic : Atomics(model->GetClump()))
        EXPECT_EQ(QNRw::GetAtomicEffectData(atomic)->flags & 0x06, GetParam().dataFlags);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ModelOcclusion,
    testing::Values(OcclusionCase{"CB_Wall", "", 0x2}, OcclusionCase{"pb_x", "", 0x2}, OcclusionCase{"Cb_y", "", 0x2},
                    OcclusionCase{"CBx", "", 0x0}, OcclusionCase{"Crate", "", 0x0},
                    OcclusionCase{"Rock", "<OcclusionCaster>true</OcclusionCaster>", 0x2},
                    OcclusionCase{"Ground", "<OcclusionReceiver>true</OcclusionReceiver>", 0x4}),
    [](const auto& info) { return std::string(info.param.name); });

// All three models are skinned and start with four frames. Serf has one atomic and no exception in
// its entry, so it is cut down to two frames and flagged. Knight keeps all four through its entry,
// Cart because its added box is a second atomic.
TEST_F(ModelLoad, AOneAtomicAnimatedModelLosesItsChildFramesUnlessTheEntrySaysNot) {
    SetModels("<root><Model id=\"Serf\"/><Model id=\"Knight\"><DoNotDestroyHierarchy>true</DoNotDestroyHierarchy>"
              "</Model><Model id=\"Cart\"/></root>");
    WriteModel("Serf", Skinned());
    WriteModel("Knight", Skinned());
    WriteModel("Cart", Skinned("geometry Box\nmaterial W\nbox Box W 1 1 1\natomic Root Box\n"));

    const auto serf = Load("Serf");
    ASSERT_NE(serf, nullptr);
    EXPECT_EQ(serf->flags & (CModel::FlagAnimated | CModel::FlagHierarchyCut),
              CModel::FlagAnimated | CModel::FlagHierarchyCut);
    EXPECT_EQ(CountFrames(RpClumpGetFrame(serf->GetClump())), 2);

    for (const char* name : {"Knight", "Cart"}) {
        const auto model = Load(name);
        ASSERT_NE(model, nullptr) << name;
        EXPECT_EQ(model->flags & (CModel::FlagAnimated | CModel::FlagHierarchyCut), CModel::FlagAnimated) << name;
        EXPECT_EQ(CountFrames(RpClumpGetFrame(model->GetClump())), 4) << name;
    }
}

// `flags` is compared with the whole flag word of the record, so an unexpected extra bit fails
// too. `alphaMode` is compared with the bits under 0xE0 in the object flags of each atomic.
struct FlagCase {
    const char* name;
    const char* entry;
    bool skinned;
    uint32_t flags;
    uint8_t alphaMode;
};

class ModelFlags : public ModelLoad, public testing::WithParamInterface<FlagCase> {};

TEST_P(ModelFlags, ComeFromTheEntryForStaticModelsOnly) {
    SetModels(std::string("<root><Model id=\"M\">") + GetParam().entry + "</Model></root>");
    WriteModel("M", GetParam().skinned ? Skinned() : std::string(Triangle));
    const auto model = Load("M");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->flags, GetParam().flags);
    for (RpAtomic* atomic : Atomics(model->GetClump()))
        EXPECT_EQ(atomic->object.object.flags & 0xE0, GetParam().alphaMode);
}

// The values add up from single settings. AlphaOnePass is 0x30 for blending, 0x40 for the one-pass
// distance and 0x800 for high quality only, together 0x870. The skinned row has only 0x404, the
// animated and hierarchy-cut bits, although its entry asks for blending, surface height and no
// shadow.
INSTANTIATE_TEST_SUITE_P(
    Rows, ModelFlags,
    testing::Values(
        FlagCase{"Plain", "", false, 0, 0}, FlagCase{"NoShadow", "<CastShadow>false</CastShadow>", false, 0x8, 0},
        FlagCase{"Alpha", "<UseAlphaBlending>true</UseAlphaBlending>", false, 0x30, 0x80},
        FlagCase{"AlphaOnePass",
                 "<UseAlphaBlending>true</UseAlphaBlending><OnePassAlphaBlendingDistance>10"
                 "</OnePassAlphaBlendingDistance><AlphaBlendHighQualityOnly>true</AlphaBlendHighQualityOnly>",
                 false, 0x870, 0xE0},
        FlagCase{"Surface", "<UseSurfaceHeight>true</UseSurfaceHeight><ShareShadowRaster>true</ShareShadowRaster>",
                 false, 0x202, 0},
        FlagCase{"SkinnedIgnoresThem",
                 "<UseAlphaBlending>true</UseAlphaBlending><UseSurfaceHeight>true</UseSurfaceHeight>"
                 "<CastShadow>false</CastShadow>",
                 true, 0x404, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The order of the calls decides the outcome. Stray is known to the id manager before the models
// file is read and so gets a default entry; Late is added afterwards and has none, although its
// file exists.
TEST_F(ModelLoad, AModelWithoutAnEntryOrAnIdIsNotRead) {
    modelIds->AddID("Stray", 0);
    SetModels("<root/>");
    modelIds->AddID("Late", 0);
    WriteModel("Late", Triangle);
    Log();
    EXPECT_EQ(Load("Late"), nullptr);
    EXPECT_EQ(Load("Unknown"), nullptr);
    EXPECT_EQ(Load(""), nullptr);
    // No file name in the log shows that the three loads were turned down before a file was looked
    // for, not after a failed read.
    EXPECT_EQ(Count(Log(), ".dff"), 0u);
    // An id the manager knew before the file was read has an entry with the defaults.
    WriteModel("Stray", Triangle);
    EXPECT_NE(Load("Stray"), nullptr);
}

// Covers two ways to fail: Broken has only the first half of its bytes, Missing has no file at
// all. Both entries ask for UV animation, so the loader deals with the current dictionary before
// it fails.
TEST_F(ModelLoad, AnUnreadableFileGivesNullAndLeavesNoUVAnimationDictionaryCurrent) {
    SetModels("<root><Model id=\"Broken\"><HasUVAnim>true</HasUVAnim></Model>"
              "<Model id=\"Missing\"><HasUVAnim>true</HasUVAnim></Model></root>");
    WriteModel("Broken", Triangle);
    const std::string bytes = QNTest::ReadFile(dir.Path() / "data/graphics/models/Broken.dff");
    dir.WriteFile("data/graphics/models/Broken.dff", bytes.substr(0, bytes.size() / 2));
    // Makes some dictionary current beforehand. The loader must leave null behind, not this one,
    // so the check would fail if the current dictionary were simply left alone.
    RtDict* earlier = RtDictSchemaCreateDict(RpUVAnimGetDictSchema());
    RtDictSchemaSetCurrentDict(RpUVAnimGetDictSchema(), earlier);
    Log();
    EXPECT_EQ(Load("Broken"), nullptr);
    EXPECT_EQ(RtDictSchemaGetCurrentDict(RpUVAnimGetDictSchema()), nullptr);
    EXPECT_EQ(Load("Missing"), nullptr);
    EXPECT_EQ(RtDictSchemaGetCurrentDict(RpUVAnimGetDictSchema()), nullptr);
    const std::string log = Log();
    EXPECT_NE(log.find("Broken.dff"), std::string::npos) << log;
    EXPECT_NE(log.find("Missing.dff"), std::string::npos) << log;
    // The dictionary was created here and is no longer current, so the test destroys it itself.
    RtDictDestroy(earlier);
}

TEST_F(ModelLoad, AUVAnimatedModelKeepsItsDictionaryAndShowsItsOwnTime) {
    SetModels("<root><Model id=\"BannerStrip\"><HasUVAnim>true</HasUVAnim></Model></root>");
    QNTools::CUVAnimDescription animations;
    std::string error;
    ASSERT_TRUE(QNTools::ParseUVAnimDescription(
        QNTest::ReadFile(Sources() / "data" / "graphics" / "src" / "uvanimations" / "BannerStrip.txt"), animations,
        error))
        << error;
    // The dictionary's file name is the model's id in lower case, and it has to be on disk before
    // the model is loaded.
    dir.WriteFile("data/graphics/animations/bannerstrip.uva", QNTools::WriteUVAnimDictionary(animations, error));
    WriteSampleModel("BannerStrip");
    const auto model = Load("BannerStrip");
    ASSERT_NE(model, nullptr);
    EXPECT_NE(model->GetUVAnimDictionary(), nullptr);
    EXPECT_EQ(RtDictSchemaGetCurrentDict(RpUVAnimGetDictSchema()), nullptr);
    int animated = 0;
    // The render callback must agree with the UV flag atomic by atomic: flagged ones draw through
    // RenderUVAnimatedAtomic, the rest keep RenderWare's default.
    for (RpAtomic* atomic : Atomics(model->GetClump())) {
        const bool uv = (atomic->object.object.flags & QNRw::AtomicFlagUVAnimated) != 0;
        animated += uv;
        EXPECT_EQ(atomic->renderCallBack, uv ? ED::RenderUVAnimatedAtomic : RpAtomicDefaultRender);
    }
    // Without at least one animated atomic the loop above would pass on a model whose animation
    // was never attached.
    EXPECT_GT(animated, 0);
}

TEST_F(ModelLoad, TheClumpExtensionNamesTheRecordAndCopiesGoWithClones) {
    SetModels("<root><Model id=\"Flat\"/></root>");
    WriteModel("Flat", Triangle);
    const auto model = Load("Flat");
    ASSERT_NE(model, nullptr);
    ED::SClumpDisplayData* data = ED::GetClumpDisplayData(model->GetClump());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->model, model.get());
    EXPECT_EQ(data->entityId, 0u);
    // The height counts only together with its flag, so both are set; hasGroundHeight below is
    // read from them.
    data->groundHeight = 12.5f;
    data->flags = ED::SClumpDisplayData::FlagGroundHeight;

    // The display logic's walk reads it.
    model->flags = CModel::FlagOffLogicList;
    // The squared distance is passed on without taking a root: 400 here, for a distance of 20,
    // arrives as 400 in `onePassDistance`.
    model->onePassDistanceSquared = 400.0f;
    ED::SClumpDisplayInfo info;
    ED::GetClumpExtensionInfo().Get(model->GetClump(), info);
    EXPECT_TRUE(info.hasGroundHeight);
    EXPECT_EQ(info.groundHeight, 12.5f);
    EXPECT_EQ(info.modelFlags, CModel::FlagOffLogicList);
    EXPECT_EQ(info.onePassDistance, 400.0f);

    // A clone carries its own extension data, filled from the source clump, so it names the same
    // record and has the height set above. The clone belongs to the caller, who destroys it.
    RpClump* clone = ED::CloneClump(*model);
    ASSERT_NE(clone, nullptr);
    const ED::SClumpDisplayData* copy = ED::GetClumpDisplayData(clone);
    EXPECT_EQ(copy->model, model.get());
    EXPECT_EQ(copy->groundHeight, 12.5f);
    EXPECT_EQ(Atomics(clone).size(), 1u);
    RpClumpDestroy(clone);

    // A clump that did not come from a model still has the extension, with a null record and zero
    // flags, and the display logic must be able to read it without a record.
    RpClump* fresh = RpClumpCreate();
    EXPECT_EQ(ED::GetClumpDisplayData(fresh)->model, nullptr);
    ED::SClumpDisplayInfo none;
    ED::GetClumpExtensionInfo().Get(fresh, none);
    EXPECT_FALSE(none.hasGroundHeight);
    EXPECT_EQ(none.modelFlags, 0u);
    EXPECT_EQ(ED::GetClumpDisplayData(fresh)->flags, 0u);
    RpClumpDestroy(fresh);
    EXPECT_EQ(ED::GetClumpDisplayData(nullptr), nullptr);
    // A record without a clump has nothing to copy, so the clone is null.
    EXPECT_EQ(ED::CloneClump(CModel(nullptr)), nullptr);
}

// Names that cannot be found, an empty name and a null all give null. The free functions must
// accept that null, so callers may release what they got without checking it first.
TEST_F(ModelLoad, MissingAnimationsAndTexturesAreNull) {
    EXPECT_EQ(ED::LoadAnimation("Nothing"), nullptr);
    EXPECT_EQ(ED::LoadAnimation(""), nullptr);
    EXPECT_EQ(ED::LoadTexture("Nothing"), nullptr);
    EXPECT_EQ(ED::LoadTexture(nullptr), nullptr);
    ED::FreeAnimation(nullptr);
    ED::FreeTexture(nullptr);
}

}  // namespace
