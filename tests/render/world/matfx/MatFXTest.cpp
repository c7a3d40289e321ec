/*
 * Exercises the material effects plug-in through its setters and getters, its stream chunk and its
 * object copy, on an engine started afresh for each test. Some tests set a kind and inspect the
 * two slots it lays out; others assemble a chunk body word by word and read it as part of a whole
 * material. The fixture keeps a texture dictionary current, so a streamed texture record can
 * resolve by name to the very object the test made. Reference counts taken around the destruction
 * of materials pin down who holds a texture.
 */
#include "MatFXEngine.h"

#include "../ModelBytes.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwImage.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpAtomicPlugins.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/objects/RpPluginDataChunks.h"
#include "render/world/objects/RwTextureStream.h"

#include <cstring>

namespace MatFXTest {
namespace {

using WorldTest::Chunk;
using WorldTest::Word;

// Carries the bit pattern over unchanged: 1.0f becomes the word 0x3F800000, not the integer 1.
std::string Float(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return Word(bits);
}

// A material chunk of no texture whose extension holds `body` as the effect chunk.
std::string MaterialWithEffects(const std::string& body) {
    // The struct chunk (type 1) has to come before the extension (type 3), and the effect chunk is
    // the extension's sole entry. The struct body is seven words, 28 bytes.
    const std::string structBody = Word(0) + Word(0xFFFFFFFF) + Word(0) + Word(0) + Float(1) + Float(1) + Float(1);
    return Chunk(7, Chunk(1, structBody) + Chunk(3, Chunk(RpPluginIdMatFX, body)));
}

// A record is a presence word followed by the texture's own chunk. Null gives the single word 0
// and no chunk; otherwise the word is 1 and the streamed texture follows.
std::string TextureRecord(RwTexture* texture) {
    if (!texture)
        return Word(0);
    return Word(1) + WorldTest::Written([texture](RwStream* s) { return RwTextureStreamWrite(texture, s) != nullptr; });
}

class MatFX : public MatFXEngine {
protected:
    // The dictionary is an engine object, so the base class has to start the engine before it can
    // be created. Making it current is what lets texture reads search it.
    void SetUp() override {
        MatFXEngine::SetUp();
        dictionary = RwTexDictionaryCreate();
        RwTexDictionarySetCurrent(dictionary);
    }
    void TearDown() override {
        // Unset before it is destroyed, so the engine is not left with a dangling current
        // dictionary. Both steps come before the base TearDown because they need a running engine.
        RwTexDictionarySetCurrent(nullptr);
        RwTexDictionaryDestroy(dictionary);
        MatFXEngine::TearDown();
    }
    // A texture in the current dictionary, held by the dictionary list only through the caller's reference.
    RwTexture* Texture(const char* name, int32_t width = 16, int32_t height = 16) {
        RwTexture* texture = MakeTexture(name, width, height);
        RwTexDictionaryAddTexture(dictionary, texture);
        return texture;
    }
    RwTexDictionary* dictionary = nullptr;
};

// A table of kinds and the slot layout each sets.
struct LayoutCase {
    const char* name;
    uint32_t kind;
    // The kind expected in each slot after the set; 0 marks a slot that is not in use.
    uint32_t slot0;
    uint32_t slot1;
};

class MatFXLayout : public MatFX, public testing::WithParamInterface<LayoutCase> {};

TEST_P(MatFXLayout, SettingTheKindLaysOutItsSlots) {
    RpMaterial* material = MaterialCreate();
    ASSERT_NE(RpMatFXMaterialSetEffectKind(material, GetParam().kind), nullptr);
    const RpMatFXMaterialData* data = RpMatFXMaterialGetData(material);
    ASSERT_NE(data, nullptr);
    // The requested kind is stored even when it has no layout: 9 stays 9 while both slots hold 0.
    EXPECT_EQ(data->kind, GetParam().kind);
    EXPECT_EQ(data->slot[0].kind, GetParam().slot0);
    EXPECT_EQ(data->slot[1].kind, GetParam().slot1);
    RpMaterialDestroy(material);
}

// Slot order matters for the two-slot kinds. Kind 3 puts bump (1) before environment (2), and kind
// 6 puts the UV transform (5) before dual (4). The lambda turns the case's name into the test's
// suffix.
INSTANTIATE_TEST_SUITE_P(Kinds, MatFXLayout,
                         testing::Values(LayoutCase{"None", 0, 0, 0}, LayoutCase{"Bump", 1, 1, 0},
                                         LayoutCase{"Env", 2, 2, 0}, LayoutCase{"BumpEnv", 3, 1, 2},
                                         LayoutCase{"Dual", 4, 4, 0}, LayoutCase{"UV", 5, 5, 0},
                                         LayoutCase{"DualUV", 6, 5, 4}, LayoutCase{"Unknown", 9, 0, 0}),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(MatFX, KindZeroOrNoBlockWritesNoChunkAndAnUnsetAtomicNone) {
    RpMaterial* plain = MaterialCreate();
    RpMaterial* zero = MaterialCreate();
    RpMatFXMaterialSetEffectKind(zero, rpMATFXEFFECTNULL);
    EXPECT_NE(RpMatFXMaterialGetData(zero), nullptr);  // kind 0 keeps the block
    // Equal bytes prove that a kept block of kind 0 adds nothing to the stream, not even an empty
    // chunk.
    EXPECT_EQ(MaterialBytes(plain), MaterialBytes(zero));
    EXPECT_EQ(MaterialBytes(plain).find(Word(RpPluginIdMatFX)), std::string::npos);
    EXPECT_EQ(RpMatFXMaterialGetEffectKind(plain), 0u);
    RpMaterialDestroy(plain);
    RpMaterialDestroy(zero);

    // An atomic's flag chunk: none while 0, one word once set, and it reads back.
    RpAtomic* atomic = AtomicCreate();
    ASSERT_NE(atomic, nullptr);
    // A negative offset would mean the plug-in is not attached to atomics, and the flag checks
    // below would have no data to work on.
    ASSERT_GE(RpAtomicGetPluginOffset(RpPluginIdMatFX), 0);
    // Writes just the plug-in chunks of the atomic, without its struct, so the searches below look
    // at extension data alone.
    auto extension = [](const RpAtomic* a) {
        return WorldTest::Written(
            [a](RwStream* s) { return RwPluginRegistryWriteDataChunks(AtomicGetRegistry(), s, a) != nullptr; });
    };
    EXPECT_EQ(extension(atomic).find(Word(RpPluginIdMatFX)), std::string::npos);
    RpMatFXAtomicEnableEffects(atomic);
    EXPECT_TRUE(RpMatFXAtomicQueryEffects(atomic));
    const std::string bytes = extension(atomic);
    EXPECT_NE(bytes.find(Chunk(RpPluginIdMatFX, Word(1))), std::string::npos);
    // A new atomic starts with the flag clear, so a set flag on `read` can only have come from the
    // stream.
    RpAtomic* read = AtomicCreate();
    EXPECT_NE(WorldTest::ReadFrom<const RwPluginRegistry>(bytes, [read](RwStream* s) {
                  return RpRegistryReadDataChunks(AtomicGetRegistry(), s, read);
              }),
              nullptr);
    EXPECT_TRUE(RpMatFXAtomicQueryEffects(read));
    RpAtomicDestroy(read);
    RpAtomicDestroy(atomic);
}

TEST_F(MatFX, BumpThenEnvironmentReadsIntoSlotZeroAndOne) {
    RwTexture* env = Texture("sky");
    // Reads as kind 3, then slot 0 (kind 1, coefficient 0.5, two zero words where textures would
    // be) and slot 1 (kind 2, coefficient 0.75, frame buffer alpha 1, the texture record). Slots
    // are stored in layout order, so swapping the two groups would be refused.
    const std::string body = Word(3) + Word(1) + Float(0.5f) + Word(0) + Word(0) + Word(2) + Float(0.75f) + Word(1) +
                             TextureRecord(env);
    RpMaterial* material = ReadMaterial(MaterialWithEffects(body));
    ASSERT_NE(material, nullptr);
    const RpMatFXMaterialData* data = RpMatFXMaterialGetData(material);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->kind, 3u);
    // The slot holds the bump coefficient with its sign flipped: 0.5 in the stream becomes -0.5
    // here, and the getter flips it back to 0.5. The environment coefficient is kept as it is.
    EXPECT_FLOAT_EQ(data->slot[0].data.bumpMap.coef, -0.5f);
    EXPECT_EQ(data->slot[1].data.envMap.texture, env);
    EXPECT_EQ(RpMatFXMaterialGetEnvTexture(material), env);
    EXPECT_FLOAT_EQ(RpMatFXMaterialGetEnvCoefficient(material), 0.75f);
    EXPECT_TRUE(RpMatFXMaterialGetEnvFrameBufferAlpha(material));
    EXPECT_FLOAT_EQ(RpMatFXMaterialGetBumpCoefficient(material), 0.5f);
    // One reference belongs to the test and one to the material's slot. The dictionary adds none,
    // so destroying the material leaves 1.
    EXPECT_EQ(env->refCount, 2);
    RpMaterialDestroy(material);
    EXPECT_EQ(env->refCount, 1);
    RwTextureDestroy(env);
}

TEST_F(MatFX, DualSetAgainKeepsTheTextureAndResetsTheBlends) {
    RwTexture* dual = Texture("detail");
    RpMaterial* material = MaterialCreate();
    RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTDUAL);
    RpMatFXMaterialSetDualTexture(material, dual);
    RpMatFXMaterialSetDualBlendModes(material, 2, 2);
    // Repeating the same kind is the step under test. The slot survives with its texture, but the
    // blend modes go from 2 and 2 back to their defaults, 5 and 6.
    RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTDUAL);
    EXPECT_EQ(RpMatFXMaterialGetDualTexture(material), dual);
    uint32_t src = 0, dst = 0;
    ASSERT_NE(RpMatFXMaterialGetDualBlendModes(material, &src, &dst), nullptr);
    EXPECT_EQ(src, 5u);
    EXPECT_EQ(dst, 6u);
    RpMaterialDestroy(material);
    // Shows that the second set did not take an extra reference: with the material gone, the
    // test's own is what remains.
    EXPECT_EQ(dual->refCount, 1);
    RwTextureDestroy(dual);
}

