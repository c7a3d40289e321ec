// The statistics overlay: nothing without statistics, the box and its
// render states, the twelve lines with their numbers, and the box reaching
// its full height from the second call.
#include "Im2DRecorder.h"

#include "render/core/RwImmediate3D.h"
#include "render/ext/Metrics.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using RenderExtTest::Im2DRecorder;

// Records what it is asked to draw instead of drawing it.
class TextRecorder final : public QNRw::IVectorFont {
public:
    struct Line {
        float x, y;
        std::string text;
    };
    // The vector belongs to the fixture and is held by reference, so it must outlive the recorder.
    explicit TextRecorder(std::vector<Line>& lines) : m_lines(lines) {}
    // Deletes itself, so an instance has to come from new and must not be used after this call.
    void Release() override { delete this; }
    void DrawText(const float* position, const char* text) override {
        // The text is copied into a string, so the caller may reuse its buffer for the next line.
        m_lines.push_back({position[0], position[1], text});
    }

private:
    std::vector<Line>& m_lines;
};

// The overlay takes a plain function as its source of statistics. Tests choose what that function
// returns through this pointer, and null stands for no statistics.
RwMetrics* g_metrics = nullptr;
RwMetrics* TestMetrics() {
    return g_metrics;
}

class Metrics : public Im2DRecorder {
protected:
    void SetUp() override {
        // Must come first: it empties the records and installs the recording engine that the
        // overlay draws through.
        Im2DRecorder::SetUp();
        g_metrics = nullptr;
        // The 0.25 and 2.0 given here come back as z and rhw on every vertex of the box.
        metrics = new QNRw::CMetrics(new TextRecorder(lines), 0.25f, 2.0f, &TestMetrics);
    }
    void TearDown() override {
        // The overlay is released while the recording engine is still the current one.
        metrics->Release();
        g_metrics = nullptr;
        Im2DRecorder::TearDown();
    }

    std::vector<TextRecorder::Line> lines;
    QNRw::IMetrics* metrics = nullptr;
};

TEST_F(Metrics, WithoutStatisticsNothingIsDrawnAndNoStateSet) {
    metrics->Render();
    EXPECT_TRUE(primitives.empty());
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(lines.empty());
}

TEST_F(Metrics, TwelveLinesCarryTheNumbersOfTheRecord) {
    // Each field has a value of its own, so two swapped lines would show. The last has nine digits
    // and overruns the field of eight.
    RwD3D9Metrics driver{7, 8, 9, 10, 11, 123456789};
    RwMetrics record{1, 2, 3, 4, 5, 6, &driver};
    g_metrics = &record;
    metrics->Render();
    ASSERT_EQ(lines.size(), 12u);
    const char* const names[12] = {"Num Triangles          = ", "Num Proc Triangles     = ",
                                   "Num Vertices           = ", "Num Resource Allocs    = ",
                                   "Num Texture Uploads    = ", "Size Texture Uploads   = ",
                                   "Render State Changes   = ", "Texture State Changes  = ",
                                   "Sampler State Changes  = ", "Material Changes       = ",
                                   "Lights Changed         = ", "Vertex Buffer Switches = "};
    const int values[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 123456789};
    for (size_t i = 0; i < 12; ++i) {
        char expected[64];
        std::snprintf(expected, sizeof(expected), "%s%8d", names[i], values[i]);
        EXPECT_EQ(lines[i].text, expected) << i;
        EXPECT_EQ(lines[i].x, 10.0f);
        // Lines are ten apart from y 90, which puts the twelfth at 90 + 110 = 200.
        EXPECT_EQ(lines[i].y, 90.0f + 10.0f * float(i));
    }
    // The last six lines come from the driver's record. Without it the overlay still has to write
    // all twelve.
    record.driverMetrics = nullptr;
    lines.clear();
    metrics->Render();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[6].text, "Render State Changes   =        0") << "no driver record reads as 0";
}

TEST_F(Metrics, TheBoxIsTranslucentBlackAndTheBlendStatesComeBack) {
    RwMetrics record{};
    g_metrics = &record;
    // Seeds the two blend factors that the driver reports before the call. The overlay must read
    // them and put these values back after drawing with 5 and 6.
    current[10] = 2;
    current[11] = 1;
    metrics->Render();
    ASSERT_EQ(primitives.size(), 1u);
    EXPECT_EQ(primitives[0].type, RwPrimTypeTriStrip);
    ASSERT_EQ(primitives[0].vertices.size(), 4u);
    // Strip order: top left, bottom left, top right, bottom right.
    const float x[4] = {0, 0, 350, 350};
    for (int i = 0; i < 4; ++i) {
        const RwIm2DVertex& v = primitives[0].vertices[i];
        EXPECT_EQ(v.x, x[i]);
        EXPECT_EQ(v.y, 80.0f) << "no height on the first call";
        EXPECT_EQ(v.z, 0.25f);
        EXPECT_EQ(v.rhw, 2.0f);
        EXPECT_EQ(v.emissiveColor, 0x80000000u);
    }
    // The whole sequence is compared, so order counts. States 10 and 11 end at the seeded 2 and 1.
    // States 6 and 8 end at 1 although nothing seeded them and a read would have given 0, so they
    // are set to a fixed value, not restored. State 1 stays at 0.
    const std::vector<StateSet> expected = {{6, 0}, {8, 0}, {1, 0}, {12, 1}, {10, 5}, {11, 6},
                                            {12, 0}, {10, 2}, {11, 1}, {6, 1}, {8, 1}};
    ASSERT_EQ(states.size(), expected.size());
    for (size_t i = 0; i < states.size(); ++i) {
        EXPECT_EQ(states[i].state, expected[i].state) << i;
        EXPECT_EQ(states[i].value, expected[i].value) << i;
    }

    // The overlay keeps its height between calls: none on the first, 220 - 80 = 140 on the second.
    // A fresh instance would begin at zero again.
    primitives.clear();
    metrics->Render();
    ASSERT_EQ(primitives.size(), 1u);
    const std::vector<RwIm2DVertex>& v = primitives[0].vertices;
    EXPECT_EQ(v[0].y, 80.0f);
    EXPECT_EQ(v[1].y, 220.0f);
    EXPECT_EQ(v[2].y, 80.0f);
    EXPECT_EQ(v[3].y, 220.0f);
}

TEST_F(Metrics, ALongNumberWidensItsLine) {
    RwMetrics record{};
    // Ten digits exceed the field of eight, so the line grows by two characters and no digit is
    // cut.
    record.triangles = 1234567890;
    g_metrics = &record;
    metrics->Render();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].text, "Num Triangles          = 1234567890");
}

TEST_F(Metrics, NoCameraNoOverlay) {
    EXPECT_EQ(QNRw::CreateMetrics(nullptr), nullptr);
}

}  // namespace
