// DDS files of any bytes, read by the DDS reader into rasters of the Direct3D 9
// driver over a recording device: straight into device textures for formats
// the device holds, decoded for the others. The read either fails having freed
// what it made, or gives a raster with at least one level that every level can
// be locked for reading.
//
// Input: the bytes of a ".dds" file.
#include "RwD3D9FuzzEngine.h"
#include "support/FuzzSupport.h"

#include "render/core/RwError.h"
#include "render/core/RwRaster.h"
#include "render/world/images/DDSRasterStreamRead.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX || !RwFuzz::StartD3D9Engine())
        return 0;
    RwMemory memory = {const_cast<uint8_t*>(data), uint32_t(size)};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    if (!stream)
        return 0;
    RwRaster* raster = DDSRasterStreamRead(stream);
    RwStreamClose(stream, nullptr);
    if (raster) {
        const int32_t levels = RwRasterGetNumLevels(raster);
        if (levels < 1)
            QnFuzz::Violated("a raster read without levels");
        for (int32_t level = 0; level < levels; ++level) {
            if (!RwRasterLock(raster, uint8_t(level), rwRASTERLOCKREAD))
                QnFuzz::Violated("a level of a raster read cannot be locked");
            RwRasterUnlock(raster);
        }
        RwRasterDestroy(raster);
    }
    RwError error;
    RwErrorGet(&error);
    return 0;
}
