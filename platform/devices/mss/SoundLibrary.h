#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The audio library of the sound system, over OpenAL Soft: one digital driver
// (44,100 Hz, 16 bit, stereo), a list of named 3D providers, a listener, and
// sample handles that play WAV images (16-bit PCM or IMA ADPCM) in 2D or,
// as mono voices, in 3D. Mixing runs on OpenAL's own thread; every call here
// returns at once and status is only polled. Calls come from one thread.
//
// Handles are owned by the library: Shutdown frees what is still open. A
// null handle is ignored and answers 0, false or "done". Positions and
// orientations use the library's axes: the second one is vertical. 3D
// voices fade with the inverse distance, clamped between the sample's
// minimum and maximum distance. Nothing throws.
namespace Mss {

// Status of samples and streams.
enum Status : int32_t {
    StatusDone = 2,     // finished or never started: the handle is free
    StatusPlaying = 4,
    StatusStopped = 8,  // paused
};

struct CDriver;
struct CSample;
struct CListener;
using HDigitalDriver = CDriver*;
using HSample = CSample*;
using HListener = CListener*;
// A 3D provider: its place in the provider list plus 1; 0 is none.
using HProvider = uint32_t;

// One entry of the 3D provider list; `opens` false makes opening it fail.
struct CProviderEntry {
    std::string name;
    bool opens = true;
};

// The default list holds the one provider every output has.
constexpr const char* DefaultProviderName = "Miles Fast 2D Positional Audio";

// Starts the library; a second call does nothing.
void Startup();
// Closes every handle, the driver and the device.
void Shutdown();
// Whether Startup ran since the last Shutdown.
bool IsStarted();
// Text of the last failure; null when there was none.
const char* LastError();

// Opens the output device; null (LastError says why) when there is none.
// The driver stays open until Shutdown; a second call answers it again.
HDigitalDriver OpenDigitalDriver(uint32_t rate, uint32_t bits, uint32_t channels);

// Replaces the 3D provider list (tests; the default is DefaultProviderName).
void SetProviderList(std::vector<CProviderEntry> providers);
// Yields the entries one by one: `cursor` starts at 0; false after the last.
bool Enumerate3DProviders(uint32_t& cursor, HProvider& provider, const char*& name);
// 0 on success; non-zero without a driver, for an unknown handle or a refused entry.
int32_t Open3DProvider(HProvider provider);
void Close3DProvider(HProvider provider);
// Times Open3DProvider was asked for the entry (tests).
uint32_t ProviderOpenAttempts(HProvider provider);
// The listener of an open provider; null otherwise.
HListener Open3DListener(HProvider provider);

void Set3DPosition(HListener listener, float x, float y, float z);
void Get3DPosition(HListener listener, float& x, float& y, float& z);
void Set3DOrientation(HListener listener, float fx, float fy, float fz, float ux, float uy, float uz);

// A 2D sample handle of the driver; null when none is left.
HSample AllocateSampleHandle(HDigitalDriver driver);
// A 3D (mono) sample handle of an open provider; null when none is left.
HSample Allocate3DSampleHandle(HProvider provider);
void ReleaseSampleHandle(HSample sample);
// Ends the sound and resets levels, loop count and distances.
void InitSample(HSample sample);
// Sets a WAV image ("type" is its file extension, ".wav") as the sample's
// sound; false when it is no accepted WAV. The image must stay unchanged
// until ForgetFileImage: its decoded sound is kept for the next play.
bool SetNamedSampleFile(HSample sample, const char* type, const void* image, uint32_t size);
// The same for a 3D handle; two channels are mixed to one.
bool Set3DSampleFile(HSample sample, const void* image, uint32_t size);
// Drops the decoded sound of an image; samples playing it end.
void ForgetFileImage(const void* image);

// Levels 0..1; both levels make one gain.
void SetSampleVolumeLevels(HSample sample, float left, float right);
void SampleVolumeLevels(HSample sample, float& left, float& right);
// 3D volume 0..1.
void Set3DSampleVolume(HSample sample, float volume);
float Sample3DVolume(HSample sample);
// In the units of positions; full volume up to `minimum`, no further fall beyond `maximum`.
void Set3DSampleDistances(HSample sample, float maximum, float minimum);
void Set3DPosition(HSample sample, float x, float y, float z);
void Get3DPosition(HSample sample, float& x, float& y, float& z);
// 0 plays for ever; any other count plays once.
void SetSampleLoopCount(HSample sample, uint32_t count);
void StartSample(HSample sample);
// Pauses a playing sample.
void StopSample(HSample sample);
// Continues a paused sample.
void ResumeSample(HSample sample);
// Ends the sound: the handle is done.
void EndSample(HSample sample);
Status SampleStatus(HSample sample);
// User words 0 and 1.
void SetSampleUserData(HSample sample, uint32_t index, uint32_t value);
uint32_t SampleUserData(HSample sample, uint32_t index);

}  // namespace Mss