TEST_F(MatFX, EnvironmentOverBumpDropsBothTexturesAndTheCoefficient) {
    RwTexture* base = Texture("wall");
    RwTexture* bump = Texture("bumps");
    RpMaterial* material = MaterialCreate();
    // The base texture goes in first because setting the bump texture builds a third, bumped
    // texture out of both.
    MaterialSetTexture(material, base);
    RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTBUMPMAP);
    ASSERT_NE(RpMatFXMaterialSetBumpTexture(material, bump), nullptr);
    RpMatFXMaterialSetBumpCoefficient(material, 2.0f);
    RwTexture* bumped = RpMatFXMaterialGetBumpedTexture(material);
    ASSERT_NE(bumped, nullptr);
    EXPECT_EQ(bump->refCount, 2);
    // Slot 0 changes from bump to environment, which releases what the bump slot held; the bump
    // texture's count falls from 2 to 1 while the material lives on.
    RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTENVMAP);
    EXPECT_EQ(bump->refCount, 1);
    EXPECT_EQ(RwTexDictionaryFindNamedTexture(dictionary, "wbaulml"), nullptr);  // the bumped one went
    // The environment slot starts out empty: no texture, and a coefficient of 0 with nothing left
    // of the bump's 2.0. Slot 1 stays unused because kind 2 has a single slot.
    const RpMatFXMaterialData* data = RpMatFXMaterialGetData(material);
    EXPECT_EQ(data->slot[0].data.envMap.texture, nullptr);
    EXPECT_EQ(data->slot[0].data.envMap.coef, 0.0f);
    EXPECT_EQ(data->slot[1].kind, 0u);
    RpMaterialDestroy(material);
    RwTextureDestroy(bump);
    RwTextureDestroy(base);
}

