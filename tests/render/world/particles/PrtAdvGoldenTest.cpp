// The advanced samples ("Fountain", "Sparkle", "Comet") as the asset tool
// writes them, read back and run frame by frame: the particle counts of
// every frame and the positions, colours and texture coordinates their tanks
// receive at a few frames match the golden tables
// (tests/data/render/world/<Name>Particles.txt; QN_UPDATE_GOLDEN=1 rewrites
// them), and two runs give the same tables.
#include "ParticleEngine.h"

#include "render/core/RwChunk.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/core/RwTexture.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpClumpStream.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/ptank/RpPTank.h"
#include "support/Paths.h"
#include "tools/assetc/ModelBuilder.h"
#include "tools/assetc/ModelDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ParticleTest;

// Thirty steps of a thirtieth make one second. Frames count from 0, so 29 in Tables is the last
// one run.
constexpr int32_t Frames = 30;
constexpr float Step = 1.0f / 30.0f;
constexpr int32_t Tables[] = {4, 14, 29};  // frames whose tanks are written out

// Binary mode keeps line ends as they are, so the comparison is byte for byte. A file that can't
// be opened gives an empty string.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds the model in memory from its text description, found two directories above the test data.
// A description that fails to parse gives an empty string, which RunSample reports.
std::string ModelBytes(const char* name) {
    const std::filesystem::path source =
        QNTest::TestDataDir().parent_path().parent_path() / "data/graphics/src/models" / (std::string(name) + ".txt");
    QNTools::CModelDescription model;
    std::string error;
    if (!QNTools::ParseModelDescription(ReadText(source), model, error))
        return "";
    return QNTools::WriteModel(model, error);
}

// Stands in for the texture reader: it returns a texture that has a name and no image, so the
// samples need no texture files.
RwTexture* NamedTexture(const char* name, const char*) {
    RwTexture* texture = RwTextureCreate(nullptr);
    if (texture)
        RwTextureSetName(texture, name);
    return texture;
}

// The stream reads straight from the string's memory, so `bytes` must live until the close. The
// const_cast is for the struct's pointer type; the stream is opened for reading only. Without a
// clump chunk the result is null, and the stream is closed either way.
RpClump* ReadClump(const std::string& bytes) {
    RwMemory memory = {reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())), uint32_t(bytes.size())};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    uint32_t length = 0;
    RpClump* clump =
        RwStreamFindChunk(stream, RpChunkClump, &length, nullptr) ? RpClumpStreamRead(stream, length) : nullptr;
    RwStreamClose(stream, nullptr);
    return clump;
}

// Keeps only atomics with emitters, the ones RunSample updates. Returning the atomic keeps the
// enumeration going.
RpAtomic* Collect(RpAtomic* atomic, void* data) {
    if (RpPrtStdAtomicHasEmitters(atomic))
        static_cast<std::vector<RpAtomic*>*>(data)->push_back(atomic);
    return atomic;
}

RpPrtStdEmitter* CollectEmitter(RpAtomic*, RpPrtStdEmitter* emitter, void* data) {
    static_cast<std::vector<RpPrtStdEmitter*>*>(data)->push_back(emitter);
    return emitter;
}

// Writes one line per particle in use. An array the tank lacks is left out of the line, so the
// columns depend on the sample's tank. The fixed decimals decide how small a change in a value
// still shows in the table.
void WriteTank(std::ostringstream& out, const RpPTankData* tank) {
    const RpPTankArrayLock& positions = tank->tank.arrays[RpPTankSlotPosition];
    const RpPTankArrayLock& colours = tank->tank.arrays[RpPTankSlotColor];
    const RpPTankArrayLock& uvs = tank->tank.arrays[RpPTankSlotVtx2TexCoords];
    for (int32_t i = 0; i < tank->inUse; ++i) {
        char line[192];
        int used = 0;
        if (positions.data) {
            float p[3];
            // Copied out because the stride gives no promise that an entry is aligned for floats.
            std::memcpy(p, positions.data + i * positions.stride, sizeof(p));
            used += std::snprintf(line + used, sizeof(line) - size_t(used), "%.5f %.5f %.5f", p[0], p[1], p[2]);
        }
        if (colours.data) {
            const uint8_t* c = colours.data + i * colours.stride;
            used += std::snprintf(line + used, sizeof(line) - size_t(used), " %d %d %d %d", c[0], c[1], c[2], c[3]);
        }
        if (uvs.data) {
            float uv[4];
            std::memcpy(uv, uvs.data + i * uvs.stride, sizeof(uv));
            used += std::snprintf(line + used, sizeof(line) - size_t(used), " %.3f %.3f %.3f %.3f", uv[0], uv[1],
                                  uv[2], uv[3]);
        }
        out << line << "\n";
    }
}

