/*
 * Checks the minimap as a whole, first on the fakes alone and then inside the game GUI. The first
 * group sets up the fake world, draws at a chosen time and compares the recorded draws, texels and
 * mouse mapping with values worked out by hand. The second group goes in the way the game does,
 * through mouse events, Lua rows, posted battle events and the save folder, and looks at what
 * reaches the camera, the command sink and the signals. The minimap is a shared, reference-counted
 * instance, so both fixtures install the fakes before the first reference and release it before
 * removing them.
 */
#include "GuiGameFixture.h"
#include "MiniMapFakes.h"

#include "gui/game/MiniMapCustomWidget.h"
#include "gui/game/scripting/GDScripting.h"

#include "core/ClassFactory.h"
#include "core/FileStream.h"
#include "core/StreamOpenMode.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "support/TempDir.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using GGUI::CMiniMap;
using MiniMapTest::CFakeWorld;
using MiniMapTest::CMiniMapTestBase;

// ---- drawing, modes and switches on the fakes alone

class MiniMapTest : public CMiniMapTestBase {
protected:
    // Moves the clock before drawing, because the refreshes depend on it. Draws of earlier frames
    // are dropped; texts and the write count are kept.
    void DrawAt(double now, const EGUIX::CRectangle& rectangle = {100.0f, 50.0f, 200.0f, 160.0f}) {
        world.now = now;
        canvas.draws.clear();
        miniMap->SetRectangle(rectangle);
        miniMap->Draw();
    }
};

TEST_F(MiniMapTest, EveryWidgetHoldsTheDataAndTheLastOneEndsIt) {
    auto* first = static_cast<GGUI::CMiniMapCustomWidget*>(
        QN::GetClassFactory()->CreateObject(GGUI::CMiniMapCustomWidget::ClassId));
    ASSERT_NE(first, nullptr);
    auto* overlay = new GGUI::CMiniMapOverlayCustomWidget();
    EXPECT_EQ(CMiniMap::GetInstance(), miniMap);
    // From here on only the two widgets keep the minimap alive.
    CMiniMap::RemoveReference();  // the fixture's
    EXPECT_EQ(CMiniMap::GetInstance(), miniMap);
    delete first;
    EXPECT_EQ(CMiniMap::GetInstance(), miniMap);
    EXPECT_TRUE(overlay->CapturesMouseButtons());
    delete overlay;
    EXPECT_EQ(CMiniMap::GetInstance(), nullptr);
    // Takes back the reference that TearDown gives up. The instance is a new one, so the old
    // pointer must be replaced, and its settings are the defaults checked below.
    CMiniMap::AddReference();
    miniMap = CMiniMap::GetInstance();
    EXPECT_TRUE(miniMap->GetRenderFogOfWar());
    EXPECT_TRUE(miniMap->AreBattleSignalsEnabled());
    EXPECT_EQ(miniMap->GetMode(), 0);
    EXPECT_EQ(miniMap->GetRectangle(), (EGUIX::CRectangle{0.0f, 0.0f, 930.0f, 760.0f}));
}

TEST_F(MiniMapTest, ModesPickTheTerrainImageAndTheEntityModeOnce) {
    miniMap->SetMode(2);
    EXPECT_EQ(miniMap->GetTerrainImage(), 1);
    EXPECT_TRUE(miniMap->GetEntityLayer().GetModeFlag());
    // Cleared by hand so that a second SetMode(2) would betray itself by setting it again.
    miniMap->GetEntityLayer().SetModeFlag(false);
    miniMap->SetMode(2);
    EXPECT_FALSE(miniMap->GetEntityLayer().GetModeFlag()) << "the same mode again changes nothing";
    miniMap->SetMode(0);
    EXPECT_EQ(miniMap->GetTerrainImage(), 0);
    miniMap->SetMode(7);
    EXPECT_EQ(miniMap->GetMode(), 7);
    EXPECT_EQ(miniMap->GetTerrainImage(), 0) << "another value is only stored";
    // Modes 1 and 2 share the second terrain image and differ in the entity flag.
    miniMap->SetMode(1);
    EXPECT_EQ(miniMap->GetTerrainImage(), 1);
    EXPECT_FALSE(miniMap->GetEntityLayer().GetModeFlag());
}

