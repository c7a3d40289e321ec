/*
 * Stands in for the minimap's two outside interfaces, so that tests need neither a renderer nor a
 * game. Calls for drawing end in the canvas, which hands out made-up texture handles and keeps a
 * copy of each draw, text and texel write for the test to read back. Questions about the map end
 * in the world, which answers from public fields that a test sets beforehand. The fixture installs
 * both before it takes the reference to the minimap and takes them away only after giving that
 * reference back.
 */
#pragma once

#include "gui/game/MiniMap.h"
#include "gui/game/MiniMapCanvas.h"
#include "gui/game/MiniMapWorld.h"
#include "render/core/d3d9/RwD3D9Im2D.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace MiniMapTest {

// Remembers what the minimap draws. Textures are tokens: the read ones
// carry their name, the made ones their size and the texels written.
class CRecordingCanvas final : public GGUI::IMiniMapCanvas {
public:
    struct SDraw {
        std::string texture;  // "" untextured
        std::vector<RwIm2DVertex> vertices;
        int32_t indexCount = 0;
        bool lines = false;
    };
    struct SText {
        std::string text;
        float x, y;
    };

    // Each token counts up and each release of a non-null texture counts down, so the canvas has
    // to outlive whatever still holds its textures.
    ~CRecordingCanvas() override { EXPECT_EQ(m_live, 0) << "textures not released"; }

    float GetNearScreenZ() override { return 0.25f; }
    RwTexture* ReadTexture(const char* name) override { return Token(name); }
    RwTexture* CreateTexture(int32_t width, int32_t height) override {
        // The number runs on for the life of the canvas: the first texture made at 128 x 128 is
        // "made0:128x128", and a number is not reused after a release.
        RwTexture* texture = Token("made" + std::to_string(m_made++) + ":" + std::to_string(width) + "x" +
                                   std::to_string(height));
        // The filler makes texels that were never written stand out in a comparison.
        texels[texture].assign(static_cast<size_t>(width * height), 0xDEADBEEFu);
        widths[texture] = width;
        return texture;
    }
    void WriteTexture(RwTexture* texture, const uint32_t* data, int32_t firstRow, int32_t rows) override {
        const int32_t width = widths[texture];
        // The data begins with the first row written, not with row 0 of the texture. For firstRow
        // 2 and width 64, data[0] lands in texel 128.
        for (int32_t i = 0; i < rows * width; ++i)
            texels[texture][static_cast<size_t>(firstRow * width + i)] = data[i];
        ++writes;
    }
    void ReleaseTexture(RwTexture* texture) override {
        if (texture)
            --m_live;
    }
    void DrawTriangles(RwTexture* texture, RwIm2DVertex* vertices, int32_t count, const uint16_t* indices,
                       int32_t indexCount) override {
        // Count and pointer have to agree: a draw without indices passes null and 0.
        EXPECT_EQ(indexCount == 0, indices == nullptr);
        // The vertices are copied, so the caller may reuse its buffer after the call.
        draws.push_back({Name(texture), {vertices, vertices + count}, indexCount, false});
    }
    void DrawLines(RwIm2DVertex* vertices, int32_t count) override {
        draws.push_back({"", {vertices, vertices + count}, 0, true});
    }
    void DrawText(const char* text, float x, float y) override { texts.push_back({text, x, y}); }

    // Null and unknown handles give "", the mark of an untextured draw.
    std::string Name(RwTexture* texture) const {
        auto it = m_names.find(texture);
        return it == m_names.end() ? std::string() : it->second;
    }
    // The texels of the made texture whose token name starts with `prefix`... by draw: the texels of a drawn texture.
    const std::vector<uint32_t>* TexelsOf(const std::string& name) {
        // The whole name has to match. A texture that was read rather than made gets an empty
        // entry here, and the pointer stays good because map nodes do not move.
        for (auto& [texture, n] : m_names)
            if (n == name)
                return &texels[texture];
        return nullptr;
    }

    std::vector<SDraw> draws;
    std::vector<SText> texts;
    std::map<RwTexture*, std::vector<uint32_t>> texels;
    std::map<RwTexture*, int32_t> widths;
    int32_t writes = 0;

private:
    // The handles are only keys, never dereferenced here. They start above zero, so none can be
    // taken for null.
    RwTexture* Token(const std::string& name) {
        auto* token = reinterpret_cast<RwTexture*>(m_next);
        m_next += 16;
        m_names[token] = name;
        ++m_live;
        return token;
    }

    uintptr_t m_next = 0x1000;
    int32_t m_made = 0;
    int32_t m_live = 0;
    std::map<RwTexture*, std::string> m_names;
};

// A square map of `size` nodes (low-resolution cells of 4 nodes) with a
// settable clock, sight, entities and camera.
class CFakeWorld final : public GGUI::IMiniMapWorld {
public:
    struct SEntity {
        int32_t x, y, player;
        int32_t category;  // region list, 0 for none
    };

