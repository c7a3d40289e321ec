/*
 * Checks UV animations from their keys to the matrices they drive on a material, and through
 * streams and back. Tests build small two-key animations, place them in a current dictionary, and
 * read or create materials whose slots refer to them by name. Setting a time and then applying the
 * interpolators writes the result into the material's matrices, which is the order the tests
 * follow. Reference counts tie it together: dictionaries and materials each hold their own
 * reference to an animation, and several tests count them.
 */
#include "../ModelBytes.h"
#include "../matfx/MatFXEngine.h"

#include "render/core/RwError.h"
#include "render/core/RwMatrix.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/fs/RtDict.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/uvanim/RpUVAnim.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace MatFXTest {
namespace {

using WorldTest::Chunk;
using WorldTest::Word;

using Values = std::array<float, 6>;
// For linear keys the six values are right.x, right.y, up.x, up.y, pos.x and pos.y. Parameter keys
// read the same six as angle, two scales, shear and two offsets, so this constant is an identity
// for linear keys only.
constexpr Values Identity = {1, 0, 0, 1, 0, 0};

// An animation of two keys a node, at 0 and `duration`: node i goes from
// from[i] to to[i] and drives channel map[i].
RtAnimAnimation* TwoKeyAnimation(int32_t scheme, const char* name, const std::vector<Values>& from,
                                 const std::vector<Values>& to, const std::vector<uint32_t>& map,
                                 float duration = 1.0f) {
    // `from` and `to` need the same length, as both are indexed by node. `map` may be shorter or
    // longer, because its size is passed on separately.
    const int32_t n = int32_t(from.size());
    RtAnimAnimation* animation = RtAnimAnimationCreate(scheme, 2 * n, 0, duration);
    if (!animation)
        return nullptr;
    RpUVAnimCreateCustomData(animation, name, int32_t(map.size()), map.data());
    auto* keys = static_cast<RpUVAnimKeyFrame*>(animation->pFrames);
    for (int32_t i = 0; i < n; ++i) {
        // Keys are stored by time, not by node: with two nodes, keys 0 and 1 are at time 0 and
        // keys 2 and 3 at `duration`. The link is to the node's previous key, so key 2 points back
        // to key 0, and the first key is linked to the last.
        keys[i] = RpUVAnimKeyFrame{&keys[n + i], 0.0f, {}};
        keys[n + i] = RpUVAnimKeyFrame{&keys[i], duration, {}};
        // 24 bytes are the six floats of a key.
        std::memcpy(keys[i].data, from[size_t(i)].data(), 24);
        std::memcpy(keys[n + i].data, to[size_t(i)].data(), 24);
    }
    return animation;
}

// Pads with zeros to the fixed 32 bytes of a name in the stream. A longer name would be cut and
// lose its terminator.
std::string Name32(const char* name) {
    std::string bytes(name);
    bytes.resize(32, '\0');
    return bytes;
}

// A UV-transform material whose UV animation chunk names `names` in the slots of `mask`.
std::string AnimatedMaterial(int32_t mask, const std::vector<const char*>& names) {
    // 0x3F800000 is the bit pattern of 1.0f, so the last three words are floats.
    const std::string structBody = Word(0) + Word(0xFFFFFFFF) + Word(0) + Word(0) + Word(0x3F800000) +
                                   Word(0x3F800000) + Word(0x3F800000);
    // The mask comes first and then one name for each set bit, lowest slot first. The caller has
    // to pass as many names as the mask has bits, since the names carry no count of their own.
    std::string uv = Word(uint32_t(mask));
    for (const char* name : names)
        uv += Name32(name);
    const std::string matfx = Word(5) + Word(5) + Word(0);
    return Chunk(7, Chunk(1, structBody) +
                        Chunk(3, Chunk(RpPluginIdMatFX, matfx) + Chunk(RpPluginIdUVAnim, Chunk(1, uv))));
}

// Compares the parts that a 2D transform uses and ignores z and the at row. The null check ends
// just this helper, and the calling test runs on.
void ExpectMatrix(const RwMatrix* m, float rx, float ry, float ux, float uy, float px, float py) {
    ASSERT_NE(m, nullptr);
    EXPECT_NEAR(m->right.x, rx, 1e-5f);
    EXPECT_NEAR(m->right.y, ry, 1e-5f);
    EXPECT_NEAR(m->up.x, ux, 1e-5f);
    EXPECT_NEAR(m->up.y, uy, 1e-5f);
    EXPECT_NEAR(m->pos.x, px, 1e-5f);
    EXPECT_NEAR(m->pos.y, py, 1e-5f);
}

class UVAnim : public MatFXEngine {
protected:
    void TearDown() override {
        // The schema drops its current dictionary before that dictionary is destroyed, and both
        // happen before the engine stops.
        RtDictSchemaSetCurrentDict(RpUVAnimGetDictSchema(), nullptr);
        if (dictionary)
            RtDictDestroy(dictionary);
        MatFXEngine::TearDown();
    }
    // A current dictionary holding the animations (the caller's references drop).
    void Current(const std::vector<RtAnimAnimation*>& animations) {
        // Adding an entry takes a reference, so after the caller's own is dropped the dictionary
        // keeps the animation alive alone, with a count of 1. The animations passed in must not be
        // destroyed again by the test.
        dictionary = RtDictSchemaCreateDict(RpUVAnimGetDictSchema());
        for (RtAnimAnimation* animation : animations) {
            RtDictAddEntry(dictionary, animation);
            RpUVAnimDestroy(animation);
        }
        RtDictSchemaSetCurrentDict(RpUVAnimGetDictSchema(), dictionary);
    }
    RtDict* dictionary = nullptr;
};

TEST_F(UVAnim, AnUnknownNameReadsAsAnIdentityAnimation) {
    RpMaterial* material = ReadMaterial(AnimatedMaterial(1, {"ghost"}));
    ASSERT_NE(material, nullptr);
    ASSERT_TRUE(RpUVAnimMaterialIsAnimated(material));
    RpUVAnimMaterialExtension* extension = RpUVAnimMaterialGetExtension(material);
    EXPECT_STREQ(RpUVAnimGetName(extension->interp[0]->pCurrentAnim), "ghost");
    RpUVAnimMaterialAddAnimTime(material, 0.3f);
    RpUVAnimMaterialApplyInterpolators(material);
    RwMatrix* base = nullptr;
    RwMatrix* dual = nullptr;
    ASSERT_NE(RpMatFXMaterialGetUVTransformMatrices(material, &base, &dual), nullptr);
    ExpectMatrix(base, 1, 0, 0, 1, 0, 0);
    EXPECT_EQ(dual, nullptr);
    RpMaterialDestroy(material);
}

TEST_F(UVAnim, ANodeOnChannelOneMakesOnlyThatMatrix) {
    // The map sends the single node to channel 1, so no matrix is made for channel 0. The offset
    // goes from 0 to 0.5 over one second, which gives 0.25 at time 0.5.
    Current({TwoKeyAnimation(rpUVANIMLINEARKEYFRAMES, "slide", {Identity}, {{1, 0, 0, 1, 0.5f, 0}}, {1})});
    RpMaterial* material = ReadMaterial(AnimatedMaterial(1, {"slide"}));
    ASSERT_NE(material, nullptr);
    RpUVAnimMaterialExtension* extension = RpUVAnimMaterialGetExtension(material);
    EXPECT_EQ(extension->uv[0], nullptr);
    ASSERT_NE(extension->uv[1], nullptr);
    RpUVAnimMaterialSetCurrentTime(material, 0.5f);
    RpUVAnimMaterialApplyInterpolators(material);
    RwMatrix* dual = nullptr;
    RpMatFXMaterialGetUVTransformMatrices(material, nullptr, &dual);
    ExpectMatrix(dual, 1, 0, 0, 1, 0.25f, 0);
    RpMaterialDestroy(material);
}

TEST_F(UVAnim, ChannelTwoAndNodesPastEightDriveNothing) {
    // Ten nodes but eight map entries, so nodes 8 and 9 have no channel. The odd scales 2 and 3
    // would show at once if node 0 or node 9 reached a matrix.
    std::vector<Values> from(10, Identity), to(10, Identity);
    to[1] = {1, 0, 0, 1, 0, 0.5f};   // node 1 on channel 0
    to[0] = {2, 0, 0, 2, 9, 9};      // node 0 on channel 2
    to[9] = {3, 0, 0, 3, 7, 7};      // node 9 has no map entry
    std::vector<uint32_t> map = {2, 0, 1, 1, 1, 1, 1, 1};
    Current({TwoKeyAnimation(rpUVANIMLINEARKEYFRAMES, "many", from, to, map)});
    RpMaterial* material = ReadMaterial(AnimatedMaterial(1, {"many"}));
    ASSERT_NE(material, nullptr);
    RpUVAnimMaterialSetCurrentTime(material, 1.0f);
    RpUVAnimMaterialApplyInterpolators(material);
    RpUVAnimMaterialExtension* extension = RpUVAnimMaterialGetExtension(material);
    // At time 1 the second keys apply in full: node 1 puts its offset of 0.5 on channel 0, and
    // channel 1 sees identity from nodes 2 to 7.
    ExpectMatrix(extension->uv[0], 1, 0, 0, 1, 0, 0.5f);
    ExpectMatrix(extension->uv[1], 1, 0, 0, 1, 0, 0);
    RpMaterialDestroy(material);
}

TEST_F(UVAnim, AnglesBlendTheShortWayRound) {
    // From 3.0 to -3.0 the plain midpoint is 0, half a turn away from both. The short way across
    // pi is about 0.283 long, and its middle is pi.
    RpUVAnimInterpFrame a{nullptr, nullptr, {3.0f, 1, 1, 0, 0, 0}};
    RpUVAnimInterpFrame b{nullptr, nullptr, {-3.0f, 1, 1, 0, 0, 0}};
    RpUVAnimInterpFrame out{};
    RpUVAnimParamKeyFrameBlend(&out, &a, &b, 0.5f);
    // Pi and -pi are the same angle, so the sign is ignored.
    EXPECT_NEAR(std::fabs(out.data[0]), 3.14159265f, 1e-4f);
    // The linear blend treats the same value as a matrix element, not an angle, and so does give
    // the plain midpoint 0.
    RpUVAnimLinearKeyFrameBlend(&out, &a, &b, 0.5f);
    EXPECT_NEAR(out.data[0], 0.0f, 1e-6f);
}

TEST_F(UVAnim, ParameterKeysTurnAboutTheCentreAndComeBackFromTheirMatrix) {
    // The key holds angle 0.7, scales 1.5 and 0.5, shear 0.25 and offset (0.125, -0.25).
    RpUVAnimInterpFrame key{nullptr, nullptr, {0.7f, 1.5f, 0.5f, 0.25f, 0.125f, -0.25f}};
    RwMatrix m;
    RpUVAnimParamKeyFrameApply(&m, &key);
    // The centre of the texture stays where scale, shear and offset put it.
    const float cx = 0.5f * 1.5f + 0.125f, cy = 0.5f * 0.25f + 0.5f * 0.5f - 0.25f;
    // Sends the texture centre (0.5, 0.5) through the matrix. Scale, shear and offset take it to
    // (0.875, 0.125), and the expected values then turn that point about (0.5, 0.5) by the angle,
    // so the order of the steps is checked too.
    const float x = 0.5f * m.right.x + 0.5f * m.up.x + m.pos.x, y = 0.5f * m.right.y + 0.5f * m.up.y + m.pos.y;
    const float c = std::cos(0.7f), s = std::sin(0.7f);
    EXPECT_NEAR(x, (cx - 0.5f) * c - (cy - 0.5f) * s + 0.5f, 1e-5f);
    EXPECT_NEAR(y, (cx - 0.5f) * s + (cy - 0.5f) * c + 0.5f, 1e-5f);
    // Without shear and with one scale the values come back from the matrix.
    RpUVAnimInterpFrame plain{nullptr, nullptr, {0.7f, 1.5f, 1.5f, 0.0f, 0.125f, -0.25f}};
    // Reuses m, so the values read back below come from the plain key and not from the sheared
    // one.
    RpUVAnimParamKeyFrameApply(&m, &plain);
    float back[6];
    RpUVAnimParamKeyFrameDataFromMatrix(back, &m);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(back[i], plain.data[i], 1e-5f) << "value " << i;
}

// Slots 0 and 3 set bits 1 and 8, which makes the mask 9. The empty slots 1 and 2 write no name,
// so the second name directly follows the first.
TEST_F(UVAnim, SlotsZeroAndThreeWriteMaskNineWithTwoNames) {
    Current({TwoKeyAnimation(rpUVANIMLINEARKEYFRAMES, "first", {Identity}, {Identity}, {0}),
             TwoKeyAnimation(rpUVANIMPARAMKEYFRAMES, "fourth", {{0, 1, 1, 0, 0, 0}}, {{1, 1, 1, 0, 0, 0}}, {0})});
    RpMaterial* material = MaterialCreate();
    RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTUVTRANSFORM);
    ASSERT_NE(RpUVAnimMaterialSetAnimation(material, 0, static_cast<RtAnimAnimation*>(RtDictGetEntry(dictionary, 0))),
              nullptr);
    ASSERT_NE(RpUVAnimMaterialSetAnimation(material, 3, static_cast<RtAnimAnimation*>(RtDictGetEntry(dictionary, 1))),
              nullptr);
    const std::string bytes = MaterialBytes(material);
    const std::string expected =
        Chunk(RpPluginIdUVAnim, Chunk(1, Word(9) + Name32("first") + Name32("fourth")));
    EXPECT_NE(bytes.find(expected), std::string::npos);
    RpMaterial* back = ReadMaterial(bytes);
    ASSERT_NE(back, nullptr);
    // Reading looks the name up in the current dictionary, so the slot gets the very same
    // animation object and not a copy. Writing it again then has to give identical bytes.
    EXPECT_EQ(RpUVAnimMaterialGetExtension(back)->interp[3]->pCurrentAnim, RtDictGetEntry(dictionary, 1));
    EXPECT_EQ(MaterialBytes(back), bytes);
    RpMaterialDestroy(back);
    RpMaterialDestroy(material);
}

