#pragma once

#include "platform/devices/mss/SoundLibrary.h"

#include <cstddef>
#include <cstdint>

// The video library, over FFmpeg: videos opened from a system file handle or
// from memory, decoded frame by frame into a caller's 32-bit A8R8G8B8 buffer,
// paced by the wall clock, with one sound track played on the audio
// library's driver. Frames are numbered from 1; `NextFrame` after the last
// one goes back to frame 1.
//
// A video's sound tracks are its audio streams in file order; a track's id is
// the stream's language tag read as a number, its first letter most
// significant ("de" is 0x6465), 0 when untagged. Only the containers this
// program writes are opened (see Video.cpp); nothing a file names is opened
// beside it. Sizes, frame counts and tags read are bounded; a file that is
// refused opens nothing. Calls come from one thread; nothing throws.
namespace Bink {

struct CVideo;
using HVideo = CVideo*;

// Which sound track an open plays.
struct CSoundChoice {
    enum Mode { None, Track };
    Mode mode = None;
    // With Track: the id of the track to play; silent when no track has it.
    uint32_t trackId = 0;
};

// Largest picture side and frame count a video may have.
constexpr int32_t MaxSide = 4096;
constexpr uint32_t MaxFrames = 1u << 20;
// Most sound tracks looked at; later ones are not counted.
constexpr uint32_t MaxTracks = 16;

// Sets the driver whose output later opens play their track on (0: none);
// it must stay open while those videos are.
void SetSoundSystem(Mss::HDigitalDriver driver);

// Opens the data of a system file handle: `size` bytes from the handle's
// current position, which it reads with pread (the handle stays the caller's
// and must stay open until Close). Null when the data is no video.
HVideo OpenHandle(int handle, uint64_t size, const CSoundChoice& sound);
// Opens a video image in memory, which must stay unchanged until Close.
HVideo OpenMemory(const void* bytes, size_t size, const CSoundChoice& sound);
void Close(HVideo video);

uint32_t Width(HVideo video);
uint32_t Height(HVideo video);
uint32_t Frames(HVideo video);
// 1 to Frames.
uint32_t FrameNum(HVideo video);
uint32_t NumTracks(HVideo video);
// The id of track `index`; 0 when there is no such track.
uint32_t TrackID(HVideo video, uint32_t index);
// Frames per second.
double FrameRate(HVideo video);

// Decodes the picture of the current frame: 0 on success.
int32_t DoFrame(HVideo video);
// Converts the decoded picture into `dest` (a buffer of `destHeight` rows of
// `pitch` bytes) at (x, y), cut to the buffer: 0 on success. Flags are taken
// as A8R8G8B8 whatever they say.
int32_t CopyToBuffer(HVideo video, void* dest, uint32_t pitch, uint32_t destHeight, uint32_t x, uint32_t y,
                     uint32_t flags);
// The same for the picture's rectangle (sx, sy, w, h), written at (x, y).
int32_t CopyToBufferRect(HVideo video, void* dest, uint32_t pitch, uint32_t destHeight, uint32_t x, uint32_t y,
                         uint32_t sx, uint32_t sy, uint32_t w, uint32_t h, uint32_t flags);
// Steps to the next frame, or back to frame 1 after the last one.
void NextFrame(HVideo video);
// Goes to a frame; only frame 1 is supported (other numbers do nothing).
void Goto(HVideo video, uint32_t frame);
// 1 while it is too early on the wall clock for the current frame, 0 when it
// is due. The clock starts at the first decoded picture and again at `Goto`.
int32_t Wait(HVideo video);

}  // namespace Bink
