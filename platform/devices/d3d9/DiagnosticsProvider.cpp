/*
 * Answers a query by exact, case-sensitive name match, setting the type together with the one
 * value field that goes with it; a null or unknown name leaves the type Missing.
 */
#include "platform/devices/d3d9/DiagnosticsProvider.h"

#include <cstring>

namespace D3D9 {

DiagProperty GetSystemInfoProperty(const char* name) {
    DiagProperty property;
    if (name == nullptr)
        return property;
    if (std::strcmp(name, "dwDirectXVersionMajor") == 0) {
        property.type = DiagProperty::Type::UInt32;
        property.number = 9;
    } else if (std::strcmp(name, "dwDirectXVersionMinor") == 0) {
        property.type = DiagProperty::Type::UInt32;
        property.number = 0;
    } else if (std::strcmp(name, "szDirectXVersionLetter") == 0) {
        property.type = DiagProperty::Type::Text;
        property.text.assign(1, 'c');
    }
    return property;
}

}  // namespace D3D9
