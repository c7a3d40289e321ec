#pragma once

#include <cstdint>

struct RpGeometry;
struct RwCamera;
struct RwFrame;
struct RwStream;

// Writers of the engine core's chunks that the model files carry, in the
// layouts their readers take: geometry (15) with its material list and
// extension, frame list (14) and camera (5). Each writes the chunk with its
// header; null when a write failed ({2, 0x8000001c}).
const RpGeometry* RpGeometryStreamWrite(const RpGeometry* geometry, RwStream* stream);
// `frames` in list order; a frame's parent must stand before it.
RwFrame* const* RwFrameListStreamWrite(RwFrame* const* frames, int32_t count, RwStream* stream);
const RwCamera* RwCameraStreamWrite(const RwCamera* camera, RwStream* stream);
