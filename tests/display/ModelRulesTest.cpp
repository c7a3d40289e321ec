/*
 * Checks the rules that turn a model's name, user properties and configuration into its radius,
 * flags and colour portions. They are called directly on plain values and on records without a
 * clump, so no engine or model file is needed. The loading tests meet several of the same rules
 * again through whole models.
 */
#include "display/Model.h"
#include "display/ModelsProps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using ED::CModel;

TEST(ModelRules, TheSelectionRadiusIsConfiguredOrAMultipleOfTheModels) {
    EXPECT_FLOAT_EQ(ED::SelectionRadius(-1.5f, 2.0f), 3.0f);
    EXPECT_FLOAT_EQ(ED::SelectionRadius(0.0f, 2.0f), 2.0f);
    EXPECT_FLOAT_EQ(ED::SelectionRadius(4.5f, 2.0f), 4.5f);
}

TEST(ModelRules, CbAndPbPrefixesInAnyCaseCastOcclusion) {
    for (const char* name : {"CB_Tower", "cb_x", "pb_x", "Pb_House", "pB_x"})
        EXPECT_TRUE(ED::HasOcclusionPrefix(name)) << name;
    for (const char* name : {"", "c", "cb", "cbx", "ab_x", "XB_x", "b_x", "c_b"})
        EXPECT_FALSE(ED::HasOcclusionPrefix(name)) << name;
    EXPECT_FALSE(ED::HasOcclusionPrefix(nullptr));
}

// Only the exact value "doodad" after "decal=" gives a doodad; other values, even an empty one,
// give an ordinary decal. Without the equals sign it is no decal.
TEST(ModelRules, DecalUserPropertiesIgnoreCase) {
    EXPECT_EQ(ED::DecalKindOf("decal=doodad"), ED::EDecalKind::Doodad);
    EXPECT_EQ(ED::DecalKindOf("DECAL=Doodad"), ED::EDecalKind::Doodad);
    EXPECT_EQ(ED::DecalKindOf("decal=ground"), ED::EDecalKind::Decal);
    EXPECT_EQ(ED::DecalKindOf("Decal="), ED::EDecalKind::Decal);
    EXPECT_EQ(ED::DecalKindOf("decal=doodads"), ED::EDecalKind::Decal);
    EXPECT_EQ(ED::DecalKindOf("decal"), ED::EDecalKind::None);
    EXPECT_EQ(ED::DecalKindOf("effect=Water"), ED::EDecalKind::None);
    EXPECT_EQ(ED::DecalKindOf(nullptr), ED::EDecalKind::None);
}

// Portions are limited to 0 to 1, so 2.0 becomes 1. One record serves all rows, so an untinted row
// after a tinted one also shows that the flag is cleared. A NaN sets the flag, yet its portion is
// 0.
TEST(ModelRules, TerrainColorPortionsAreClampedOrCleared) {
    CModel model(nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct SCase {
        float light, vertex;
        bool tinted;
        float lightPortion, vertexPortion;
    };
    const SCase cases[] = {
        {0.5f, 2.0f, true, 0.5f, 1.0f}, {0.0f, 0.0f, false, 0.0f, 0.0f}, {-1.0f, 0.3f, true, 0.0f, 0.3f},
        {-1.0f, -2.0f, false, 0.0f, 0.0f}, {nan, 0.0f, true, 0.0f, 0.0f},
    };
    for (const SCase& c : cases) {
        SetTerrainColorPortions(model, c.light, c.vertex);
        EXPECT_EQ((model.flags & CModel::FlagTerrainColor) != 0, c.tinted) << c.light << " " << c.vertex;
        EXPECT_FLOAT_EQ(model.terrainLightPortion, c.lightPortion) << c.light;
        EXPECT_FLOAT_EQ(model.terrainVertexPortion, c.vertexPortion) << c.vertex;
    }
}

TEST(ModelRules, AStaticModelTakesItsFlagsFromItsConfiguration) {
    ED::SModelProps props;
    EXPECT_EQ(ED::StaticModelFlags(props), 0u);
    props.castShadow = false;
    props.shareShadowRaster = true;
    props.useSurfaceHeight = true;
    props.alphaBlendHighQualityOnly = true;
    EXPECT_EQ(ED::StaticModelFlags(props), 0x8u | 0x2u | 0x200u | 0x800u);
    ED::SModelProps blended;
    blended.useAlphaBlending = true;
    EXPECT_EQ(ED::StaticModelFlags(blended), 0x30u);
    // A negative distance still counts as configured and adds 0x40 to the blending bits 0x30.
    blended.onePassAlphaBlendingDistance = -3.0f;
    EXPECT_EQ(ED::StaticModelFlags(blended), 0x70u);
}

}  // namespace