TEST_F(MatFX, TheCoefficientIsHeldNegatedAndWrittenAsGiven) {
    RpMaterial* material = MaterialCreate();
    RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTBUMPMAP);
    RpMatFXMaterialSetBumpCoefficient(material, 0.25f);
    EXPECT_FLOAT_EQ(RpMatFXMaterialGetData(material)->slot[0].data.bumpMap.coef, -0.25f);
    EXPECT_FLOAT_EQ(RpMatFXMaterialGetBumpCoefficient(material), 0.25f);
    const std::string bytes = MaterialBytes(material);
    // The stream carries the positive value, so the sign flip is undone on write and applied again
    // on read. The body is six words: the kind, slot 0's kind, 0.25, two absent textures, and a
    // final 0 for the unused slot 1.
    const std::string expected = Chunk(RpPluginIdMatFX, Word(1) + Word(1) + Float(0.25f) + Word(0) + Word(0) + Word(0));
    EXPECT_NE(bytes.find(expected), std::string::npos);
    RpMaterial* back = ReadMaterial(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(RpMatFXMaterialGetBumpCoefficient(back), 0.25f);
    RpMaterialDestroy(back);
    RpMaterialDestroy(material);
}

TEST_F(MatFX, BumpedNamesInterleaveAndStopAtThirtyOne) {
    RwTexture* abc = MakeTexture("abc", 4, 4);
    RwTexture* xy = MakeTexture("XY", 4, 4);
    RwTexture* longA = MakeTexture("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 4, 4);
    RwTexture* longB = MakeTexture("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", 4, 4);
    char name[32];
    // Characters are taken in turn from the two names: a, X, b, Y, and then c alone once the
    // second name has run out.
    RpMatFXBumpedTextureName(name, abc, xy);
    EXPECT_STREQ(name, "aXbYc");
    // Without a base texture the bump's characters stand in for both sides, so X and Y each appear
    // twice.
    RpMatFXBumpedTextureName(name, nullptr, xy);
    EXPECT_STREQ(name, "XXYY");
    RpMatFXBumpedTextureName(name, longA, longB);
    // The long names are cut at 15 pairs, 30 characters. A sixteenth pair and the terminator would
    // need 33 bytes, and the buffer has 32.
    EXPECT_EQ(std::strlen(name), 30u);
    RpMatFXBumpedTextureName(name, abc, longB);
    EXPECT_EQ(std::strlen(name), 30u);
    for (RwTexture* t : {abc, xy, longA, longB})
        RwTextureDestroy(t);
}

TEST_F(MatFX, ASecondMaterialSharesTheBumpedTextureThroughTheDictionary) {
    RwTexture* abc = Texture("abc");
    RwTexture* xy = Texture("XY");
    RpMaterial* first = MaterialCreate();
    RpMaterial* second = MaterialCreate();
    // Both materials use the same pair of textures and so arrive at the same bumped name. The
    // second set finds that name in the current dictionary and takes a reference instead of
    // building another texture.
    for (RpMaterial* m : {first, second}) {
        MaterialSetTexture(m, abc);
        RpMatFXMaterialSetEffectKind(m, rpMATFXEFFECTBUMPMAP);
        ASSERT_NE(RpMatFXMaterialSetBumpTexture(m, xy), nullptr);
    }
    RwTexture* bumped = RpMatFXMaterialGetBumpedTexture(first);
    ASSERT_NE(bumped, nullptr);
    EXPECT_STREQ(bumped->name, "aXbYc");
    EXPECT_EQ(RwTexDictionaryFindNamedTexture(dictionary, "aXbYc"), bumped);
    EXPECT_EQ(RpMatFXMaterialGetBumpedTexture(second), bumped);
    // One reference for each material and none for the dictionary, which merely lists the texture.
    EXPECT_EQ(bumped->refCount, 2);
    RpMaterialDestroy(first);
    RpMaterialDestroy(second);
    RwTextureDestroy(xy);
    RwTextureDestroy(abc);
}

TEST_F(MatFX, TheBumpedTextureTakesTheMaterialSizeColourAndBumpBrightness) {
    // The two textures differ in size and colour, so the checks below tell which of them a
    // property was taken from.
    RwTexture* base = MakeTexture("base", 256, 128, 10, 20, 30);
    RwTexture* bump = MakeTexture("bump", 64, 64, 40, 90, 60);
    RpMaterial* material = MaterialCreate();
    MaterialSetTexture(material, base);
    RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTBUMPMAP);
    ASSERT_NE(RpMatFXMaterialSetBumpTexture(material, bump), nullptr);
    RwTexture* bumped = RpMatFXMaterialGetBumpedTexture(material);
    ASSERT_NE(bumped, nullptr);
    EXPECT_EQ(bumped->raster->width, 256);
    EXPECT_EQ(bumped->raster->height, 128);
    // The inverse width follows the 256 texels of the bumped texture; taking it from the bump
    // itself would give 1/64.
    EXPECT_FLOAT_EQ(RpMatFXMaterialGetData(material)->slot[0].data.bumpMap.invBumpWidth, 1.0f / 256.0f);
    RwImage* image = RwImageCreate(256, 128, 32);
    RwImageAllocatePixels(image);
    ASSERT_NE(RwImageSetFromRaster(image, bumped->raster), nullptr);
    // Both sources are one flat colour, so the first pixel speaks for the whole image. Red and
    // blue come from the base, and as 10 and 30 differ, a channel swap would show. The tolerance
    // of 1 allows for rounding in the raster conversion.
    EXPECT_NEAR(image->pixels[0], 10, 1);
    EXPECT_NEAR(image->pixels[2], 30, 1);
    EXPECT_NEAR(image->pixels[3], 90, 1);  // the brightest channel of the bump
    RwImageDestroy(image);
    RpMaterialDestroy(material);
    RwTextureDestroy(bump);
    RwTextureDestroy(base);
}

