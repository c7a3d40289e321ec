/*
 * Turns SDL events into window messages and hands them out one at a time. PeekMessage serves the
 * queue first and pumps SDL only when it is empty; a pending quit comes next, then due timers. A
 * message that was taken goes to TranslateMessage, which may put a character at the front of the
 * queue, and then to DispatchMessage, which sends it to its window. The state is shared by the
 * whole process without locks, so these calls belong on one thread.
 */
#include "platform/os/win32/MessageQueue.h"

#include "platform/os/win32/KeyMap.h"
#include "platform/os/win32/SystemInfo.h"
#include "platform/os/win32/Window.h"
#include "platform/os/win32/WindowImpl.h"

#include <SDL.h>

#include <deque>
#include <vector>

namespace Win32 {

namespace {

// Window and id together name a timer; SetTimer keeps at most one entry for each pair.
struct Timer {
    HWND window;
    uintptr_t id;
    uint32_t periodMs;
    uint32_t startTick;
};

// Quit and timers stay outside the deque: PeekMessage makes their messages only when it is empty,
// so they cannot overtake queued ones.
struct QueueState {
    std::deque<MSG> messages;
    bool quitPosted = false;
    int exitCode = 0;
    std::vector<Timer> timers;
};

QueueState& Queue() {
    static QueueState queue;
    return queue;
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Queue().messages.push_back(MSG{window, message, wParam, lParam});
}

// The buttons come from the caller, but Shift and Ctrl are read from SDL's state at the time of
// the call.
WPARAM MouseKeyFlags(uint32_t buttons) {
    WPARAM flags = 0;
    if (buttons & SDL_BUTTON_LMASK)
        flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK)
        flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK)
        flags |= MK_MBUTTON;
    SDL_Keymod mods = SDL_GetModState();
    if (mods & KMOD_SHIFT)
        flags |= MK_SHIFT;
    if (mods & KMOD_CTRL)
        flags |= MK_CONTROL;
    return flags;
}

void PostKey(HWND window, const SDL_KeyboardEvent& key) {
    UINT vk = VirtualKeyFromSdl(key.keysym.sym);
    if (!vk)
        return;
    bool down = key.type == SDL_KEYDOWN;
    // Alt combinations, Alt itself and F10 are system keys.
    bool system = (key.keysym.mod & KMOD_ALT) || vk == VK_MENU || vk == VK_F1 + 9;
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // The low word is the repeat count, here 1, and bits 16 to 23 take the low byte of SDL's scan
    // code. Bit 30 says the key was down before and bit 31 that it is being released, so a release
    // sets both: scan code 4 gives 0xC0040001.
    uint32_t flags = 1u | (static_cast<uint32_t>(key.keysym.scancode & 0xFF) << 16);
    if (key.repeat)
        flags |= 0x40000000u;
    if (!down)
        flags |= 0xC0000000u;
    Post(window, message, vk, static_cast<LPARAM>(flags));
}

// Text arrives as UTF-8; the game takes single-byte characters.
void PostText(HWND window, const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t code = *p++;
        // The lead byte tells how many bytes follow, and the mask keeps its payload bits. For C3
        // A9 one byte follows: 0xC3 & 0x1F is 3, and 3 * 64 + 41 = 233.
        int extra = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
        if (extra)
            code &= 0x3F >> extra;
        // Stops at a byte that does not continue the character, the terminator included, so a
        // cut-off sequence is not read past the end.
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra)
            code = (code << 6) | (*p++ & 0x3F);
        // Only printable codes that have the same value in Windows-1252 pass; U+20AC, for one, is
        // dropped. Control characters come from TranslateMessage instead.
        if (code >= 32 && code < 256 && (code < 127 || code >= 160))
            Post(window, WM_CHAR, code, 1);
    }
}

void PostMouseButton(HWND window, const SDL_MouseButtonEvent& button) {
    bool down = button.type == SDL_MOUSEBUTTONDOWN;
    UINT message;
    switch (button.button) {
    case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    // Extra mouse buttons produce no message.
    default: return;
    }
    Post(window, message, MouseKeyFlags(SDL_GetMouseState(nullptr, nullptr)), MakeLParam(button.x, button.y));
}

// The wheel message carries the position in screen co-ordinates.
void PostWheel(HWND window, const SDL_MouseWheelEvent& wheel) {
    int x = 0, y = 0, originX = 0, originY = 0;
    uint32_t buttons = SDL_GetMouseState(&x, &y);
    GetClientOrigin(window, originX, originY);
    // One notch counts 120. The high word carries it as a signed 16-bit value, so one notch down
    // is -120, stored as 0xFF88.
    int delta = wheel.y * 120;
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        delta = -delta;
    WPARAM wParam = MouseKeyFlags(buttons) | (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16);
    Post(window, WM_MOUSEWHEEL, wParam, MakeLParam(x + originX, y + originY));
}

