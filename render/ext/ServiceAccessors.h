#pragma once

#include <cstdint>

struct RwRaster;
struct RwTexture;

namespace QN {
class CStaticIDList;
}

// The names under which the display, the GUI and the media code reach a few
// services of the rendering extension.
namespace QNRw {

class IDynTexRef;

// The list the effect names register on before the program starts (the effect
// manager resolves them to ids).
QN::CStaticIDList& GetEffectRegistrationSignal();

// A dynamic texture of the engine object's manager; null without an engine
// object or manager, or when out of memory. The caller ends it with Release,
// which frees its raster and texture.
IDynTexRef* CreateDynTexHolder();
// Makes the holder's raster of width x height in the Direct3D `format` with an
// engine texture on it, in the default pool (`managed` 0) or the managed one.
// On failure the holder stays empty; false then, and for a null holder.
bool CreateRaster(IDynTexRef* holder, uint32_t width, uint32_t height, uint32_t format, uint32_t managed);
// The holder's texture and its raster; null while it is empty.
RwTexture* GetHolderTexture(const IDynTexRef* holder);
RwRaster* GetHolderRaster(const IDynTexRef* holder);

}  // namespace QNRw
