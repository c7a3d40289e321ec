/*
 * Checks that skin data survives its way through a stream in three forms: a geometry's own
 * extension, a legacy extension on an atomic, and the short native form. Each test starts from
 * bytes built by hand, feeds them to the reader and looks at the skin left on the geometry; the
 * first also writes the skin back and compares byte for byte. SkinBytes starts out as a valid skin
 * for three vertices, so a test changes only the fields it is about. Reads that must fail are
 * checked by their null result and by the geometry having no skin.
 */
#include "SkinEngine.h"

#include "../ModelBytes.h"

#include "render/core/RwError.h"
#include "render/world/anim/RpSkinStream.h"
#include "render/world/objects/RpChunkWriters.h"
#include "render/world/objects/RpClumpStream.h"
#include "render/core/RwFrameList.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

using SkinTest::SkinEngine;
using WorldTest::Chunk;
using WorldTest::Word;

// Copies the bit pattern instead of converting the value, so a float goes through Word like any
// integer and fractions stay exact.
std::string Float(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return Word(bits);
}

// The geometry extension of a skin, field by field, for a geometry of `vertices` vertices.
struct SkinBytes {
    int vertices = 3;
    uint8_t bones = 3;
    // A braced list of characters, because a string literal would end at the zero byte of bone 0.
    std::string used = {0, 1, 2};
    uint8_t maxWeights = 2;
    // One word per vertex, with slot 0 in the lowest byte: 0x0201 gives vertex 1 bone 1 in slot 0
    // and bone 2 in slot 1. The weights come in fours in the same slot order, so that bone 2 has
    // weight 0 there.
    std::vector<uint32_t> indices = {0x0100, 0x0201, 0x0002};
    std::vector<float> weights = {0.75f, 0.25f, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0};
    int32_t boneLimit = 3;
    int32_t meshes = 0;
    int32_t runs = 0;
    std::string split;

    std::string Bytes() const {
        // Four single bytes lead: bone count, length of the used list, maximum weights and a zero.
        // The second is taken from the list itself, so changing `used` keeps the layout
        // consistent.
        std::string bytes{char(bones), char(used.size()), char(maxWeights), 0};
        bytes += used;
        for (uint32_t word : indices)
            bytes += Word(word);
        for (float weight : weights)
            bytes += Float(weight);
        // Words 0, 5, 10 and 15 are the diagonal and hold 1; the others hold a tenth of the bone
        // number. Each bone's matrix thus differs, and one stored at the wrong index would show.
        for (int b = 0; b < bones; ++b)
            for (int w = 0; w < 16; ++w)
                bytes += Float(w % 5 == 0 ? 1.0f : float(b) * 0.1f);
        return bytes + Word(uint32_t(boneLimit)) + Word(uint32_t(meshes)) + Word(uint32_t(runs)) + split;
    }
    // Split data for one mesh: bone b in slot b, one run over all bones.
    SkinBytes& OneMeshSplit() {
        // The counts and the bytes of `split` must agree, since the reader finds each part by the
        // counts before it.
        meshes = 1;
        runs = 1;
        // Bytes 0 to 2 are the slots, 3 and 4 the mesh's first run and number of runs, 5 and 6 the
        // run's first bone and length. The malformed cases below change single bytes by these
        // positions.
        split = std::string{0, 1, 2} + std::string{0, 1} + std::string{0, char(bones)};
        return *this;
    }
};

// States the length as the size of the bytes given, so a shortened string is short in both the
// stream and the stated length. The result serves only as a success flag, compared with null.
RwStream* ReadSkin(RpGeometry* geometry, const std::string& bytes) {
    return WorldTest::ReadFrom<RwStream>(bytes, [&](RwStream* stream) {
        return RpSkinGeometryStreamRead(stream, int32_t(bytes.size()), geometry);
    });
}

TEST_F(SkinEngine, AWrittenSkinWithSplitDataReadsBackFieldForField) {
    RpGeometry* geometry = Geometry(3);
    const SkinBytes skinBytes = SkinBytes{}.OneMeshSplit();
    ASSERT_NE(ReadSkin(geometry, skinBytes.Bytes()), nullptr);
    const RpSkin* skin = RpSkinGeometryGetSkin(geometry);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->numBones, 3);
    EXPECT_EQ(skin->maxWeights, 2);
    EXPECT_EQ(skin->numMeshes, 1);
    EXPECT_EQ(skin->runs[0].count, 3);
    EXPECT_EQ(uintptr_t(skin->inverseMatrices) % 16, 0u);
    // Bone 2 has 2 * 0.1 in each place off the diagonal, the position included.
    EXPECT_EQ(skin->inverseMatrices[2].pos.x, 0.2f);

    const std::string written = WorldTest::Written(
        [geometry](RwStream* stream) { return RpSkinGeometryStreamWrite(stream, geometry) != nullptr; });
    EXPECT_EQ(written, skinBytes.Bytes());
    EXPECT_EQ(RpSkinGeometryStreamSize(geometry), int32_t(written.size()));
}

