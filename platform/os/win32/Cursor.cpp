/*
 * Keeps cursor handles that wrap an SDL cursor, or a null one where no display could supply it, so
 * hot spots and the current handle work either way. One process-wide state holds the current
 * cursor, the show count and the system cursors, which are built on first request and then shared.
 * Handles from CreateCursor belong to the caller.
 */
#include "platform/os/win32/Cursor.h"

#include "platform/os/win32/SdlVideo.h"

#include <SDL.h>

#include <vector>

namespace Win32 {

class CCursor {
public:
    CCursor(SDL_Cursor* cursor, uint32_t hotX, uint32_t hotY, bool system)
        : sdlCursor(cursor), xHotspot(hotX), yHotspot(hotY), isSystem(system) {}

    SDL_Cursor* sdlCursor;
    uint32_t xHotspot;
    uint32_t yHotspot;
    bool isSystem;
};

namespace {

struct CursorState {
    HCURSOR current = nullptr;
    int showCount = 0;
    // System cursors live to the end of the process.
    HCURSOR arrow = nullptr;
    HCURSOR wait = nullptr;
    HCURSOR cross = nullptr;
};

CursorState& State() {
    static CursorState state;
    return state;
}

HCURSOR MakeSystemCursor(SDL_SystemCursor id, uint32_t hotX, uint32_t hotY) {
    // A handle is made even when SDL gives no cursor; LoadCursor caches it, so creation is not
    // tried again.
    SDL_Cursor* cursor = EnsureVideo() ? SDL_CreateSystemCursor(id) : nullptr;
    return new CCursor(cursor, hotX, hotY, true);
}

}  // namespace

HCURSOR LoadCursor(int id) {
    CursorState& state = State();
    switch (id) {
    case IDC_ARROW:
        if (!state.arrow)
            state.arrow = MakeSystemCursor(SDL_SYSTEM_CURSOR_ARROW, 0, 0);
        return state.arrow;
    case IDC_WAIT:
        if (!state.wait)
            state.wait = MakeSystemCursor(SDL_SYSTEM_CURSOR_WAIT, 16, 16);
        return state.wait;
    case IDC_CROSS:
        if (!state.cross)
            state.cross = MakeSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR, 16, 16);
        return state.cross;
    default:
        return nullptr;
    }
}

HCURSOR CreateCursor(int hotX, int hotY, int width, int height, const uint8_t* andMask, const uint8_t* xorMask) {
    if (!andMask || !xorMask || width < 8 || width > 64 || width % 8 != 0 || height < 1 || height > 64 || hotX < 0 ||
        hotX >= width || hotY < 0 || hotY >= height)
        return nullptr;
    // One bit per pixel: 32 by 32 takes 4 * 32 = 128 bytes per mask.
    const size_t bytes = static_cast<size_t>(width / 8) * static_cast<size_t>(height);
    std::vector<Uint8> data(bytes);
    std::vector<Uint8> mask(bytes);
    for (size_t i = 0; i < bytes; ++i) {
        // SDL's mask bit is 1 for an opaque pixel and its data bit 1 for black, the reverse of the
        // masks passed in. AND 0, XOR 1 gives mask 1, data 0 (white); AND 1, XOR 1 gives mask 0,
        // data 1 (inverted).
        mask[i] = static_cast<Uint8>(~andMask[i]);
        data[i] = static_cast<Uint8>(~(andMask[i] ^ xorMask[i]));
    }
    SDL_Cursor* cursor =
        HasDisplay() ? SDL_CreateCursor(data.data(), mask.data(), width, height, hotX, hotY) : nullptr;
    return new CCursor(cursor, static_cast<uint32_t>(hotX), static_cast<uint32_t>(hotY), false);
}

bool DestroyCursor(HCURSOR cursor) {
    if (!cursor || cursor->isSystem)
        return false;
    CursorState& state = State();
    // SDL has to move to another cursor before this one is freed, and the state must not keep a
    // dangling handle.
    if (state.current == cursor) {
        state.current = nullptr;
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_SetCursor(SDL_GetDefaultCursor());
    }
    if (cursor->sdlCursor)
        SDL_FreeCursor(cursor->sdlCursor);
    delete cursor;
    return true;
}

HCURSOR SetCursor(HCURSOR cursor) {
    CursorState& state = State();
    HCURSOR previous = state.current;
    state.current = cursor;
    if (cursor && cursor->sdlCursor)
        SDL_SetCursor(cursor->sdlCursor);
    return previous;
}

HCURSOR GetCursor() {
    return State().current;
}

int ShowCursor(bool show) {
    CursorState& state = State();
    // The count moves without a display too. Two hides from 0 give -2, so a single show leaves the
    // cursor hidden at -1.
    state.showCount += show ? 1 : -1;
    if (HasDisplay())
        SDL_ShowCursor(state.showCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return state.showCount;
}

bool GetIconInfo(HCURSOR cursor, ICONINFO& info) {
    if (!cursor)
        return false;
    info.fIcon = false;
    info.xHotspot = cursor->xHotspot;
    info.yHotspot = cursor->yHotspot;
    return true;
}

}  // namespace Win32
