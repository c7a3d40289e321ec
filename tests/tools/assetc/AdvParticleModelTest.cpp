// The advanced particle samples as the asset tool writes them: the same bytes
// on every run, emitters that read back with the classes, shapes, triggers,
// keys and frames they describe, and descriptions the step refuses.
#include "render/core/RwChunk.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/core/RwTexture.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpClumpStream.h"
#include "render/world/particles/RpPrtAdv.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/particles/RpPrtStdProperties.h"
#include "support/TempDir.h"
#include "tools/assetc/AssetEngine.h"
#include "tools/assetc/ModelBuilder.h"
#include "tools/assetc/ModelDescription.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Stands in for reading texture files: it makes a texture that has the wanted name and no picture,
// so the samples can be read back without image files.
RwTexture* AdvParticleTexture(const char* name, const char*) {
    RwTexture* texture = RwTextureCreate(nullptr);
    if (texture)
        RwTextureSetName(texture, name);
    return texture;
}

// Takes a description through the parser and the writer to the bytes of a model. An empty result
// means that one of the two refused it, and `error` then holds the reason.
std::string AdvParticleWritten(const std::string& text, std::string& error) {
    QNTools::CModelDescription model;
    if (!QNTools::ParseModelDescription(text, model, error))
        return "";
    return QNTools::WriteModel(model, error);
}

// Builds one of the description files in this process, without starting the tool. A failure is
// reported here with the name and the reason, and the caller goes on with empty bytes.
std::string Sample(const char* name) {
    std::string error;
    const std::string bytes =
        AdvParticleWritten(QNTest::ReadFile(fs::path(QN_TEST_MODEL_SOURCES) / (std::string(name) + ".txt")), error);
    EXPECT_FALSE(bytes.empty()) << name << ": " << error;
    return bytes;
}

RpClump* AdvParticleClump(const std::string& bytes) {
    // The memory stream wants a pointer to non-const bytes. It is opened for reading, so the cast
    // does not lead to writes into the string.
    RwMemory memory = {reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())), uint32_t(bytes.size())};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    uint32_t length = 0;
    // The search moves the stream to the clump's data and gives its length, which the reader
    // needs. Without such a chunk the result is null. The caller owns the clump and has to destroy
    // it.
    RpClump* clump =
        RwStreamFindChunk(stream, RpChunkClump, &length, nullptr) ? RpClumpStreamRead(stream, length) : nullptr;
    RwStreamClose(stream, nullptr);
    return clump;
}

// Gathers the emitters of the clump's atomics in the order in which the engine walks them. The
// callbacks are plain function pointers and cannot capture, so the list travels as their void
// pointer. The emitters belong to the clump and must not be used after it is destroyed.
std::vector<RpPrtStdEmitter*> Emitters(RpClump* clump) {
    std::vector<RpPrtStdEmitter*> found;
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* atomic, void* data) {
            RpPrtStdAtomicForAllEmitters(
                atomic,
                [](RpAtomic*, RpPrtStdEmitter* emitter, void* list) {
                    static_cast<std::vector<RpPrtStdEmitter*>*>(list)->push_back(emitter);
                    return emitter;
                },
                data);
            return atomic;
        },
        &found);
    return found;
}

class AdvParticleModel : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Started());
        // Set after the engine has started and before any sample is read, so that textures named
        // in a model come from AdvParticleTexture.
        RwTextureSetReadCallBack(AdvParticleTexture);
    }
    // Made before SetUp and destroyed after the test body, so clumps have to be destroyed within
    // the test, while the engine is still there.
    QNTools::CAssetEngine engine;
};

TEST_F(AdvParticleModel, TheToolWritesTheSameBytesOnEveryRun) {
    QNTest::TempDir dir;
    for (const char* name : {"Fountain", "Sparkle", "Comet"}) {
        const fs::path source = fs::path(QN_TEST_MODEL_SOURCES) / (std::string(name) + ".txt");
        const fs::path output = dir.Path() / (std::string(name) + ".dff");
        // The paths are quoted because they may hold spaces.
        const std::string command =
            std::string("\"") + QN_TEST_ASSETC + "\" \"" + source.string() + "\" \"" + output.string() + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // The tool's file is compared with a model built in this process, and that one with a
        // second build. Bytes that came from addresses or memory left unset would differ between
        // them.
        const std::string bytes = Sample(name);
        EXPECT_EQ(QNTest::ReadFile(output), bytes) << name;
        EXPECT_EQ(Sample(name), bytes) << name;
    }
}

