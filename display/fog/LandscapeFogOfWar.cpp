/*
 * Keeps a texture with the brightness of each landscape cell for the viewing player and binds it
 * to the fog of war effect. Update checks whether the texture still fits the view and the
 * exploration data; if not, Upload locks it, Fill writes one texel per cell, and the post effect,
 * if there is one, processes the result. Drawing goes between Begin or BeginWithShadow and End,
 * and is refused until an upload has succeeded. Fill also records which blocks are not fully
 * bright, so that Darkens can answer without reading the texture.
 */
#include "display/fog/LandscapeFogOfWar.h"

#include "display/ViewMatrix.h"
#include "display/shadow/ShadowMap.h"
#include "display/VisibleRegionGrid.h"
#include "logic/interfaces/PlayerExplorationView.h"
#include "platform/devices/d3d9/D3D9.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/ext/Effect.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"
#include "render/ext/RwTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace ED {

namespace {

constexpr int32_t FogRegionCells = 32;
constexpr float FogCellSize = 100.0f;
// A DXT3 block holds 4 by 4 texels: 8 bytes of alpha at 4 bits a texel, then 8 bytes of colour.
// The brightness is kept in the alpha half.
constexpr uint32_t BlockBytes = 16;
constexpr uint32_t AlphaBytes = 8;
constexpr uint16_t FullyVisible = 0xFFFF;
// How far, in texels, the brightness of a texel reaches in the picture: the
// post effect's blur and the pass's filtering, with room to spare.
constexpr float ReachTexels = 5.0f;
constexpr const char* TransformParameter = "g_FogOfWarTransform";
constexpr const char* CameraTransformParameter = "g_FogOfWarCameraTransform";
constexpr const char* TextureParameter = "g_TexFogOfWar";
constexpr const char* ShadowTextureParameter = "g_TexShadowMap";
// The pass that multiplies by the shadow map as well.
constexpr uint32_t ShadowPass = 1;

// Builds a lookup from the bits of four neighbouring cells to one alpha row of a block, bit 0
// going to the lowest four bits. With set 15 and clear 0, the cells 0101 give 0x0F0F.
CLandscapeFogOfWar::CAlphaTable MakeTable(uint32_t set, uint32_t clear) {
    CLandscapeFogOfWar::CAlphaTable table{};
    for (uint32_t n = 0; n < table.size(); ++n) {
        uint32_t row = 0;
        for (uint32_t bit = 0; bit < 4; ++bit)
            row |= ((n >> bit) & 1 ? set : clear) << (4 * bit);
        table[n] = static_cast<uint16_t>(row);
    }
    return table;
}

uint32_t Luminance16(int32_t luminance) {
    // Brings a luminance of 0 to 255 down to the 4 bits of a texel: 128 gives 8, 255 gives 15, and
    // 300 is clamped and gives 15 as well.
    return static_cast<uint32_t>(std::clamp(luminance, 0, 255) / 16);
}

void PutAlphaRow(uint8_t* block, uint32_t row, uint16_t alpha) {
    // The format stores each row with its low byte first, so the row's first texel sits in the low
    // four bits of the first byte.
    block[2 * row] = static_cast<uint8_t>(alpha);
    block[2 * row + 1] = static_cast<uint8_t>(alpha >> 8);
}

void VisibleBlock(uint8_t* block) {
    for (uint32_t row = 0; row < 4; ++row)
        PutAlphaRow(block, row, FullyVisible);
    std::memset(block + AlphaBytes, 0, BlockBytes - AlphaBytes);
}

D3D9::IDirect3DBaseTexture9* RasterTexture(RwRaster* raster) {
    return raster ? static_cast<D3D9::IDirect3DBaseTexture9*>(QNRw::GetRasterD3DTexture(raster)) : nullptr;
}

}  // namespace