TEST_F(SkinEngine, WithoutMeshesTheExtensionEndsAfterTheThreeSplitWords) {
    RpGeometry* geometry = Geometry(3);
    ASSERT_NE(ReadSkin(geometry, SkinBytes{}.Bytes()), nullptr);
    // Header 4, used list 3, then 4 index bytes and 16 weight bytes per vertex, 64 bytes per
    // matrix and the three closing words: 271 in all.
    EXPECT_EQ(RpSkinGeometryStreamSize(geometry), 4 + 3 + 20 * 3 + 64 * 3 + 12);
    EXPECT_EQ(RpSkinGeometryGetSkin(geometry)->splitBlock, nullptr);
}

TEST_F(SkinEngine, AGeometryChunkCarriesItsSkinThroughTheModelStream) {
    RpGeometry* geometry = Geometry(3);
    ASSERT_NE(ReadSkin(geometry, SkinBytes{}.OneMeshSplit().Bytes()), nullptr);
    const std::string bytes =
        WorldTest::Written([geometry](RwStream* stream) { return RpGeometryStreamWrite(geometry, stream) != nullptr; });
    // The writer puts a 12-byte chunk header in front, while this reader starts behind it, hence
    // the cut.
    RpGeometry* read =
        WorldTest::ReadFrom<RpGeometry>(bytes.substr(12), [](RwStream* stream) { return RpGeometryStreamRead(stream); });
    ASSERT_NE(read, nullptr);
    geometries.push_back(read);
    const RpSkin* skin = RpSkinGeometryGetSkin(read);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->numMeshes, 1);
    // 48 bytes are 3 vertices of 4 floats.
    EXPECT_EQ(std::memcmp(skin->vertexBoneWeights, RpSkinGeometryGetSkin(geometry)->vertexBoneWeights, 48), 0);
}

TEST_F(SkinEngine, AMaximumWeightOfZeroComesFromTheWeightsReadAfterIt) {
    RpGeometry* geometry = Geometry(3);
    SkinBytes bytes;
    bytes.maxWeights = 0;
    bytes.weights[6] = 0.1f;  // vertex 1: (1, 0, 0.1, 0) counts to the third slot
    // Weights 4 to 7 belong to vertex 1, which ends as (0.6, 0.3, 0.1, 0). The other two vertices
    // use two slots at most, so the expected 3 can come only from this one.
    bytes.weights[4] = 0.6f;
    bytes.weights[5] = 0.3f;
    ASSERT_NE(ReadSkin(geometry, bytes.Bytes()), nullptr);
    EXPECT_EQ(RpSkinGeometryGetSkin(geometry)->maxWeights, 3);
}

// One way to spoil a valid skin. The name becomes part of the test's name, so it must be unique
// and made of letters, digits or underscores.
struct Malformed {
    const char* name;
    std::function<void(SkinBytes&)> damage;
    int cut = 0;  // bytes taken off the end
};

class SkinMalformed : public SkinEngine, public testing::WithParamInterface<Malformed> {};

TEST_P(SkinMalformed, FailsTheReadAndKeepsNoSkin) {
    RpGeometry* geometry = Geometry(3);
    SkinBytes skin;
    skin.OneMeshSplit();
    GetParam().damage(skin);
    // The damage comes before the bytes are built and the cut after, so a case can change fields,
    // shorten the result, or both.
    std::string bytes = skin.Bytes();
    bytes.resize(bytes.size() - size_t(GetParam().cut));
    EXPECT_EQ(ReadSkin(geometry, bytes), nullptr);
    EXPECT_EQ(RpSkinGeometryGetSkin(geometry), nullptr);
}

