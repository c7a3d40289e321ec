#pragma once

#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/D3D9.h"

#include <cstdint>
#include <vector>

namespace D3D9 {

class CDevice;

// Recording keeps resources in memory and draws nothing; OpenGL draws the
// same calls into the device window on a real display, or headless through
// EGL without one (no window system needed).
enum class BackEnd { Recording, OpenGL };

// The back end Direct3DCreate9 makes: the one set here; until one is set,
// OpenGL on a real display (drawing into the device's window) and recording
// headless; $QN_D3D9_BACKEND ("recording" or "opengl") overrides both.
void SetDefaultBackEnd(BackEnd backEnd);
BackEnd ChosenBackEnd();
// The choice itself: `requested` is the variable's value (or null), `set` the
// back end set here (or null).
BackEnd PickBackEnd(const char* requested, const BackEnd* set, bool display);

// Whether presented frames reach anyone: the OpenGL back end draws them,
// and a frame-dump folder ($QN_D3D9_FRAME_DUMP) keeps them. The recording
// back end alone shows nothing.
bool FramesAreSeen();

// A Direct3D object of the given back end and adapter; the caller owns the
// reference. OpenGL narrows the profile's formats to those it can draw.
IDirect3D9* CreateDirect3D(BackEnd backEnd, const AdapterProfile& profile);

// The device behind the interface with its test controls, or null.
CDevice* RecordingDevice(IDirect3DDevice9* device);

}  // namespace D3D9
