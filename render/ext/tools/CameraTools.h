#pragma once

#include "render/ext/tools/CameraHandle.h"

#include <cstdint>
#include <functional>

// The single camera handler of the tools and the start and end of the
// ERwTools tools, once per process.
namespace ERwTools {

class CRwCameraHandler;

// First call: registers the runtime classes of the ERwTools tools that exist,
// asks the class factory for the camera handler and keeps it; true. Later
// calls (also after Shutdown): false, nothing changes.
bool GetCameraHandler();
// The kept handler's camera handle; null before GetCameraHandler and after Shutdown.
ICameraHandle* GetCameraHandle();
// The kept handler itself; null likewise.
CRwCameraHandler* GetCameraHandlerObject();
// "Camera.bin" of the kept handler in the folder; false without the tools or on failure.
bool SaveCamera(const char* folder);
bool LoadCamera(const char* folder);
// One update of the kept handler, when there is one.
void UpdateCameraHandler(int32_t turn, float gameTime, double realTime);
// Returns the kept handler to its state before the first update.
void ResetCameraHandler();
// Destroys the kept handler and the ERwTools runtime classes; false when the
// tools were not started. They cannot start again in this process.
bool Shutdown();

// The display's minimum and maximum far clip distances; false while there is no display.
using FarClipLimits = std::function<bool(float& minimum, float& maximum)>;
// Installed by the application; an empty function removes it.
void SetDisplayFarClipLimits(FarClipLimits limits);
bool GetDisplayFarClipLimits(float& minimum, float& maximum);

}  // namespace ERwTools
