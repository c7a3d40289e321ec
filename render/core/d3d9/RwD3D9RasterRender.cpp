/*
 * Clears, copies and draws into the current raster context, and enters the driver's raster
 * functions in the engine's table. Both clear functions end in Fill, which chooses a device clear,
 * a colour fill or a CPU fill by the context's type. The three render functions end in Render,
 * which chooses between Copy, from surface to surface, and DrawQuad, which draws the source as a
 * texture. A context must be set with RwD3D9SetRasterContext first; otherwise clearing and
 * rendering raise an error and return 0.
 */
#include "render/core/d3d9/RwD3D9RasterInternal.h"

#include "render/core/RwError.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9DriverState.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Steps.h"

#include <cstring>

using namespace D3D9;

namespace {

// Clear and render draw into it; null until standard function 11 sets it.
RwRaster* g_context = nullptr;

// Filled by a raw copy from the caller's rectangle, so the order and size of the fields must match
// it.
struct Rect {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
};

constexpr const char* RenderCombinationText = "SRC, DST Raster render combination not supported";

// Returns 0 so that callers can raise the error and fail in one statement.
RwBool RefuseCombination() {
    RwErrorRaise(RwPluginIdEngineCore, RwErrRaster, "%s", RenderCombinationText);
    return 0;
}

RwBool RefuseType() {
    RwErrorRaise(RwPluginIdEngineCore, RwErrRasterType, nullptr);
    return 0;
}

// A pixel value of the context's format as an A8R8G8B8 device colour.
uint32_t DeviceColour(uint32_t value, const RwRaster* context) {
    RwRGBA colour{};
    // The raw value is the fallback when the context's format cannot be unpacked.
    uint32_t converted = value;
    if (RwD3D9PixelToRGB(&colour, &value, RwRasterGetFormat(context)))
        RwD3D9RGBToPixel(&converted, &colour, rwRASTERFORMAT8888);
    return converted;
}

// Finds the entry with the smallest sum of squared differences over four channels: 10, 20, 30, 255
// against 12, 20, 27, 255 gives 4 + 9 = 13. Ties keep the lowest index, and a raster without a
// palette gives 0.
uint8_t NearestPaletteIndex(RwRaster* topLevel, uint32_t value) {
    const RwD3D9Palette* palette = RwD3D9RasterGetExt(topLevel)->palette;
    if (!palette)
        return 0;
    uint8_t bytes[4];
    // The bytes are taken in memory order, so on a little-endian machine 0x04030201 means red 1,
    // green 2, blue 3 and flags 4.
    std::memcpy(bytes, &value, sizeof(bytes));
    // Four channels sum to at most 260100, so the first entry always replaces this start value.
    uint32_t best = 0xFFFFFFFFu;
    uint8_t index = 0;
    for (uint32_t i = 0; i < 256; ++i) {
        const uint8_t entry[4] = {palette->entries[i].peRed, palette->entries[i].peGreen,
                                  palette->entries[i].peBlue, palette->entries[i].peFlags};
        uint32_t sum = 0;
        for (int c = 0; c < 4; ++c) {
            const int32_t difference = int32_t(bytes[c]) - int32_t(entry[c]);
            sum += uint32_t(difference * difference);
        }
        if (sum < best) {
            best = sum;
            index = uint8_t(i);
            // Nothing can be nearer than an exact match.
            if (sum == 0)
                break;
        }
    }
    return index;
}

// CPU fill for textures that ColorFill cannot reach. The value is written as it is, in the
// raster's own format, except that 8-bit rasters get a palette index.
RwBool FillLocked(RwRaster* context, const Rect& rect, uint32_t value) {
    uint8_t* pixels = nullptr;
    if (!RwD3D9RasterLock(&pixels, context, rwRASTERLOCKWRITE)) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrRasterType, nullptr);
        return 0;
    }
    const int32_t depth = context->depth;
    // Looked up once for the whole fill, and in the top level, whose extension is the one asked
    // for the palette.
    const uint8_t index = depth == 8 ? NearestPaletteIndex(RwRasterGetTopLevel(context), value) : 0;
    // The rectangle is taken inside the locked raster.
    const int32_t x0 = rect.x < 0 ? 0 : rect.x;
    // The rectangle is relative to the context, and so is the locked pointer, which already starts
    // at a sub-raster's corner; no offset is added. An x of -4 with width 10 fills columns 0 to 5.
    const int32_t y0 = rect.y < 0 ? 0 : rect.y;
    const int32_t x1 = rect.x + rect.w < context->width ? rect.x + rect.w : context->width;
    const int32_t y1 = rect.y + rect.h < context->height ? rect.y + rect.h : context->height;
    for (int32_t y = y0; y < y1; ++y) {
        // The 64-bit product keeps the row offset from overflowing.
        uint8_t* row = pixels + int64_t(y) * context->stride;
        for (int32_t x = x0; x < x1; ++x) {
            if (depth == 32) {
                std::memcpy(row + 4 * x, &value, 4);
            } else if (depth == 16) {
                const uint16_t low = uint16_t(value);
                std::memcpy(row + 2 * x, &low, 2);
            } else if (depth == 8) {
                row[x] = index;
            }
        }
    }
    // Unlocked before the depth is judged, so that an unsupported depth does not leave the raster
    // locked. The unlock also rebuilds automatic mip levels.
    RwD3D9RasterUnlock(nullptr, context, 0);
    if (depth != 8 && depth != 16 && depth != 32)
        return RefuseType();
    return 1;
}

