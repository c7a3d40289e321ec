#pragma once

namespace Win32 {

// Replaces the clipboard's contents with plain text. False when there is no
// clipboard (headless) or it cannot be opened.
bool SetClipboardText(const char* text);

}  // namespace Win32
