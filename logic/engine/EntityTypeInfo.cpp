#include "logic/engine/EntityTypeInfo.h"

namespace EGL {

uint32_t GetEntityTypeClassId(uint32_t /*entityType*/) {
    return 0;
}

void GetEntityTypesOfCategory(uint32_t /*category*/, std::vector<uint32_t>& types) {
    types.clear();
}

}  // namespace EGL
