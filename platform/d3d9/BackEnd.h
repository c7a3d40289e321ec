#pragma once

#include "platform/d3d9/AdapterProfile.h"
#include "platform/d3d9/D3D9.h"

#include <cstdint>
#include <vector>

namespace D3D9 {

class CDevice;

// Recording keeps resources in memory and draws nothing; OpenGL draws the
// same calls with Mesa through EGL (headless, no window system needed).
enum class BackEnd { Recording, OpenGL };

// The back end Direct3DCreate9 makes: the one set here (recording until set),
// unless $QN_D3D9_BACKEND says "recording" or "opengl".
void SetDefaultBackEnd(BackEnd backEnd);
BackEnd ChosenBackEnd();

// A Direct3D object of the given back end and adapter; the caller owns the
// reference. OpenGL narrows the profile's formats to those it can draw.
IDirect3D9* CreateDirect3D(BackEnd backEnd, const AdapterProfile& profile);

// The device behind the interface with its test controls, or null.
CDevice* RecordingDevice(IDirect3DDevice9* device);

}  // namespace D3D9
