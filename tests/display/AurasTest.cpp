// The auras' squares: corners, texture coordinates, one square per aura.
#include "ModelTestEngine.h"

#include "display/Auras.h"
#include "display/DisplayProps.h"
#include "render/ext/Effect.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ED::CAuras;

TEST(Auras, AnAuraCountOfThreeWritesThreeIdenticalSquares) {
    // The fourth number is the aura count. With 100 as the distance from centre to edge, x runs
    // from 1000 - 100 = 900 to 1100 and y from 1900 to 2100, while z stays 35. Three auras of two
    // triangles each give 3 * 6 = 18 vertices.
    const std::vector<CAuras::SSquare> squares = {{1000.0f, 2000.0f, 35.0f, 3}};
    ASSERT_EQ(CAuras::CountAuras(squares), 3u);
    std::vector<CAuras::SVertex> vertices(CAuras::VerticesPerAura * 3);
    ASSERT_EQ(CAuras::WriteVertices(squares, 100.0f, vertices.data()), 18u);
    const CAuras::SVertex expected[] = {
        {900, 1900, 35, 0, 0}, {1100, 1900, 35, 1, 0}, {900, 2100, 35, 0, 1},
        {900, 2100, 35, 0, 1}, {1100, 1900, 35, 1, 0}, {1100, 2100, 35, 1, 1},
    };
    for (size_t i = 0; i < vertices.size(); ++i) {
        // The remainder maps vertices 6 to 17 back onto the first six, so the second and third
        // square must equal the first.
        const CAuras::SVertex& e = expected[i % CAuras::VerticesPerAura];
        const CAuras::SVertex& v = vertices[i];
        EXPECT_EQ((std::vector<float>{v.x, v.y, v.z, v.u, v.v}), (std::vector<float>{e.x, e.y, e.z, e.u, e.v})) << i;
    }
}

TEST(Auras, EachClumpAddsAsManySquaresAsItsCount) {
    const struct {
        std::vector<CAuras::SSquare> squares;
        uint32_t auras;
    } rows[] = {
        {{}, 0},
        {{{0, 0, 0, 0}}, 0},
        {{{0, 0, 0, 1}, {10, 10, 0, 2}}, 3},
        {{{0, 0, 0, 2}, {0, 0, 0, 0}, {5, 5, 1, 4}}, 6},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(CAuras::CountAuras(row.squares), row.auras);
        // The extra element keeps data() pointing at real storage in the rows with no auras.
        std::vector<CAuras::SVertex> vertices(CAuras::VerticesPerAura * row.auras + 1);
        EXPECT_EQ(CAuras::WriteVertices(row.squares, 1.0f, vertices.data()), CAuras::VerticesPerAura * row.auras);
    }
}

TEST(Auras, TheListIsClearedAndWithoutAnEngineNothingIsDrawn) {
    ED::CDisplayProps props;
    CAuras auras(props, nullptr);
    EXPECT_EQ(auras.GetId(), 0x17F36327u);
    // Null clumps are kept in the list, but add no square.
    auras.Add(nullptr);
    auras.Add(nullptr);
    EXPECT_EQ(auras.GetClumps().size(), 2u);
    EXPECT_TRUE(auras.CollectSquares().empty()) << "a clump without display data has no aura";
    auras.Render();
    auras.Clear();
    EXPECT_TRUE(auras.GetClumps().empty());
}

class AuraEngine : public DisplayTest::ModelEngine {};

TEST_F(AuraEngine, TheAuraEffectLoadsUsableOnTheFixedFunctionPipeline) {
    StartEngine();
    // With an engine but no readable texture, the effect must still load, and Render must return
    // without a texture to draw with.
    displayProps->auraTexture = "NoSuchAuraTexture";
    CAuras auras(*displayProps, globals.engine);
    QNRw::CEffect* effect = auras.GetEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->GetFlags() & QNRw::CEffect::FlagUsable);
    EXPECT_EQ(auras.GetTexture(), nullptr) << "a texture that cannot be read draws nothing";
    auras.Render();
}

}  // namespace
