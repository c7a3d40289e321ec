/*
 * Checks UV animations from text to matrix. The BannerStrip animation and model descriptions are
 * parsed, written to dictionary and model bytes, and read back through engine streams; the
 * matrices the engine then puts on the material are compared with values worked out here from the
 * parsed keys. The dictionary has to be the schema's current one while the clump is read, so it is
 * loaded first. A parameterised suite gives the parser bad descriptions and compares the whole
 * error text.
 */
#include "render/core/RwChunk.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/world/fs/RtDict.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpClumpStream.h"
#include "render/core/RpGeometry.h"
#include "render/world/uvanim/RpUVAnim.h"
#include "support/TempDir.h"
#include "tools/assetc/AssetEngine.h"
#include "tools/assetc/ModelBuilder.h"
#include "tools/assetc/ModelDescription.h"
#include "tools/assetc/UVAnimStep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using QNTools::CUVAnimDescription;

// The macro names the models directory, and its parent holds both "uvanimations" and "models". The
// macro must not end in a separator: parent_path() of "a/models/" is "a/models", not "a".
fs::path Sources() {
    return fs::path(QN_TEST_MODEL_SOURCES).parent_path();
}

// Finds the first chunk of the wanted kind in the bytes and hands `read` the stream, placed at the
// chunk's content, with the content's length. Gives null when there is no such chunk or `read`
// fails. The caller owns the result.
template <typename T, typename Read>
T* UVAnimFromBytes(const std::string& bytes, uint32_t chunk, Read read) {
    // RwMemory takes a non-const pointer, hence the cast; the stream is opened for reading only.
    // The string must stay alive until the stream is closed.
    RwMemory memory = {reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())), uint32_t(bytes.size())};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    uint32_t length = 0;
    T* result = RwStreamFindChunk(stream, chunk, &length, nullptr) ? read(stream, length) : nullptr;
    RwStreamClose(stream, nullptr);
    return result;
}

// The channel matrix of the node's keys at `time`, worked out in double.
struct Expected {
    // Only the x and y parts of three matrix rows; the test compares no others.
    double right[2], up[2], pos[2];
};

// Uses the first node alone and needs at least two keys, with different times in the pair it
// picks, or the division below has a zero divisor.
Expected FromKeys(const CUVAnimDescription::Animation& animation, double time) {
    const auto& keys = animation.nodes[0].keys;
    size_t i = 0;
    // Finds the pair of keys around `time` but stops at the last pair, so i + 1 stays a valid
    // index. With keys at 0, 0.5 and 1, time 0.5 gives i = 1 and t = 0, and time 1 gives i = 1 and
    // t = 1.
    while (i + 2 < keys.size() && keys[i + 1].first <= time)
        ++i;
    const double t = (time - keys[i].first) / (keys[i + 1].first - keys[i].first);
    double e[6];
    for (int k = 0; k < 6; ++k)
        e[k] = keys[i].second[size_t(k)] + (keys[i + 1].second[size_t(k)] - keys[i].second[size_t(k)]) * t;
    // A linear animation's six values are the matrix entries themselves: 1 0 0 1 0 0 is the
    // identity.
    if (!animation.param)
        return {{e[0], e[1]}, {e[2], e[3]}, {e[4], e[5]}};
    // Scale and shear, then a turn about the texture's centre.
    const double c = std::cos(e[0]), s = std::sin(e[0]);
    // Turns (x, y) by the angle e[0], in radians: a quarter turn takes (1, 0) to (0, 1).
    auto turn = [&](double x, double y, double* out) {
        out[0] = x * c - y * s;
        out[1] = x * s + y * c;
    };
    Expected m{};
    turn(e[1], e[3], m.right);
    turn(0, e[2], m.up);
    // The offset is moved so that the centre (0.5, 0.5) is the origin, turned, and moved back
    // below. With no offset, a quarter turn gives (-0.5, -0.5) -> (0.5, -0.5) -> (1, 0), which
    // keeps the texture's centre where it was.
    turn(e[4] - 0.5, e[5] - 0.5, m.pos);
    m.pos[0] += 0.5;
    m.pos[1] += 0.5;
    return m;
}

// Returning the atomic keeps the clump's walk going, and later matches overwrite earlier ones, so
// the last animated material found is the one kept. With none, the caller's null stays, and the
// test asserts on that.
RpAtomic* FirstAnimated(RpAtomic* atomic, void* data) {
    RpGeometry* geometry = atomic->geometry;
    for (int32_t i = 0; i < geometry->matList.numMaterials; ++i)
        if (RpUVAnimMaterialIsAnimated(geometry->matList.materials[i]))
            *static_cast<RpMaterial**>(data) = geometry->matList.materials[i];
    return atomic;
}

