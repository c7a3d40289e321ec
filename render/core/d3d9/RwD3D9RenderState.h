#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

// The engine's render-state codes 1 to 30 on the driver's deferred caches
// (the device block's two render-state entries). A set reaches the device at
// the next flush, a texture raster (code 1) at once. `value` carries a 32-bit
// integer or colour in its low bits, a raster (code 1) or a pointer to a float
// (code 17). The get writes a 32-bit value through `value` (a pointer for
// code 1). Unknown codes answer 0 for both.

enum RwRenderState : int32_t {
    rwRENDERSTATETEXTURERASTER = 1,
    rwRENDERSTATETEXTUREADDRESS = 2,
    rwRENDERSTATETEXTUREADDRESSU = 3,
    rwRENDERSTATETEXTUREADDRESSV = 4,
    rwRENDERSTATETEXTUREPERSPECTIVE = 5,
    rwRENDERSTATEZTESTENABLE = 6,
    rwRENDERSTATESHADEMODE = 7,
    rwRENDERSTATEZWRITEENABLE = 8,
    rwRENDERSTATETEXTUREFILTER = 9,
    rwRENDERSTATESRCBLEND = 10,
    rwRENDERSTATEDESTBLEND = 11,
    rwRENDERSTATEVERTEXALPHAENABLE = 12,
    rwRENDERSTATEBORDERCOLOR = 13,
    rwRENDERSTATEFOGENABLE = 14,
    rwRENDERSTATEFOGCOLOR = 15,
    rwRENDERSTATEFOGTYPE = 16,
    rwRENDERSTATEFOGDENSITY = 17,
    rwRENDERSTATECULLMODE = 20,
    rwRENDERSTATESTENCILENABLE = 21,
    rwRENDERSTATESTENCILFAIL = 22,
    rwRENDERSTATESTENCILZFAIL = 23,
    rwRENDERSTATESTENCILPASS = 24,
    rwRENDERSTATESTENCILFUNCTION = 25,
    rwRENDERSTATESTENCILFUNCTIONREF = 26,
    rwRENDERSTATESTENCILFUNCTIONMASK = 27,
    rwRENDERSTATESTENCILFUNCTIONWRITEMASK = 28,
    rwRENDERSTATEALPHATESTFUNCTION = 29,
    rwRENDERSTATEALPHATESTFUNCTIONREF = 30,
};

// Engine fog types.
enum RwFogType : uint32_t { rwFOGTYPENA = 0, rwFOGTYPELINEAR = 1, rwFOGTYPEEXPONENTIAL = 2, rwFOGTYPEEXPONENTIAL2 = 3 };

// 1 when the code is handled (code 5: when the value is nonzero).
RwBool RwD3D9RenderStateSet(int32_t code, void* value);
// 1 when the code is answered.
RwBool RwD3D9RenderStateGet(int32_t code, void* value);