TEST_F(MiniMapTest, TheMapIsADiamondTurnedAboutItsCentre) {
    DrawAt(1.0);
    ASSERT_FALSE(canvas.draws.empty());
    const auto& terrain = canvas.draws[0];
    EXPECT_EQ(terrain.texture, "made0:128x128");
    ASSERT_EQ(terrain.vertices.size(), 4u);
    // (0, 0), (0, 1), (1, 0), (1, 1) of the square go to the bottom, left, right and top tips.
    const float tips[4][2] = {{0.5f, 1.2071068f}, {-0.2071068f, 0.5f}, {1.2071068f, 0.5f}, {0.5f, -0.2071068f}};
    for (int i = 0; i < 4; ++i) {
        // A half diagonal of the unit square is 0.7071, hence tips at 0.5 + 0.7071 = 1.2071. For i
        // = 0 the point is x = 100 + 200 x 0.5 = 200 and y = 50 + 160 x 1.2071 = 243.1, so the
        // diamond reaches past the rectangle, whose lower edge is at 210.
        EXPECT_NEAR(terrain.vertices[i].x, 100.0f + 200.0f * tips[i][0], 1e-3f) << i;
        EXPECT_NEAR(terrain.vertices[i].y, 50.0f + 160.0f * tips[i][1], 1e-3f) << i;
        EXPECT_EQ(terrain.vertices[i].emissiveColor, 0xFFFFFFFFu);
    }
    // A negative size is turned positive by moving the corner.
    DrawAt(1.0, {300.0f, 210.0f, -200.0f, -160.0f});
    // The corner moves by the negative size: 300 - 200 = 100 and 210 - 160 = 50.
    EXPECT_EQ(miniMap->GetRectangle(), (EGUIX::CRectangle{100.0f, 50.0f, 200.0f, 160.0f}));
}

TEST_F(MiniMapTest, TheDebugModeDrawsTheTerrainUnturnedFaintAndNothingElse) {
    // Camera and entity are there so that their absence from the draws is due to the debug mode
    // and not to an empty world.
    world.hasCamera = true;
    world.camera.positionZ = 3000.0f;
    world.entities[1] = {10, 10, 1, 8};
    miniMap->SetDebugText("hello");
    CMiniMap::SetDebugMode(true);
    DrawAt(1.0, {100.0f, 50.0f, 200.0f, 160.0f});
    ASSERT_EQ(canvas.draws.size(), 1u);
    const auto& terrain = canvas.draws[0];
    // The rectangle passed in has no effect on these corners: the terrain fills 930 x 760 from the
    // origin.
    const float corners[4][2] = {{0, 0}, {0, 760}, {930, 0}, {930, 760}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(terrain.vertices[i].x, corners[i][0]);
        EXPECT_FLOAT_EQ(terrain.vertices[i].y, corners[i][1]);
        // The alpha is 0x64, 100 of 255.
        EXPECT_EQ(terrain.vertices[i].emissiveColor, 0x64FFFFFFu);
    }
    ASSERT_EQ(canvas.texts.size(), 1u);
    EXPECT_EQ(canvas.texts[0].text, "hello");
    EXPECT_FALSE(GGUI::GetMiniMapRotation().enabled);

    // The overlay draws the entities then, with their labels, and the debug view.
    canvas.draws.clear();
    canvas.texts.clear();
    miniMap->DrawOverlay();
    // The one draw is the entity left out of the main pass. The texts are its label followed by
    // three lines of the debug view.
    ASSERT_EQ(canvas.draws.size(), 1u);
    EXPECT_EQ(canvas.draws[0].texture, "gui\\minimap_quad");
    ASSERT_EQ(canvas.texts.size(), 4u);
    EXPECT_EQ(canvas.texts[0].text, "S");
    EXPECT_EQ(canvas.texts[1].text, "Number of Static Entities: 0");
}

