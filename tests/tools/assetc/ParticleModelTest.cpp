// The particle samples as the asset tool writes them: the same bytes on
// every run, read back into the emitters they describe, and damaged copies
// that fail with the engine's error.
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/core/RwTexture.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpClumpStream.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/particles/RpPrtStdProperties.h"
#include "support/TempDir.h"
#include "tools/assetc/AssetEngine.h"
#include "tools/assetc/ModelBuilder.h"
#include "tools/assetc/ModelDescription.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Stands in for loading from disk: gives back a texture that has the requested name and no raster.
// The check of Smoke's texture name depends on the name being set here.
RwTexture* ParticleTexture(const char* name, const char*) {
    RwTexture* texture = RwTextureCreate(nullptr);
    if (texture)
        RwTextureSetName(texture, name);
    return texture;
}

// Parses and writes a sample inside the test process. Failures are recorded with EXPECT, as the
// function returns a value, and the caller then gets an empty string.
std::string ParticleWritten(const char* name) {
    QNTools::CModelDescription model;
    std::string error;
    const std::string text = QNTest::ReadFile(fs::path(QN_TEST_MODEL_SOURCES) / (std::string(name) + ".txt"));
    EXPECT_TRUE(QNTools::ParseModelDescription(text, model, error)) << error;
    const std::string bytes = QNTools::WriteModel(model, error);
    EXPECT_FALSE(bytes.empty()) << error;
    return bytes;
}

// Gives null when no clump chunk is found, as with an empty string, or when the clump cannot be
// read. The caller has to destroy a clump that it gets.
RpClump* ParticleClump(const std::string& bytes) {
    RwMemory memory = {reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())), uint32_t(bytes.size())};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    uint32_t length = 0;
    RpClump* clump =
        RwStreamFindChunk(stream, RpChunkClump, &length, nullptr) ? RpClumpStreamRead(stream, length) : nullptr;
    RwStreamClose(stream, nullptr);
    return clump;
}

// Returning null ends the clump's walk, so the first atomic is the one kept.
RpAtomic* ParticleFirstAtomic(RpAtomic* atomic, void* data) {
    *static_cast<RpAtomic**>(data) = atomic;
    return nullptr;
}

// Takes the first atomic and then walks all of its emitters, since the inner callback returns the
// emitter; with several, the last would be kept. The result is null when there is no atomic or no
// emitter.
RpPrtStdEmitter* OnlyEmitter(RpClump* clump) {
    RpAtomic* atomic = nullptr;
    RpClumpForAllAtomics(clump, ParticleFirstAtomic, &atomic);
    RpPrtStdEmitter* found = nullptr;
    if (atomic)
        RpPrtStdAtomicForAllEmitters(
            atomic,
            [](RpAtomic*, RpPrtStdEmitter* emitter, void* data) {
                *static_cast<RpPrtStdEmitter**>(data) = emitter;
                return emitter;
            },
            &found);
    return found;
}

// Where the particle extension's emitter count lies in the model's bytes.
size_t ParticleCountAt(const std::string& bytes) {
    const uint32_t id = RpPluginIdPrtStd;
    const uint32_t version = RwChunkVersionWord(RwLibraryVersion, RwLibraryBuild);
    // A chunk header is the id at 0, the length at 4 and the version at 8, so the content begins
    // at 12. Matching the version as well as the id makes it unlikely that ordinary data is taken
    // for a header.
    for (size_t at = 0; at + 16 <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, &id, 4) == 0 && std::memcmp(bytes.data() + at + 8, &version, 4) == 0)
            return at + 12;
    return std::string::npos;
}

uint32_t ParticleError() {
    RwError error;
    RwErrorGet(&error);
    return error.errorCode;
}

class ParticleModel : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Started());
        RwTextureSetReadCallBack(ParticleTexture);
    }
    // As a member it outlives the test's body, so the clumps that tests destroy at their end are
    // freed while the engine exists.
    QNTools::CAssetEngine engine;
};

// Compares the tool's output, run as its own process, with two writes made in this process. The
// second write shows that the first left nothing behind that changes the result.
TEST_F(ParticleModel, TheToolWritesTheSameBytesOnEveryRun) {
    QNTest::TempDir dir;
    for (const char* name : {"Smoke", "Sparks"}) {
        const fs::path source = fs::path(QN_TEST_MODEL_SOURCES) / (std::string(name) + ".txt");
        const fs::path output = dir.Path() / (std::string(name) + ".dff");
        const std::string command =
            std::string("\"") + QN_TEST_ASSETC + "\" \"" + source.string() + "\" \"" + output.string() + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string bytes = ParticleWritten(name);
        EXPECT_EQ(QNTest::ReadFile(output), bytes) << name;
        EXPECT_EQ(ParticleWritten(name), bytes) << name;
    }
}