// Takes a rectangle relative to the context. The value is a pixel in the context's format; a depth
// buffer ignores it.
RwBool Fill(const Rect& rect, uint32_t value) {
    RwRaster* context = g_context;
    if (!context) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNullArgument, "no raster context to clear");
        return 0;
    }
    IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device)
        return 0;
    // Device calls need top-level coordinates: with the context at 32, 16, the rectangle 4, 4, 10,
    // 10 becomes 36, 20, 46, 30.
    const D3DRECT deviceRect{rect.x + context->nOffsetX, rect.y + context->nOffsetY,
                             rect.x + context->nOffsetX + rect.w, rect.y + context->nOffsetY + rect.h};
    // The same corners again, because ColorFill takes a RECT and Clear a D3DRECT.
    const RECT fillRect{deviceRect.x1, deviceRect.y1, deviceRect.x2, deviceRect.y2};
    RwRaster* topLevel = RwRasterGetTopLevel(context);
    switch (context->type) {
    case rwRASTERTYPECAMERA: {
        const uint32_t colour = context->depth == 32 ? value : DeviceColour(value, context);
        // Clear acts on whatever is bound, so the surfaces are bound first. Going through the
        // cached setters keeps the cache in step with the device.
        RwD3D9SetRenderTargetCached(0, RwD3D9GetDefaultRenderTarget());
        RwD3D9SetDepthStencilSurfaceCached(RwD3D9GetDefaultDepthStencil());
        device->Clear(1, &deviceRect, D3DCLEAR_TARGET, colour, 1.0f, 0);
        return 1;
    }
    case rwRASTERTYPEZBUFFER: {
        auto* surface = static_cast<IDirect3DSurface9*>(RwD3D9RasterGetExt(topLevel)->texture);
        // The raster's surface is bound as the depth buffer just for the clear, then the default
        // one comes back. Depth is set to 1.0, the far end, and stencil is left alone.
        RwD3D9SetDepthStencilSurfaceCached(surface);
        device->Clear(1, &deviceRect, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        RwD3D9SetDepthStencilSurfaceCached(RwD3D9GetDefaultDepthStencil());
        return 1;
    }
    case rwRASTERTYPECAMERATEXTURE:
    case rwRASTERTYPENORMAL:
    case rwRASTERTYPETEXTURE: {
        if (context->type != rwRASTERTYPECAMERATEXTURE) {
            auto* texture = static_cast<IDirect3DTexture9*>(RwD3D9RasterGetExt(context->parent)->texture);
            D3DSURFACE_DESC desc;
            const bool cube = RwD3D9RasterGetExt(context->parent)->cube & 0x0F;
            // ColorFill needs a surface in the default pool; other textures are filled by the CPU.
            // The order of the tests matters: the cast above is valid only for a texture that is
            // not a cube, and the pool is known only once GetLevelDesc has succeeded.
            if (!texture || cube || FAILED(texture->GetLevelDesc(0, &desc)) || desc.Pool != D3DPOOL_DEFAULT)
                return FillLocked(context, rect, value);
        }
        const uint32_t colour = context->type == rwRASTERTYPECAMERATEXTURE && context->depth == 32
                                    ? value
                                    : DeviceColour(value, context);
        bool owned = false;
        IDirect3DSurface9* surface = RwD3D9RasterSurface(topLevel, 0, &owned);
        if (surface) {
            device->ColorFill(surface, &fillRect, colour);
            // A camera's surface is only borrowed, so the flag decides about the release.
            if (owned)
                surface->Release();
        }
        return 1;
    }
    default:
        return RefuseType();
    }
}