TEST_F(MatFX, ACompressedRasterStoresTheBumpButBuildsNothing) {
    RwTexture* base = MakeTexture("base", 16, 16);
    RwTexture* bump = MakeTexture("bump", 16, 16);
    RwD3D9RasterGetExt(bump->raster)->automipmap |= 0x10;  // as the DDS reader marks block-compressed rasters
    RpMaterial* material = MaterialCreate();
    MaterialSetTexture(material, base);
    RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTBUMPMAP);
    // Null here reports that no bumped texture was built, not that the call was ignored: the
    // material still takes the bump, as the next check shows.
    EXPECT_EQ(RpMatFXMaterialSetBumpTexture(material, bump), nullptr);
    EXPECT_EQ(RpMatFXMaterialGetBumpTexture(material), bump);
    EXPECT_EQ(RpMatFXMaterialGetBumpedTexture(material), nullptr);
    // Takes the mark off again before the raster is destroyed, since its pixels were never
    // compressed. The mask clears 0x10 and keeps the low four bits.
    RwD3D9RasterGetExt(bump->raster)->automipmap &= 0x0F;
    RpMaterialDestroy(material);
    RwTextureDestroy(bump);
    RwTextureDestroy(base);
}

TEST_F(MatFX, AccessorsOnAMaterialWithoutTheSlotDoNothing) {
    RwTexture* texture = MakeTexture("t", 4, 4);
    RpMaterial* material = MaterialCreate();
    RwMatrix* base = nullptr;
    // The material has no effect block at all yet, so setters and getters alike answer null.
    EXPECT_EQ(RpMatFXMaterialSetDualTexture(material, texture), nullptr);
    EXPECT_EQ(RpMatFXMaterialGetEnvTexture(material), nullptr);
    EXPECT_EQ(RpMatFXMaterialGetUVTransformMatrices(material, &base, nullptr), nullptr);
    RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTENVMAP);
    // Now there is a block, but its slot is of the environment kind. The bump setter finds no slot
    // to write and returns null, and the getter falls back to 0.
    EXPECT_EQ(RpMatFXMaterialSetBumpCoefficient(material, 1.0f), nullptr);
    EXPECT_EQ(RpMatFXMaterialGetBumpCoefficient(material), 0.0f);
    RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTBUMPMAP);
    EXPECT_EQ(RpMatFXMaterialSetBumpTexture(material, nullptr), nullptr);  // no texture to take a width from
    // The refused dual set must not have taken a reference to the texture.
    EXPECT_EQ(texture->refCount, 1);
    RpMaterialDestroy(material);
    RwTextureDestroy(texture);
}

