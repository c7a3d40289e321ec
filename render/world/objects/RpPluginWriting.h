#pragma once

#include "render/core/RwStream.h"

#include <cstdint>
#include <functional>

// Writes a chunk of `type` whose body `write` puts into a scratch stream
// first, so that the header carries its length. False when a write failed.
bool RpWriteChunk(RwStream* stream, uint32_t type, const std::function<bool(RwStream*)>& write);
