/*
 * Checks how CTerrainCoordTransformer turns a screen pixel into a ground point by passing the
 * question on to a display's ScreenToTerrain. The display comes either from the constructor or,
 * when none was given, from the running CMain at the moment of the call. CTerrainDisplay stands in
 * for the landscape: it returns a fixed point and records its arguments, so the tests can compare
 * what went in with what arrived.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Main/Framework/Main.h"
#include "Main/Services/AppCamera.h"
#include "Main/Services/DisplayService.h"
#include "NullServices.h"
#include "render/core/RwVector.h"

namespace {

using GK3VTools::CTerrainCoordTransformer;

// A game display whose landscape answers every pixel with a fixed ground
// point and records what it was asked.
class CTerrainDisplay : public Framework::IDisplayService {
public:
    void* GetFrameCallback() override { return nullptr; }
    std::unique_ptr<Framework::IMainMenuDisplay> CreateMainMenuDisplay(int, int, int) override { return nullptr; }
    Framework::IDisplayCamera* GetGameCamera() override { return nullptr; }
    void SetGameDisplayFlag(bool) override {}
    int GetCameraCount() override { return 0; }
    void RegisterTables(EScr::CLuaState*) override {}
    void PositionCamera(const void*) override {}
    void ShutDown() override {}
    bool Exists() override { return true; }
    // Keeps the addresses of pixel and point, not their values, so a test can tell that the
    // caller's own objects arrive and not copies. The point is written on a hit only, and a miss
    // leaves the caller's value alone.
    bool ScreenToTerrain(RwCamera* camera, const RwV2d& pixel, RwV3d& point, float height) override {
        ++calls;
        askedCamera = camera;
        askedPixel = &pixel;
        askedPoint = &point;
        askedHeight = height;
        if (hits)
            point = ground;
        return hits;
    }

    bool hits = true;
    RwV3d ground{1234.5f, 678.25f, 42.0f};
    int calls = 0;
    RwCamera* askedCamera = nullptr;
    const RwV2d* askedPixel = nullptr;
    RwV3d* askedPoint = nullptr;
    // Starts at a height that no test passes or expects, so a recorded 0 can only come from a
    // call.
    float askedHeight = -99.0f;
};

// Gives a non-null camera pointer without a render engine. It is the address of a static int, the
// same on each call, so it may be compared but must not be dereferenced.
RwCamera* SomeCamera() {
    static int place = 0;
    return reinterpret_cast<RwCamera*>(&place);
}

TEST(TerrainCoordTransformer, AnswersFalseWithoutAnApplication) {
    // The test only means something while no CMain is alive, so this is asserted first.
    ASSERT_EQ(Framework::CMain::GetInstance(), nullptr);
    CTerrainCoordTransformer transformer;
    RwV3d point{7.0f, 8.0f, 9.0f};
    EXPECT_FALSE(transformer.ScreenToWorld(SomeCamera(), RwV2d{10.0f, 20.0f}, point, -1.0f));
    // The refused call has left the caller's point as it was.
    EXPECT_FLOAT_EQ(point.x, 7.0f);
}

TEST(TerrainCoordTransformer, AnswersFalseWhileTheDisplayIsTheNullOne) {
    Framework::CNullServices services;
    CTerrainCoordTransformer transformer(services.Services().display);
    RwV3d point{7.0f, 8.0f, 9.0f};
    EXPECT_FALSE(transformer.ScreenToWorld(SomeCamera(), RwV2d{10.0f, 20.0f}, point, -1.0f));
}

// The game's set-up makes it without a display: it finds the application's
// display when it is asked.
TEST(TerrainCoordTransformer, AsksTheApplicationsDisplay) {
    CTerrainDisplay display;
    Framework::CNullServices nulls;
    Framework::CMainServices services = nulls.Services();
    services.display = &display;
    // Made before the application exists, so a display looked up in the constructor would not be
    // found.
    CTerrainCoordTransformer transformer;
    RwV3d point{};
    {
        Framework::CMain main([] { return true; }, services);
        ASSERT_TRUE(transformer.ScreenToWorld(SomeCamera(), RwV2d{5.0f, 6.0f}, point, -1.0f));
        EXPECT_FLOAT_EQ(point.x, 1234.5f);
        EXPECT_EQ(display.askedHeight, 0.0f);
    }
    // The application ended with the block above. The display object still lives, but it is no
    // longer reachable, so the answer is false and the count stays at 1.
    EXPECT_FALSE(transformer.ScreenToWorld(SomeCamera(), RwV2d{5.0f, 6.0f}, point, -1.0f));
    EXPECT_EQ(display.calls, 1);
}

// The tools pass -1, or a height of their own; the terrain always gets 0.
class TerrainCoordTransformerHeight : public ::testing::TestWithParam<float> {};

// Whatever height goes in, 250 for example, the display must record 0. The other arguments are
// compared by address, which is why the pixel is a named local and not a temporary.
TEST_P(TerrainCoordTransformerHeight, HandsCameraPixelAndPointToTheLandscapeAtHeightZero) {
    CTerrainDisplay display;
    CTerrainCoordTransformer transformer(&display);
    const RwV2d pixel{320.0f, 240.0f};
    RwV3d point{};
    ASSERT_TRUE(transformer.ScreenToWorld(SomeCamera(), pixel, point, GetParam()));
    EXPECT_EQ(display.calls, 1);
    EXPECT_EQ(display.askedCamera, SomeCamera());
    EXPECT_EQ(display.askedPixel, &pixel);
    EXPECT_EQ(display.askedPoint, &point);
    EXPECT_EQ(display.askedHeight, 0.0f);
    EXPECT_FLOAT_EQ(point.x, 1234.5f);
    EXPECT_FLOAT_EQ(point.y, 678.25f);
    EXPECT_FLOAT_EQ(point.z, 42.0f);
}

INSTANTIATE_TEST_SUITE_P(Heights, TerrainCoordTransformerHeight, ::testing::Values(-1.0f, 0.0f, 250.0f));

TEST(TerrainCoordTransformer, APixelOffTheTerrainAnswersFalse) {
    CTerrainDisplay display;
    display.hits = false;
    CTerrainCoordTransformer transformer(&display);
    RwV3d point{};
    EXPECT_FALSE(transformer.ScreenToWorld(SomeCamera(), RwV2d{0.0f, 0.0f}, point, -1.0f));
    // The one recorded call shows that the false is the display's own answer and not an early
    // return.
    EXPECT_EQ(display.calls, 1);
}

// The tools hold it through the interface and destroy it when they own it.
TEST(TerrainCoordTransformer, WorksThroughTheToolsInterface) {
    CTerrainDisplay display;
    // The display is declared first and so outlives the transformer, which is deleted here through
    // the interface pointer.
    std::unique_ptr<ERwTools::ICoordTransformer> transformer = std::make_unique<CTerrainCoordTransformer>(&display);
    RwV3d point{};
    // A null camera is handed on unchanged; the transformer itself does not refuse it.
    EXPECT_TRUE(transformer->ScreenToWorld(nullptr, RwV2d{1.0f, 2.0f}, point, -1.0f));
    EXPECT_EQ(display.askedCamera, nullptr);
    EXPECT_FLOAT_EQ(point.y, 678.25f);
}

}  // namespace