// Each case breaks one rule of a skin with 3 bones, 1 mesh and 1 run. RunPastTheBones moves the
// run's start to 2, so its 3 bones would reach 5. MeshRangePastTheRuns asks for 2 runs where 1
// exists. ArraysCutShort drops the split part and then 20 bytes: the 12 of the closing words and
// the last 8 of the final matrix.
INSTANTIATE_TEST_SUITE_P(
    Skin, SkinMalformed,
    testing::Values(
        Malformed{"MoreUsedBonesThanBones", [](SkinBytes& s) { s.used = {0, 1, 2, 2}; }},
        Malformed{"FiveWeights", [](SkinBytes& s) { s.maxWeights = 5; }},
        Malformed{"UsedBonePastTheBones", [](SkinBytes& s) { s.used[1] = 3; }},
        Malformed{"VertexBonePastTheBones", [](SkinBytes& s) { s.indices[1] = 0x0203; }},
        Malformed{"WeightedSecondBonePastTheBones", [](SkinBytes& s) { s.indices[0] = 0x0900; }},
        Malformed{"MeshCountOtherThanTheGeometrys", [](SkinBytes& s) {
                      s.meshes = 2;
                      // Two more bytes give the block the length two meshes need, 3 + 2 * 2 + 2 =
                      // 9, so it is not refused for being short.
                      s.split += std::string{0, 1};
                  }},
        Malformed{"NegativeRunCount", [](SkinBytes& s) { s.runs = -1; }},
        Malformed{"RunPastTheBones", [](SkinBytes& s) { s.split[5] = 2; }},
        Malformed{"MeshRangePastTheRuns", [](SkinBytes& s) { s.split[4] = 2; }},
        Malformed{"RemapPastTheBoneLimit", [](SkinBytes& s) { s.split[2] = 7; }},
        Malformed{"BoneLimitPastThePalette", [](SkinBytes& s) { s.boneLimit = 257; }},
        Malformed{"SplitBlockCutShort", [](SkinBytes&) {}, 1},
        Malformed{"ArraysCutShort", [](SkinBytes& s) { s.split.clear(), s.meshes = s.runs = 0; }, 20}),
    [](const testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

// A legacy atomic extension: bone count, spare word, vertex bones and weights, per bone 12 spare bytes and a matrix.
std::string LegacySkin(int32_t bones, const std::vector<uint32_t>& indices, const std::vector<float>& weights) {
    // A negative count is written as it is and adds no matrices, which lets a test send -1.
    std::string bytes = Word(uint32_t(bones)) + Word(0);
    for (uint32_t word : indices)
        bytes += Word(word);
    for (float weight : weights)
        bytes += Float(weight);
    for (int32_t b = 0; b < bones; ++b) {
        bytes += std::string(12, 'x');
        for (int w = 0; w < 16; ++w)
            bytes += Float(w % 5 == 0 ? 1.0f : 0.0f);
    }
    return bytes;
}

// An atomic chunk bound to geometry 0 with the given extension sub-chunks.
RpAtomic* ReadAtomic(RpGeometry* geometry, const std::string& extensions) {
    // The atomic's own chunk header is left out, as the reader is called behind it. Geometry index
    // 0 picks the only entry of the one-element array passed below.
    const std::string bytes =
        Chunk(RwChunkStruct, Word(0) + Word(0) + Word(rpATOMICRENDER) + Word(0)) + Chunk(RwChunkExtension, extensions);
    RwFrameList frames{};
    return WorldTest::ReadFrom<RpAtomic>(bytes, [&](RwStream* stream) {
        return AtomicStreamRead(&frames, &geometry, 1, stream, uint32_t(bytes.size()));
    });
}

constexpr uint32_t RightToRender = 0x1F;

TEST_F(SkinEngine, ALegacySkinAfterAGeometrySkinIsSkippedWholeAndTheNextSubChunkRead) {
    RpGeometry* geometry = Geometry(3);
    ASSERT_NE(ReadSkin(geometry, SkinBytes{}.Bytes()), nullptr);
    const RpSkin* before = RpSkinGeometryGetSkin(geometry);
    // A bone count no reader would take: only a skip gets past it.
    const std::string garbage = Word(0x7FFFFFFF) + std::string(40, '\xEE');
    // The skipped body is 44 bytes long. A skip of any other length would look for the next
    // sub-chunk's header in the wrong place.
    RpAtomic* atomic = ReadAtomic(geometry, Chunk(RpSkinPluginId, garbage) +
                                                Chunk(RightToRender, Word(RpSkinPluginId) + Word(3)));
    ASSERT_NE(atomic, nullptr);
    atomics.push_back(atomic);
    EXPECT_EQ(RpSkinGeometryGetSkin(geometry), before);
    EXPECT_EQ(RpSkinAtomicGetType(atomic), 1);
}

TEST_F(SkinEngine, ALegacySkinOnAPlainGeometryComputesWeightsAndUsedBones) {
    RpGeometry* geometry = Geometry(3);
    // This layout has no field for the maximum weights or the used bones, so both must come from
    // the vertices. Vertex 2 names bone 3 in its second slot with weight 0, and bone 2 is never
    // named, so it stays off the list though the skin has 4 bones.
    RpAtomic* atomic = ReadAtomic(geometry, Chunk(RpSkinPluginId, LegacySkin(4, {0x0003, 0x0103, 0x0300},
                                                                              {1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 1, 0, 0, 0})));
    ASSERT_NE(atomic, nullptr);
    atomics.push_back(atomic);
    const RpSkin* skin = RpSkinGeometryGetSkin(geometry);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->numBones, 4);
    EXPECT_EQ(skin->maxWeights, 2);
    // Bones 3, 1 and 0 carry weights; the list comes out sorted.
    EXPECT_EQ(std::vector<uint8_t>(skin->usedBones, skin->usedBones + skin->numUsedBones),
              (std::vector<uint8_t>{0, 1, 3}));
    EXPECT_EQ(RpSkinAtomicGetType(atomic), 1);
}

TEST_F(SkinEngine, LegacySkinsWithBadBoneCountsOrBonesFailTheAtomic) {
    const std::vector<float> weights = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // In turn: too many bones, a negative count, vertex 1 on bone 2 of a two-bone skin, and a body
    // that ends inside the first matrix, since the vertex data ends at byte 68 and the 12 spare
    // bytes at 80.
    for (const std::string& body : {LegacySkin(300, {0, 0, 0}, weights), LegacySkin(-1, {0, 0, 0}, weights),
                                    LegacySkin(2, {0, 2, 0}, weights), LegacySkin(2, {0, 0, 0}, weights).substr(0, 90)}) {
        // A fresh geometry for each body, so no result depends on the read before it.
        RpGeometry* geometry = Geometry(3);
        EXPECT_EQ(ReadAtomic(geometry, Chunk(RpSkinPluginId, body)), nullptr);
        EXPECT_EQ(RpSkinGeometryGetSkin(geometry), nullptr);
    }
}

// The header is spelled out rather than made with Chunk so that the version can be chosen. Its
// length, 8, covers the two words that follow.
std::string NativeSkin(int32_t platform, int32_t bones, uint32_t version) {
    return Word(RwChunkStruct) + Word(8) + Word(RwChunkVersionWord(version, 0)) + Word(uint32_t(platform)) +
           Word(uint32_t(bones));
}

TEST_F(SkinEngine, ANativeSkinKeepsItsBoneCountAndOtherPlatformsOrVersionsFail) {
    RpGeometry* geometry = Geometry(3);
    // The flag must be set before the read, because it marks the geometry whose skin comes in the
    // native form.
    geometry->flags |= rpGEOMETRYNATIVE;
    ASSERT_NE(ReadSkin(geometry, NativeSkin(9, 12, 0x36003)), nullptr);
    ASSERT_NE(RpSkinGeometryGetSkin(geometry), nullptr);
    EXPECT_EQ(RpSkinGeometryGetSkin(geometry)->numBones, 12);
    EXPECT_EQ(RpSkinGeometryStreamSize(geometry), 0);

    RpGeometry* other = Geometry(3);
    other->flags |= rpGEOMETRYNATIVE;
    // The first call drops whatever is pending, so the second shows what "no error" looks like.
    // The wrong platform must match that, while the wrong version must leave an error code.
    WorldTest::TakeError();
    const WorldTest::PendingError none = WorldTest::TakeError();
    EXPECT_EQ(ReadSkin(other, NativeSkin(8, 12, 0x36003)), nullptr);
    EXPECT_EQ(WorldTest::TakeError().code, none.code);
    EXPECT_EQ(ReadSkin(other, NativeSkin(9, 12, 0x34000)), nullptr);
    EXPECT_EQ(WorldTest::TakeError().code, RwErrBadVersion);
    EXPECT_EQ(ReadSkin(other, NativeSkin(9, 257, 0x36003)), nullptr);
    EXPECT_EQ(RpSkinGeometryGetSkin(other), nullptr);
    geometry->flags &= ~rpGEOMETRYNATIVE;
    other->flags &= ~rpGEOMETRYNATIVE;
}

}  // namespace
