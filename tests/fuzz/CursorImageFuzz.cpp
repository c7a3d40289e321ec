// A cursor image of the program's resources: what reads is consistent with its header.
#include "Main/Framework/CursorImage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Framework::CCursorImage image;
    if (!Framework::ReadCursorImage(reinterpret_cast<const char*>(data), size, image))
        return 0;
    const size_t maskBytes = static_cast<size_t>(image.width / 8 * image.height);
    if (image.width % 8 != 0 || image.width > 64 || image.height > 64 || image.hotX >= image.width ||
        image.hotY >= image.height || image.andMask.size() != maskBytes || image.xorMask.size() != maskBytes)
        std::abort();
    return 0;
}