TEST(AssetUVAnim, BannerStripChannelsFollowTheirKeys) {
    // Declared first so that it is destroyed last, after everything below that needs a running
    // engine.
    QNTools::CAssetEngine engine;
    ASSERT_TRUE(engine.Started());
    CUVAnimDescription animations;
    std::string error;
    ASSERT_TRUE(QNTools::ParseUVAnimDescription(QNTest::ReadFile(Sources() / "uvanimations" / "BannerStrip.txt"),
                                                animations, error))
        << error;
    const std::string uva = QNTools::WriteUVAnimDictionary(animations, error);
    ASSERT_FALSE(uva.empty()) << error;
    QNTools::CModelDescription model;
    ASSERT_TRUE(QNTools::ParseModelDescription(QNTest::ReadFile(Sources() / "models" / "BannerStrip.txt"), model,
                                               error))
        << error;
    const std::string dff = QNTools::WriteModel(model, error);
    ASSERT_FALSE(dff.empty()) << error;

    RtDict* dictionary = UVAnimFromBytes<RtDict>(uva, RpUVAnimDictChunk, [](RwStream* s, uint32_t length) {
        return RtDictSchemaStreamReadDict(RpUVAnimGetDictSchema(), s, length);
    });
    ASSERT_NE(dictionary, nullptr);
    ASSERT_EQ(RtDictGetNumEntries(dictionary), 2);
    // The model's animations are looked up in the schema's current dictionary during the read, so
    // this must come before the clump is loaded.
    RtDictSchemaSetCurrentDict(RpUVAnimGetDictSchema(), dictionary);
    RpClump* clump = UVAnimFromBytes<RpClump>(dff, RpChunkClump, [](RwStream* s, uint32_t length) {
        return RpClumpStreamRead(s, length);
    });
    // Cleared as soon as the clump is read, so that the schema is not left pointing at a
    // dictionary destroyed at the end of the test.
    RtDictSchemaSetCurrentDict(RpUVAnimGetDictSchema(), nullptr);
    ASSERT_NE(clump, nullptr);
    RpMaterial* cloth = nullptr;
    RpClumpForAllAtomics(clump, FirstAnimated, &cloth);
    ASSERT_NE(cloth, nullptr);
    EXPECT_EQ(RpMatFXMaterialGetEffectKind(cloth), uint32_t(rpMATFXEFFECTDUALUVTRANSFORM));
    // No texture files here: the dual texture reads as none, its blends stay.
    uint32_t src = 0, dst = 0;
    EXPECT_NE(RpMatFXMaterialGetDualBlendModes(cloth, &src, &dst), nullptr);
    EXPECT_EQ(src, 5u);
    EXPECT_EQ(dst, 6u);
    for (float time : {0.0f, 0.5f, 1.0f}) {
        // Sets an absolute time, so the three passes do not add up. The matrices change only when
        // the interpolators are applied, which is why that call follows before they are read.
        RpUVAnimMaterialSetCurrentTime(cloth, time);
        RpUVAnimMaterialApplyInterpolators(cloth);
        RwMatrix* channels[2] = {nullptr, nullptr};
        ASSERT_NE(RpMatFXMaterialGetUVTransformMatrices(cloth, &channels[0], &channels[1]), nullptr);
        for (int c = 0; c < 2; ++c) {
            ASSERT_NE(channels[c], nullptr);
            // Channel c is checked against animation c of the description, so the order of the
            // animations in the text matters.
            const Expected e = FromKeys(animations.animations[size_t(c)], time);
            const RwMatrix& m = *channels[c];
            SCOPED_TRACE("channel " + std::to_string(c) + " at " + std::to_string(time));
            EXPECT_NEAR(m.right.x, e.right[0], 1e-5);
            EXPECT_NEAR(m.right.y, e.right[1], 1e-5);
            EXPECT_NEAR(m.up.x, e.up[0], 1e-5);
            EXPECT_NEAR(m.up.y, e.up[1], 1e-5);
            EXPECT_NEAR(m.pos.x, e.pos[0], 1e-5);
            EXPECT_NEAR(m.pos.y, e.pos[1], 1e-5);
        }
    }
    // The clump goes before the dictionary, because its material uses animations that came from
    // it.
    RpClumpDestroy(clump);
    RtDictDestroy(dictionary);
}

// Descriptions that fail name their line.
struct BadUVAnim {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* text;
    const char* error;
};

class AssetUVAnimRefuses : public testing::TestWithParam<BadUVAnim> {};

TEST_P(AssetUVAnimRefuses, WithTheReason) {
    CUVAnimDescription animations;
    std::string error;
    EXPECT_FALSE(QNTools::ParseUVAnimDescription(GetParam().text, animations, error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, AssetUVAnimRefuses,
    testing::Values(
        BadUVAnim{"KeyBeforeNode", "animation A linear 1\nkey 0 1 0 0 1 0 0\n", "line 2: key before the first node"},
        BadUVAnim{"NoEndKey", "animation A linear 1\nnode 0\nkey 0 1 0 0 1 0 0\n",
                       "animation \"A\": every node needs keys at 0 and at the duration"},
        BadUVAnim{"KeysOutOfOrder", "animation A param 1\nnode 1\nkey 0.5 0 1 1 0 0 0\nkey 0.2 0 1 1 0 0 0\n",
                       "line 4: keys go in time order within the duration"},
        BadUVAnim{"NineNodes", "animation A linear 1\nnode 0\nnode 0\nnode 0\nnode 0\nnode 0\nnode 0\nnode 0\n"
                                    "node 0\nnode 0\n",
                       "line 10: an animation has at most 8 nodes"}),
    [](const testing::TestParamInfo<BadUVAnim>& info) { return std::string(info.param.name); });

}  // namespace
