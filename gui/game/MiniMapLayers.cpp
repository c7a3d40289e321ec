/*
 * Draws the minimap's layers: terrain, entities, fog and the camera's view. Each layer reads the
 * game through the frame's world interface, turns positions into fractions of the map, and sends
 * quads through its own batch to the canvas. Terrain and fog are computed as texel arrays and
 * uploaded to textures, the terrain on demand and the fog a row at a time. Entities are collected
 * into groups that share a texture, so a Begin, some Adds and a Flush belong together. The camera
 * layer is split into Begin and End so that other layers can be drawn between its area and its
 * outline.
 */
#include "gui/game/MiniMapLayers.h"

#include "gui/game/Manager.h"
#include "gui/game/MiniMapCanvas.h"
#include "gui/game/MiniMapWorld.h"
#include "render/core/d3d9/RwD3D9Im2D.h"

#include <algorithm>
#include <cmath>

namespace GGUI {
namespace {

// About 1/600, so a height difference of 600 changes the first image's shade by a full 1.0.
constexpr float HeightShade = 0.0016666666f;
// Grid nodes along one side of a region in the world's entity lists.
constexpr int32_t RegionSize = 32;
constexpr uint32_t White = 0xFFFFFFFFu;
constexpr uint32_t CameraGrey = 0x55555555u;

struct SColor {
    float red, green, blue, alpha;
};

// Clamps each channel and rounds to the nearest byte, in ARGB order: 0.5 becomes 127.5 + 0.5 =
// 128, or 0x80.
uint32_t Pack(const SColor& color) {
    const auto byte = [](float value) { return static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(color.alpha) << 24 | byte(color.red) << 16 | byte(color.green) << 8 | byte(color.blue);
}

uint32_t WithAlpha(uint32_t color, uint8_t alpha) {
    return (color & 0x00FFFFFFu) | static_cast<uint32_t>(alpha) << 24;
}

// The grid node's height, 0 outside the grid.
float Height(IMiniMapWorld& world, int32_t x, int32_t y, int32_t width, int32_t height) {
    return x >= 0 && y >= 0 && x < width && y < height ? world.GetNodeHeight(x, y) : 0.0f;
}

// d = (h00 - h11) + (h10 - h11) + (h01 - h11) about the texel's node; at
// the first texels of a row or column only h11 counts.
float HeightDifference(IMiniMapWorld& world, float fx, float fy, int32_t width, int32_t height) {
    // Negative when the node at (x + 1, y + 1) lies above its three neighbours, which darkens the
    // texel. Heights 100, 110 and 120 around an h11 of 130 give -30 - 20 - 10 = -60, a first-image
    // shade of 0.9.
    const auto x = static_cast<int32_t>(fx);
    const auto y = static_cast<int32_t>(fy);
    const float h11 = Height(world, x + 1, y + 1, width, height);
    // Same result as the full formula with the three neighbours at height 0.
    if (fx <= 1.0f || fy <= 1.0f)
        return -3.0f * h11;
    const float h00 = Height(world, x, y, width, height);
    const float h10 = Height(world, x + 1, y, width, height);
    const float h01 = Height(world, x, y + 1, width, height);
    return (h00 - h11) + (h10 - h11) + (h01 - h11);
}

}  // namespace

// ---- terrain

CMiniMapTerrainLayer::~CMiniMapTerrainLayer() {
    for (RwTexture* image : m_images)
        m_canvas.ReleaseTexture(image);
}

void CMiniMapTerrainLayer::BuildImages(IMiniMapWorld& world, std::vector<uint32_t>& first,
                                       std::vector<uint32_t>& second) {
    // Zeroed first, so a world without a grid leaves both images fully transparent.
    first.assign(Size * Size, 0u);
    second.assign(Size * Size, 0u);
    int32_t width = 0, height = 0, lowWidth = 0, lowHeight = 0;
    world.GetGridSize(width, height);
    world.GetLowGridSize(lowWidth, lowHeight);
    if (width <= 0 || height <= 0)
        return;
    const float radius = static_cast<float>(lowWidth) * 0.5f;
    for (int32_t r = 0; r < Size; ++r) {
        for (int32_t c = 0; c < Size; ++c) {
            // Texels are scaled to the grid: on a 512-node grid column 64 samples node 256. The
            // fraction is kept because HeightDifference compares it with 1.
            const float fx = static_cast<float>(c) * static_cast<float>(width) / Size;
            const float fy = static_cast<float>(r) * static_cast<float>(height) / Size;
            const auto x = static_cast<int32_t>(fx);
            const auto y = static_cast<int32_t>(fy);
            const float d = HeightDifference(world, fx, fy, width, height);
            // Level ground keeps full colour in the first image and gets (0 + 0.5) * 0.5 = 0.25 in
            // the second. A difference of -300 gives 0.5 and 0, so the relief brightens where the
            // first image is already at its maximum.
            const float shade1 = std::clamp(d * HeightShade + 1.0f, 0.0f, 1.0f);
            const float shade2 = std::clamp((d * HeightShade + 0.5f) * 0.5f, 0.0f, 1.0f);

            // Terrain types and the circle use the low-resolution grid; heights, flags and water
            // use the full one.
            const float lx = static_cast<float>(c) * static_cast<float>(lowWidth) / Size;
            const float ly = static_cast<float>(r) * static_cast<float>(lowHeight) / Size;
            const float dx = lx - radius;
            const float dy = ly - static_cast<float>(lowHeight) * 0.5f;
            const bool inside = std::sqrt(dx * dx + dy * dy) <= radius;
            const bool water = world.IsBelowWater(x, y);

            SColor one{0.0f, 0.0f, 0.0f, 0.0f};
            if (inside) {
                uint8_t rgb[3] = {};
                // Land whose terrain type has no colour becomes mid grey.
                one = world.GetTerrainTypeColor(static_cast<int32_t>(lx), static_cast<int32_t>(ly), rgb)
                          ? SColor{rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f}
                          : SColor{0.5f, 0.5f, 0.5f, 1.0f};
            }
            // Flag 2 takes precedence over water. Both replace the colour but keep the alpha, so
            // texels outside the circle stay transparent.
            if (world.GetNodeFlag(x, y) == 2)
                one = {0.2f, 0.3f, 0.5f, one.alpha};
            else if (water)
                one = {0.0f, 0.5f, 0.8f, one.alpha};
            one = {one.red * shade1, one.green * shade1, one.blue * shade1, one.alpha};

            SColor two = water ? SColor{0.0f, 0.4f, 0.7f, 0.0f} : SColor{1.0f, 1.0f, 1.0f, 0.0f};
            two = {two.red * shade2, two.green * shade2, two.blue * shade2, inside ? 1.0f : 0.0f};

            first[static_cast<size_t>(r * Size + c)] = Pack(one);
            second[static_cast<size_t>(r * Size + c)] = Pack(two);
        }
    }
}

void CMiniMapTerrainLayer::Draw(const SMiniMapFrame& frame, int32_t image, uint8_t alpha) {
    if (!m_built) {
        // Set before the work, so a texture that could not be created is not retried each frame,
        // but only after Rebuild.
        m_built = true;
        std::vector<uint32_t> texels[2];
        BuildImages(frame.world, texels[0], texels[1]);
        for (int32_t i = 0; i < 2; ++i) {
            // A rebuild writes into the existing textures rather than creating new ones.
            if (!m_images[i])
                m_images[i] = m_canvas.CreateTexture(Size, Size);
            if (m_images[i])
                m_canvas.WriteTexture(m_images[i], texels[i].data(), 0, Size);
        }
    }
    m_batch.SetQuadCount(1);
    m_batch.ResetQuad(0, frame.rectangle);
    m_batch.SetQuadColor(0, WithAlpha(White, alpha));
    m_batch.Draw(m_canvas, m_images[std::clamp(image, 0, 1)]);
}

// ---- entities

CMiniMapEntityLayer::~CMiniMapEntityLayer() {
    m_canvas.ReleaseTexture(m_sphere);
    m_canvas.ReleaseTexture(m_quad);
}

// Drops squares still waiting, so a group in progress must be flushed before Begin is called
// again.
void CMiniMapEntityLayer::Begin(RwTexture* texture) {
    m_texture = texture;
    m_quads = 0;
}

void CMiniMapEntityLayer::Add(const SMiniMapFrame& frame, uint32_t id, float size, uint32_t color) {
    int32_t x = 0, y = 0, width = 0, height = 0;
    frame.world.GetGridSize(width, height);
    // An entity without a grid node is skipped; the size test also guards the divisions below.
    if (width <= 0 || height <= 0 || !frame.world.GetEntityNode(id, x, y))
        return;
    const float nx = static_cast<float>(x) / static_cast<float>(width);
    const float ny = static_cast<float>(y) / static_cast<float>(height);
    // The rectangle is set once per group, at its first square, and holds for the rest of it.
    if (m_quads == 0)
        m_batch.SetRectangle(frame.rectangle);
    m_batch.SetQuadSquare(m_quads, nx, ny, size, 0.0f);
    m_batch.SetQuadColor(m_quads, color);
    // A full group is drawn at once and counting restarts at 0 with the same texture, so callers
    // can add any number of entities.
    if (++m_quads == GroupSize)
        Flush();
    // Labels are drawn immediately, while their squares wait for Flush. In a rectangle at x = 100
    // and 200 wide, nx = 0.25 puts the text at 150.
    if (frame.debugMode) {
        if (const char* label = frame.world.GetMilitaryLabel(id))
            frame.canvas.DrawText(label, frame.rectangle.x + frame.rectangle.w * nx,
                                  frame.rectangle.y + frame.rectangle.h * ny);
    }
}

void CMiniMapEntityLayer::Flush() {
    // An empty group makes no draw call, so callers need not check whether anything was added.
    if (m_quads == 0)
        return;
    m_batch.SetQuadCount(m_quads);
    m_batch.Draw(m_canvas, m_texture);
    m_quads = 0;
}

void CMiniMapEntityLayer::DrawRegions(const SMiniMapFrame& frame, int32_t category) {
    int32_t width = 0, height = 0;
    frame.world.GetGridSize(width, height);
    // A 513-node side has 512 / 32 = 16 regions. An empty grid gives -1 / 32, which truncates to
    // 0, so the loops do not run.
    const int32_t regionsX = (width - 1) / RegionSize;
    const int32_t regionsY = (height - 1) / RegionSize;
    const bool all = m_showAll || frame.debugMode;
    for (int32_t ry = 0; ry < regionsY; ++ry) {
        for (int32_t rx = 0; rx < regionsX; ++rx) {
            m_ids.clear();
            frame.world.GetRegionEntities(rx, ry, category, m_ids);
            for (const uint32_t id : m_ids) {
                int32_t x = 0, y = 0;
                // Short-circuiting means the node is looked up only when visibility matters; an
                // entity without a node is skipped here too.
                if (!all && (!frame.world.GetEntityNode(id, x, y) ||
                             frame.world.GetExploration(x, y) != IMiniMapWorld::SeenNow))
                    continue;
                const uint32_t color = category == 16 ? White : frame.world.GetPlayerColor(frame.world.GetEntityPlayer(id));
                Add(frame, id, 0.015f, color);
            }
        }
    }
}

void CMiniMapEntityLayer::Draw(const SMiniMapFrame& frame, CManager* manager) {
    if (!m_texturesRead) {
        // Set before reading, so a missing texture is not searched for again every frame.
        m_texturesRead = true;
        m_sphere = m_canvas.ReadTexture("gui\\minimap_sphere");
        m_quad = m_canvas.ReadTexture("gui\\minimap_quad");
    }
    const int32_t player = manager ? manager->GetControlledPlayer() : 1;
    if (m_modeFlag) {
        Begin(m_quad);
        DrawRegions(frame, 16);
        for (const auto& [category, color] : {std::pair{"VillageCenter", 0xFFFFFF00u}, {"Headquarters", 0xFF007DFFu}}) {
            m_ids.clear();
            frame.world.GetPlayerEntitiesOfCategory(player, category, m_ids);
            for (const uint32_t id : std::vector<uint32_t>(m_ids))
                Add(frame, id, 0.04f, color);
        }
        Flush();
        return;
    }
    Begin(m_sphere);
    m_ids.clear();
    frame.world.GetHeroes(player, m_ids);
    // Heroes blink by alpha: the sine is mapped from -1..1 to 0..255, starting at 127 for time 0,
    // with a period of 2 * pi / 5, about 1.26 seconds.
    const auto blink = static_cast<uint8_t>((std::sin(frame.now * 5.0f) + 1.0f) * 0.5f * 255.0f);
    for (const uint32_t id : std::vector<uint32_t>(m_ids))
        Add(frame, id, 0.03f, WithAlpha(White, blink));
    Flush();
    // Passes are drawn in order, so category 8 covers the heroes where they overlap, and category
    // 2 covers both. Each pass is flushed before Begin switches the texture.
    Begin(m_quad);
    DrawRegions(frame, 8);
    Flush();
    Begin(m_sphere);
    DrawRegions(frame, 2);
    // Added last, so the white squares cover the owner-coloured ones of the same size. The
    // selection is not filtered by exploration.
    if (manager) {
        for (const uint32_t id : manager->GetSelectedEntities())
            Add(frame, id, 0.015f, White);
    }
    Flush();
}

// ---- fog

CMiniMapFogLayer::CMiniMapFogLayer(IMiniMapCanvas& canvas) : m_canvas(canvas), m_texels(Size * Size, 0u) {}

CMiniMapFogLayer::~CMiniMapFogLayer() {
    m_canvas.ReleaseTexture(m_texture);
}

RwTexture* CMiniMapFogLayer::Texture() {
    // Created on first use; if that fails, the next call tries again.
    if (!m_texture)
        m_texture = m_canvas.CreateTexture(Size, Size);
    return m_texture;
}

void CMiniMapFogLayer::RefreshRow(IMiniMapWorld& world, int32_t row) {
    int32_t width = 0, height = 0;
    world.GetGridSize(width, height);
    const float cx = static_cast<float>(width) * 0.5f;
    const float cy = static_cast<float>(height) * 0.5f;
    uint32_t* texels = m_texels.data() + row * Size;
    for (int32_t c = 0; c < Size; ++c) {
        // Integer scaling from texels to nodes: on a 512-node grid column 32 reads node 256.
        const int32_t x = c * width / Size;
        const int32_t y = row * height / Size;
        const float dx = static_cast<float>(x) - cx;
        const float dy = static_cast<float>(y) - cy;
        uint32_t texel = 0;
        // Outside the circle, whose radius is half the grid's width, the texel stays transparent
        // and exploration is not queried.
        if (width > 0 && dx * dx + dy * dy <= cx * cx) {
            switch (world.GetExploration(x, y)) {
            case IMiniMapWorld::SeenNow:
                texel = 0;
                break;
            case IMiniMapWorld::SeenBefore:
                // Texels are black and only the alpha varies: none for land seen now, about half
                // for land seen before, opaque for the rest.
                texel = 127u << 24;
                break;
            default:
                texel = 255u << 24;
                break;
            }
        }
        texels[c] = texel;
    }
    // The texel array is updated even when there is no texture to upload to.
    if (RwTexture* texture = Texture())
        m_canvas.WriteTexture(texture, texels, row, 1);
}

void CMiniMapFogLayer::RefreshAll(IMiniMapWorld& world) {
    // Leaves the row counter and timer alone, so the gradual refresh carries on where it was.
    for (int32_t row = 0; row < Size; ++row)
        RefreshRow(world, row);
}

void CMiniMapFogLayer::Draw(const SMiniMapFrame& frame) {
    // The first draw refreshes a row whatever the time. At most one row is done per draw, so
    // frames 0.1 seconds apart stretch a full pass to 64 * 0.1 = 6.4 seconds.
    if (!m_drawn || frame.now - m_lastRefresh > RowInterval) {
        m_drawn = true;
        RefreshRow(frame.world, m_nextRow);
        m_nextRow = (m_nextRow + 1) % Size;
        m_lastRefresh = frame.now;
    }
    m_batch.SetQuadCount(1);
    m_batch.ResetQuad(0, frame.rectangle);
    m_batch.SetQuadColor(0, White);
    m_batch.Draw(m_canvas, Texture());
}

// ---- camera view

void CMiniMapCameraLayer::ComputeCorners(const SMiniMapCamera& camera, int32_t gridWidth, int32_t gridHeight,
                                         float corners[4][2]) {
    // At least 1, so an empty grid cannot cause a division by zero.
    const float w = static_cast<float>(std::max(gridWidth, 1));
    const float h = static_cast<float>(std::max(gridHeight, 1));
    // World units become whole nodes, 100 units each, then a fraction: 25650 gives node 256, which
    // is 0.5 on a 512-node grid.
    const float cx = std::trunc(camera.lookAtX / 100.0f) / w;
    const float cy = std::trunc(camera.lookAtY / 100.0f) / h;
    // The area grows with the camera's height and shrinks with the grid's width: height 2800 on
    // 512 nodes gives about 0.05.
    const float s = camera.positionZ * 8.928571e-06f * (1.0f / w) * 1024.0f;
    // n scales the edge behind the centre and m the one ahead. For atZ = -0.7 they are 0.7 and
    // 1.0, so with s = 0.05 and a unit-length horizontal right vector the edges are 0.07 and 0.10
    // wide, a trapezoid opening forward.
    float fx = camera.atX, fy = camera.atY, n = std::fabs(camera.atZ), m = camera.atZ + 1.7f, k = 1.2f;
    // Looking straight down, the view direction has no horizontal part to use, so forward is the
    // right vector turned by 90 degrees. Equal n and m with k = 1 make the area a square.
    if (camera.atZ <= -1.0f) {
        fx = camera.rightY;
        fy = -camera.rightX;
        n = m = 0.65f * std::fabs(camera.atZ);
        k = 1.0f;
    }
    const float rx = camera.rightX, ry = camera.rightY;
    // Corners 0 and 1 lie on the left, 2 and 3 on the right; 0 and 2 are behind the centre, 1 and
    // 3 ahead.
    corners[0][0] = cx - s * n * rx - s * n * fx;
    corners[0][1] = cy - s * n * ry - s * n * fy;
    corners[1][0] = cx - s * m * rx + k * s * m * fx;
    corners[1][1] = cy - s * m * ry + k * s * m * fy;
    corners[2][0] = cx + s * n * rx - s * n * fx;
    corners[2][1] = cy + s * n * ry - s * n * fy;
    corners[3][0] = cx + s * m * rx + k * s * m * fx;
    corners[3][1] = cy + s * m * ry + k * s * m * fy;
}

void CMiniMapCameraLayer::Begin(const SMiniMapFrame& frame) {
    // Cleared first, so without a camera End does not repeat an outline from an earlier frame.
    m_begun = false;
    SMiniMapCamera camera;
    if (!frame.world.GetCamera(camera))
        return;
    int32_t width = 0, height = 0;
    frame.world.GetGridSize(width, height);
    float corners[4][2];
    ComputeCorners(camera, width, height, corners);
    m_batch.SetQuadCount(1);
    m_batch.ResetQuad(0, frame.rectangle);
    m_batch.SetQuadColor(0, CameraGrey);
    for (int32_t i = 0; i < 4; ++i)
        m_batch.SetQuadCorner(0, i, corners[i][0], corners[i][1]);
    // The batch returns the vertices it drew; their pixel positions are kept so the outline
    // matches the area exactly.
    const RwIm2DVertex* drawn = m_batch.Draw(m_canvas, nullptr);
    for (int32_t i = 0; i < 4; ++i) {
        m_corners[i][0] = drawn[i].x;
        m_corners[i][1] = drawn[i].y;
    }
    m_z = m_canvas.GetNearScreenZ();
    m_begun = true;
}

void CMiniMapCameraLayer::End() {
    if (!m_begun)
        return;
    // One outline per Begin: a second End draws nothing.
    m_begun = false;
    // Corners are stored in strip order, so going round the edge means 0, 2, 3, 1 and back to 0. A
    // line list needs both ends of each of the four sides, hence eight entries.
    constexpr int32_t Order[8] = {0, 2, 2, 3, 3, 1, 1, 0};
    RwIm2DVertex lines[8];
    for (int32_t i = 0; i < 8; ++i)
        lines[i] = {m_corners[Order[i]][0], m_corners[Order[i]][1], m_z, 1.0f, White, 0.0f, 0.0f};
    m_canvas.DrawLines(lines, 8);
}

}  // namespace GGUI
