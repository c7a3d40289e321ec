#pragma once

#include <functional>

// The decoding library leaks its Vorbis setup (some 5.8 KB) for every Ogg
// Vorbis file whose three header packets break off or do not decode, so such
// a file is checked here before the library sees it.
namespace Mss {

// Hands the file's bytes on from its start: fills up to `size` bytes of
// `buffer` and answers how many; 0 at the end.
using ReadFunction = std::function<long(char* buffer, long size)>;

// False for an Ogg Vorbis stream whose identification, comment or setup
// header is missing, cut or malformed; true for any other file, which is
// left to the library. Reads no further than the headers.
bool VorbisHeadersIntact(const ReadFunction& read);

}  // namespace Mss
