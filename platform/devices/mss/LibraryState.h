#pragma once

#include "platform/devices/mss/SoundLibrary.h"

// What the parts of the library share: not for callers.
namespace Mss {

// True for the driver that is open.
bool IsOpenDriver(HDigitalDriver driver);
// Closes every open stream (Shutdown).
void CloseAllStreams();
// Keeps the text of the last failure.
void SetLastError(const char* text);

}  // namespace Mss
