// The material-effect sample models: written by the asset tool and read back
// with their kinds, coefficients and blend pairs.
#include "render/core/RpGeometry.h"
#include "render/core/RwChunk.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpClumpStream.h"
#include "support/TempDir.h"
#include "tools/assetc/AssetEngine.h"
#include "tools/assetc/ModelBuilder.h"
#include "tools/assetc/ModelDescription.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// One row per sample model. What coefficient means depends on kind: it is the environment value
// for a plain environment map and the bump value for the two bump kinds, where envCoefficient
// carries the second value of the combined effect. The blend pair is compared just for the dual
// rows; the other rows leave it at zero.
struct EffectRow {
    const char* model;
    uint32_t kind;
    float coefficient;  // bump or environment
    float envCoefficient;
    uint32_t source;
    uint32_t destination;
};

class AssetMatFx : public testing::TestWithParam<EffectRow> {};

// Reads a clump from bytes held in memory, or returns null when no clump chunk is found or its
// read fails. The stream gets a pointer to the string's own buffer, so bytes must outlive the
// call; the const_cast is there because RwMemory wants a mutable pointer, though the stream is
// opened for reading. The caller destroys the clump.
RpClump* MatFxClump(const std::string& bytes) {
    RwMemory memory = {reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())), uint32_t(bytes.size())};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    uint32_t length = 0;
    RpClump* clump = RwStreamFindChunk(stream, RpChunkClump, &length, nullptr) ? RpClumpStreamRead(stream, length)
                                                                               : nullptr;
    RwStreamClose(stream, nullptr);
    return clump;
}

RpAtomic* MatFxFirstAtomic(RpAtomic* atomic, void* data) {
    *static_cast<RpAtomic**>(data) = atomic;
    // A null return ends the walk over the clump's atomics, so data keeps the first one instead of
    // being overwritten by later ones.
    return nullptr;
}

TEST_P(AssetMatFx, SampleModelReadsBackWithItsEffect) {
    const EffectRow& row = GetParam();
    // Declared ahead of the clump and in scope to the end of the test, so the engine is still
    // running when RpClumpDestroy is called.
    QNTools::CAssetEngine engine;
    ASSERT_TRUE(engine.Started());
    QNTools::CModelDescription model;
    std::string error;
    const fs::path source = fs::path(QN_TEST_MODEL_SOURCES) / (std::string(row.model) + ".txt");
    ASSERT_TRUE(QNTools::ParseModelDescription(QNTest::ReadFile(source), model, error)) << error;
    const std::string bytes = QNTools::WriteModel(model, error);
    ASSERT_FALSE(bytes.empty()) << error;
    RpClump* clump = MatFxClump(bytes);
    ASSERT_NE(clump, nullptr);
    RpAtomic* atomic = nullptr;
    RpClumpForAllAtomics(clump, MatFxFirstAtomic, &atomic);
    // The pointer began as null and the callback is its sole writer, so this fails for a clump
    // that holds no atomic.
    ASSERT_NE(atomic, nullptr);
    // Bump and environment maps need the effect pipelines; dual textures the game's own draw.
    EXPECT_EQ(RpMatFXAtomicQueryEffects(atomic) != 0, row.kind <= rpMATFXEFFECTBUMPENVMAP);
    ASSERT_EQ(atomic->geometry->matList.numMaterials, 1);
    const RpMaterial* material = atomic->geometry->matList.materials[0];
    EXPECT_EQ(RpMatFXMaterialGetEffectKind(material), row.kind);
    switch (row.kind) {
    case rpMATFXEFFECTBUMPMAP:
        EXPECT_FLOAT_EQ(RpMatFXMaterialGetBumpCoefficient(material), row.coefficient);
        break;
    case rpMATFXEFFECTBUMPENVMAP:
        EXPECT_FLOAT_EQ(RpMatFXMaterialGetBumpCoefficient(material), row.coefficient);
        EXPECT_FLOAT_EQ(RpMatFXMaterialGetEnvCoefficient(material), row.envCoefficient);
        break;
    case rpMATFXEFFECTENVMAP:
        EXPECT_FLOAT_EQ(RpMatFXMaterialGetEnvCoefficient(material), row.coefficient);
        break;
    // Dual rows land here. The pair is handed back through s and d, so CrateDualBlend must yield 5
    // as source and 6 as destination.
    default: {
        uint32_t s = 0, d = 0;
        EXPECT_NE(RpMatFXMaterialGetDualBlendModes(material, &s, &d), nullptr);
        EXPECT_EQ(s, row.source);
        EXPECT_EQ(d, row.destination);
    }
    }
    RpClumpDestroy(clump);
}

