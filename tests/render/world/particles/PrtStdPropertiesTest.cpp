// The standard emitter properties: defaults, stream records and their
// sizes, the tank an emitter makes from them, and clones.
#include "ParticleEngine.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwTexture.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/particles/RpPrtStdProperties.h"
#include "render/world/ptank/RpPTank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace ParticleTest;
using Entries = std::vector<std::pair<int32_t, int32_t>>;

// Builds an emitter table from the wanted ids: id 0 comes first without being asked for, and the
// others follow with the sizes and in the order of AllEmitterProperties, not in the order given.
// With({1, 6}) yields three entries. An id that the full list lacks is silently left out, and one
// passed twice is entered twice, so callers name each id once and leave out 0.
Entries With(std::initializer_list<int32_t> ids) {
    Entries entries = {{0, 40}};
    for (const auto& entry : AllEmitterProperties())
        for (int32_t id : ids)
            if (entry.first == id)
                entries.push_back(entry);
    return entries;
}

const Entries Particles = {{0, 16}, {1, 12}, {6, 12}};

// A version 2 stream of one emitter whose last record is the standard one.
std::string WithStandardRecord(const std::string& record) {
    // The leading numbers name emitter class 40, the flags 0x7F and particle class 41. The tables
    // 401 and 400 come before the classes that refer to them. The emitter's table lists only ids 0
    // and 1, so the standard record is the only one that follows and can simply be appended by the
    // caller.
    const std::string emitter = Bytes()
                                    .Int(40)
                                    .Int(0x7F)
                                    .Int(41)
                                    .Int(8)
                                    .Int(1)
                                    .Append(TableChunk(401, Particles))
                                    .Append(TableChunk(400, {{0, 40}, {1, 168}}))
                                    .Append(ClassChunk(41, 401))
                                    .Append(ClassChunk(40, 400))
                                    .str();
    // The low bits hold the count of 1 and the top byte the version, giving 0x02000001.
    return Bytes().Int(1 | (2 << 24)).Append(emitter).Append(record).str();
}

class PrtStdProperties : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(engine.Start()); }
    void TearDown() override {
        for (RpAtomic* atomic : atomics)
            DestroyAtomicWithFrame(atomic);
        for (RpPrtStdEmitter* emitter : loose)
            RpPrtStdEmitterDestroy(emitter);
        // Textures go last, after the atomics whose emitters may still point to them.
        for (RwTexture* texture : textures)
            RwTextureDestroy(texture);
    }
    RpAtomic* Atomic() {
        atomics.push_back(AtomicOnFrame());
        return atomics.back();
    }
    // An emitter on its own atomic.
    RpPrtStdEmitter* OnAtomic(const Entries& emitterTable, const Entries& particleTable = Particles) {
        RpPrtStdEmitter* emitter = MakeEmitter(emitterTable, particleTable);
        if (emitter)
            RpPrtStdAtomicAddEmitter(Atomic(), emitter);
        return emitter;
    }
    // The atomic is registered before reading, so TearDown destroys it even when the reader
    // refuses the data and this returns null.
    RpAtomic* Read(const std::string& bytes) {
        RpAtomic* atomic = Atomic();
        ReadStream stream(bytes);
        return ReadExtension(atomic, stream.get(), int32_t(bytes.size())) ? atomic : nullptr;
    }
    RwTexture* Texture() {
        textures.push_back(RwTextureCreate(nullptr));
        RwTextureSetName(textures.back(), "spark");
        return textures.back();
    }
    // The lambda captures nothing, as it must convert to a plain callback, so the result travels
    // through the data pointer. Each visit overwrites it: null means no emitter, and with several
    // the last one visited would win.
    static RpPrtStdEmitter* Only(RpAtomic* atomic) {
        RpPrtStdEmitter* found = nullptr;
        RpPrtStdAtomicForAllEmitters(
            atomic,
            [](RpAtomic*, RpPrtStdEmitter* emitter, void* data) {
                *static_cast<RpPrtStdEmitter**>(data) = emitter;
                return emitter;
            },
            &found);
        return found;
    }

    ParticleEngine engine;
    std::vector<RpAtomic*> atomics;
    std::vector<RpPrtStdEmitter*> loose;
    std::vector<RwTexture*> textures;
};