TEST_F(AdvParticleModel, TheSamplesReadBackWithTheirShapesTriggersKeysAndFrames) {
    RpClump* fountain = AdvParticleClump(Sample("Fountain"));
    ASSERT_NE(fountain, nullptr);
    const std::vector<RpPrtStdEmitter*> water = Emitters(fountain);
    ASSERT_EQ(water.size(), 1u);
    // The shape sits in one byte of the emitter class id, so it is shifted down and masked before
    // it is compared.
    EXPECT_EQ((water[0]->emtClass->id >> RpPrtAdvShapeShift) & 0xFF, RpPrtAdvShapeCircle);
    const auto* circle = RpPrtStdEmitterGet<RpPrtAdvCircle>(water[0], rpPRTADVPROPERTYCODEEMITTERCIRCLE);
    // Null would mean that the emitter does not have the property; the assert stops the test
    // before its fields are read.
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->radius, 0.3f);
    EXPECT_EQ(circle->useCircleDirection, 1);
    const auto* keys = RpPrtStdEmitterGet<RpPrtAdvEmitterColorKeys>(water[0], rpPRTADVPROPERTYCODEEMITTERPRTCOLORKEYS);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->numKeys, 2);
    // The emitters in `water` and the property pointers go with the clump, so it is destroyed
    // after the last check.
    RpClumpDestroy(fountain);

    RpClump* sparkle = AdvParticleClump(Sample("Sparkle"));
    ASSERT_NE(sparkle, nullptr);
    const std::vector<RpPrtStdEmitter*> glints = Emitters(sparkle);
    ASSERT_EQ(glints.size(), 1u);
    const auto* list = RpPrtStdEmitterGet<RpPrtAdvPointList>(glints[0], rpPRTADVPROPERTYCODEEMITTERPOINTLIST);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->numPoints, 5);
    EXPECT_EQ(list->random, 1);
    const auto* frames = RpPrtStdEmitterGet<RpPrtAdvEmitterTexFrames>(glints[0], rpPRTADVPROPERTYCODEEMITTERPRTTEXFRAMES);
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames->numFrames, 4);
    // The frames also have to show as a bit in the particle class id, apart from the property data
    // checked above.
    EXPECT_NE(glints[0]->prtClass->id & RpPrtAdvClassTexFrames, 0);
    RpClumpDestroy(sparkle);

    RpClump* comet = AdvParticleClump(Sample("Comet"));
    ASSERT_NE(comet, nullptr);
    const std::vector<RpPrtStdEmitter*> parts = Emitters(comet);
    ASSERT_EQ(parts.size(), 2u);
    // The bit for particles that are emitters is expected on the first of the two, the one whose
    // `next` leads to the other.
    EXPECT_NE(parts[0]->emtClass->id & RpPrtAdvClassPrtEmitter, 0);
    EXPECT_EQ(parts[0]->next, parts[1]);  // the trail follows its heads on the ring
    EXPECT_EQ(parts[1]->flag & 0x08u, 0u);
    EXPECT_NE(parts[0]->flag & 0x08u, 0u);
    RpClumpDestroy(comet);
}

// One description to refuse: the test's name, the lines added to a valid model, and a piece of
// text that the error has to hold. GoogleTest allows only letters, digits and underscores in such
// names.
struct SBadCase {
    const char* name;
    const char* lines;
    const char* error;
};

class AdvParticleBadDescription : public testing::TestWithParam<SBadCase> {
protected:
    // No texture callback is set here, since these tests read no model back.
    void SetUp() override { ASSERT_TRUE(engine.Started()); }
    QNTools::CAssetEngine engine;
};

TEST_P(AdvParticleBadDescription, IsRefusedWithItsReason) {
    // The lines in front are a small model with one emitter, so what is left to refuse is the
    // advanced setting of the case.
    const std::string text = std::string("frame F\nmaterial M\ngeometry G\nbox G M 1 1 1\natomic F G\nemitter F\n") +
                             GetParam().lines;
    std::string error;
    // Both steps are run, so a case passes whether the parser or the writer refuses it.
    EXPECT_TRUE(AdvParticleWritten(text, error).empty());
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

// Points need the word for their order and then numbers in threes: "sequential 1 2" is one number
// short and "1 2 3" lacks the order. In DirectionsForOtherPoints three numbers make one point,
// while six make two directions, so the counts do not agree.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdvParticleBadDescription,
    testing::Values(SBadCase{"KeysWithoutColours", "advanced colourkey 0.5 0 1 1 1 1 0 0 0 0\n", "colours"},
                    SBadCase{"FramesWithoutUvs", "advanced frame 0 0 0 0 0 0 1 1 0 0\n", "uvs"},
                    SBadCase{"PointsNotTriples", "advanced points sequential 1 2\n", "points"},
                    SBadCase{"PointsWithoutOrder", "advanced points 1 2 3\n", "points"},
                    SBadCase{"DirectionsForOtherPoints",
                             "advanced points random 1 2 3 pointdirections 0 1 0 1 0 0\n", "directions"},
                    SBadCase{"UnknownSetting", "advanced cone 1\n", "unknown advanced setting"}),
    [](const testing::TestParamInfo<SBadCase>& info) { return std::string(info.param.name); });

// An advanced line changes the emitter given before it. Here there is just a frame, so it has
// nothing to work on.
TEST_F(AdvParticleModel, AnAdvancedLineBeforeAnyEmitterIsRefused) {
    std::string error;
    EXPECT_TRUE(AdvParticleWritten("frame F\nadvanced triggered\n", error).empty());
    EXPECT_NE(error.find("before any emitter"), std::string::npos) << error;
}

}  // namespace
