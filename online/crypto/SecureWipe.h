#pragma once

#include <cstddef>

// Overwrites key material with zeros in a way the compiler keeps, before the
// block is freed or reused.
inline void SecureWipe(void* block, std::size_t size) {
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}