void PostWindowEvent(HWND window, const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: Post(window, WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: Post(window, WM_ACTIVATE, WA_ACTIVE, 0); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: Post(window, WM_ACTIVATE, WA_INACTIVE, 0); break;
    default: break;
    }
}

void PostSdlEvent(const SDL_Event& event) {
    // Events tied to a window are matched by SDL's window id, and those without a match are
    // dropped.
    switch (event.type) {
    case SDL_QUIT:
        // The last window closed or a termination signal: close like the caption button.
        if (HWND window = FirstWindow())
            Post(window, WM_CLOSE, 0, 0);
        else
            PostQuitMessage(0);
        break;
    case SDL_WINDOWEVENT:
        if (HWND window = FindWindowBySdlId(event.window.windowID))
            PostWindowEvent(window, event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (HWND window = FindWindowBySdlId(event.key.windowID))
            PostKey(window, event.key);
        break;
    case SDL_TEXTINPUT:
        if (HWND window = FindWindowBySdlId(event.text.windowID))
            PostText(window, event.text.text);
        break;
    case SDL_MOUSEMOTION:
        if (HWND window = FindWindowBySdlId(event.motion.windowID))
            Post(window, WM_MOUSEMOVE, MouseKeyFlags(event.motion.state), MakeLParam(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (HWND window = FindWindowBySdlId(event.button.windowID))
            PostMouseButton(window, event.button);
        break;
    case SDL_MOUSEWHEEL:
        if (HWND window = FindWindowBySdlId(event.wheel.windowID))
            PostWheel(window, event.wheel);
        break;
    default: break;
    }
}

void PumpSdlEvents() {
    // Without SDL video there is nothing to poll, yet posted messages, quit and timers still work.
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        PostSdlEvent(event);
}

// The first timer whose period has passed; its period starts again when the message is taken.
bool TakeTimerMessage(QueueState& queue, MSG& message, bool remove) {
    const uint32_t now = GetTickCount();
    for (Timer& timer : queue.timers) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        if (now - timer.startTick < timer.periodMs)
            continue;
        message = MSG{timer.window, WM_TIMER, timer.id, 0};
        // Counting again from now discards missed periods: a 100 ms timer first polled after 250
        // ms answers once, then waits another 100 ms.
        if (remove)
            timer.startTick = now;
        return true;
    }
    return false;
}

}  // namespace

bool SetTimer(HWND window, uintptr_t id, uint32_t periodMs) {
    if (!window)
        return false;
    // Dropping the old entry makes this a restart. The new one goes to the end, so timers set
    // earlier are served first when several are due.
    KillTimer(window, id);
    Queue().timers.push_back(Timer{window, id, periodMs, GetTickCount()});
    return true;
}

bool KillTimer(HWND window, uintptr_t id) {
    std::vector<Timer>& timers = Queue().timers;
    for (auto it = timers.begin(); it != timers.end(); ++it) {
        if (it->window == window && it->id == id) {
            timers.erase(it);
            return true;
        }
    }
    return false;
}

bool PeekMessage(MSG& message, bool remove) {
    QueueState& queue = Queue();
    // SDL is left alone while messages wait, which keeps posted messages ahead of events not yet
    // pumped.
    if (queue.messages.empty())
        PumpSdlEvents();
    if (!queue.messages.empty()) {
        message = queue.messages.front();
        if (remove)
            queue.messages.pop_front();
        return true;
    }
    // Reached only when both the queue and SDL had nothing to give. Taking WM_QUIT clears the
    // flag, so each request is answered once.
    if (queue.quitPosted) {
        message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.exitCode), 0};
        if (remove)
            queue.quitPosted = false;
        return true;
    }
    return TakeTimerMessage(queue, message, remove);
}

bool TranslateMessage(const MSG& message) {
    if (message.message != WM_KEYDOWN)
        return false;
    // Keys that produce a control character but no SDL text.
    WPARAM character = 0;
    switch (message.wParam) {
    case VK_BACK: character = 8; break;
    case VK_TAB: character = 9; break;
    case VK_RETURN: character = 13; break;
    case VK_ESCAPE: character = 27; break;
    default: return false;
    }
    // The character goes to the front so that it precedes anything already queued, such as the
    // key's release. The key message must have been removed by then, or the character would
    // overtake it.
    Queue().messages.push_front(MSG{message.hwnd, WM_CHAR, character, message.lParam});
    return true;
}

LRESULT DispatchMessage(const MSG& message) {
    if (!message.hwnd)
        return 0;
    return SendMessage(message.hwnd, message.message, message.wParam, message.lParam);
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Post(window, message, wParam, lParam);
    return true;
}

void PostQuitMessage(int exitCode) {
    QueueState& queue = Queue();
    // A second call before WM_QUIT is taken only replaces the exit code.
    queue.quitPosted = true;
    queue.exitCode = exitCode;
}

}  // namespace Win32
