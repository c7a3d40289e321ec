/*
 * Answers what the driver needs to know about pixel formats: which device format a raster's pixel
 * code stands for, what a device format holds, and whether the device accepts a format for a given
 * use. The first two are table lookups; the format table reads as empty records until
 * RwD3D9FillFormatTable has run. The support checks go through CheckFormat and DepthMatch, which
 * read the adapter, device type and display mode from the driver state, so an answer holds only
 * for the mode set at the time. RwD3D9ClampTextureSize applies the device's size limits in the
 * same way, from its caps.
 */
#include "render/core/d3d9/RwD3D9Raster.h"

#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9DriverState.h"

#include <array>

using namespace D3D9;

namespace {

// Device format, bits per pixel and alpha flag of one pixel code.
struct CodeRow {
    D3DFORMAT format;
    uint8_t depth;
    uint8_t alpha;
};

// Indexed by the pixel code's 4 bits.
constexpr std::array<CodeRow, 11> CodeTable = {{
    {D3DFMT_UNKNOWN, 0, 0},
    {D3DFMT_A1R5G5B5, 16, 1},
    {D3DFMT_R5G6B5, 16, 0},
    {D3DFMT_A4R4G4B4, 16, 1},
    {D3DFMT_L8, 8, 0},
    {D3DFMT_A8R8G8B8, 32, 1},
    {D3DFMT_X8R8G8B8, 32, 0},
    {D3DFMT_D16, 16, 0},
    {D3DFMT_D24X8, 32, 0},
    {D3DFMT_D32, 32, 0},
    {D3DFMT_X1R5G5B5, 16, 0},
}};

// Indexed by the numeric D3DFORMAT value. Four-character formats such as DXT1 have far larger
// values and never get an entry.
std::array<RwD3D9FormatInfo, 128> g_formatTable{};

// Without a Direct3D object the result is a failure code, so callers that compare with D3D_OK
// simply get false.
HRESULT CheckFormat(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format) {
    const RwD3D9DriverState& driver = RwD3D9State();
    if (!driver.direct3D)
        return D3DERR_NOTAVAILABLE;
    return driver.direct3D->CheckDeviceFormat(driver.adapter, driver.deviceType, driver.mode.format, usage, type,
                                              format);
}

// Uses the Direct3D object without testing it, so call it only after CheckFormat has succeeded, as
// the && in each caller ensures.
bool DepthMatch(D3DFORMAT renderTarget, D3DFORMAT depthStencil) {
    const RwD3D9DriverState& driver = RwD3D9State();
    return driver.direct3D->CheckDepthStencilMatch(driver.adapter, driver.deviceType, driver.mode.format,
                                                   renderTarget, depthStencil) == D3D_OK;
}

// The device must offer automatic mip generation at all before the single format is worth asking
// about.
bool AutoMip(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format) {
    if (!(RwD3D9State().caps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP))
        return false;
    // The comparison must be with D3D_OK itself: CheckDeviceFormat can return D3DOK_NOAUTOGEN, a
    // success code which says that no mip levels will be generated.
    return CheckFormat(usage, type, format) == D3D_OK;
}

// Rounds down, so 300 gives 256. Zero gives 1, which is why the caller handles zero itself.
uint32_t LargestPowerOfTwo(uint32_t value) {
    uint32_t power = 1;
    // The second test stops at 0x40000000. Without it a huge value would let the doubling wrap to
    // 0 and the loop would not end.
    while (power * 2 <= value && power < 0x40000000u)
        power *= 2;
    return power;
}

}  // namespace