// Copies work on the surface of the whole top level, so a sub-raster's offsets must go into the
// rectangle.
RECT RectInTopLevel(const RwRaster* raster) {
    return RECT{raster->nOffsetX, raster->nOffsetY, raster->nOffsetX + raster->width,
                raster->nOffsetY + raster->height};
}

// True for the types whose surface is a render target, which decides the device call that can copy
// it.
bool IsCameraType(uint8_t type) {
    return type == rwRASTERTYPECAMERA || type == rwRASTERTYPECAMERATEXTURE;
}

// The device has a different call for each pairing: StretchRect between render targets,
// GetRenderTargetData from a target to system memory, and UpdateSurface between ordinary textures.
// True only if the device accepted the call.
bool Copy(RwRaster* source, const Rect& rect, bool scaled) {
    IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device)
        return false;
    RwRaster* sourceTop = RwRasterGetTopLevel(source);
    RwRaster* destinationTop = RwRasterGetTopLevel(g_context);
    bool sourceOwned = false;
    bool destinationOwned = false;
    IDirect3DSurface9* from = RwD3D9RasterSurface(sourceTop, 0, &sourceOwned);
    IDirect3DSurface9* to = RwD3D9RasterSurface(destinationTop, 0, &destinationOwned);
    // Stays a failure when either surface is missing.
    HRESULT result = D3DERR_INVALIDCALL;
    if (from && to) {
        const RECT sourceRect = RectInTopLevel(source);
        const int32_t left = g_context->nOffsetX + rect.x;
        const int32_t top = g_context->nOffsetY + rect.y;
        // Unscaled copies keep the source's size: a 64 by 32 source placed at 10, 20 covers 10,
        // 20, 74, 52 when the context has no offset.
        const RECT destinationRect{left, top, left + (scaled ? rect.w : source->width),
                                   top + (scaled ? rect.h : source->height)};
        if (IsCameraType(sourceTop->type) && IsCameraType(destinationTop->type)) {
            // A filter is requested only if the device reports it for StretchRect; otherwise the
            // call goes out with none.
            const DWORD filterCaps = RwD3D9State().caps.StretchRectFilterCaps;
            D3DTEXTUREFILTERTYPE filter = D3DTEXF_NONE;
            if (scaled && (filterCaps & (D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR)))
                filter = D3DTEXF_LINEAR;
            else if (!scaled && (filterCaps & (D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT)))
                filter = D3DTEXF_POINT;
            result = device->StretchRect(from, &sourceRect, to, &destinationRect, filter);
        } else if (IsCameraType(sourceTop->type)) {
            // This call takes no rectangles. It copies the whole surface and fails unless sizes
            // and formats agree.
            result = device->GetRenderTargetData(from, to);
        } else {
            // UpdateSurface takes a destination point and no size, so this route does not stretch.
            const POINT point{destinationRect.left, destinationRect.top};
            result = device->UpdateSurface(from, &sourceRect, to, &point);
        }
    }
    if (from && sourceOwned)
        from->Release();
    if (to && destinationOwned)
        to->Release();
    return SUCCEEDED(result);
}