TEST_F(UVAnim, ACopiedMaterialAppliesAndWritesLikeItsSource) {
    Current({TwoKeyAnimation(rpUVANIMPARAMKEYFRAMES, "spin", {{0, 1, 1, 0, 0, 0}, {0, 1, 1, 0, 0, 0}},
                             {{1, 2, 1, 0, 0.5f, 0}, {2, 1, 1, 0, 0, 0}}, {0, 1})});
    RpMaterial* material = ReadMaterial(AnimatedMaterial(1 << 2, {"spin"}));
    ASSERT_NE(material, nullptr);
    // The time is set before the copy is made, so equal matrices below mean that the copy took
    // over the interpolator's time as well.
    RpUVAnimMaterialSetCurrentTime(material, 0.4f);
    RpMaterial* copy = MaterialCreate();
    ASSERT_NE(RwPluginRegistryCopyObject(MaterialGetRegistry(), copy, material), nullptr);
    RtAnimAnimation* spin = static_cast<RtAnimAnimation*>(RtDictGetEntry(dictionary, 0));
    // One reference each for the dictionary, the source material and the copy.
    EXPECT_EQ(RpUVAnimGetCustomData(spin)->refCount, 3);
    RpUVAnimMaterialApplyInterpolators(material);
    RpUVAnimMaterialApplyInterpolators(copy);
    const RpUVAnimMaterialExtension* a = RpUVAnimMaterialGetExtension(material);
    const RpUVAnimMaterialExtension* b = RpUVAnimMaterialGetExtension(copy);
    for (int c = 0; c < 2; ++c) {
        ASSERT_NE(b->uv[c], nullptr);
        // The copy needs matrices of its own. With shared ones, applying one material would move
        // the other, and both would free the same memory.
        EXPECT_NE(b->uv[c], a->uv[c]);
        ExpectMatrix(b->uv[c], a->uv[c]->right.x, a->uv[c]->right.y, a->uv[c]->up.x, a->uv[c]->up.y,
                     a->uv[c]->pos.x, a->uv[c]->pos.y);
    }
    EXPECT_EQ(MaterialBytes(copy), MaterialBytes(material));
    RpUVAnimMaterialAddAnimTime(copy, 0.2f);
    // The source goes first while the copy still holds its reference. Once both are gone, the
    // dictionary's reference is the one left.
    RpMaterialDestroy(material);
    RpMaterialDestroy(copy);
    EXPECT_EQ(RpUVAnimGetCustomData(spin)->refCount, 1);
}