    double GetTimeSeconds() override { return now; }
    void GetGridSize(int32_t& w, int32_t& h) override { w = h = size; }
    void GetLowGridSize(int32_t& w, int32_t& h) override { w = h = size / 4; }
    // A node is 100 world units wide, so the default 128 nodes give 12800.
    void GetWorldSize(float& w, float& h) override { w = h = static_cast<float>(size) * 100.0f; }
    // The count comes first because operator[] alone would add an entry for each node asked about.
    float GetNodeHeight(int32_t x, int32_t y) override { return heights.count({x, y}) ? heights[{x, y}] : 0.0f; }
    bool IsBelowWater(int32_t x, int32_t) override { return x < waterBelowX; }
    bool GetTerrainTypeColor(int32_t, int32_t, uint8_t rgb[3]) override {
        rgb[0] = 200;
        rgb[1] = 100;
        rgb[2] = 50;
        return true;
    }
    // The west half is in sight at all times; sightEast sets the rest. At size 128 the border lies
    // at x = 64.
    int32_t GetExploration(int32_t x, int32_t) override { return x < size / 2 ? SeenNow : sightEast; }
    void GetRegionEntities(int32_t rx, int32_t ry, int32_t category, std::vector<uint32_t>& ids) override {
        // Regions are 32 nodes wide: an entity at x = 40 is in region 1. Ids are appended, in
        // rising order.
        for (auto& [id, e] : entities)
            if (e.category == category && e.x / 32 == rx && e.y / 32 == ry)
                ids.push_back(id);
    }
    bool GetEntityNode(uint32_t id, int32_t& x, int32_t& y) override {
        auto it = entities.find(id);
        if (it == entities.end())
            return false;
        x = it->second.x;
        y = it->second.y;
        return true;
    }
    int32_t GetEntityPlayer(uint32_t id) override { return entities.count(id) ? entities[id].player : 0; }
    // The player's number sits in the low bits of an opaque colour, so player 2 is 0xFF000002 and
    // a vertex tells its owner.
    uint32_t GetPlayerColor(int32_t player) override { return 0xFF000000u | static_cast<uint32_t>(player); }
    void GetHeroes(int32_t player, std::vector<uint32_t>& ids) override {
        // For other players the list is left as the caller passed it.
        if (player == 1)
            ids = heroes;
    }
    void GetPlayerEntitiesOfCategory(int32_t player, const char* category, std::vector<uint32_t>& ids) override {
        if (player == 1)
            ids = byCategory[category];
    }
    const char* GetMilitaryLabel(uint32_t id) override { return entities.count(id) ? "S" : nullptr; }
    bool GetCamera(GGUI::SMiniMapCamera& c) override {
        c = camera;
        return hasCamera;
    }
    bool HasSession() override { return session; }
    // Records the marker whatever the session field says, so a test sees whether the caller asked
    // for the session first.
    bool SendMarker(int32_t kind, float x, float y) override {
        markers.push_back({kind, x, y});
        return true;
    }

    struct SMarker {
        int32_t kind;
        float x, y;
    };

    double now = 100.0;
    int32_t size = 128;
    int32_t waterBelowX = 0;
    int32_t sightEast = NeverSeen;
    std::map<std::pair<int32_t, int32_t>, float> heights;
    std::map<uint32_t, SEntity> entities;
    std::vector<uint32_t> heroes;
    std::map<std::string, std::vector<uint32_t>> byCategory;
    bool hasCamera = false;
    GGUI::SMiniMapCamera camera;
    bool session = false;
    std::vector<SMarker> markers;
};

// A minimap on the fakes, made as a widget would make it, with the debug mode off.
class CMiniMapTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        // World and canvas go in before the reference, since taking it is what brings the minimap
        // into being.
        GGUI::CMiniMap::SetWorld(&world);
        GGUI::CMiniMap::SetCanvas(&canvas);
        GGUI::CMiniMap::SetDebugMode(false);
        GGUI::CMiniMap::AddReference();
        miniMap = GGUI::CMiniMap::GetInstance();
    }
    void TearDown() override {
        // The reference goes while the canvas is still installed and alive, so that textures can
        // be given back to it. The rotation is global and would otherwise carry over into the next
        // test.
        GGUI::CMiniMap::RemoveReference();
        GGUI::CMiniMap::SetDebugMode(false);
        GGUI::CMiniMap::SetWorld(nullptr);
        GGUI::CMiniMap::SetCanvas(nullptr);
        GGUI::GetMiniMapRotation() = {};
    }

    CFakeWorld world;
    CRecordingCanvas canvas;
    GGUI::CMiniMap* miniMap = nullptr;
};

}  // namespace MiniMapTest