CLandscapeFogOfWar::CLandscapeFogOfWar(SFogOfWarSources sources) : m_sources(std::move(sources)) {
    FillTables();
    m_engine = QNRw::GetEngine();
    if (m_engine) {
        if (m_engine->effects)
            m_effect = m_engine->effects->GetHandle("LandscapeFogOfWar");
        m_engine->deviceReleased.Connect(this, &CLandscapeFogOfWar::OnDeviceReleased);
        m_engine->deviceRestored.Connect(this, &CLandscapeFogOfWar::OnDeviceRestored);
    }
    if (m_sources.postEffect) {
        CreateRenderTargets();
        m_choice = ChoicePostEffect;
    }
    CreateUploadTextures();
}

CLandscapeFogOfWar::~CLandscapeFogOfWar() {
    // The engine may have been replaced or be gone by now; m_engine is only touched while it is
    // still the current one.
    if (m_engine && QNRw::GetEngine() == m_engine) {
        m_engine->deviceReleased.DisconnectTarget(this);
        m_engine->deviceRestored.DisconnectTarget(this);
    }
    ReleaseUploadTextures();
    for (auto& targets : m_targets)
        for (RwRaster*& target : targets)
            if (target) {
                RwRasterDestroy(target);
                target = nullptr;
            }
    m_effect.Release();
}

void CLandscapeFogOfWar::FillTables() {
    // Made to be combined by OR: a cell seen now gives 15, which hides whatever the second table
    // holds, and any other cell gives 0, which lets the explored or never seen brightness through.
    m_visibleTable = MakeTable(15, 0);
    m_exploredTable = MakeTable(Luminance16(m_sources.seenLuminance), Luminance16(m_sources.neverSeenLuminance));
}

void CLandscapeFogOfWar::CreateUploadTextures() {
    D3D9::IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device)
        return;
    const uint32_t sizes[SizeCount] = {SmallSize, LargeSize};
    for (uint32_t i = 0; i < SizeCount; ++i) {
        // Textures that exist are kept, so the call can be repeated after a device reset and makes
        // just the missing ones.
        if (m_upload[i])
            continue;
        // Direct3D 9 needs textures in the default pool to be released before the device is reset,
        // which is why the device signals are connected. The dynamic usage allows the lock with
        // discard in Upload.
        if (D3D9::FAILED(device->CreateTexture(sizes[i], sizes[i], 1, D3D9::D3DUSAGE_DYNAMIC, D3D9::D3DFMT_DXT3,
                                               D3D9::D3DPOOL_DEFAULT, &m_upload[i], nullptr)))
            m_upload[i] = nullptr;
    }
}

void CLandscapeFogOfWar::ReleaseUploadTextures() {
    for (D3D9::IDirect3DTexture9*& texture : m_upload) {
        if (texture)
            texture->Release();
        texture = nullptr;
    }
}

void CLandscapeFogOfWar::CreateRenderTargets() {
    const uint32_t sizes[SizeCount] = {SmallSize, LargeSize};
    for (uint32_t i = 0; i < SizeCount; ++i)
        for (RwRaster*& target : m_targets[i])
            target = RwRasterCreate(static_cast<int32_t>(sizes[i]), static_cast<int32_t>(sizes[i]), 32,
                                    rwRASTERTYPECAMERATEXTURE | static_cast<int32_t>(rwRASTERFORMAT8888));
}

void CLandscapeFogOfWar::OnDeviceReleased() {
    // The effect's hold on the texture would keep it alive through the reset.
    QNRw::CEffectParamHandle parameter;
    parameter.SetTexture(m_effect.GetIfLoaded(), TextureParameter, nullptr);
    ReleaseUploadTextures();
    // The picture went with the texture, so the next Update must upload again even if neither the
    // view nor the exploration has changed.
    m_valid = false;
    m_validStamp = 0;
}

void CLandscapeFogOfWar::OnDeviceRestored() {
    CreateUploadTextures();
}