// Each row gives a format's alpha flag, bit depth and pixel code. Formats without a row stay all
// zero. Several depth formats share a code: 70, 73 and 80 all have 0x0700, which
// RwD3D9DeviceFormatOfCode turns back into D3DFMT_D16 alone.
void RwD3D9FillFormatTable() {
    g_formatTable.fill({});
    const struct {
        D3DFORMAT format;
        RwD3D9FormatInfo info;
    } rows[] = {
        {D3DFMT_R8G8B8, {0, 24, 0}},        {D3DFMT_A8R8G8B8, {1, 32, 0x0500}},
        {D3DFMT_X8R8G8B8, {0, 32, 0x0600}}, {D3DFMT_R5G6B5, {0, 16, 0x0200}},
        {D3DFMT_X1R5G5B5, {0, 16, 0x0A00}}, {D3DFMT_A1R5G5B5, {1, 16, 0x0100}},
        {D3DFMT_A4R4G4B4, {1, 16, 0x0300}}, {D3DFORMAT(27), {0, 8, 0}},
        {D3DFORMAT(28), {1, 8, 0}},          {D3DFORMAT(29), {1, 16, 0}},
        {D3DFORMAT(30), {0, 16, 0}},         {D3DFORMAT(31), {1, 32, 0}},
        {D3DFORMAT(32), {1, 32, 0}},         {D3DFORMAT(33), {0, 32, 0}},
        {D3DFORMAT(34), {0, 32, 0}},         {D3DFORMAT(35), {1, 32, 0}},
        {D3DFORMAT(36), {1, 64, 0}},         {D3DFORMAT(40), {1, 16, 0}},
        {D3DFMT_P8, {0, 8, 0x2000}},         {D3DFMT_L8, {0, 8, 0x0400}},
        {D3DFORMAT(51), {1, 16, 0}},         {D3DFORMAT(52), {1, 8, 0}},
        {D3DFORMAT(60), {0, 16, 0}},         {D3DFORMAT(61), {0, 16, 0}},
        {D3DFORMAT(62), {0, 32, 0}},         {D3DFORMAT(63), {0, 32, 0}},
        {D3DFORMAT(64), {0, 32, 0}},         {D3DFORMAT(67), {1, 32, 0}},
        {D3DFORMAT(70), {0, 16, 0x0700}},    {D3DFORMAT(71), {0, 32, 0x0900}},
        {D3DFORMAT(73), {0, 16, 0x0700}},    {D3DFORMAT(75), {0, 32, 0x0900}},
        {D3DFORMAT(77), {0, 32, 0x0900}},    {D3DFORMAT(79), {0, 32, 0x0900}},
        {D3DFORMAT(80), {0, 16, 0x0700}},    {D3DFORMAT(81), {0, 16, 0}},
        {D3DFORMAT(82), {0, 32, 0x0900}},    {D3DFORMAT(83), {0, 32, 0x0900}},
        {D3DFORMAT(110), {0, 64, 0}},        {D3DFORMAT(111), {0, 16, 0}},
        {D3DFORMAT(112), {0, 32, 0}},        {D3DFORMAT(113), {1, 64, 0}},
        {D3DFORMAT(114), {0, 32, 0}},        {D3DFORMAT(115), {0, 64, 0}},
        {D3DFORMAT(116), {1, 128, 0}},       {D3DFORMAT(117), {0, 16, 0}},
    };
    // The index is not checked here, so a new row needs a format value below 128.
    for (const auto& row : rows)
        g_formatTable[uint32_t(row.format)] = row.info;
}

// Values past the table, four-character formats among them, give an empty record instead of an
// error.
RwD3D9FormatInfo RwD3D9FormatInfoOf(D3DFORMAT format) {
    const uint32_t index = uint32_t(format);
    return index < g_formatTable.size() ? g_formatTable[index] : RwD3D9FormatInfo{};
}

D3DFORMAT RwD3D9DeviceFormatOfCode(uint32_t code) {
    // The code's bits sit above the low byte: 0x0600 becomes index 6, D3DFMT_X8R8G8B8. Indices
    // from 11 up have no row and give the unknown format.
    const uint32_t index = (code & rwRASTERFORMATPIXELFORMATMASK) >> 8;
    return index < CodeTable.size() ? CodeTable[index].format : D3DFMT_UNKNOWN;
}

// A depth of 0 means that the code names no format.
uint32_t RwD3D9DepthOfCode(uint32_t code) {
    const uint32_t index = (code & rwRASTERFORMATPIXELFORMATMASK) >> 8;
    return index < CodeTable.size() ? CodeTable[index].depth : 0;
}

uint8_t RwD3D9AlphaOfCode(uint32_t code) {
    const uint32_t index = (code & rwRASTERFORMATPIXELFORMATMASK) >> 8;
    return index < CodeTable.size() ? CodeTable[index].alpha : 0;
}