TEST_F(MatFX, AMissingTextureFileLeavesNoTextureAndNoPendingError) {
    // This texture is never put in the dictionary and is destroyed once its record is written, so
    // on reading, the name matches neither a listed texture nor a file.
    RwTexture* ghost = MakeTexture("nowhere", 4, 4);
    const std::string record = TextureRecord(ghost);
    RwTextureDestroy(ghost);
    // Kind 4, slot kind 4, source blend 2, destination blend 1, the texture record, and 0 for the
    // unused second slot.
    const std::string body = Word(4) + Word(4) + Word(2) + Word(1) + record + Word(0);
    RwError error{};
    // Fetching the error also clears it, so anything left over from the setup cannot be mistaken
    // for an error of the read below.
    RwErrorGet(&error);
    RpMaterial* material = ReadMaterial(MaterialWithEffects(body));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(RpMatFXMaterialGetDualTexture(material), nullptr);
    uint32_t src = 0, dst = 0;
    RpMatFXMaterialGetDualBlendModes(material, &src, &dst);
    // The blends still arrive from the stream: an unresolved texture leaves the rest of the slot
    // intact and the reader in step.
    EXPECT_EQ(src, 2u);
    EXPECT_EQ(dst, 1u);
    RwErrorGet(&error);
    EXPECT_EQ(error.errorCode, RwErrNoError);
    RpMaterialDestroy(material);
}