void CLandscapeFogOfWar::Update(const CVisibleRegionGrid& visible) {
    const int32_t firstX = visible.GetMinRegionX(), firstY = visible.GetMinRegionY();
    const int32_t w = std::min(visible.GetMaxRegionX() - firstX + 1, MaxRegions);
    const int32_t h = std::min(visible.GetMaxRegionY() - firstY + 1, MaxRegions);
    if (w <= 0 || h <= 0)
        return;
    const EGL::IPlayerExplorationView* source = m_sources.exploration ? m_sources.exploration() : nullptr;
    // Without a view the last upload stays in use.
    if (!source)
        return;
    const EGL::SExplorationView exploration = source->GetExplorationView();
    // An upload is reused while the visible regions lie within those it covered. With regions 4 to
    // 9 covered, a view of regions 5 to 8 passes (5 >= 4 and 9 <= 10), while one reaching region
    // 10 needs a new upload.
    const bool inside = firstX >= m_covered[0] && firstX + w <= m_covered[0] + m_covered[2] &&
                        firstY >= m_covered[1] && firstY + h <= m_covered[1] + m_covered[3];
    if (m_valid && exploration.updateCounter == m_validStamp && inside)
        return;
    Upload(exploration, firstX, firstY, w, h);
}

bool CLandscapeFogOfWar::Upload(const EGL::SExplorationView& exploration, int32_t firstX, int32_t firstY,
                                int32_t w, int32_t h) {
    // Cleared before anything can fail: when the lock fails, Begin refuses to draw and the next
    // Update tries again.
    m_valid = false;
    m_validStamp = 0;
    // Up to four regions each way, 128 cells, use the small texture.
    m_size = w < 5 && h < 5 ? Small : Large;
    const uint32_t size = m_size == Small ? SmallSize : LargeSize;
    // One texel per cell, so a cell of 100 units is 1 / size in texture co-ordinates. The offsets
    // below move the first covered region to 0: with firstX 2 the texture starts at x = 6400, and
    // x = 6500 falls one texel further.
    const float scale = 1.0f / (static_cast<float>(size) * FogCellSize);
    m_transform = {};
    m_transform.m[0][0] = scale;
    m_transform.m[1][1] = scale;
    m_transform.m[2][2] = 1.0f;
    m_transform.m[3][3] = 1.0f;
    m_transform.m[3][0] = -(static_cast<float>(firstX * FogRegionCells) * FogCellSize) * scale;
    m_transform.m[3][1] = -(static_cast<float>(firstY * FogRegionCells) * FogCellSize) * scale;
    D3D9::IDirect3DTexture9* texture = m_upload[m_size];
    D3D9::D3DLOCKED_RECT locked{};
    if (!texture || D3D9::FAILED(texture->LockRect(0, &locked, nullptr, D3D9::D3DLOCK_DISCARD)) || !locked.pBits)
        return false;
    m_darkBlocks.resize(static_cast<size_t>(size / 4) * (size / 4));
    // The discard gave memory with undefined contents, so Fill has to write every block of the
    // texture, also those beyond the covered regions.
    Fill(static_cast<uint8_t*>(locked.pBits), static_cast<uint32_t>(locked.Pitch), size, exploration.visible,
         exploration.explored, firstX * FogRegionCells, firstY * FogRegionCells, w * FogRegionCells,
         h * FogRegionCells, m_visibleTable, m_exploredTable, m_darkBlocks.data());
    // The texture has to be unlocked before the post effect can draw from it.
    texture->UnlockRect(0);
    ++m_uploads;
    m_valid = true;
    m_validStamp = exploration.updateCounter;
    m_covered = {firstX, firstY, w, h};
    // Runs once per upload; the targets then keep the processed picture for the frames that reuse
    // it.
    if (m_sources.postEffect)
        m_sources.postEffect->ProcessFogOfWar(texture, m_targets[m_size][0], m_targets[m_size][1],
                                              m_sources.camera ? m_sources.camera() : nullptr);
    return true;
}

