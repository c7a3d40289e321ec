#pragma once

namespace GGUI {

// How the game GUI asks for the mouse cursor. Cursor ids: 1 the system arrow,
// 2 the system wait cursor, 10 to 37 the game's cursors (index = id - 10).
// Display mode 0: the system draws the cursor; 1: the game draws it and the
// system cursor stays hidden.
class IMouseCursorAppearance {
public:
    virtual ~IMouseCursorAppearance() = default;
    // Applies the visible flag and the current cursor again.
    virtual bool UpdateCursor() = 0;
    virtual bool SetCursor(int id) = 0;
    virtual bool SetVisible(bool visible) = 0;
    virtual void SetDisplayMode(int mode) = 0;
    // The current id minus 10.
    virtual int GetCursorIndex() = 0;
    // The hot spot of the cached cursor with id index + 10; false when not cached.
    virtual bool GetHotSpot(int index, int& x, int& y) = 0;
    virtual bool IsVisible() = 0;
    virtual int GetDisplayMode() = 0;
};

}  // namespace GGUI