// An engine render state and its saved value, held pointer-sized because RwD3D9RenderStateSet
// takes a pointer.
struct StateWord {
    int32_t code;
    uintptr_t value;
};

// Draws the source as a textured rectangle, for sources that are textures. Render states and the
// raster of stage 0 are saved before and put back after, so that the caller's own drawing is not
// disturbed.
void DrawQuad(RwRaster* source, const Rect& rect, bool scaled, bool blend) {
    IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device)
        return;
    RwRaster* context = g_context;
    bool targetSet = false;
    if (context->type == rwRASTERTYPECAMERATEXTURE)
        targetSet = RwD3D9SetRenderTargetRaster(0, context);
    // Also the fallback when the context's own texture cannot be made the target.
    if (!targetSet)
        RwD3D9SetRenderTargetCached(0, RwD3D9GetDefaultRenderTarget());
    // The quad needs no depth, and a depth surface smaller than the target would make the draw
    // invalid.
    RwD3D9SetDepthStencilSurfaceCached(nullptr);
    D3DVIEWPORT9 viewport;
    viewport.X = DWORD(context->nOffsetX);
    viewport.Y = DWORD(context->nOffsetY);
    viewport.Width = DWORD(context->width);
    viewport.Height = DWORD(context->height);
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;
    // Must follow the change of target, because SetRenderTarget resets the viewport to the full
    // surface.
    device->SetViewport(&viewport);
    if (RwD3D9BeginScene()) {
        RwRaster* sourceTop = RwRasterGetTopLevel(source);
        // Texture coordinates span the top level's texture. A sub-raster 64 wide at offset 64 in a
        // texture 256 wide runs from 0.25 to 0.5.
        const float tw = float(sourceTop->width);
        const float th = float(sourceTop->height);
        const float x = float(rect.x);
        const float y = float(rect.y);
        const float w = float(scaled ? rect.w : source->width);
        const float h = float(scaled ? rect.h : source->height);
        const float u0 = float(source->nOffsetX) / tw;
        const float v0 = float(source->nOffsetY) / th;
        const float u1 = float(source->nOffsetX + source->width) / tw;
        const float v1 = float(source->nOffsetY + source->height) / th;
        // The corners go top left, bottom left, top right, bottom right, the order of a triangle
        // strip.
        RwD3D9QuadVertex vertices[4] = {
            {x, y, 0.0f, 1.0f, 0xFFFFFFFFu, u0, v0},
            {x, y + h, 0.0f, 1.0f, 0xFFFFFFFFu, u0, v1},
            {x + w, y, 0.0f, 1.0f, 0xFFFFFFFFu, u1, v0},
            {x + w, y + h, 0.0f, 1.0f, 0xFFFFFFFFu, u1, v1},
        };
        // An engine state changed below must be listed here or it leaks into later drawing. The
        // address mode is set for both directions at once but saved for each, as the two may
        // differ.
        StateWord saved[] = {{rwRENDERSTATESRCBLEND, 0},   {rwRENDERSTATEDESTBLEND, 0},
                             {rwRENDERSTATEVERTEXALPHAENABLE, 0}, {rwRENDERSTATEFOGENABLE, 0},
                             {rwRENDERSTATETEXTUREFILTER, 0}, {rwRENDERSTATETEXTUREADDRESSU, 0},
                             {rwRENDERSTATETEXTUREADDRESSV, 0}};
        for (StateWord& state : saved) {
            uint32_t word = 0;
            RwD3D9RenderStateGet(state.code, &word);
            state.value = word;
        }
        RwRaster* savedRaster = RwD3D9GetRaster(0);
        uint32_t zEnable = 0;
        uint32_t cullMode = 0;
        // These two are changed through the device state cache, so they are saved there and not in
        // the list above.
        RwD3D9GetRenderStateCached(D3DRS_ZENABLE, &zEnable);
        RwD3D9GetRenderStateCached(D3DRS_CULLMODE, &cullMode);
        RwD3D9SetRaster(sourceTop, 0);
        // The blend factors change only when blending is asked for and the texture has alpha.
        if (blend && RwD3D9RasterGetExt(sourceTop)->alpha) {
            RwD3D9RenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(uintptr_t(5)));
            RwD3D9RenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(uintptr_t(6)));
        }
        RwD3D9RenderStateSet(rwRENDERSTATEFOGENABLE, nullptr);
        RwD3D9RenderStateSet(rwRENDERSTATETEXTUREFILTER, reinterpret_cast<void*>(uintptr_t(scaled ? 2 : 1)));
        RwD3D9RenderStateSet(rwRENDERSTATETEXTUREADDRESS, reinterpret_cast<void*>(uintptr_t(3)));
        // Without depth test and culling the quad is drawn whatever the depth buffer holds and
        // whichever way it winds.
        RwD3D9SetRenderStateCached(D3DRS_ZENABLE, 0);
        RwD3D9SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
        RwD3D9RasterDrawQuad(vertices, 4);
        for (const StateWord& state : saved)
            RwD3D9RenderStateSet(state.code, reinterpret_cast<void*>(state.value));
        RwD3D9SetRaster(savedRaster, 0);
        RwD3D9SetRenderStateCached(D3DRS_ZENABLE, zEnable);
        RwD3D9SetRenderStateCached(D3DRS_CULLMODE, cullMode);
    }
    // Later drawing must not land in the texture, and a texture that is still the target cannot be
    // sampled.
    if (targetSet) {
        RwD3D9SetRenderTargetCached(0, RwD3D9GetDefaultRenderTarget());
        RwD3D9SetDepthStencilSurfaceCached(RwD3D9GetDefaultDepthStencil());
    }
}

