#include "ai/AI.h"

namespace GAI {

static_assert(LibraryVersion > 0);

} // namespace GAI
