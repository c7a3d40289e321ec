#pragma once

#include "render/core/RwStream.h"

#include <cstdint>

// String chunks. Type 2 holds the text, its terminator and zero padding up to
// a multiple of 4 bytes; type 19 holds 16-bit little-endian units, of which
// the reader keeps the low bytes.

// Bytes of a string chunk's data for `text` (null: the empty text).
uint32_t RwStringStreamSize(const char* text);
// Writes a type-2 chunk; answers the text (the empty text for null), or null
// when a write failed.
const char* RwStringStreamWrite(const char* text, RwStream* stream);
// Reads the next string chunk, skipping chunks of other types; every header's
// version must be readable (else 0x80000004). With a buffer of `capacity`
// bytes (at least 1), at most capacity - 1 characters and a terminator are
// stored and the rest of the chunk is read past, so the stream stays in step.
// With a null buffer one is allocated, as large as the characters that
// actually arrive plus a terminator; the caller frees it with RwFree. Null on
// failure (an allocated buffer is freed).
char* RwStringStreamRead(char* buffer, uint32_t capacity, RwStream* stream);