TEST_F(PrtStdProperties, ANewEmitterHasTheDefaults) {
    RpPrtStdEmitter* emitter = OnAtomic(AllEmitterProperties());
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->flag, 0x7Fu);
    const auto* standard = RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(emitter, 1);
    EXPECT_EQ(standard->seed, 1u);
    EXPECT_EQ(standard->prtSize.width, 1.0f);
    EXPECT_EQ(standard->prtSize.height, 1.0f);
    EXPECT_EQ(std::vector<uint8_t>(standard->prtColor, standard->prtColor + 4), std::vector<uint8_t>(4, 255));
    const float uv[8] = {0, 0, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(standard->texCoords, uv, sizeof(uv)), 0);
    const auto* tank = RpPrtStdEmitterGet<RpPrtStdEmitterPTank>(emitter, 6);
    // The masks start with every bit set; making the tank later clears bits for data it does not
    // hold, as the rotation test shows.
    EXPECT_EQ(tank->updateFlags, 0xFFFFFFFFu);
    EXPECT_EQ(tank->emitFlags, 0xFFFFFFFFu);
    EXPECT_EQ(tank->srcBlend, 2);
    EXPECT_EQ(tank->dstBlend, 2);
    EXPECT_EQ(tank->vertexAlpha, 1);
    EXPECT_EQ(tank->maxPrt, 0);
    // A new emitter has no tank. The first update or RpPrtStdEmitterCreatePTank makes it, which
    // leaves time to change the settings it is built from.
    EXPECT_EQ(emitter->pTank, nullptr);
}

struct RecordCase {
    const char* name;
    int32_t id;
    // The size expected in the stream, which can differ from the size in memory: the tank property
    // takes 20 bytes in the stream, while the emitter tables of the emission tests give it 52.
    int32_t bytes;
};

class PrtStdRecords : public PrtStdProperties, public testing::WithParamInterface<RecordCase> {};

// Fills a property with numbers that no default has.
void Scribble(uint8_t* property, int32_t bytes) {
    for (int32_t i = 0; i < bytes / 4; ++i) {
        // Multiples of 0.25 are exact in a float, and each word gets a different one, so swapped
        // or skipped fields show up in the comparison.
        const float value = 0.25f * float(i + 1);
        // Copied as bytes because some of the words are not floats; an integer field receives the
        // bit pattern.
        std::memcpy(property + 4 * i, &value, 4);
    }
}

// The emitter holds the one property under test. It is filled with known values, written, read
// into a second atomic and compared byte by byte, so whatever the stream does not carry must first
// be set to what the reader leaves there.
TEST_P(PrtStdRecords, EachRecordHasItsSizeAndRoundTrips) {
    const RecordCase& row = GetParam();
    RpPrtStdEmitter* emitter = OnAtomic(With({row.id}));
    ASSERT_NE(emitter, nullptr);
    // Starts at -1 so that a callback which leaves it alone cannot pass.
    int32_t size = -1;
    RpPrtStdEmitterStdStreamGetSizeCB(nullptr, emitter, &size);
    EXPECT_EQ(size, row.bytes);

    uint8_t* property = RpPrtStdEmitterProperty(emitter, row.id);
    const int32_t length = RpPrtStdEmitterPropertySize(row.id);
    Scribble(property, length);
    if (row.id == 1) {  // the times and handle slots are not streamed
        auto* standard = reinterpret_cast<RpPrtStdEmitterStandard*>(property);
        standard->currTime = standard->prevEmitTime = standard->emtEmitTime = 0.0f;
        standard->unused = standard->texture = standard->ltm = 0;
        // The scribbled bits would read as an integer above a billion, since 0.25f alone is
        // 0x3E800000, and the reader refuses a tank beyond its limit.
        standard->maxPrt = 12;  // a tank the reader takes
    }
    // The comma keeps both actions under this one condition. A blend of 5 differs from the default
    // of 2, so a reader that dropped the record would be noticed.
    if (row.id == 6)  // only the settings are streamed
        RpPrtStdPTankSetDefaults(reinterpret_cast<RpPrtStdEmitterPTank*>(property)),
            reinterpret_cast<RpPrtStdEmitterPTank*>(property)->srcBlend = 5;
    const std::string written = WriteExtension(emitter->atomic);
    RpAtomic* copy = Read(written);
    ASSERT_NE(copy, nullptr) << written.size();
    const uint8_t* read = RpPrtStdEmitterProperty(Only(copy), row.id);
    if (row.id == 8) {  // the matrix chunk carries the four rows; the flags and padding are the reader's
        auto* matrix = reinterpret_cast<RwMatrix*>(property);
        const auto* got = reinterpret_cast<const RwMatrix*>(read);
        matrix->flags = got->flags;
        matrix->pad1 = got->pad1;
        matrix->pad2 = got->pad2;
        matrix->pad3 = got->pad3;
    }
    // The comparison spans the whole property in memory, including the fields that are not
    // streamed.
    EXPECT_EQ(std::memcmp(read, property, size_t(length)), 0);
}