TEST_F(UVAnim, ADictionaryReadAndDestroyedLeavesTheCountsAsBefore) {
    std::vector<RtAnimAnimation*> animations;
    for (const char* name : {"a", "b", "c"})
        animations.push_back(TwoKeyAnimation(rpUVANIMLINEARKEYFRAMES, name, {Identity}, {Identity}, {0}));
    // Unlike Current, this keeps the creator's references, so an animation has a count of 2: one
    // for the test and one for the source dictionary.
    RtDict* source = RtDictSchemaCreateDict(RpUVAnimGetDictSchema());
    for (RtAnimAnimation* animation : animations)
        RtDictAddEntry(source, animation);
    const std::string bytes =
        WorldTest::Written([source](RwStream* s) { return RtDictStreamWrite(source, s) != nullptr; });
    // The 12 bytes cut off are the dictionary's own chunk header, three words of type, size and
    // version, because the reader starts at the chunk's contents.
    RtDict* read = WorldTest::ReadFrom<RtDict>(bytes.substr(12), [](RwStream* s) {
        return RtDictSchemaStreamReadDict(RpUVAnimGetDictSchema(), s);
    });
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(RtDictGetNumEntries(read), 3);
    auto* b = static_cast<RtAnimAnimation*>(RtDictFindNamedEntry(read, "b"));
    ASSERT_NE(b, nullptr);
    // The dictionary that was read holds new animations that it owns alone, so its destruction
    // must leave the originals at 2.
    EXPECT_EQ(RpUVAnimGetCustomData(b)->refCount, 1);
    EXPECT_EQ(RtAnimAnimationGetNumNodes(b), 1);
    RtDictDestroy(read);
    for (RtAnimAnimation* animation : animations)
        EXPECT_EQ(RpUVAnimGetCustomData(animation)->refCount, 2);
    // The dictionary gives up its references first, and the loop then releases the last one of
    // each animation.
    RtDictDestroy(source);
    for (RtAnimAnimation* animation : animations)
        RpUVAnimDestroy(animation);
}

