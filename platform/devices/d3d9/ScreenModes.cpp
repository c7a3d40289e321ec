/*
 * Turns the display modes SDL reports into the mode list of an adapter profile. ReadScreenModes
 * asks SDL for the first display's modes, and ApplyScreenModes, which needs no SDL, filters,
 * doubles, sorts and stores such a list. The two share only the ScreenMode values the caller
 * passes between them.
 */
#include "platform/devices/d3d9/ScreenModes.h"

#include "platform/os/win32/SdlVideo.h"

#include <SDL.h>

#include <algorithm>
#include <tuple>

namespace D3D9 {

namespace {

constexpr UINT kUnknownRate = 60;
// Bounds the list a display may report.
constexpr size_t kMaxModes = 512;

UINT RateOf(const ScreenMode& mode) { return mode.refreshRate > 0 ? UINT(mode.refreshRate) : kUnknownRate; }

// X8R8G8B8 sorts before R5G6B5, as the starting profile lists them.
auto Order(const D3DDISPLAYMODE& mode) {
    return std::make_tuple(mode.Format != D3DFMT_X8R8G8B8, mode.Width, mode.Height, mode.RefreshRate);
}

}  // namespace

void ApplyScreenModes(AdapterProfile& profile, const ScreenMode& desktop, const std::vector<ScreenMode>& modes) {
    if (desktop.width > 0 && desktop.height > 0) {
        // A depth of 1 to 16 bits becomes R5G6B5; an unknown depth of 0 falls to X8R8G8B8.
        profile.desktop = {UINT(desktop.width), UINT(desktop.height), RateOf(desktop),
                           desktop.bitsPerPixel > 0 && desktop.bitsPerPixel <= 16 ? D3DFMT_R5G6B5
                                                                                   : D3DFMT_X8R8G8B8};
    }
    std::vector<D3DDISPLAYMODE> listed;
    for (const ScreenMode& mode : modes) {
        // Each accepted mode adds two entries and the limit is even, so the list stops at exactly
        // 512, or 256 modes.
        if (mode.width <= 0 || mode.height <= 0 || listed.size() >= kMaxModes) {
            continue;
        }
        for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
            listed.push_back({UINT(mode.width), UINT(mode.height), RateOf(mode), format});
        }
    }
    if (listed.empty()) {
        // The desktop mode set above stays changed even when the list is kept.
        return;
    }
    std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return Order(a) < Order(b); });
    // std::unique drops only neighbours, so the sort must come first and use the same key.
    // Duplicates arise when modes differ only in depth, or when one has an unknown rate and the
    // other 60 Hz.
    listed.erase(std::unique(listed.begin(), listed.end(),
                             [](const auto& a, const auto& b) { return Order(a) == Order(b); }),
                 listed.end());
    profile.modes = std::move(listed);
}

bool ReadScreenModes(ScreenMode& desktop, std::vector<ScreenMode>& modes) {
    if (!Win32::HasDisplay()) {
        return false;
    }
    const auto convert = [](const SDL_DisplayMode& mode) {
        return ScreenMode{mode.w, mode.h, mode.refresh_rate, int(SDL_BITSPERPIXEL(mode.format))};
    };
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        return false;
    }
    desktop = convert(mode);
    modes.clear();
    // SDL gives a negative count on error; the loop is then skipped and the result is true with an
    // empty list.
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        if (SDL_GetDisplayMode(0, i, &mode) == 0) {
            modes.push_back(convert(mode));
        }
    }
    return true;
}

}  // namespace D3D9