// The types of context and source choose the route. The blend flag matters only to DrawQuad; Copy
// overwrites the destination.
RwBool Render(void* sourceArgument, void* rectangle, bool scaled, bool blend) {
    auto* source = static_cast<RwRaster*>(sourceArgument);
    // A null source fails without raising an error.
    if (!source)
        return 0;
    if (!g_context) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNullArgument, "no raster context to render into");
        return 0;
    }
    // A null rectangle leaves zeros, so an unscaled render lands at the context's origin.
    Rect rect{};
    if (rectangle)
        std::memcpy(&rect, rectangle, sizeof(rect));
    const uint8_t sourceType = source->type;
    switch (g_context->type) {
    case rwRASTERTYPENORMAL:
    case rwRASTERTYPETEXTURE:
        if (sourceType == rwRASTERTYPEZBUFFER)
            return RefuseCombination();
        // For these source types nothing is drawn, yet the call reports success.
        if (sourceType == 3 || sourceType > rwRASTERTYPECAMERATEXTURE)
            return 1;
        return Copy(source, rect, scaled) ? 1 : RefuseCombination();
    case rwRASTERTYPECAMERA:
    case rwRASTERTYPECAMERATEXTURE:
        if (sourceType == rwRASTERTYPEZBUFFER)
            return RefuseCombination();
        // A camera has a surface but no texture to draw with, so it is copied; textures, camera
        // textures included, are drawn as quads.
        if (sourceType == rwRASTERTYPECAMERA)
            return Copy(source, rect, scaled) ? 1 : RefuseCombination();
        if (sourceType == 3 || sourceType > rwRASTERTYPECAMERATEXTURE)
            return 1;
        DrawQuad(source, rect, scaled, blend);
        return 1;
    default:
        return RefuseCombination();
    }
}

}  // namespace

