/*
 * Keeps the window classes and live windows in one process-wide registry and maps the window calls
 * onto SDL. A handle is the plain address of a CWindow the registry owns, so functions acting on a
 * handle first look it up there and answer false, 0 or null for one that is gone. A class must be
 * registered before windows of it can be created; each window then takes over its procedure, and
 * SendMessage calls that directly.
 */
#include "platform/os/win32/Window.h"

#include "platform/os/win32/SdlVideo.h"
#include "platform/os/win32/WindowImpl.h"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Win32 {

namespace {

// Windows are held through unique_ptr so that their addresses, which serve as handles, stay put
// when the vector grows or an element is erased. Classes are keyed by a copy of their name.
struct WindowRegistry {
    std::map<std::string, WNDCLASS> classes;
    std::vector<std::unique_ptr<CWindow>> windows;
};

WindowRegistry& Registry() {
    static WindowRegistry registry;
    return registry;
}

// Compares addresses without dereferencing `window`, so a handle to a destroyed window can be
// passed in.
bool IsLive(HWND window) {
    auto& windows = Registry().windows;
    return window && std::any_of(windows.begin(), windows.end(),
                                 [window](const auto& w) { return w.get() == window; });
}

}  // namespace

HWND FindWindowBySdlId(uint32_t sdlWindowId) {
    for (auto& window : Registry().windows)
        if (SDL_GetWindowID(window->sdlWindow) == sdlWindowId)
            return window.get();
    return nullptr;
}

SDL_Window* SdlWindowOf(HWND window) {
    return IsLive(window) ? window->sdlWindow : nullptr;
}

// Windows are appended and erased in place, so the front one is the oldest still alive.
HWND FirstWindow() {
    auto& windows = Registry().windows;
    return windows.empty() ? nullptr : windows.front().get();
}

ATOM RegisterClass(const WNDCLASS& windowClass) {
    if (!windowClass.className || !windowClass.className[0] || !windowClass.wndProc)
        return 0;
    auto& classes = Registry().classes;
    // emplace leaves an existing class as it was, and a taken name gives 0. The new class is
    // already counted below, so the first atom is 0xC001.
    if (!classes.emplace(windowClass.className, windowClass).second)
        return 0;
    return static_cast<ATOM>(0xC000 + classes.size());
}

HWND CreateWindow(const char* className, const char* title, uint32_t style, int x, int y, int width, int height) {
    auto& registry = Registry();
    // A null name is looked up as the empty one, which RegisterClass never accepts, so it fails
    // like an unknown class. These checks come before EnsureVideo, so a bad call does not start
    // video.
    auto found = registry.classes.find(className ? className : "");
    if (found == registry.classes.end() || width <= 0 || height <= 0)
        return nullptr;
    if (!EnsureVideo())
        return nullptr;
    SDL_Window* sdlWindow = SDL_CreateWindow(title ? title : "", x, y, width, height, WindowCreationFlags());
    if (!sdlWindow)  // A display without OpenGL still takes plain windows.
        sdlWindow = SDL_CreateWindow(title ? title : "", x, y, width, height, SDL_WINDOW_HIDDEN);
    if (!sdlWindow)
        return nullptr;
    auto window = std::make_unique<CWindow>();
    window->sdlWindow = sdlWindow;
    window->wndProc = found->second.wndProc;
    window->style = style;
    registry.windows.push_back(std::move(window));
    // SDL delivers typed characters as text events only while text input is on.
    SDL_StartTextInput();
    // `window` was moved from and is null by now, so the handle comes from the registry.
    return registry.windows.back().get();
}

bool DestroyWindow(HWND window) {
    auto& windows = Registry().windows;
    auto it = std::find_if(windows.begin(), windows.end(), [window](const auto& w) { return w.get() == window; });
    if (it == windows.end())
        return false;
    // WM_DESTROY goes out while the window is still registered, because SendMessage drops messages
    // for windows that are not. The SDL window goes next, then the entry that holds its pointer.
    SendMessage(window, WM_DESTROY, 0, 0);
    SDL_DestroyWindow((*it)->sdlWindow);
    windows.erase(it);
    return true;
}

bool ShowWindow(HWND window, int command) {
    if (!IsLive(window))
        return false;
    // Remembered here as well as in SDL, since IsIconic accepts either sign. Any command other
    // than SW_MINIMIZE clears it, SW_HIDE included.
    window->minimised = command == SW_MINIMIZE;
    if (command == SW_MINIMIZE) {
        SDL_MinimizeWindow(window->sdlWindow);
    } else if (command == SW_HIDE) {
        SDL_HideWindow(window->sdlWindow);
    } else {
        // All remaining commands, not just SW_SHOWNORMAL, show the window and raise it.
        SDL_ShowWindow(window->sdlWindow);
        SDL_RaiseWindow(window->sdlWindow);
    }
    return true;
}

bool AdjustWindowRect(RECT&, uint32_t, bool) {
    return true;
}

LPARAM SetWindowLongPtr(HWND window, int index, LPARAM value) {
    if (!IsLive(window))
        return 0;
    // Read before the switch overwrites it. A result of 0 can mean a previous value of 0, an
    // unknown index or a dead window.
    LPARAM previous = GetWindowLongPtr(window, index);
    switch (index) {
    case GWLP_USERDATA: window->userData = value; break;
    case GWL_STYLE: window->style = uint32_t(value); break;
    case GWL_EXSTYLE: window->exStyle = uint32_t(value); break;
    default: return 0;
    }
    return previous;
}

