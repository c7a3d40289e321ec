/*
 * Builds the driver's list of display modes and picks from it. The list holds at most one windowed
 * record, the desktop's, followed by the full-screen modes of the listed formats with refresh
 * rates folded together. Selecting goes by position in that list, so it has to be built first.
 * Counting and building use the Direct3D interface directly, so it must exist by then.
 */
#include "render/core/d3d9/RwD3D9DriverState.h"

using namespace D3D9;

namespace {

bool WindowedFormat(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A2R10G10B10: return true;
    default: return false;
    }
}

// Keeps one record per size and format, at its highest refresh rate.
void AddFullScreenMode(std::vector<RwD3D9VideoModeRecord>& modes, size_t firstFullScreen,
                       const D3DDISPLAYMODE& mode) {
    for (size_t i = firstFullScreen; i < modes.size(); ++i) {
        RwD3D9VideoModeRecord& record = modes[i];
        if (record.width == mode.Width && record.height == mode.Height && record.format == mode.Format) {
            if (mode.RefreshRate > record.refreshRate)
                record.refreshRate = mode.RefreshRate;
            return;
        }
    }
    // Flag bit 0 marks a full-screen record; RwD3D9SelectVideoMode turns it into
    // driver.fullScreen.
    modes.push_back({mode.Width, mode.Height, mode.RefreshRate, mode.Format, 1});
}

}  // namespace

uint32_t RwD3D9CountListedModes() {
    RwD3D9DriverState& driver = RwD3D9State();
    uint32_t count = 0;
    for (D3DFORMAT format : RwD3D9ListedFormats)
        count += driver.direct3D->GetAdapterModeCount(driver.adapter, format);
    return count;
}

void RwD3D9BuildVideoModes() {
    RwD3D9DriverState& driver = RwD3D9State();
    std::vector<RwD3D9VideoModeRecord>& modes = driver.modes;
    modes.clear();
    // The extra place is for the desktop record.
    modes.reserve(driver.listedModeCount + 1);
    D3DDISPLAYMODE desktop;
    // If the desktop format is not accepted there is no windowed record, and position 0 is then a
    // full-screen mode.
    if (driver.direct3D->GetAdapterDisplayMode(driver.adapter, &desktop) == D3D_OK &&
        WindowedFormat(desktop.Format))
        modes.push_back({desktop.Width, desktop.Height, desktop.RefreshRate, desktop.Format, 0});
    // Duplicates are looked for among the full-screen records only, wherever they start.
    const size_t firstFullScreen = modes.size();
    for (D3DFORMAT format : RwD3D9ListedFormats) {
        const UINT count = driver.direct3D->GetAdapterModeCount(driver.adapter, format);
        for (UINT index = 0; index < count; ++index) {
            D3DDISPLAYMODE mode;
            if (driver.direct3D->EnumAdapterModes(driver.adapter, format, index, &mode) == D3D_OK)
                AddFullScreenMode(modes, firstFullScreen, mode);
        }
    }
    modes.shrink_to_fit();
    driver.modesBuilt = true;
}

// `index` must be from 0 to modes.size() - 1 of a list already built.
void RwD3D9SelectVideoMode(int32_t index) {
    RwD3D9DriverState& driver = RwD3D9State();
    const RwD3D9VideoModeRecord& record = driver.modes[size_t(index)];
    driver.mode = {record.width, record.height, record.refreshRate, record.format, RwD3D9FormatDepth(record.format)};
    driver.fullScreen = (record.flags & 1) != 0;
    driver.modeIndex = index;
}

// Settles on a rate the adapter offers: the one asked for if a listed format has it, otherwise the
// highest below it. With 60, 75 and 85 on offer, 80 gives 75 and 50 gives 0. A rate of 0, or one
// set before Direct3D exists, is stored as given.
void RwD3D9SetRefreshRate(uint32_t rate) {
    RwD3D9DriverState& driver = RwD3D9State();
    driver.refreshRateCap = rate;
    if (rate == 0 || !driver.direct3D)
        return;
    bool exact = false;
    uint32_t below = 0;
    for (D3DFORMAT format : RwD3D9ListedFormats) {
        const UINT count = driver.direct3D->GetAdapterModeCount(driver.adapter, format);
        for (UINT index = count; index-- > 0;) {
            D3DDISPLAYMODE mode;
            if (driver.direct3D->EnumAdapterModes(driver.adapter, format, index, &mode) != D3D_OK)
                continue;
            if (mode.RefreshRate == rate) {
                exact = true;
                // Leaves this format only; the remaining ones are still walked, but `exact`
                // already decides the result.
                break;
            }
            if (mode.RefreshRate < rate && mode.RefreshRate > below)
                below = mode.RefreshRate;
        }
    }
    driver.refreshRateCap = exact ? rate : below;
}
