#pragma once

#include "platform/devices/mss/SoundLibrary.h"

#include <cstdint>

// Streams: long sounds (music, speech) decoded piece by piece from a file
// into a few queued buffers. The queue is refilled whenever the stream is
// asked for its status, so its owner polls it once a frame; four buffers of
// a quarter second each carry a frame pause of up to a second. A stream
// plays any file libsndfile reads (WAV, FLAC, Ogg Vorbis); an Ogg Vorbis file
// whose headers are broken is refused before libsndfile sees it (it would
// leak its decoder's setup). Streams belong to the library: Shutdown closes
// what is still open. Nothing throws.
namespace Mss {

struct CStream;
using HStream = CStream*;

// Opens a file by path, or an open system file handle named
// "\\\\<handle>,<size>.<extension>": the handle positioned at the file's data
// (read with pread from that offset; it stays the caller's) and the data's
// size. Null (LastError says why) without a driver or for a file that
// cannot be read.
HStream OpenStream(HDigitalDriver driver, const char* name);
void CloseStream(HStream stream);
void StartStream(HStream stream);
// 1 pauses, 0 resumes.
void PauseStream(HStream stream, int32_t pause);
// Done, playing or stopped; refills the queued buffers first.
Status StreamStatus(HStream stream);
// 0 plays for ever; any other count plays once.
void SetStreamLoopCount(HStream stream, uint32_t count);
void SetStreamVolumeLevels(HStream stream, float left, float right);
void StreamVolumeLevels(HStream stream, float& left, float& right);
// User words 0 and 1.
void SetStreamUserData(HStream stream, uint32_t index, uint32_t value);
uint32_t StreamUserData(HStream stream, uint32_t index);
// The length and the position heard, in milliseconds. A file that does not
// state its length (a FLAC stream without its sample count, an Ogg file cut
// short) has length 0.
void StreamMsPosition(HStream stream, int32_t& total, int32_t& current);

}  // namespace Mss