// With one node there are two keys, so the valid previous-key indices are 0 and 1, and the 2
// written into the bytes is the first one out of range.
TEST_F(UVAnim, APreviousKeyOutsideTheAnimationFailsTheRead) {
    RtAnimAnimation* animation = TwoKeyAnimation(rpUVANIMLINEARKEYFRAMES, "bad", {Identity}, {Identity}, {0});
    std::string bytes = WorldTest::Written([animation](RwStream* s) { return RtAnimAnimationStreamWrite(animation, s); });
    RpUVAnimDestroy(animation);
    // The last key's previous-key index is the chunk's last word.
    bytes.replace(bytes.size() - 4, 4, Word(2));
    // A dictionary body built by hand, without its outer header: a struct chunk of 4 bytes holding
    // the entry count 1, followed by the altered animation chunk.
    const std::string dict = Word(1) + Word(4) + Word(RwChunkVersionWord(RwLibraryVersion, 0)) + Word(1) + bytes;
    RwError error{};
    // Reading the error also clears it, so the code checked at the end comes from the failed read
    // and not from something earlier.
    RwErrorGet(&error);
    EXPECT_EQ(WorldTest::ReadFrom<RtDict>(dict, [](RwStream* s) {
                  return RtDictSchemaStreamReadDict(RpUVAnimGetDictSchema(), s);
              }),
              nullptr);
    RwErrorGet(&error);
    EXPECT_EQ(error.errorCode, RwErrStreamRead);
}

}  // namespace
}  // namespace MatFXTest