RwRaster* RwD3D9GetRasterContext() {
    return g_context;
}

// Only the pointer is kept. Set another context, or null, before the raster is destroyed.
RwBool RwD3D9SetRasterContext(void*, void* raster, int32_t) {
    g_context = static_cast<RwRaster*>(raster);
    return 1;
}

// Copies what a sub-raster shares with its parent; size and offsets are not set here. Null pixels
// let it be locked on its own.
RwBool RwD3D9RasterSubRaster(void* subArgument, void* parentArgument, int32_t) {
    auto* sub = static_cast<RwRaster*>(subArgument);
    const auto* parent = static_cast<const RwRaster*>(parentArgument);
    sub->stride = parent->stride;
    sub->depth = parent->depth;
    sub->type = parent->type;
    sub->format = parent->format;
    sub->pixels = nullptr;
    return 1;
}

// The rectangle must not be null; it is relative to the context.
RwBool RwD3D9RasterClearRect(void*, void* rectangle, int32_t value) {
    Rect rect{};
    std::memcpy(&rect, rectangle, sizeof(rect));
    return Fill(rect, uint32_t(value));
}

RwBool RwD3D9RasterClear(void*, void*, int32_t value) {
    // Starts at 0, 0 because Fill adds the context's offset. Without a context the rectangle is
    // empty and Fill raises the error.
    const Rect rect{0, 0, g_context ? g_context->width : 0, g_context ? g_context->height : 0};
    return Fill(rect, uint32_t(value));
}

// Keeps the source's size and uses only the rectangle's position.
RwBool RwD3D9RasterRender(void* source, void* rectangle, int32_t) {
    return Render(source, rectangle, false, true);
}

// Stretches the source to the rectangle's width and height.
RwBool RwD3D9RasterRenderScaled(void* source, void* rectangle, int32_t) {
    return Render(source, rectangle, true, true);
}

// Like the plain render, but the blend factors stay as the caller left them.
RwBool RwD3D9RasterRenderFast(void* source, void* rectangle, int32_t) {
    return Render(source, rectangle, false, false);
}

void RwD3D9RasterStandardFunctions(RwStandardFunc* table, int32_t count) {
    const struct {
        RwStandardSlot slot;
        RwStandardFunc function;
    } entries[] = {
        {RwSlotColourToPixel, RwD3D9RGBToPixel},
        {RwSlotPixelToColour, RwD3D9PixelToRGB},
        {RwSlotRasterCreate, RwD3D9RasterCreate},
        {RwSlotRasterDestroy, RwD3D9RasterDestroy},
        {RwSlotTextureSetRaster, RwD3D9TextureSetRaster},
        {RwSlotSetDrawRaster, RwD3D9SetRasterContext},
        {RwSlotSubRaster, RwD3D9RasterSubRaster},
        {RwSlotClearRasterRect, RwD3D9RasterClearRect},
        {RwSlotClearRaster, RwD3D9RasterClear},
        {RwSlotRasterLock, RwD3D9RasterLock},
        {RwSlotRasterUnlock, RwD3D9RasterUnlock},
        {RwSlotRasterRender, RwD3D9RasterRender},
        {RwSlotRasterRenderScaled, RwD3D9RasterRenderScaled},
        {RwSlotRasterRenderFast, RwD3D9RasterRenderFast},
        {RwSlotPaletteLock, RwD3D9RasterLockPalette},
        {RwSlotPaletteUnlock, RwD3D9RasterUnlockPalette},
        {RwSlotMipLevelCount, RwD3D9RasterGetNumLevels},
    };
    // Slots at or beyond the count are skipped, so a shorter table is not overrun. Slots without
    // an entry here keep what they held.
    for (const auto& entry : entries)
        if (entry.slot < count)
            table[entry.slot] = entry.function;
}
