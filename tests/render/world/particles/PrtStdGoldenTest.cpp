// The "Smoke" sample's emitter, seeded with 1, frame by frame: the positions
// and colours its tank receives match the golden table
// (tests/data/render/world/SmokeParticles.txt; QN_UPDATE_GOLDEN=1 rewrites
// it), and two runs write the same bytes into the tank.
#include "ParticleEngine.h"

#include "render/world/objects/RpAtomic.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/particles/RpPrtStdProperties.h"
#include "render/world/ptank/RpPTank.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ParticleTest;

// 24 frames of 1/30 cover 0.8 seconds. The lives set below are 3.0 ± 0.5, so no particle dies
// within the table. Changing either constant changes the text and needs a new golden file.
constexpr int32_t Frames = 24;
constexpr float Step = 1.0f / 30.0f;

// The settings of data/graphics/src/models/Smoke.txt (its texture aside).
RpPrtStdEmitter* Smoke() {
    // The settings for ids 1, 2 and 5 are written through dereferenced pointers below, so those
    // ids must stay in the emitter's table.
    RpPrtStdEmitter* emitter = MakeEmitter({{0, 40}, {1, 172}, {2, 64}, {5, 32}, {6, 52}},
                                           {{0, 16}, {1, 12}, {6, 12}, {2, 32}, {5, 24}}, 64);
    if (!emitter)
        return nullptr;
    auto& s = *RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(emitter, 1);
    // The seed fixes the draws for counts, gaps, lives and directions; the golden table depends on
    // it.
    s.seed = 1;
    // Gaps of at least 0.08 allow about ten emissions in the run, so a tank of 400 never fills and
    // never cuts one short.
    s.maxPrt = 400;
    s.emtPrtEmit = 4;
    s.emtPrtEmitBias = 1;
    s.emtEmitGap = 0.1f;
    s.emtEmitGapBias = 0.02f;
    s.prtLife = 3.0f;
    s.prtLifeBias = 0.5f;
    s.emtPos = {0, 0.1f, 0};
    s.emtSize = {0.15f, 0.05f, 0.15f};
    s.prtInitDir = {0, 1, 0};
    s.prtInitDirBias = {0.15f, 0, 0.15f};
    s.prtInitVel = 0.8f;
    s.prtInitVelBias = 0.2f;
    s.force = {0.25f, 0.1f, 0};
    *RpPrtStdEmitterGet<RpPrtStdEmitterPrtColor>(emitter, 2) = {
        {110, 110, 110, 180}, {15, 15, 15, 20}, {170, 170, 170, 0}, {10, 10, 10, 0}};
    *RpPrtStdEmitterGet<RpPrtStdEmitterPrtSize>(emitter, 5) = {{0.3f, 0.3f}, {0.05f, 0.05f}, {1.6f, 1.6f}, {0.2f, 0.2f}};
    return emitter;
}

// Runs the emitter on an atomic at the origin; the table's text and the tank's bytes of every frame.
void RunSmoke(std::string& table, std::vector<std::string>& tankBytes) {
    RpAtomic* atomic = AtomicOnFrame();
    RpPrtStdEmitter* emitter = Smoke();
    // ASSERT macros return from the function they stand in, which is why this one is void and
    // hands its results back through references. A failure here does not stop the calling test.
    ASSERT_NE(emitter, nullptr);
    RpPrtStdAtomicAddEmitter(atomic, emitter);
    std::ostringstream out;
    for (int32_t frame = 0; frame < Frames; ++frame) {
        float step = Step;
        ASSERT_NE(RpPrtStdAtomicUpdate(atomic, &step), nullptr);
        // The tank is fetched after the update because the first update is what makes it.
        const RpPTankData* tank = RpPTankAtomicGetData(emitter->pTank);
        const RpPTankArrayLock& positions = tank->tank.arrays[RpPTankSlotPosition];
        const RpPTankArrayLock& colours = tank->tank.arrays[RpPTankSlotColor];
        out << "frame " << frame << " particles " << tank->inUse << "\n";
        std::string bytes;
        for (int32_t i = 0; i < tank->inUse; ++i) {
            RwV3d p;
            std::memcpy(&p, positions.data + i * positions.stride, sizeof(p));
            const uint8_t* c = colours.data + i * colours.stride;
            char line[128];
            // Six decimals are what the golden file compares; smaller differences do not show
            // there.
            std::snprintf(line, sizeof(line), "%.6f %.6f %.6f %d %d %d %d\n", p.x, p.y, p.z, c[0], c[1], c[2], c[3]);
            out << line;
            // The raw bytes make the comparison of two runs exact to the last bit, which the
            // rounded text could not do. Particle sizes are in neither.
            bytes.append(reinterpret_cast<const char*>(&p), sizeof(p)).append(reinterpret_cast<const char*>(c), 4);
        }
        tankBytes.push_back(bytes);
    }
    table = out.str();
    DestroyAtomicWithFrame(atomic);
}

// Both runs share one engine, so the second also shows that the first left nothing behind that
// changes the draws. With an emitter of its own, each starts again from seed 1.
TEST(PrtStdGolden, SmokeSeededWithOneGivesTheGoldenPositionsAndColours) {
    ParticleEngine engine;
    ASSERT_TRUE(engine.Start());
    std::string table;
    std::vector<std::string> first;
    RunSmoke(table, first);
    std::string again;
    std::vector<std::string> second;
    RunSmoke(again, second);
    EXPECT_EQ(second, first);

    const std::filesystem::path golden = QNTest::TestDataDir() / "render/world/SmokeParticles.txt";
    // Only the exact value 1 rewrites the file. The temporary stream is closed at the end of the
    // statement, so the read below sees the new text and the comparison then passes by
    // construction.
    if (const char* update = std::getenv("QN_UPDATE_GOLDEN"); update && std::string(update) == "1")
        std::ofstream(golden, std::ios::binary) << table;
    // Binary mode keeps line ends the same on every platform. A missing file reads as empty text
    // and fails the comparison, as the table has at least its frame lines.
    std::ifstream in(golden, std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(table, expected) << golden;
}

}  // namespace