bool RwD3D9CheckTextureFormat(D3DFORMAT format) {
    return CheckFormat(0, D3DRTYPE_TEXTURE, format) == D3D_OK;
}

bool RwD3D9CheckCubeTextureFormat(D3DFORMAT format) {
    return CheckFormat(0, D3DRTYPE_CUBETEXTURE, format) == D3D_OK;
}

// A render target is also used with the automatic depth buffer, so both formats must work
// together.
bool RwD3D9CheckRenderTargetFormat(D3DFORMAT format) {
    return CheckFormat(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format) == D3D_OK &&
           DepthMatch(format, RwD3D9State().present.AutoDepthStencilFormat);
}

bool RwD3D9CheckRenderTargetCubeFormat(D3DFORMAT format) {
    return CheckFormat(D3DUSAGE_RENDERTARGET, D3DRTYPE_CUBETEXTURE, format) == D3D_OK &&
           DepthMatch(format, RwD3D9State().present.AutoDepthStencilFormat);
}

// Here the display mode's format takes the render target's place in the match.
bool RwD3D9CheckDepthTextureFormat(D3DFORMAT format) {
    return CheckFormat(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, format) == D3D_OK &&
           DepthMatch(RwD3D9State().mode.format, format);
}

bool RwD3D9CheckDepthSurfaceFormat(D3DFORMAT format) {
    return CheckFormat(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, format) == D3D_OK &&
           DepthMatch(RwD3D9State().mode.format, format);
}

bool RwD3D9CheckAutoMipFormat(D3DFORMAT format) {
    return AutoMip(D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, format);
}

bool RwD3D9CheckAutoMipRenderTargetFormat(D3DFORMAT format) {
    return AutoMip(D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format);
}

bool RwD3D9CheckAutoMipCubeFormat(D3DFORMAT format) {
    return AutoMip(D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_CUBETEXTURE, format);
}

// Camera textures are rendered into and need the stricter render target check. Types other than
// these three are refused.
bool RwD3D9CheckRasterTypeFormat(bool cube, D3DFORMAT format, uint32_t type) {
    if (type == rwRASTERTYPENORMAL || type == rwRASTERTYPETEXTURE)
        return cube ? RwD3D9CheckCubeTextureFormat(format) : RwD3D9CheckTextureFormat(format);
    if (type == rwRASTERTYPECAMERATEXTURE)
        return cube ? RwD3D9CheckRenderTargetCubeFormat(format) : RwD3D9CheckRenderTargetFormat(format);
    return false;
}

// Changes both sizes in place. With a power-of-two, square-only device, 300 by 200 becomes 256 by
// 128 and then 128 by 128.
void RwD3D9ClampTextureSize(int32_t* width, int32_t* height, uint32_t flags) {
    const D3DCAPS9& caps = RwD3D9State().caps;
    // Negative sizes count as 0, and 0 stays 0 through all the steps below.
    uint32_t w = uint32_t(*width < 0 ? 0 : *width);
    uint32_t h = uint32_t(*height < 0 ? 0 : *height);
    if (w > caps.MaxTextureWidth)
        w = caps.MaxTextureWidth;
    if (h > caps.MaxTextureHeight)
        h = caps.MaxTextureHeight;
    const bool pow2 = caps.TextureCaps & D3DPTEXTURECAPS_POW2;
    const bool conditional = caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    const bool mipmapped = (flags & rwRASTERTYPEMASK) != 0 && (flags & rwRASTERFORMATMIPMAP);
    // Conditional support allows other sizes only for textures without mip levels, so a mipmapped
    // raster is rounded whenever the power-of-two cap is set.
    if (mipmapped ? pow2 : (pow2 && !conditional)) {
        w = w ? LargestPowerOfTwo(w) : 0;
        h = h ? LargestPowerOfTwo(h) : 0;
    }
    // Done last: the smaller of two powers of two is still one, so the rounding holds.
    if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) {
        const uint32_t side = w < h ? w : h;
        w = side;
        h = side;
    }
    *width = int32_t(w);
    *height = int32_t(h);
}