// Works in bands of four cell rows and, within a band, in bytes of eight cells from the bit grids.
// Each byte feeds two neighbouring blocks, the low four bits the left one and the high four bits
// the right one.
void CLandscapeFogOfWar::Fill(uint8_t* blocks, uint32_t pitch, uint32_t size, const EGL::CBitGridView& seenNow,
                              const EGL::CBitGridView& explored, int32_t cellX, int32_t cellY, int32_t cellsX,
                              int32_t cellsY, const CAlphaTable& visible, const CAlphaTable& exploredTable,
                              uint8_t* dark) {
    const uint32_t blocksAcross = size / 4;
    // Negative counts become 0, and areas larger than the texture are cut to it. Cells beyond the
    // last whole group of four rows or eight columns are not read.
    const uint32_t bands = std::min(static_cast<uint32_t>(std::max(cellsY, 0)) / 4, blocksAcross);
    const uint32_t bytesAcross = std::min(static_cast<uint32_t>(std::max(cellsX, 0)) / 8, blocksAcross / 2);
    // The grids are read by whole bytes, so cellX has to be a multiple of 8; Upload passes
    // multiples of 32.
    const int32_t firstByte = cellX / 8;
    for (uint32_t band = 0; band < blocksAcross; ++band) {
        uint8_t* row = blocks + static_cast<size_t>(band) * pitch;
        uint32_t done = 0;
        if (band < bands) {
            for (uint32_t k = 0; k < bytesAcross; ++k) {
                uint8_t now[4], seen[4];
                for (int32_t r = 0; r < 4; ++r) {
                    const int32_t y = cellY + static_cast<int32_t>(4 * band) + r;
                    now[r] = seenNow.RowByte(y, firstByte + static_cast<int32_t>(k));
                    seen[r] = explored.RowByte(y, firstByte + static_cast<int32_t>(k));
                }
                for (uint32_t half = 0; half < 2; ++half) {
                    uint8_t* block = row + (2 * k + half) * BlockBytes;
                    bool below = false;
                    for (uint32_t r = 0; r < 4; ++r) {
                        // With the first two cells seen now, all four explored and a seen
                        // luminance of 128, this is 0x00FF | 0x8888 = 0x88FF: two texels at full
                        // brightness, two at 8.
                        const auto alpha = static_cast<uint16_t>(visible[(now[r] >> (4 * half)) & 15] |
                                                                 exploredTable[(seen[r] >> (4 * half)) & 15]);
                        PutAlphaRow(block, r, alpha);
                        // One texel under full brightness is enough to mark the whole block as
                        // dark.
                        below = below || alpha != FullyVisible;
                    }
                    std::memset(block + AlphaBytes, 0, BlockBytes - AlphaBytes);
                    if (dark)
                        dark[band * blocksAcross + 2 * k + half] = below ? 1 : 0;
                }
            }
            done = 2 * bytesAcross;
        }
        // Blocks outside the covered cells are written as fully visible, so the fog darkens
        // nothing there.
        for (uint32_t b = done; b < blocksAcross; ++b) {
            VisibleBlock(row + b * BlockBytes);
            if (dark)
                dark[band * blocksAcross + b] = 0;
        }
    }
}

D3D9::IDirect3DBaseTexture9* CLandscapeFogOfWar::ChosenTexture() const {
    // The post effect draws the upload texture through the first target into the second.
    if (m_choice == ChoicePostEffect)
        return RasterTexture(m_targets[m_size][1]);
    // The texture follows m_size, which the last upload chose.
    return m_upload[m_size];
}

bool CLandscapeFogOfWar::Begin() {
    if (!m_valid)
        return false;
    D3D9::IDirect3DBaseTexture9* texture = ChosenTexture();
    QNRw::CEffect* effect = m_effect.Get();
    if (!texture || !effect || !(effect->GetFlags() & QNRw::CEffect::FlagUsable))
        return false;
    QNRw::CEffectParamHandle matrix;
    matrix.SetMatrix(effect, TransformParameter, &m_transform);
    // Fixed-function effects make co-ordinates from the camera-space position:
    // they take the transform behind the inverse of the current view.
    D3D9::D3DMATRIX view{};
    RwD3D9GetTransformCached(D3D9::D3DTS_VIEW, &view);
    // With row vectors the left matrix applies first: the inverse view takes a camera-space
    // position back to the world, then m_transform takes it to the texture.
    const D3DX9::D3DXMATRIX inverse = InverseView(view);
    D3DX9::D3DXMATRIX cameraTransform{};
    D3DX9::D3DXMatrixMultiply(&cameraTransform, &inverse, &m_transform);
    QNRw::CEffectParamHandle cameraMatrix;
    cameraMatrix.SetMatrix(effect, CameraTransformParameter, &cameraTransform);
    QNRw::CEffectParamHandle parameter;
    parameter.SetTexture(effect, TextureParameter, texture);
    return effect->Begin();
}

