/*
 * Checks the parser of model descriptions on short texts written inline, with no engine and no
 * files. Two tests look at the geometry that a box record expands to: its counts, extents, texture
 * coordinates and the direction its triangles turn. The rest expect a refusal and compare the
 * complete error message, so a change in wording or in line counting shows up here.
 */
#include "tools/assetc/ModelDescription.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using QNTools::CModelDescription;
using QNTools::ParseModelDescription;

// Each of the six faces has four vertices of its own, since neighbouring faces need different
// normals: 6 * 4 = 24 vertices and 6 * 2 = 12 triangles.
TEST(ModelDescription, ABoxMakesTwentyFourVerticesAndTwelveTrianglesOfItsMaterial) {
    CModelDescription model;
    std::string error;
    // The text also carries a trailing # remark and doubled spaces, which the parser has to drop.
    ASSERT_TRUE(ParseModelDescription("frame Root  # the clump's\n"
                                      "property Root effect=SimpleObject  extra words\n"
                                      "material Wood texture crate filter 6 address 1 3\n"
                                      "material Stone\n"
                                      "geometry Box normals uvsets 2\n"
                                      "box Box Stone 1 2 3 centre 0 2 0\n"
                                      "atomic Root Box flags 1\n",
                                      model, error))
        << error;
    ASSERT_EQ(model.geometries.size(), 1u);
    const CModelDescription::Geometry& box = model.geometries[0];
    ASSERT_EQ(box.vertices.size(), 24u);
    ASSERT_EQ(box.triangles.size(), 12u);
    for (const CModelDescription::Triangle& triangle : box.triangles)
        EXPECT_EQ(triangle.material, 1);
    for (const CModelDescription::Vertex& vertex : box.vertices) {
        // The box's three numbers are half sizes around the centre. With 1 2 3 and centre 0 2 0, x
        // is -1 or 1, y is 2 - 2 = 0 or 2 + 2 = 4, and z is -3 or 3.
        EXPECT_EQ(std::abs(vertex.position[0]), 1.0f);
        EXPECT_TRUE(vertex.position[1] == 0.0f || vertex.position[1] == 4.0f);
        EXPECT_EQ(std::abs(vertex.position[2]), 3.0f);
        // The geometry asks for two UV sets, and a box gives both the same coordinates.
        EXPECT_EQ(vertex.uv[1], vertex.uv[0]);
    }
    // The words of a property are joined by single spaces, so the two spaces after SimpleObject
    // come back as one.
    EXPECT_EQ(model.frames[0].properties, std::vector<std::string>{"effect=SimpleObject extra words"});
    EXPECT_EQ(model.materials[0].addressV, 3u);
    EXPECT_EQ(model.atomics[0].flags, 1u);
}