TEST_F(MiniMapTest, LayersDrawInOrderUnderTheCameraOutline) {
    world.hasCamera = true;
    // Looks straight down at the centre of the map, 6400 being half of 12800, from a distance of
    // 1000.
    world.camera = {6400.0f, 6400.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 1000.0f};
    world.heroes = {1};
    // Category 0 keeps the entity out of the region lists, so it can only be drawn as a hero, with
    // the sphere.
    world.entities[1] = {10, 10, 1, 0};
    DrawAt(1.0);
    std::vector<std::string> order;
    for (const auto& draw : canvas.draws)
        order.push_back(draw.lines ? "lines" : draw.texture);
    // Terrain, the untextured camera area, the entities, the fog over them, and the outline last
    // so that the fog cannot cover it.
    EXPECT_EQ(order, (std::vector<std::string>{"made0:128x128", "", "gui\\minimap_sphere", "made2:64x64", "lines"}));
    const auto& lines = canvas.draws.back().vertices;
    ASSERT_EQ(lines.size(), 8u);
    const auto& area = canvas.draws[1].vertices;
    EXPECT_EQ(area[0].emissiveColor, 0x55555555u);
    // The corners are stored in strip order, so 1 and 2 are opposite each other. Walking 0, 2, 3,
    // 1 and back to 0 follows the edges; 0, 1, 2, 3 would cross the middle. Each pair of entries
    // is one line.
    const int outline[8] = {0, 2, 2, 3, 3, 1, 1, 0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(lines[i].x, area[outline[i]].x) << i;
        EXPECT_FLOAT_EQ(lines[i].y, area[outline[i]].y) << i;
        EXPECT_EQ(lines[i].emissiveColor, 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(lines[i].z, 0.25f);
    }

    miniMap->SetRenderFogOfWar(false);
    DrawAt(2.0);
    for (const auto& draw : canvas.draws)
        EXPECT_NE(draw.texture, "made2:64x64") << "no fog while it is off";
}

// A camera and the four corners expected for it, as fractions of the map and in strip order.
struct SCameraCase {
    const char* name;
    GGUI::SMiniMapCamera camera;
    float corners[4][2];
};

class MiniMapCameraView : public ::testing::TestWithParam<SCameraCase> {};

TEST_P(MiniMapCameraView, CornersFollowTheLookAtAndTheFrame) {
    float corners[4][2];
    // The function needs no minimap instance, only the camera and the size of the map in nodes.
    GGUI::CMiniMapCameraLayer::ComputeCorners(GetParam().camera, 128, 128, corners);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i][0], GetParam().corners[i][0], 1e-5f) << i;
        EXPECT_NEAR(corners[i][1], GetParam().corners[i][1], 1e-5f) << i;
    }
}

