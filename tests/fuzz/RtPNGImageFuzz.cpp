// PNG files of any bytes, read by the engine's PNG reader. The read either
// fails having freed what it made, or gives an image of depth 4, 8 or 32 at
// most 8192 pixels a side that the writer writes and the reader reads back
// with the same depth and pixels.
//
// Input: the bytes of a ".png" file.
#include "RwFuzzEngine.h"
#include "RwImageFuzzFiles.h"
#include "support/FuzzSupport.h"

#include "render/core/RwError.h"
#include "render/core/RwImage.h"
#include "render/world/images/RtPNGImage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

bool SamePixels(const RwImage* a, const RwImage* b) {
    if (a->width != b->width || a->height != b->height || a->depth != b->depth)
        return false;
    const size_t row = a->depth == 32 ? 4 * size_t(a->width) : size_t(a->width);
    for (int32_t y = 0; y < a->height; ++y)
        if (std::memcmp(a->pixels + size_t(y) * size_t(a->stride), b->pixels + size_t(y) * size_t(b->stride), row))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!RwFuzz::StartEngine())
        return 0;
    RwFuzz::UseMemoryFile();
    RwFuzz::MemoryFile().assign(data, data + size);
    if (RwImage* image = RtPNGImageRead("input.png")) {
        if ((image->depth != 4 && image->depth != 8 && image->depth != 32) || image->width > 8192 ||
            image->height > 8192)
            QnFuzz::Violated("an image of a depth or size the reader does not make");
        if (!RtPNGImageWrite(image, "again.png"))
            QnFuzz::Violated("an image read cannot be written");
        RwImage* again = RtPNGImageRead("again.png");
        if (!again || !SamePixels(image, again))
            QnFuzz::Violated("an image written does not read back the same");
        if (again)
            RwImageDestroy(again);
        RwImageDestroy(image);
    }
    RwError error;
    RwErrorGet(&error);
    return 0;
}