// The engine culls faces clockwise seen from their front: each face of a box
// must turn counter-clockwise seen from outside, where its normal points.
TEST(ModelDescription, ABoxsFacesTurnCounterClockwiseSeenFromOutside) {
    CModelDescription model;
    std::string error;
    ASSERT_TRUE(ParseModelDescription("frame Root\nmaterial M\ngeometry Box normals\n"
                                      "box Box M 1 2 3 centre 5 -4 2\natomic Root Box\n",
                                      model, error))
        << error;
    const CModelDescription::Geometry& box = model.geometries[0];
    // The centre is away from the origin on every axis, so outwards has to be measured from the
    // box itself.
    const float centre[3] = {5.0f, -4.0f, 2.0f};
    for (const CModelDescription::Triangle& triangle : box.triangles) {
        const auto& a = box.vertices[triangle.vertices[0]];
        const auto& b = box.vertices[triangle.vertices[1]];
        const auto& c = box.vertices[triangle.vertices[2]];
        float u[3];
        float v[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = b.position[k] - a.position[k];
            v[k] = c.position[k] - a.position[k];
        }
        // The cross product of the two edges from a. It points towards a viewer who sees the
        // corners go counter-clockwise: a = (0, 0, 0), b = (1, 0, 0), c = (0, 1, 0) gives (0, 0,
        // 1).
        const float turn[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        float alongNormal = 0.0f;
        float outwards = 0.0f;
        for (int k = 0; k < 3; ++k) {
            alongNormal += turn[k] * a.normal[k];
            outwards += (a.position[k] - centre[k]) * a.normal[k];
        }
        // Both checks are needed. If a face had its normal and its turn reversed together, the
        // product along the normal would still be positive; only this one shows that the normal
        // points away from the centre. On the face at x = 6 it is (6 - 5) * 1 = 1.
        EXPECT_GT(outwards, 0.0f);
        EXPECT_GT(alongNormal, 0.0f) << "triangle " << triangle.vertices[0] << " " << triangle.vertices[1] << " "
                                     << triangle.vertices[2];
    }
}

struct BadDescription {
    const char* name;
    const char* text;
    const char* error;
};

// Runs the test below once for each description. The line number in a message counts from 1.
class ModelDescriptionRejects : public testing::TestWithParam<BadDescription> {};

TEST_P(ModelDescriptionRejects, NamingTheLine) {
    CModelDescription model;
    std::string error;
    EXPECT_FALSE(ParseModelDescription(GetParam().text, model, error));
    EXPECT_EQ(error, GetParam().error);
}

// Most texts are correct up to the one record that is refused, so the expected line is that of the
// fault. A missing atomic can be known only at the end of the text, so that message has no line,
// and a text with nothing but a remark gets the same one. The two morph cases share a message: one
// names a target that was not declared, the other gives a duration of -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelDescriptionRejects,
    testing::Values(
        BadDescription{"UnknownDirective", "frame Root\nmesh G\n", "line 2: unknown directive \"mesh\""},
        BadDescription{"SecondRoot", "frame Root\nframe Other\n",
                       "line 2: frame \"Other\" needs a parent: a clump has one root"},
        BadDescription{"NameTwice", "frame Root\nframe Root parent Root\n", "line 2: \"Root\" is named twice"},
        BadDescription{"UndeclaredMaterial",
                       "frame Root\ngeometry G\nvertex G 0 0 0\nvertex G 1 0 0\nvertex G 0 1 0\n"
                       "triangle G 0 1 2 Wod\n",
                       "line 6: no material \"Wod\""},
        BadDescription{"IndexBeyondTheVertices",
                       "frame Root\nmaterial M\ngeometry G\nvertex G 0 0 0\ntriangle G 0 0 1 M\n",
                       "line 5: a triangle needs three indices of declared vertices"},
        BadDescription{"ColourAbove255", "frame Root\nmaterial M colour 256 0 0 0\n",
                       "line 2: bad value for \"colour\""},
        BadDescription{"NotANumber", "frame Root position 1 x 3\n", "line 1: position needs three numbers"},
        BadDescription{"MorphTargetNotDeclared", "frame Root\ngeometry G\nmorph G 0 1 1.0\n",
                       "line 3: a morph record needs two declared morph targets and a duration of at least 0"},
        BadDescription{"NegativeDuration", "frame Root\ngeometry G\nmorphtarget G 0 1 0\nmorph G 0 1 -1\n",
                       "line 4: a morph record needs two declared morph targets and a duration of at least 0"},
        BadDescription{"VertexAfterATarget", "frame Root\ngeometry G\nmorphtarget G 0 1 0\nvertex G 0 0 0\n",
                       "line 4: vertices come before the morph targets"},
        BadDescription{"UnknownLightKind", "frame Root\nlight Root neon\n", "line 2: unknown light kind \"neon\""},
        BadDescription{"NoAtomic", "frame Root\n", "a model needs a frame and an atomic"},
        BadDescription{"Empty", "# nothing\n", "a model needs a frame and an atomic"}),
    [](const testing::TestParamInfo<BadDescription>& info) { return std::string(info.param.name); });

TEST(ModelDescription, AGeometryStopsAt65535Vertices) {
    std::string text = "frame Root\nmaterial M\ngeometry G\n";
    for (int i = 0; i < 2730; ++i)
        text += "box G M 1 1 1\n";  // 65520 vertices
    CModelDescription model;
    std::string error;
    // The atomic completes the model, so the vertex limit is the only reason left for the parse to
    // fail.
    EXPECT_FALSE(ParseModelDescription(text + "box G M 1 1 1\natomic Root G\n", model, error));
    EXPECT_EQ(error, "line 2734: more than 65535 vertices");
}

}  // namespace
