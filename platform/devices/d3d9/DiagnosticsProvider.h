#pragma once

#include <cstdint>
#include <string>

// The system information a diagnostics query asks of the rendering layer,
// by the property names of its "DxDiag_SystemInfo" container. Both back ends
// provide the 9.0c level of the device interfaces, so the version properties
// answer 9, 0 and "c". Any other name is missing.
namespace D3D9 {

struct DiagProperty {
    enum class Type { Missing, UInt32, Text };
    Type type = Type::Missing;
    uint32_t number = 0;
    std::string text;
};

// "dwDirectXVersionMajor", "dwDirectXVersionMinor" (numbers) and "szDirectXVersionLetter" (text).
DiagProperty GetSystemInfoProperty(const char* name);

}  // namespace D3D9