// The last argument names each case after its model, so a failure shows as
// SampleModelReadsBackWithItsEffect/CrateBump rather than a number. GoogleTest needs these names
// to be unique and made of letters, digits or underscores, which also limits how a new model can
// be named here.
INSTANTIATE_TEST_SUITE_P(Models, AssetMatFx,
                         testing::Values(EffectRow{"CrateBump", rpMATFXEFFECTBUMPMAP, 0.8f, 0, 0, 0},
                                         EffectRow{"CrateEnvSphere", rpMATFXEFFECTENVMAP, 0.5f, 0, 0, 0},
                                         EffectRow{"CrateEnvCube", rpMATFXEFFECTENVMAP, 0.5f, 0, 0, 0},
                                         EffectRow{"CrateBumpEnv", rpMATFXEFFECTBUMPENVMAP, 0.8f, 0.4f, 0, 0},
                                         EffectRow{"CrateDual", rpMATFXEFFECTDUAL, 0, 0, 9, 1},
                                         EffectRow{"CrateDualBlend", rpMATFXEFFECTDUAL, 0, 0, 5, 6},
                                         EffectRow{"CrateDualAdd", rpMATFXEFFECTDUAL, 0, 0, 2, 2}),
                         [](const testing::TestParamInfo<EffectRow>& info) { return info.param.model; });

TEST(AssetMatFxLines, BumpEnvNeedsBothTexturesAndKnowsItsCoefficients) {
    // A description that is complete but for its effect line. Each case below appends one such
    // line, so the result of the parse hangs on that line alone.
    const std::string head = "frame Root\nmaterial Wood texture crate\ngeometry Box normals uvsets 1\n"
                             "box Box Wood 1 1 1\natomic Root Box\n";
    QNTools::CModelDescription model;
    std::string error;
    // One texture is given where the combined effect needs two, and the message has to name the
    // effect.
    EXPECT_FALSE(QNTools::ParseModelDescription(head + "effect Wood bumpenv Samples\\Noise\n", model, error));
    EXPECT_NE(error.find("bumpenv"), std::string::npos) << error;
    QNTools::CModelDescription good;
    // The coefficients come environment first, the reverse of the order in EffectRow, and have
    // different values, so mixing up the two keywords would show in the checks below.
    ASSERT_TRUE(QNTools::ParseModelDescription(
        head + "effect Wood bumpenv Samples\\Noise Samples\\Sky envcoefficient 0.25 coefficient 2\n", good, error))
        << error;
    ASSERT_EQ(good.materials.size(), 1u);
    EXPECT_EQ(good.materials[0].effect, uint32_t(rpMATFXEFFECTBUMPENVMAP));
    EXPECT_EQ(good.materials[0].effectTexture, "Samples\\Noise");
    EXPECT_EQ(good.materials[0].envTexture, "Samples\\Sky");
    EXPECT_FLOAT_EQ(good.materials[0].envCoefficient, 0.25f);
    EXPECT_FLOAT_EQ(good.materials[0].coefficient, 2.0f);
    // A fresh description again, so nothing parsed earlier can play a part. Here x stands where a
    // number belongs; the refusal is checked, not its wording.
    QNTools::CModelDescription bad;
    EXPECT_FALSE(
        QNTools::ParseModelDescription(head + "effect Wood bump Samples\\Noise envcoefficient x\n", bad, error));
}

}  // namespace