// S = 1000 / 112000 / 128 x 1024 = 0.0714286.
constexpr float S = 0.071428571f;
// In the first case S x 0.65 is 0.0464, so corner 0 is (0.4536, 0.5464). In the second, 3299 / 100
// is cut to node 32, which gives 32 / 128 = 0.25, and corner 1 is (0.25 - 0.0857, 0.5 + 0.0514) =
// (0.1643, 0.5514). Without the cut x would be off by about 0.0077, far more than the tolerance.
INSTANTIATE_TEST_SUITE_P(
    Cameras, MiniMapCameraView,
    ::testing::Values(
        // Straight down: F = (R.y, -R.x) = (0, -1), n = m = 0.65, k = 1.
        SCameraCase{"StraightDown",
                    {6400.0f, 6400.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 1000.0f},
                    {{0.5f - S * 0.65f, 0.5f + S * 0.65f},
                     {0.5f - S * 0.65f, 0.5f - S * 0.65f},
                     {0.5f + S * 0.65f, 0.5f + S * 0.65f},
                     {0.5f + S * 0.65f, 0.5f - S * 0.65f}}},
        // Tilted: F = (0, 0.5), n = 0.5, m = 1.2, k = 1.2; the look-at cell is truncated.
        SCameraCase{"Tilted",
                    {3299.0f, 6400.0f, 1.0f, 0.0f, 0.0f, 0.5f, -0.5f, 1000.0f},
                    {{32.0f / 128 - S * 0.5f, 0.5f - S * 0.25f},
                     {32.0f / 128 - S * 1.2f, 0.5f + 1.2f * S * 0.6f},
                     {32.0f / 128 + S * 0.5f, 0.5f - S * 0.25f},
                     {32.0f / 128 + S * 1.2f, 0.5f + 1.2f * S * 0.6f}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MiniMapTest, TheFogRefreshesOneRowPerTwentiethOfASecond) {
    world.sightEast = CFakeWorld::SeenBefore;
    DrawAt(10.0);
    EXPECT_EQ(miniMap->GetFogLayer().GetNextRow(), 1) << "the first draw refreshes a row";
    // Only 0.03 s after the last refresh, so no row is due; at 10.06 the 0.05 s have passed.
    DrawAt(10.03);
    EXPECT_EQ(miniMap->GetFogLayer().GetNextRow(), 1);
    DrawAt(10.06);
    EXPECT_EQ(miniMap->GetFogLayer().GetNextRow(), 2);
    // Steps of 0.051 s are just over the interval, so each of the 64 draws refreshes one row and
    // the counter comes round from 2 to 2.
    for (int i = 0; i < 64; ++i)
        DrawAt(10.06 + 0.051 * (i + 1));
    EXPECT_EQ(miniMap->GetFogLayer().GetNextRow(), 2) << "round the 64 rows";

    // Changing the sight after a full round makes each row out of date, so the checks below hold
    // only if the whole image is redone at once.
    world.sightEast = CFakeWorld::NeverSeen;
    miniMap->RefreshFog();
    const auto& texels = miniMap->GetFogLayer().GetTexels();
    EXPECT_EQ(texels[0], 0u) << "outside the circle";
    // Row 32, column 10 of 64. A texel spans two nodes, so this is node 20 in the western half,
    // and column 40 is node 80 in the eastern.
    EXPECT_EQ(texels[32 * 64 + 10], 0u) << "seen now";
    EXPECT_EQ(texels[32 * 64 + 40], 0xFF000000u) << "never seen";
    const auto* written = canvas.TexelsOf("made2:64x64");
    ASSERT_NE(written, nullptr);
    // Compares the texture with the layer's own copy, so a row that was computed but not uploaded
    // would show.
    EXPECT_EQ(*written, texels);
}

TEST_F(MiniMapTest, SeenBeforeIsHalfDark) {
    world.sightEast = CFakeWorld::SeenBefore;
    miniMap->RefreshFog();
    EXPECT_EQ(miniMap->GetFogLayer().GetTexels()[32 * 64 + 40], 0x7F000000u);
}

TEST_F(MiniMapTest, TerrainImagesShadeTypesWaterAndRelief) {
    // Nodes with x below 40 are under water, so the centre at 64 is land and column 10 is sea.
    world.waterBelowX = 40;
    std::vector<uint32_t> first, second;
    GGUI::CMiniMapTerrainLayer::BuildImages(world, first, second);
    const size_t centre = 64 * 128 + 64;
    // The fake's terrain colour 200, 100, 50 is 0xC8, 0x64, 0x32; on flat ground it comes through
    // unshaded.
    EXPECT_EQ(first[centre], 0xFFC86432u) << "the type's colour, flat";
    EXPECT_EQ(second[centre], 0xFF404040u) << "a quarter grey, flat";
    const size_t water = 64 * 128 + 10;
    EXPECT_EQ(first[water], 0xFF0080CCu);
    // The mask keeps alpha and red: the water is opaque and has no red. The next check compares
    // green with blue, and there the shift binds tighter than the mask.
    EXPECT_EQ(second[water] & 0xFFFF0000u, 0xFF000000u);
    EXPECT_LT(second[water] >> 8 & 0xFF, second[water] & 0xFF) << "blue water";
    EXPECT_EQ(first[0] >> 24, 0u) << "outside the circle";
    EXPECT_EQ(second[0] >> 24, 0u);

    // A node higher than its diagonal neighbour lightens the relief.
    world.heights[{64, 64}] = 150.0f;
    // Both vectors are filled again from scratch. The raised node lifts the grey from 0x40 to
    // 0x60, that is from 0.25 to 0.375, while the coloured image is already at full brightness.
    GGUI::CMiniMapTerrainLayer::BuildImages(world, first, second);
    EXPECT_EQ(second[centre], 0xFF606060u);  // (150 / 600 + 0.5) / 2 = 0.375
    EXPECT_EQ(first[centre], 0xFFC86432u) << "clamped to 1";
}

TEST_F(MiniMapTest, EntitiesGoInGroupsAndOnlyWhereThePlayerSees) {
    // The remainder keeps x between 0 and 59, all in the western half that is in sight.
    for (uint32_t id = 1; id <= 150; ++id)
        world.entities[id] = {static_cast<int32_t>(id % 60), 40, 2, 8};
    world.entities[200] = {90, 40, 3, 8};  // east: not seen
    DrawAt(1.0);
    std::vector<size_t> quads;
    for (const auto& draw : canvas.draws)
        if (draw.texture == "gui\\minimap_quad")
            quads.push_back(draw.vertices.size() / 4);
    // A group holds at most 99 quads, so 150 entities are split into 99 and 51. The entity in the
    // east is missing.
    EXPECT_EQ(quads, (std::vector<size_t>{99, 51}));
    // Draw 0 is the terrain, and with no camera set the first group follows directly. A quad has 4
    // vertices and 6 indices.
    EXPECT_EQ(canvas.draws[1].indexCount, 99 * 6);
    EXPECT_EQ(canvas.draws[1].vertices[0].emissiveColor, 0xFF000002u) << "the owner's colour";

    // Switching the fog off also lifts the sight test, so the entity at x = 90 joins the second
    // group: 99 + 52 = 151.
    miniMap->SetRenderFogOfWar(false);  // shows all
    DrawAt(2.0);
    quads.clear();
    for (const auto& draw : canvas.draws)
        if (draw.texture == "gui\\minimap_quad")
            quads.push_back(draw.vertices.size() / 4);
    EXPECT_EQ(quads, (std::vector<size_t>{99, 52}));
}

TEST_F(MiniMapTest, ModeTwoShowsCategorySixteenAndTheVillageCentresAndHeadquarters) {
    world.entities[1] = {10, 10, 2, 16};
    world.entities[2] = {20, 20, 1, 8};  // not in this mode
    // Category 8 is drawn in mode 0, which makes its absence here an effect of the mode.
    world.entities[3] = {30, 30, 1, 0};
    world.entities[4] = {40, 40, 1, 0};
    // Entities 3 and 4 have category 0 and are in no region list, so they can only come in through
    // these lists by name.
    world.byCategory["VillageCenter"] = {3};
    world.byCategory["Headquarters"] = {4};
    miniMap->SetMode(2);
    DrawAt(1.0);
    std::vector<std::pair<uint32_t, float>> marks;
    for (const auto& draw : canvas.draws) {
        if (draw.texture != "gui\\minimap_quad")
            continue;
        for (size_t q = 0; q < draw.vertices.size(); q += 4)
            marks.emplace_back(draw.vertices[q].emissiveColor, draw.vertices[q + 2].x - draw.vertices[q].x);
    }
    ASSERT_EQ(marks.size(), 3u);
    // White marks the entity of category 16, yellow the village centre and blue the headquarters.
    // These are fixed colours, for the fake's player colours would be 0xFF000001 and 0xFF000002.
    EXPECT_EQ(marks[0].first, 0xFFFFFFFFu);
    EXPECT_EQ(marks[1].first, 0xFFFFFF00u);
    EXPECT_EQ(marks[2].first, 0xFF007DFFu);
}

TEST_F(MiniMapTest, ADebugTextIsCutTo514Characters) {
    miniMap->SetDebugText(std::string(600, 'x').c_str());
    // The string passed in was a temporary and is gone by now, so this also shows that the minimap
    // keeps its own copy.
    EXPECT_EQ(std::string(miniMap->GetDebugText()), std::string(514, 'x'));
}

// The diamond's corners as the mouse reaches them: nudged in they are on the map, out they are not.
TEST_F(MiniMapTest, TheMouseMappingInvertsTheDrawing) {
    const EGUIX::CRectangle widget{100.0f, 50.0f, 200.0f, 160.0f};
    DrawAt(1.0, widget);
    // The drawn vertices themselves serve as input, so the mapping is tested against the drawing
    // and not against a second formula.
    const auto& tips = canvas.draws[0].vertices;
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        // Starts outside the range 0 to 1, so outputs that were left unset fail the comparison.
        float a = -1.0f, b = -1.0f;
        const float cx = 200.0f, cy = 130.0f;  // the widget's centre
        // A step of 1e-5 towards the centre keeps rounding from putting the tip outside, and is
        // small enough for the 1e-4 tolerance on the result.
        const float x = tips[i].x + (cx - tips[i].x) * 1e-5f;
        const float y = tips[i].y + (cy - tips[i].y) * 1e-5f;
        EXPECT_TRUE(CMiniMap::MapPoint(widget, x, y, a, b)) << i;
        EXPECT_NEAR(a, corners[i][0], 1e-4f) << i;
        EXPECT_NEAR(b, corners[i][1], 1e-4f) << i;
        // One hundredth of the way outwards is off the map. Neither the mapping nor the mouse
        // handler may accept such a point, so the click is left to others.
        const float ox = tips[i].x - (cx - tips[i].x) * 0.01f;
        const float oy = tips[i].y - (cy - tips[i].y) * 0.01f;
        EXPECT_FALSE(CMiniMap::MapPoint(widget, ox, oy, a, b)) << i;
        EXPECT_FALSE(GGUI::CMiniMapOverlayCustomWidget::HandleMouse(widget, QN::EventButtonDown,
                                                                    QN::MouseButtonLeft, ox, oy, false))
            << i;
    }
}

// ---- with the game GUI: buttons, scripts, battles, saves

class MiniMapGameTest : public GuiGameTest::CGuiGameTest {
protected:
    void SetUp() override {
        // The base comes first, since the Lua state used below belongs to it.
        CGuiGameTest::SetUp();
        GGUI::CMiniMap::SetWorld(&world);
        GGUI::CMiniMap::SetCanvas(&canvas);
        GGUI::CMiniMap::SetDebugMode(false);
        // Constructed on the Lua state before a test calls its GUI rows. The object itself ends
        // with SetUp.
        CGDScripting rows(L);
        // The overlay holds the only reference in this fixture, so resetting it ends the minimap.
        // The fakes have to be in place before it is made.
        overlay = std::make_unique<GGUI::CMiniMapOverlayCustomWidget>();
        miniMap = CMiniMap::GetInstance();
    }
    void TearDown() override {
        // Goes first, while world and canvas are still installed for the minimap's cleanup.
        overlay.reset();
        GGUI::CMiniMap::SetDebugMode(false);
        GGUI::CMiniMap::SetWorld(nullptr);
        GGUI::CMiniMap::SetCanvas(nullptr);
        GGUI::GetMiniMapRotation() = {};
        CGuiGameTest::TearDown();
    }
    // Sends an event straight to the overlay's handler and returns whether it was consumed. Shift
    // is passed twice, as a bit in buttons and as the flag derived from it. The default point is
    // the centre of the widget.
    bool Press(uint32_t buttons, float x = 200.0f, float y = 130.0f, uint32_t eventId = QN::EventButtonDown) {
        return GGUI::CMiniMapOverlayCustomWidget::HandleMouse(widget, eventId, buttons, x, y,
                                                              (buttons & QN::ModifierShift) != 0);
    }
    // A failed assertion leaves only this helper; the test that called it runs on.
    void Lua(const char* chunk) { ASSERT_EQ(luaL_dostring(L, chunk), 0) << chunk; }

    CFakeWorld world;
    ::MiniMapTest::CRecordingCanvas canvas;
    std::unique_ptr<GGUI::CMiniMapOverlayCustomWidget> overlay;
    GGUI::CMiniMap* miniMap = nullptr;
    const EGUIX::CRectangle widget{100.0f, 50.0f, 200.0f, 160.0f};
};

TEST_F(MiniMapGameTest, TheButtonsMoveTheCameraCommandAndMark) {
    EXPECT_TRUE(Press(QN::MouseButtonLeft));
    ASSERT_EQ(view.lookedAt.size(), 1u);
    // The centre of the widget maps to 0.5, and half of 12800 is 6400.
    EXPECT_FLOAT_EQ(view.lookedAt[0].x, 6400.0f) << "the centre of the map";
    EXPECT_FLOAT_EQ(view.lookedAt[0].y, 6400.0f);
    EXPECT_TRUE(Press(QN::MouseButtonLeft, 200.0f, 130.0f, QN::EventButtonUp));
    EXPECT_EQ(view.lookedAt.size(), 1u) << "a release only is consumed";

    const uint32_t serf = Serf();
    manager->SelectEntity(serf, true, false);
    // With a serf selected the same point becomes the target of a posted command.
    EXPECT_TRUE(Press(QN::MouseButtonRight));
    ASSERT_EQ(sink.posted.size(), 1u);
    ASSERT_EQ(sink.posted[0].positions.size(), 1u);
    EXPECT_FLOAT_EQ(sink.posted[0].positions[0].x, 6400.0f);

    // Shift makes the click a marker. Without a session it is still consumed but nothing is sent.
    EXPECT_TRUE(Press(QN::MouseButtonRight | QN::ModifierShift));
    EXPECT_TRUE(world.markers.empty()) << "no session";
    world.session = true;
    EXPECT_TRUE(Press(QN::MouseButtonRight | QN::ModifierShift));
    ASSERT_EQ(world.markers.size(), 1u);
    EXPECT_EQ(world.markers[0].kind, 0);
    EXPECT_FLOAT_EQ(world.markers[0].x, 6400.0f);
    // Still the one command from before: neither of the two shifted clicks also ordered the serf
    // about.
    EXPECT_EQ(sink.posted.size(), 1u);

    // None of these three is consumed: another button, a point off the diamond, and a mere move of
    // the mouse.
    EXPECT_FALSE(Press(QN::MouseButtonMiddle));
    EXPECT_FALSE(Press(QN::MouseButtonLeft, 0.0f, 0.0f));
    EXPECT_FALSE(Press(QN::MouseButtonLeft, 200.0f, 130.0f, QN::EventMouseMove));
    EXPECT_EQ(view.lookedAt.size(), 1u);
}

TEST_F(MiniMapGameTest, TheSelectionIsMarkedWhite) {
    const uint32_t unit = Unit(GGL::CategoryMilitary, 1, {1000.0f, 1000.0f});
    // The fake needs the same id as the real unit, because the minimap asks it for the node.
    // Category 0 leaves the selection as the reason for drawing it.
    world.entities[unit] = {10, 10, 1, 0};
    manager->SelectEntity(unit, true, false);
    miniMap->SetRectangle({100.0f, 50.0f, 200.0f, 160.0f});
    miniMap->Draw();
    bool found = false;
    // Looks at the colour as well as the texture, since a sphere alone does not tell a selected
    // unit.
    for (const auto& draw : canvas.draws)
        found = found || (draw.texture == "gui\\minimap_sphere" && draw.vertices[0].emissiveColor == 0xFFFFFFFFu);
    EXPECT_TRUE(found);
}

TEST_F(MiniMapGameTest, ARightClickOutsideTheSelectionStateCommandsNothing) {
    const uint32_t unit = Unit();
    manager->SelectEntity(unit, true, false);
    Handler().SetState(0x10BEA906);  // attack move
    // The click is consumed all the same, so it does not fall through to something else.
    EXPECT_TRUE(Press(QN::MouseButtonRight));
    EXPECT_TRUE(sink.posted.empty());
}

TEST_F(MiniMapGameTest, BattleEventsReachTheMiniMapUnlessSwitchedOff) {
    // Posts through the global poster, so the minimap's own subscription is tested and not just
    // the method behind it.
    auto battle = [](int32_t first, int32_t second, float x) {
        EGL::CGlobalEventPoster::GetInstance().Post(
            GGL::CFeedbackEventBattling(0x13005, first, 0, {x, 200.0f}, second));
    };
    battle(1, 2, 100.0f);
    battle(4, 5, 6000.0f);  // strangers
    // One detail only: a battle in which neither side is player 1 is ignored.
    ASSERT_EQ(miniMap->GetSignals().GetDetails().size(), 1u);
    // World position 100 is node 1, and 1 of 128 nodes gives the fraction.
    EXPECT_FLOAT_EQ(miniMap->GetSignals().GetDetails()[0]->x, 1.0f / 128.0f);
    EXPECT_FLOAT_EQ(miniMap->GetSignals().GetDetails()[0]->y, 2.0f / 128.0f);
    Lua("GUI.EnableBattleSignals(0)");
    // Far from the first battle, 0.70 against 0.008 of the map, so it would make a detail of its
    // own if signals were on. The same call does so once they are back.
    battle(1, 2, 9000.0f);
    EXPECT_EQ(miniMap->GetSignals().GetDetails().size(), 1u);
    Lua("GUI.EnableBattleSignals(1)");
    battle(1, 2, 9000.0f);
    EXPECT_EQ(miniMap->GetSignals().GetDetails().size(), 2u);
}

TEST_F(MiniMapGameTest, TheScriptRowsSteerTheMiniMap) {
    // The argument -1 toggles, 0 switches off and another number such as 5 switches on. The entity
    // layer's show-all flag follows as the opposite.
    Lua("GUI.MiniMap_SetRenderFogOfWar(-1)");
    EXPECT_FALSE(miniMap->GetRenderFogOfWar());
    EXPECT_TRUE(miniMap->GetEntityLayer().GetShowAll());
    Lua("GUI.MiniMap_SetRenderFogOfWar(-1)");
    EXPECT_TRUE(miniMap->GetRenderFogOfWar()) << "toggled twice: as before";
    EXPECT_FALSE(miniMap->GetEntityLayer().GetShowAll());
    Lua("GUI.MiniMap_SetRenderFogOfWar(0)");
    EXPECT_FALSE(miniMap->GetRenderFogOfWar());
    Lua("GUI.MiniMap_SetRenderFogOfWar(5)");
    EXPECT_TRUE(miniMap->GetRenderFogOfWar());

    Lua("GUI.SetMiniMapMode(2)");
    EXPECT_EQ(miniMap->GetMode(), 2);
    // The row is stricter than SetMode itself, which stores unknown values.
    Lua("GUI.SetMiniMapMode(3)");
    EXPECT_EQ(miniMap->GetMode(), 2) << "the row ignores other modes";

    Lua("GUI.ToggleMinimapDebug()");
    EXPECT_TRUE(CMiniMap::IsDebugMode());
    Lua("GUI.ToggleMinimapDebug()");
    EXPECT_FALSE(CMiniMap::IsDebugMode());

    Lua("GUI.MiniMapDebug_SetText('where')");
    EXPECT_TRUE(miniMap->IsDebugTextShown());
    EXPECT_STREQ(miniMap->GetDebugText(), "where");

    Lua("GUI.ScriptSignal(6400, 6400, 1, 99)");
    Lua("GUI.CreateMinimapPulse(1000, 1000, 0, 0)");
    Lua("GUI.CreateMinimapMarker(12000, 12000, 7, 0)");
    ASSERT_EQ(miniMap->GetSignals().GetDefaults().size(), 1u);
    // The script's colour codes are not those of the signals, where 1 is ochre and 2 is blue; the
    // row translates them.
    EXPECT_EQ(miniMap->GetSignals().GetDefaults()[0]->blue, 255) << "code 1 is blue";
    ASSERT_EQ(miniMap->GetSignals().GetPulses().size(), 2u);
    EXPECT_EQ(miniMap->GetSignals().GetPulses()[0]->green, 255) << "code 0 is green";
    EXPECT_EQ(miniMap->GetSignals().GetPulses()[1]->red, 255) << "another code is red";
    EXPECT_EQ(miniMap->GetSignals().GetPulses()[1]->green, 0);
    // Nearest to the marker at 12000, so that goes and the pulse at 1000 stays, as its mode shows.
    Lua("GUI.DestroyMinimapPulse(11000, 11000)");
    ASSERT_EQ(miniMap->GetSignals().GetPulses().size(), 1u);
    EXPECT_EQ(miniMap->GetSignals().GetPulses()[0]->mode, GGUI::CMiniMapSignalPulse::PulseMode);

    Lua("GUI.RebuildMinimapTerrain() GUI.ResetMiniMap()");
    EXPECT_GT(canvas.writes, 0) << "the fog's rows";
}

TEST_F(MiniMapGameTest, RowsDoNothingWithoutAMiniMap) {
    // Drops the only reference, so each row and the event below find no instance and have to cope
    // with that.
    overlay.reset();
    ASSERT_EQ(CMiniMap::GetInstance(), nullptr);
    Lua("GUI.ScriptSignal(1, 1, 1, 1) GUI.SetMiniMapMode(2) GUI.MiniMap_SetRenderFogOfWar(-1) "
        "GUI.DestroyMinimapPulse(1, 1) GUI.ResetMiniMap() GUI.MiniMapDebug_SetText('x')");
    EGL::CGlobalEventPoster::GetInstance().Post(GGL::CFeedbackEventBattling(0x13005, 1, 0, {1.0f, 1.0f}, 2));
    QNTest::TempDir dir;
    // Saving still succeeds; there is just no file for the minimap.
    EXPECT_TRUE(GGUI::Save(dir.Path().string().c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "MiniMap.bin"));
}

TEST_F(MiniMapGameTest, MiniMapBinFollowsManagerBinAndBadOnesFailTheLoad) {
    Lua("GUI.CreateMinimapPulse(1000, 2000, 1, 0) GUI.CreateMinimapMarker(3000, 4000, 2, 0)");
    QNTest::TempDir dir;
    const std::string folder = dir.Path().string();
    ASSERT_TRUE(GGUI::Save(folder.c_str()));
    const std::string written = QNTest::ReadFile(dir.Path() / "MiniMap.bin");
    ASSERT_FALSE(written.empty());

    // Two calls empty the list, one entry each, so the two pulses found after the load come from
    // the file.
    Lua("GUI.DestroyMinimapPulse(0, 0) GUI.DestroyMinimapPulse(0, 0)");
    world.now = 500.0;
    ASSERT_TRUE(GGUI::Load(folder.c_str()));
    const auto& pulses = miniMap->GetSignals().GetPulses();
    ASSERT_EQ(pulses.size(), 2u);
    // World position 1000 is node 10 of 128. The file keeps the order, so the marker is second,
    // with y = 4000 at node 40.
    EXPECT_FLOAT_EQ(pulses[0]->x, 10.0f / 128.0f);
    EXPECT_FLOAT_EQ(pulses[1]->y, 40.0f / 128.0f);
    EXPECT_FLOAT_EQ(pulses[1]->startTime, 500.0f);

    // The block id, then the count 2^31.
    const size_t id = written.find(std::string("\x1E\xC7\xC5\xD7", 4));
    ASSERT_NE(id, std::string::npos);
    // The explicit length 4 is needed because the bytes begin with zeros, at which a plain C
    // string would end. The count lies 12 bytes after the start of the id.
    for (const auto& [offset, bytes] : {std::pair{id, std::string("XXXX")},
                                        std::pair{id + 12, std::string("\x00\x00\x00\x80", 4)}}) {
        std::string bad = written;
        // Replaces four bytes by four, so only the content is wrong and not the length.
        bad.replace(offset, 4, bytes);
        {
            // The inner scope closes the file before the load opens it. Binary mode keeps the
            // bytes as they are.
            std::ofstream out(dir.Path() / "MiniMap.bin", std::ios::binary | std::ios::trunc);
            out << bad;
        }
        EXPECT_FALSE(GGUI::Load(folder.c_str())) << offset;
    }
    std::filesystem::remove(dir.Path() / "MiniMap.bin");
    // With a minimap present the file is required, so its absence fails the whole load.
    EXPECT_FALSE(GGUI::Load(folder.c_str())) << "a missing file";
}

}  // namespace