// The last argument turns each row's name into the test's suffix, so names must be unique and
// contain only letters and digits.
INSTANTIATE_TEST_SUITE_P(Rows, PrtStdRecords,
                         testing::Values(RecordCase{"Standard", 1, 156}, RecordCase{"Colour", 2, 64},
                                         RecordCase{"TexCoords", 3, 64}, RecordCase{"Rotation", 4, 16},
                                         RecordCase{"Size", 5, 32}, RecordCase{"Tank", 6, 20},
                                         RecordCase{"Matrix", 8, 128}),
                         [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// The tank an emitter makes; the standard property's maximum is 10.
RpPTankData* MakeTank(RpPrtStdEmitter* emitter) {
    // The maximum must be in place before the tank is made, and so must whatever else a test
    // changes, such as the texture or the rotation speed. The emitter's table needs id 1, as the
    // pointer is not checked.
    RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(emitter, 1)->maxPrt = 10;
    if (!RpPrtStdEmitterCreatePTank(emitter))
        return nullptr;
    return RpPTankAtomicGetData(emitter->pTank);
}

// Without id 3 there are no coordinates per particle, so the tank takes one constant pair from the
// standard property, whose defaults are (0, 0) and (1, 1). The constant flag must be set and the
// array flag clear.
TEST_F(PrtStdProperties, ATextureWithoutCoordinatesGivesConstantCoordinates) {
    RpPrtStdEmitter* emitter = OnAtomic(With({1, 6}));
    RwTexture* texture = Texture();
    emitter->texture = texture;
    RpPTankData* tank = MakeTank(emitter);
    ASSERT_NE(tank, nullptr);
    EXPECT_TRUE(tank->tank.properties.dataFlags & rpPTANKDFLAGCNSVTX2TEXCOORDS);
    EXPECT_FALSE(tank->tank.properties.dataFlags & rpPTANKDFLAGVTX2TEXCOORDS);
    const RpPTankTexCoord* uv = tank->tank.properties.texCoords;
    EXPECT_EQ((std::vector<float>{uv[0].u, uv[0].v, uv[1].u, uv[1].v}), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(emitter->pTank->geometry->matList.materials[0]->texture, texture);
    // The tank property's own maximum starts at 0 and is filled in from the standard one when the
    // tank is made.
    EXPECT_EQ(RpPrtStdEmitterGet<RpPrtStdEmitterPTank>(emitter, 6)->maxPrt, 10);
}

TEST_F(PrtStdProperties, ARotationSpeedAbove000001GivesAConstantRotation) {
    RpPrtStdEmitter* still = OnAtomic(With({1, 6}));
    // Exactly the threshold, which does not yet count as turning: no rotation flag is set on the
    // tank, and the bit is removed from the update mask.
    RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(still, 1)->prtRotSpeed = 0.00001f;
    ASSERT_NE(MakeTank(still), nullptr);
    EXPECT_FALSE(RpPTankAtomicGetData(still->pTank)->tank.properties.dataFlags & rpPTANKDFLAGCNS2DROTATE);
    EXPECT_FALSE(RpPrtStdEmitterGet<RpPrtStdEmitterPTank>(still, 6)->updateFlags & rpPTANKDFLAGCNS2DROTATE);

    RpPrtStdEmitter* turning = OnAtomic(With({1, 6}));
    RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(turning, 1)->prtRotSpeed = 0.5f;
    ASSERT_NE(MakeTank(turning), nullptr);
    EXPECT_TRUE(RpPTankAtomicGetData(turning->pTank)->tank.properties.dataFlags & rpPTANKDFLAGCNS2DROTATE);
    EXPECT_TRUE(RpPrtStdEmitterGet<RpPrtStdEmitterPTank>(turning, 6)->updateFlags & rpPTANKDFLAGCNS2DROTATE);
}

// The emitter has both sizes and matrices, and the matrices win. A matrix can hold place and scale
// by itself, so the tank gets neither a size nor a position array.
TEST_F(PrtStdProperties, MatricesAndSizesGiveNoSizeArray) {
    RpPrtStdEmitter* emitter = OnAtomic(With({1, 5, 6, 8}));
    RpPTankData* tank = MakeTank(emitter);
    ASSERT_NE(tank, nullptr);
    const uint32_t flags = tank->tank.properties.dataFlags;
    EXPECT_TRUE(flags & rpPTANKDFLAGMATRIX);
    EXPECT_FALSE(flags & rpPTANKDFLAGSIZE);
    EXPECT_FALSE(flags & rpPTANKDFLAGPOSITION);
}

TEST_F(PrtStdProperties, ATexturePresentWithoutItsChunkReadsWithoutTexture) {
    // The standard record names a texture that is not there.
    Bytes record;
    // 37 zeros and a final 1 make a record of 38 words. The last word says that a texture follows,
    // but the stream ends there. The read must still succeed, with the mark reset to 0.
    for (int32_t i = 0; i < 37; ++i)
        record.Int(0);
    record.Int(1);
    RpAtomic* atomic = Read(WithStandardRecord(record.str()));
    ASSERT_NE(atomic, nullptr);
    EXPECT_EQ(Only(atomic)->texture, nullptr);
    EXPECT_EQ(RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(Only(atomic), 1)->texture, 0u);
}

TEST_F(PrtStdProperties, AStandardRecordAsksForNoMoreThanOneBatchOfParticles) {
    // A standard record asking for a tank of `particles`, without a texture.
    auto withTank = [](int32_t particles) {
        Bytes record;
        // The second word of the record is the tank's maximum. The loop starts at 2 because two
        // words are already written, and its last zero means that no texture follows.
        record.Int(0).Int(particles);
        for (int32_t i = 2; i < 38; ++i)
            record.Int(0);
        return WithStandardRecord(record.str());
    };
    // The limit itself is accepted and kept unchanged, while one more, or a negative number, makes
    // the whole read fail instead of being cut to fit.
    RpAtomic* atomic = Read(withTank(RpPrtStdMaxTankSize));
    ASSERT_NE(atomic, nullptr);
    EXPECT_EQ(RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(Only(atomic), 1)->maxPrt, RpPrtStdMaxTankSize);
    EXPECT_EQ(Read(withTank(RpPrtStdMaxTankSize + 1)), nullptr);
    EXPECT_EQ(Read(withTank(-1)), nullptr);
}

TEST_F(PrtStdProperties, ACloneCopiesTheBlendsButMakesItsOwnTank) {
    RpPrtStdEmitter* emitter = OnAtomic(With({1, 2, 6}));
    auto* tank = RpPrtStdEmitterGet<RpPrtStdEmitterPTank>(emitter, 6);
    tank->srcBlend = 5;
    tank->dstBlend = 6;
    tank->vertexAlpha = 0;
    RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(emitter, 1)->emtPrtEmit = 3;
    // The original gets its tank before it is cloned; otherwise the null checks on the clone would
    // prove nothing.
    ASSERT_NE(MakeTank(emitter), nullptr);
    RpPrtStdEmitter* clone = RpPrtStdEmitterClone(emitter);
    ASSERT_NE(clone, nullptr);
    // The clone starts without an atomic. It needs one for the update below, and TearDown then has
    // it in its list.
    RpPrtStdAtomicAddEmitter(Atomic(), clone);
    const auto* copied = RpPrtStdEmitterGet<RpPrtStdEmitterPTank>(clone, 6);
    EXPECT_EQ(clone->pTank, nullptr);
    EXPECT_EQ(copied->tank, 0u);
    EXPECT_EQ(copied->srcBlend, 5);
    EXPECT_EQ(copied->dstBlend, 6);
    EXPECT_EQ(copied->vertexAlpha, 0);
    EXPECT_EQ(RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(clone, 1)->emtPrtEmit, 3);
    float step = 0.1f;
    // The first update makes the clone's tank from the copied settings and emits the copied count
    // of 3, which fits the maximum of 10 that MakeTank set on the original.
    ASSERT_NE(RpPrtStdAtomicUpdate(clone->atomic, &step), nullptr);
    ASSERT_NE(clone->pTank, nullptr);
    EXPECT_NE(clone->pTank, emitter->pTank);
    // The blends are read from the new tank itself, to show that they got further than the copied
    // property.
    const RpPTankProperties& made = RpPTankAtomicGetData(clone->pTank)->tank.properties;
    EXPECT_EQ(made.srcBlend, 5);
    EXPECT_EQ(made.dstBlend, 6);
    EXPECT_EQ(clone->prtActive, 3);
}

}  // namespace
