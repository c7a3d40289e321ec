/*
 * Answers null for every interface id; classes with extra interfaces override it.
 */
#include "core/Object.h"

namespace QN {

void* IObject::CastToIdentifier(uint32_t) {
    return nullptr;
}

}  // namespace QN
