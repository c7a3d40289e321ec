#pragma once

#include <cstddef>
#include <cstdint>

namespace Crash {

// Copies up to `size` bytes from the process's own memory at `address`
// without faulting: the copy stops at the first page that cannot be read.
// Answers the bytes copied.
size_t ReadMemory(uint64_t address, void* buffer, size_t size);

}  // namespace Crash
