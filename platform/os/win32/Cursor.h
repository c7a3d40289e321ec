#pragma once

#include <cstdint>

// Mouse cursors over SDL. A cursor is a handle of this layer; headless (or
// where the display cannot make one) the handle exists and keeps its hot
// spot, and nothing is drawn. The show count works as the system's: the
// cursor is shown while it is 0 or more.
namespace Win32 {

class CCursor;
using HCURSOR = CCursor*;

enum SystemCursorId : int { IDC_ARROW = 32512, IDC_WAIT = 32514, IDC_CROSS = 32515 };

struct ICONINFO {
    bool fIcon = false;
    uint32_t xHotspot = 0;
    uint32_t yHotspot = 0;
};

// A system cursor (IDC_ARROW, IDC_WAIT, IDC_CROSS); null for another id. The
// layer owns it; the same id answers the same handle.
HCURSOR LoadCursor(int id);
// A cursor of a monochrome image with the system's masks (AND 1 and XOR 0 is
// transparent, 0/0 black, 0/1 white, 1/1 inverted), rows of width / 8 bytes,
// top row first. Width a multiple of 8 from 8 to 64, height 1 to 64, the hot
// spot inside; null otherwise. Freed with DestroyCursor.
HCURSOR CreateCursor(int hotX, int hotY, int width, int height, const uint8_t* andMask, const uint8_t* xorMask);
// Frees a cursor made by CreateCursor; false for null or a system cursor.
bool DestroyCursor(HCURSOR cursor);
// Makes the cursor current (null: none) and answers the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Raises (true) or lowers the show count by one and answers the new count.
int ShowCursor(bool show);
// The hot spot; false for null.
bool GetIconInfo(HCURSOR cursor, ICONINFO& info);

}  // namespace Win32