TEST_F(MatFX, CopiesAndRoundTripsKeepEveryField) {
    RwTexture* dual = Texture("detail");
    RpMaterial* material = MaterialCreate();
    RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTDUALUVTRANSFORM);
    RpMatFXMaterialSetDualTexture(material, dual);
    RpMatFXMaterialSetDualBlendModes(material, 9, 2);
    RwMatrix matrix{};
    // The material keeps the address rather than a copy of the matrix, so `matrix` has to outlive
    // the materials that point to it.
    RpMatFXMaterialSetUVTransformMatrices(material, &matrix, nullptr);
    RpMaterial* copy = MaterialCreate();
    ASSERT_NE(RwPluginRegistryCopyObject(MaterialGetRegistry(), copy, material), nullptr);
    RpMaterial* read = RoundTrip(material);
    ASSERT_NE(read, nullptr);
    for (RpMaterial* m : {copy, read}) {
        EXPECT_EQ(RpMatFXMaterialGetEffectKind(m), 6u);
        EXPECT_EQ(RpMatFXMaterialGetDualTexture(m), dual);
        uint32_t src = 0, dst = 0;
        RpMatFXMaterialGetDualBlendModes(m, &src, &dst);
        EXPECT_EQ(src, 9u);
        EXPECT_EQ(dst, 2u);
    }
    // The copy shares the caller's matrix by address. `read` is not asked for it, as it was
    // rebuilt from bytes.
    RwMatrix* base = nullptr;
    RpMatFXMaterialGetUVTransformMatrices(copy, &base, nullptr);
    EXPECT_EQ(base, &matrix);
    // The test's own reference plus one each for `material`, `copy` and `read`.
    EXPECT_EQ(dual->refCount, 4);
    for (RpMaterial* m : {material, copy, read})
        RpMaterialDestroy(m);
    EXPECT_EQ(dual->refCount, 1);
    RwTextureDestroy(dual);
}

// Bodies that must fail the material read and leave nothing behind.
struct BadBody {
    const char* name;
    std::string body;
};

class MatFXRefuses : public MatFX, public testing::WithParamInterface<BadBody> {};

TEST_P(MatFXRefuses, TheMaterial) {
    EXPECT_EQ(ReadMaterial(MaterialWithEffects(GetParam().body)), nullptr);
    RwError error{};
    RwErrorGet(&error);
    // A refusal has to leave an error pending, unlike a missing texture file, which ends with a
    // usable material and no error.
    EXPECT_NE(error.errorCode, RwErrNoError);
}

// Each body breaks at a different point: a slot of kind 2 under kind 1; a second slot of kind 5
// where kind 6 lays out 4; a dual slot that ends after its first blend; and an environment slot
// whose presence word is 1 with no texture chunk behind it.
INSTANTIATE_TEST_SUITE_P(
    Malformed, MatFXRefuses,
    testing::Values(BadBody{"SlotKindOutsideTheLayout", Word(1) + Word(2) + Float(1) + Word(0) + Word(0) + Word(0)},
                    BadBody{"SecondSlotOfADualUV", Word(6) + Word(5) + Word(5)},
                    BadBody{"CutShort", Word(4) + Word(4) + Word(5)},
                    BadBody{"TextureRecordWithoutChunk", Word(2) + Word(2) + Float(1) + Word(0) + Word(1)}),
    [](const testing::TestParamInfo<BadBody>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace MatFXTest