// Runs the sample; the table's text.
std::string RunSample(const char* name) {
    const std::string bytes = ModelBytes(name);
    // EXPECT is used since ASSERT needs a function returning void; the null check below does the
    // early exit.
    EXPECT_FALSE(bytes.empty()) << name;
    RpClump* clump = ReadClump(bytes);
    EXPECT_NE(clump, nullptr) << name;
    if (!clump)
        return "";
    std::vector<RpAtomic*> atomics;
    RpClumpForAllAtomics(clump, Collect, &atomics);
    std::ostringstream out;
    for (int32_t frame = 0; frame < Frames; ++frame) {
        out << "frame " << frame;
        const bool table = std::find(std::begin(Tables), std::end(Tables), frame) != std::end(Tables);
        // Collected apart from `out`, because the counts of all emitters must fill the frame's
        // line before the first tank is written.
        std::ostringstream tanks;
        for (RpAtomic* atomic : atomics) {
            // A fresh variable for each call, as the update takes the address of a step that is
            // not const.
            float step = Step;
            EXPECT_NE(RpPrtStdAtomicUpdate(atomic, &step), nullptr) << name << " " << frame;
            std::vector<RpPrtStdEmitter*> emitters;
            RpPrtStdAtomicForAllEmitters(atomic, CollectEmitter, &emitters);
            for (size_t e = 0; e < emitters.size(); ++e) {
                // An emitter without a tank still writes a 0, so the number of counts on a line
                // does not depend on it.
                const RpPTankData* tank = emitters[e]->pTank ? RpPTankAtomicGetData(emitters[e]->pTank) : nullptr;
                const int32_t inUse = tank ? tank->inUse : 0;
                out << " " << inUse;
                if (table && tank) {
                    tanks << "emitter " << e << "\n";
                    WriteTank(tanks, tank);
                }
            }
        }
        out << "\n" << tanks.str();
    }
    RpClumpDestroy(clump);
    return out.str();
}

class PrtAdvGolden : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Start(true));
        previous = RwTextureGetReadCallBack();
        RwTextureSetReadCallBack(NamedTexture);
    }
    // Puts the earlier callback back while the engine still runs; the `engine` member is destroyed
    // after this.
    void TearDown() override { RwTextureSetReadCallBack(previous); }
    ParticleEngine engine;
    RwTextureCallBackRead previous = nullptr;
};

TEST_P(PrtAdvGolden, TheSampleSeededByItsDescriptionGivesTheGoldenTable) {
    const std::string table = RunSample(GetParam());
    // Stops here on an empty table, so the update mode below can't replace a golden file with
    // nothing.
    ASSERT_FALSE(table.empty());
    // The second run uses the same engine, so it also shows that nothing left by the first, such
    // as the state of a random sequence, changes the result.
    EXPECT_EQ(RunSample(GetParam()), table);
    const std::filesystem::path golden =
        QNTest::TestDataDir() / "render/world" / (std::string(GetParam()) + "Particles.txt");
    // Only the exact value 1 rewrites the file. The temporary stream closes at the end of the
    // statement, so the comparison below reads the complete new table.
    if (const char* update = std::getenv("QN_UPDATE_GOLDEN"); update && std::string(update) == "1")
        std::ofstream(golden, std::ios::binary) << table;
    EXPECT_EQ(table, ReadText(golden)) << golden;
}

// The sample's name is also the test's name and the stem of its description and golden files.
INSTANTIATE_TEST_SUITE_P(Samples, PrtAdvGolden, testing::Values("Fountain", "Sparkle", "Comet"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