bool CLandscapeFogOfWar::BeginWithShadow(IShadowMap& shadow) {
    QNRw::CEffect* effect = m_effect.Get();
    // The shadow inputs go to the same effect before it begins, so each way out from here on has
    // to take the shadow texture off again.
    if (!effect || !shadow.SetProjectionInputs(effect))
        return false;
    if (!Begin()) {
        // End will not run for a begin that failed, so the texture is dropped here.
        DropShadowTexture();
        return false;
    }
    // Set before the pass count is checked, so that the End below drops the shadow texture too.
    m_withShadow = true;
    if (effect->GetPassCount() > ShadowPass)
        return true;
    End();
    return false;
}

void CLandscapeFogOfWar::SelectShadowPass(bool shadowed) {
    QNRw::CEffect* effect = m_effect.Get();
    // After a plain Begin the shadow map is not bound, so pass 0 is used even for shadowed
    // geometry.
    const uint32_t pass = shadowed && m_withShadow ? ShadowPass : 0;
    // Changes the pass only when it differs from the current one, so a run of draws with the same
    // choice costs one switch.
    if (effect && effect->GetCurrentPass() != static_cast<int32_t>(pass))
        effect->BeginPass(pass);
}

// The texels whose brightness can reach the box, through the texture
// transform; co-ordinates outside the texture clamp to its edge.
bool CLandscapeFogOfWar::Darkens(const float min[3], const float max[3]) const {
    // Without a valid upload the answer is yes, so that a caller never leaves out fog that might
    // be needed.
    if (!m_valid || m_darkBlocks.empty())
        return true;
    const float size = static_cast<float>(m_size == Small ? SmallSize : LargeSize);
    const auto blocksAcross = static_cast<int32_t>(size) / 4;
    const auto block = [blocksAcross](float texel) {
        // Clamped while still a float, so far-off co-ordinates land on the edge blocks and the
        // conversion cannot overflow.
        return static_cast<int32_t>(std::clamp(std::floor(texel / 4.0f), 0.0f, float(blocksAcross - 1)));
    };
    const auto blockRange = [&](float low, float high, float scale, float offset) {
        // The box is widened by the reach on both sides. With the texture starting at 0, a box
        // from x = 1000 to 1200 covers texels 10 to 12, widened to 5 to 17, which are blocks 1 to
        // 4.
        return std::pair{block((low * scale + offset) * size - ReachTexels),
                         block((high * scale + offset) * size + ReachTexels)};
    };
    // The transform only scales and shifts, so each axis can be worked out alone and the box's
    // height plays no part.
    const auto [x0, x1] = blockRange(min[0], max[0], m_transform.m[0][0], m_transform.m[3][0]);
    const auto [y0, y1] = blockRange(min[1], max[1], m_transform.m[1][1], m_transform.m[3][1]);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            if (m_darkBlocks[static_cast<size_t>(y) * blocksAcross + x])
                return true;
    return false;
}

void CLandscapeFogOfWar::End() {
    if (QNRw::CEffect* effect = m_effect.Get())
        effect->End();
    // The flag is cleared as it is read, so a later plain Begin and End do not drop the shadow
    // texture again.
    if (std::exchange(m_withShadow, false))
        DropShadowTexture();
}

// The effect keeps no hold on the shadow map between frames.
void CLandscapeFogOfWar::DropShadowTexture() {
    QNRw::CEffectParamHandle parameter;
    parameter.SetTexture(m_effect.Get(), ShadowTextureParameter, nullptr);
}

}  // namespace ED