TEST_F(ParticleModel, SmokeReadsBackIntoItsEmitter) {
    RpClump* clump = ParticleClump(ParticleWritten("Smoke"));
    ASSERT_NE(clump, nullptr);
    RpPrtStdEmitter* emitter = OnlyEmitter(clump);
    ASSERT_NE(emitter, nullptr);
    // The number selects the property and the template argument the type it is read as, so the two
    // have to be changed together.
    const auto* standard = RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(emitter, 1);
    EXPECT_EQ(standard->seed, 1u);
    EXPECT_EQ(standard->maxPrt, 400);
    EXPECT_EQ(standard->emtPrtEmit, 4);
    EXPECT_EQ(standard->prtLife, 3.0f);
    EXPECT_EQ(standard->force.x, 0.25f);
    ASSERT_NE(emitter->texture, nullptr);
    EXPECT_STREQ(emitter->texture->name, "smoke");
    const auto* colour = RpPrtStdEmitterGet<RpPrtStdEmitterPrtColor>(emitter, 2);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->start.alpha, 180.0f);
    EXPECT_EQ(colour->end.alpha, 0.0f);
    const auto* size = RpPrtStdEmitterGet<RpPrtStdEmitterPrtSize>(emitter, 5);
    ASSERT_NE(size, nullptr);
    // Exact comparison works although 1.6 has no exact binary form: both sides are the float
    // nearest to it, and the file stores floats as their bits.
    EXPECT_EQ(size->end.width, 1.6f);
    // The emitter's own maxPrt is a separate field from the one in the standard property, which is
    // 400 above.
    EXPECT_EQ(emitter->maxPrt, 64);
    EXPECT_EQ(emitter->flag, 0x27Fu);
    RpClumpDestroy(clump);
}

TEST_F(ParticleModel, SparksReadBackWithVelocityForceAndPointSprites) {
    RpClump* clump = ParticleClump(ParticleWritten("Sparks"));
    ASSERT_NE(clump, nullptr);
    RpPrtStdEmitter* emitter = OnlyEmitter(clump);
    ASSERT_NE(emitter, nullptr);
    const auto* standard = RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(emitter, 1);
    EXPECT_EQ(standard->force.y, -9.8f);
    EXPECT_EQ(standard->prtInitVel, 4.0f);
    EXPECT_EQ(emitter->texture, nullptr);
    // An offset of 0 is valid, so the test is for at least 0; a negative offset means that the
    // particle class has no such property.
    EXPECT_GE(RpPrtStdPropTabGetPropOffset(emitter->prtClass->propTab, rpPRTSTDPROPERTYCODEPARTICLEVELOCITY), 0);
    RpClumpDestroy(clump);
}

TEST_F(ParticleModel, TruncatedAndOversizedCopiesFailWithTheEngineError) {
    const std::string bytes = ParticleWritten("Smoke");
    // Cuts the model at 0, 7, 14 and so on, so the cuts fall at varying places within the
    // four-byte fields and chunk headers. Each cut must give no clump and also leave an error
    // code.
    for (size_t size = 0; size < bytes.size(); size += 7) {
        EXPECT_EQ(ParticleClump(bytes.substr(0, size)), nullptr) << size;
        EXPECT_NE(ParticleError(), 0u) << size;
    }
    const size_t count = ParticleCountAt(bytes);
    // Without this stop, adding to npos would wrap round and the patches would be written at wrong
    // places.
    ASSERT_NE(count, std::string::npos);
    // Works on a fresh copy each time, so each damaged model has one change. It overwrites four
    // bytes and leaves the length alone.
    auto patched = [&](size_t at, int32_t value) {
        std::string copy = bytes;
        std::memcpy(copy.data() + at, &value, 4);
        return copy;
    };
    // The first value is 0x03FFFFFF, or 67108863, a count far beyond what the file can hold. The
    // other two go 16 bytes after the start of the count: 65537, which is one more than 2^16, and
    // a negative number. They cover values that are too large and below zero in a model whose
    // length is intact.
    for (const std::string& damaged :
         {patched(count, 0x00FFFFFF | (3 << 24)), patched(count + 4 + 12, 65537), patched(count + 4 + 12, -5)}) {
        EXPECT_EQ(ParticleClump(damaged), nullptr);
        EXPECT_NE(ParticleError(), 0u);
    }
}

}  // namespace
