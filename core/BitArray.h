#pragma once

#include <cstddef>

// Whole-word operations on the bit arrays of the engine's grids. `n` is a
// multiple of 8; a remainder below 8 bytes is left untouched.
namespace QN {

// ORs n bytes of src into dst.
void OrBytes(void* dst, const void* src, size_t n);
// Zeroes n bytes of dst.
void ClearBytes(void* dst, size_t n);

}  // namespace QN