LPARAM GetWindowLongPtr(HWND window, int index) {
    if (!IsLive(window))
        return 0;
    switch (index) {
    case GWLP_USERDATA: return window->userData;
    case GWL_STYLE: return LPARAM(window->style);
    case GWL_EXSTYLE: return LPARAM(window->exStyle);
    }
    return 0;
}

bool AdjustWindowRectEx(RECT&, uint32_t, bool, uint32_t) {
    return true;
}

void* GetMenu(HWND) {
    return nullptr;
}

bool GetClientRect(HWND window, RECT& rect) {
    if (!IsLive(window))
        return false;
    int width = 0, height = 0;
    SDL_GetWindowSize(window->sdlWindow, &width, &height);
    rect = RECT{0, 0, width, height};
    return true;
}

bool IsIconic(HWND window) {
    return IsLive(window) &&
           (window->minimised || (SDL_GetWindowFlags(window->sdlWindow) & SDL_WINDOW_MINIMIZED) != 0);
}

bool SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags) {
    if (!IsLive(window))
        return false;
    if (!(flags & SWP_NOMOVE))
        SDL_SetWindowPosition(window->sdlWindow, x, y);
    // The size is checked only when it is to be applied, so a caller passing SWP_NOSIZE may leave
    // width and height at 0.
    if (!(flags & SWP_NOSIZE)) {
        if (width <= 0 || height <= 0)
            return false;
        SDL_SetWindowSize(window->sdlWindow, width, height);
    }
    return true;
}

bool SetWindowFullScreen(HWND window, int width, int height) {
    if (!IsLive(window) || width <= 0 || height <= 0)
        return false;
    // The geometry comes first: without a window manager the window system
    // ignores the full-screen state, and the window must cover the screen anyway.
    SDL_Window* sdlWindow = window->sdlWindow;
    SDL_SetWindowBordered(sdlWindow, SDL_FALSE);
    SDL_SetWindowPosition(sdlWindow, 0, 0);
    SDL_SetWindowSize(sdlWindow, width, height);
    // Without a real display there is no mode to switch to, and the geometry already set counts as
    // success.
    if (!HasDisplay())
        return true;
    SDL_DisplayMode wanted{};
    wanted.w = width;
    wanted.h = height;
    SDL_DisplayMode closest{};
    // SDL may offer a larger mode than asked for, so both sides must match exactly: if 1280x960 is
    // answered with 1280x1024, the window stays borderless at its own size. A failed switch is
    // likewise not an error.
    if (SDL_GetClosestDisplayMode(0, &wanted, &closest) && closest.w == width && closest.h == height &&
        SDL_SetWindowDisplayMode(sdlWindow, &closest) == 0)
        SDL_SetWindowFullscreen(sdlWindow, SDL_WINDOW_FULLSCREEN);
    return true;
}

HWND GetActiveWindow() {
    SDL_Window* focus = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetKeyboardFocus() : nullptr;
    // The focused SDL window may not be one from this registry, in which case the lookup gives
    // null.
    return focus ? FindWindowBySdlId(SDL_GetWindowID(focus)) : nullptr;
}

HWND GetFocus() {
    return GetActiveWindow();
}

bool SetCursorPos(int x, int y) {
    HWND window = GetActiveWindow();
    if (!window || !HasDisplay())
        return false;
    int left = 0, top = 0;
    SDL_GetWindowPosition(window->sdlWindow, &left, &top);
    // SDL wants window coordinates: with the window at 100, 50, the screen point 300, 200 becomes
    // 200, 150.
    SDL_WarpMouseInWindow(window->sdlWindow, x - left, y - top);
    return true;
}

bool GetWindowRect(HWND window, RECT& rect) {
    if (!IsLive(window))
        return false;
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(window->sdlWindow, &x, &y);
    SDL_GetWindowSize(window->sdlWindow, &width, &height);
    // Right and bottom are exclusive: a window at x 100 that is 800 wide has right 900. SDL
    // reports the client area, so decorations are not included.
    rect = RECT{x, y, x + width, y + height};
    return true;
}

bool GetClientOrigin(HWND window, int& x, int& y) {
    if (!IsLive(window))
        return false;
    SDL_GetWindowPosition(window->sdlWindow, &x, &y);
    return true;
}

int GetSystemMetrics(int index) {
    // Display queries need running video, so asking for the screen size may start it.
    if (!EnsureVideo())
        return 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 0;
    if (index == SM_CXSCREEN)
        return mode.w;
    if (index == SM_CYSCREEN)
        return mode.h;
    return 0;
}

int16_t GetKeyState(int virtualKey) {
    SDL_Keymod mods = SDL_GetModState();
    // Each mask covers the left and the right key. Keys other than these three always read as up.
    bool down = (virtualKey == VK_SHIFT && (mods & KMOD_SHIFT)) ||
                (virtualKey == VK_CONTROL && (mods & KMOD_CTRL)) ||
                (virtualKey == VK_MENU && (mods & KMOD_ALT));
    // As a signed 16-bit value this is negative, so callers can test either the bit or the sign.
    return down ? static_cast<int16_t>(0x8000) : 0;
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM, LPARAM) {
    // Closing leads back into the window's own procedure, as DestroyWindow sends it WM_DESTROY.
    // Other messages are ignored.
    if (message == WM_CLOSE)
        DestroyWindow(window);
    return 0;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsLive(window))
        return 0;
    // Runs at once on the caller's stack, bypassing any queue. RegisterClass refuses a null
    // procedure, so windows made by CreateWindow have one to call.
    return window->wndProc(window, message, wParam, lParam);
}

}  // namespace Win32
