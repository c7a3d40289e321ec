// libFuzzer harness: a room's address text from the online lobby, read as four
// numbers. Every number is 0 to 255, and the numbers written back as
// "a.b.c.d" read the same. Seeds: addresses as the lobby service sends them.
#include "net/vexlink/Room.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <string>

using namespace ENetworkVexlink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256)
        return 0;
    // The lobby's texts arrive ended at their first NUL.
    const std::string text(reinterpret_cast<const char*>(data), size);
    int32_t numbers[4];
    ReadRoomAddress(text.c_str(), numbers);
    for (int32_t number : numbers)
        if (number < 0 || number > 255)
            QnFuzz::Violated("an address number outside 0 to 255");
    const std::string written = std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." +
                                std::to_string(numbers[2]) + "." + std::to_string(numbers[3]);
    int32_t again[4];
    ReadRoomAddress(written.c_str(), again);
    for (int i = 0; i < 4; ++i)
        if (again[i] != numbers[i])
            QnFuzz::Violated("an address that does not read back");
    return 0;
}
