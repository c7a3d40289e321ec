/*
 * Plays WAV sounds through OpenAL behind integer provider handles and pointer handles for the
 * driver, listener and samples, with all state in one process-wide CLibrary. Startup must precede
 * OpenDigitalDriver, and an open driver is needed before a provider opens or a sample is handed
 * out. Each sample owns one OpenAL source, while decoded sound sits in buffers cached by image
 * address and shared between samples. Sample settings go straight to the source, with copies kept
 * for values that are read back. Shutdown tears everything down in dependency order.
 */
#include "platform/devices/mss/SoundLibrary.h"

#include "platform/devices/mss/LibraryState.h"
#include "platform/devices/mss/WavCodec.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <memory>
#include <strings.h>

namespace Mss {

// Both pointers are set together on a successful open and released by Shutdown.
struct CDriver {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

// Mirrors the position last sent to OpenAL so that Get3DPosition can answer without asking it.
struct CListener {
    float position[3] = {};
};

// What a sample handle points to. A 2D sample takes its gain from left and right, a 3D sample from
// volume; is3D decides which.
struct CSample {
    ALuint source = 0;
    bool is3D = false;
    uint32_t user[2] = {};
    float left = 1.0f;
    float right = 1.0f;
    float volume = 1.0f;
    float position[3] = {};
};

namespace {

// Sample handles the library hands out, 2D and 3D together; OpenAL Soft's
// default source limit leaves room for streams beside them.
constexpr size_t MaxSamples = 128;

// The decoded sound of one WAV image, kept until the image is forgotten.
struct CDecodedImage {
    // Part of the cache key and compared only as an address; the library does not own the image.
    const void* image = nullptr;
    uint32_t size = 0;
    bool mono = false;
    ALuint buffer = 0;
};

// The three provider vectors run in parallel and must keep the same length, since one index serves
// them all.
struct CLibrary {
    bool started = false;
    std::string lastError;
    std::unique_ptr<CDriver> driver;
    std::vector<CProviderEntry> providers{{DefaultProviderName, true}};
    std::vector<uint32_t> attempts = std::vector<uint32_t>(1, 0);
    std::vector<bool> opened = std::vector<bool>(1, false);
    CListener listener;
    // Held by pointer so that handles stay valid when the vector grows or another sample is
    // erased.
    std::vector<std::unique_ptr<CSample>> samples;
    std::vector<CDecodedImage> decoded;
};

// Never destroyed: Shutdown may run from an exit handler after static destructors.
CLibrary& Library() {
    static CLibrary* library = new CLibrary;
    return *library;
}

void Fail(const char* text) {
    // Replaces the previous text, so a pointer obtained earlier from LastError must not be kept
    // across a failure.
    Library().lastError = text;
}

// Handles are the list index plus one, leaving 0 to mean no provider. With one provider, handle 1
// gives index 0, and handles 0 and 2 are refused.
bool ProviderIndex(HProvider provider, size_t& index) {
    if (provider == 0 || provider > Library().providers.size()) {
        return false;
    }
    index = provider - 1;
    return true;
}

bool IsOpen(HProvider provider) {
    size_t index = 0;
    return ProviderIndex(provider, index) && Library().opened[index];
}

HSample NewSample(bool is3D) {
    CLibrary& lib = Library();
    if (lib.driver == nullptr || lib.samples.size() >= MaxSamples) {
        return nullptr;
    }
    // OpenAL keeps an error until it is read. Clearing it here ensures that the check below
    // reports on alGenSources and not on some earlier call.
    alGetError();
    auto sample = std::make_unique<CSample>();
    alGenSources(1, &sample->source);
    if (alGetError() != AL_NO_ERROR) {
        Fail("No sample handle is left.");
        return nullptr;
    }
    sample->is3D = is3D;
    // Gives the source its 2D or 3D settings, so is3D has to be set first.
    InitSample(sample.get());
    lib.samples.push_back(std::move(sample));
    return lib.samples.back().get();
}

void ApplyGain(HSample sample) {
    // A 2D sample plays at the mean of its two levels: 1.0 and 0.5 give a gain of 0.75. The clamp
    // is there because OpenAL rejects a negative gain.
    const float gain = sample->is3D ? sample->volume : (sample->left + sample->right) * 0.5f;
    alSourcef(sample->source, AL_GAIN, std::max(0.0f, gain));
}

// The buffer holding the image's sound, decoding it on first use; 0 when refused.
ALuint BufferFor(const void* image, uint32_t size, bool mono) {
    CLibrary& lib = Library();
    for (const CDecodedImage& entry : lib.decoded) {
        // The bytes are not compared, so memory that is reused for another sound of the same size
        // must go through ForgetFileImage first. Mono and unconverted versions of one image are
        // separate entries.
        if (entry.image == image && entry.size == size && entry.mono == mono) {
            return entry.buffer;
        }
    }
    CPcmSound sound;
    if (!DecodeWav(image, size, mono, sound)) {
        Fail("The sample file is no supported WAV file.");
        return 0;
    }
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    // OpenAL copies the samples, so the decoded sound may go out of scope afterwards.
    alBufferData(buffer, sound.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, sound.samples.data(),
                 static_cast<ALsizei>(sound.samples.size() * sizeof(int16_t)), static_cast<ALsizei>(sound.rate));
    if (alGetError() != AL_NO_ERROR) {
        // If generation itself failed the name is still 0, which alDeleteBuffers accepts and
        // ignores.
        alDeleteBuffers(1, &buffer);
        Fail("The sample's sound could not be stored.");
        return 0;
    }
    lib.decoded.push_back(CDecodedImage{image, size, mono, buffer});
    return buffer;
}

bool SetBuffer(HSample sample, const void* image, uint32_t size, bool mono) {
    if (sample == nullptr) {
        return false;
    }
    // OpenAL refuses to change the buffer of a playing or paused source, so it is stopped first.
    // As the old buffer is detached before the new one is found, a failed load leaves the sample
    // silent.
    alSourceStop(sample->source);
    alSourcei(sample->source, AL_BUFFER, 0);
    const ALuint buffer = BufferFor(image, size, mono);
    if (buffer == 0) {
        return false;
    }
    alSourcei(sample->source, AL_BUFFER, static_cast<ALint>(buffer));
    return true;
}

// Detaches a buffer from every sample that holds it, ending their sound.
void DetachBuffer(ALuint buffer) {
    // OpenAL will not delete a buffer that is still attached to a source, so this has to run
    // before the buffer is deleted.
    for (const auto& sample : Library().samples) {
        ALint current = 0;
        alGetSourcei(sample->source, AL_BUFFER, &current);
        if (static_cast<ALuint>(current) == buffer) {
            alSourceStop(sample->source);
            alSourcei(sample->source, AL_BUFFER, 0);
        }
    }
}

}  // namespace

bool IsOpenDriver(HDigitalDriver driver) {
    return driver != nullptr && driver == Library().driver.get();
}

void SetLastError(const char* text) {
    Fail(text);
}

void Startup() {
    Library().started = true;
}

void Shutdown() {
    CLibrary& lib = Library();
    // Comes first, while the context that OpenAL calls depend on is still current.
    CloseAllStreams();
    if (lib.driver != nullptr) {
        // Sources go before buffers, because an attached buffer cannot be deleted, and both go
        // before the context is released.
        for (const auto& sample : lib.samples) {
            alSourceStop(sample->source);
            alSourcei(sample->source, AL_BUFFER, 0);
            alDeleteSources(1, &sample->source);
        }
        for (const CDecodedImage& entry : lib.decoded) {
            alDeleteBuffers(1, &entry.buffer);
        }
        // The context is made non-current before it is destroyed, and the device closes last, once
        // no context uses it.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(lib.driver->context);
        alcCloseDevice(lib.driver->device);
    }
    // Ends the life of every sample handle. The provider list, its attempt counts and the last
    // error text survive.
    lib.samples.clear();
    lib.decoded.clear();
    lib.driver.reset();
    std::fill(lib.opened.begin(), lib.opened.end(), false);
    lib.listener = CListener{};
    lib.started = false;
}

bool IsStarted() {
    return Library().started;
}

const char* LastError() {
    // Null means that no failure has been recorded. Success does not clear the text, so it may
    // describe an older call.
    return Library().lastError.empty() ? nullptr : Library().lastError.c_str();
}

HDigitalDriver OpenDigitalDriver(uint32_t rate, uint32_t bits, uint32_t channels) {
    CLibrary& lib = Library();
    if (!lib.started) {
        Fail("The sound library is not started.");
        return nullptr;
    }
    // A repeated open returns the existing driver without looking at the arguments, so a different
    // rate has no effect until Shutdown.
    if (lib.driver != nullptr) {
        return lib.driver.get();
    }
    if (bits != 16 || channels != 2) {
        Fail("Only 16-bit stereo output is supported.");
        return nullptr;
    }
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) {
        Fail("No audio output device could be opened.");
        return nullptr;
    }
    // Pairs of key and value ended by 0. The rate is a request that the device may not follow
    // exactly.
    const ALCint attributes[] = {ALC_FREQUENCY, static_cast<ALCint>(rate), 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (context == nullptr || alcMakeContextCurrent(context) == ALC_FALSE) {
        if (context != nullptr) {
            alcDestroyContext(context);
        }
        alcCloseDevice(device);
        Fail("The audio output device refused the mixing context.");
        return nullptr;
    }
    // The distance model belongs to the current context, so it is set after the context is made
    // current. This model is what gives the distances of 3D samples their meaning.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    lib.driver = std::make_unique<CDriver>(CDriver{device, context});
    return lib.driver.get();
}

void SetProviderList(std::vector<CProviderEntry> providers) {
    CLibrary& lib = Library();
    lib.providers = std::move(providers);
    // Both lists are rebuilt to the new length, which closes every provider. Handles then refer to
    // positions in the new list.
    lib.attempts.assign(lib.providers.size(), 0);
    lib.opened.assign(lib.providers.size(), false);
}

bool Enumerate3DProviders(uint32_t& cursor, HProvider& provider, const char*& name) {
    const CLibrary& lib = Library();
    if (cursor >= lib.providers.size()) {
        return false;
    }
    name = lib.providers[cursor].name.c_str();
    // Start with cursor 0: the first call names entry 0, returns handle 1 and leaves the cursor at
    // 1 for the next call. The name pointer lasts until the list is replaced.
    provider = ++cursor;
    return true;
}

// Returns 0 for success and 1 for failure.
int32_t Open3DProvider(HProvider provider) {
    CLibrary& lib = Library();
    size_t index = 0;
    if (!ProviderIndex(provider, index)) {
        Fail("Unknown 3D provider.");
        return 1;
    }
    // Counted before the checks, so refused attempts on a known provider count too.
    ++lib.attempts[index];
    if (lib.driver == nullptr || !lib.providers[index].opens) {
        Fail("The 3D provider could not be opened.");
        return 1;
    }
    lib.opened[index] = true;
    return 0;
}

void Close3DProvider(HProvider provider) {
    size_t index = 0;
    if (ProviderIndex(provider, index)) {
        // Only the flag changes. Samples already allocated stay usable, but new ones and the
        // listener need the provider opened again.
        Library().opened[index] = false;
    }
}

uint32_t ProviderOpenAttempts(HProvider provider) {
    size_t index = 0;
    return ProviderIndex(provider, index) ? Library().attempts[index] : 0;
}

HListener Open3DListener(HProvider provider) {
    // All providers share one listener, as an OpenAL context has just one.
    return IsOpen(provider) ? &Library().listener : nullptr;
}

void Set3DPosition(HListener listener, float x, float y, float z) {
    if (listener == nullptr) {
        return;
    }
    listener->position[0] = x;
    listener->position[1] = y;
    listener->position[2] = z;
    alListener3f(AL_POSITION, x, y, z);
}

void Get3DPosition(HListener listener, float& x, float& y, float& z) {
    const CListener none;
    const CListener& from = listener != nullptr ? *listener : none;
    x = from.position[0];
    y = from.position[1];
    z = from.position[2];
}

void Set3DOrientation(HListener listener, float fx, float fy, float fz, float ux, float uy, float uz) {
    if (listener != nullptr) {
        // OpenAL expects the forward vector first and the up vector after it in a single array.
        const ALfloat orientation[] = {fx, fy, fz, ux, uy, uz};
        alListenerfv(AL_ORIENTATION, orientation);
    }
}

HSample AllocateSampleHandle(HDigitalDriver driver) {
    return driver != nullptr && driver == Library().driver.get() ? NewSample(false) : nullptr;
}

HSample Allocate3DSampleHandle(HProvider provider) {
    return IsOpen(provider) ? NewSample(true) : nullptr;
}

void ReleaseSampleHandle(HSample sample) {
    auto& samples = Library().samples;
    // Compares addresses without following the handle, so null or an already released handle is
    // ignored.
    auto it = std::find_if(samples.begin(), samples.end(), [sample](const auto& s) { return s.get() == sample; });
    if (it == samples.end()) {
        return;
    }
    alSourceStop(sample->source);
    alSourcei(sample->source, AL_BUFFER, 0);
    // Must come before the erase, which frees the object that sample points to.
    alDeleteSources(1, &sample->source);
    samples.erase(it);
}

// Returns a new or reused sample to its defaults, with no sound attached. The user data is left as
// it was.
void InitSample(HSample sample) {
    if (sample == nullptr) {
        return;
    }
    alSourceStop(sample->source);
    alSourceRewind(sample->source);
    alSourcei(sample->source, AL_BUFFER, 0);
    alSourcei(sample->source, AL_LOOPING, AL_FALSE);
    // A 2D sample sits at the listener's own position with no rolloff, so moving the listener does
    // not change it.
    alSourcei(sample->source, AL_SOURCE_RELATIVE, sample->is3D ? AL_FALSE : AL_TRUE);
    alSource3f(sample->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(sample->source, AL_ROLLOFF_FACTOR, sample->is3D ? 1.0f : 0.0f);
    // With reference distance 1 and rolloff 1, the gain at distance 4 is 1 / (1 + (4 - 1)) = 0.25.
    // The huge maximum leaves the falloff unlimited until Set3DSampleDistances narrows it.
    alSourcef(sample->source, AL_REFERENCE_DISTANCE, 1.0f);
    alSourcef(sample->source, AL_MAX_DISTANCE, 3.4028235e38f);
    sample->left = sample->right = sample->volume = 1.0f;
    std::fill(std::begin(sample->position), std::end(sample->position), 0.0f);
    ApplyGain(sample);
}

bool SetNamedSampleFile(HSample sample, const char* type, const void* image, uint32_t size) {
    // Case is ignored, so ".WAV" passes. A refusal here happens before SetBuffer, so the sample
    // keeps the sound it had.
    if (type == nullptr || strcasecmp(type, ".wav") != 0) {
        Fail("Only WAV sample files are supported.");
        return false;
    }
    return SetBuffer(sample, image, size, false);
}

bool Set3DSampleFile(HSample sample, const void* image, uint32_t size) {
    // Asks for mono because OpenAL places only mono buffers in space; stereo ones play without
    // position or distance.
    return SetBuffer(sample, image, size, true);
}

void ForgetFileImage(const void* image) {
    auto& decoded = Library().decoded;
    // Walks the whole list, as one image can have both a mono and an unconverted entry. erase
    // returns the next element, so the iterator advances only in the other branch.
    for (auto it = decoded.begin(); it != decoded.end();) {
        if (it->image == image) {
            DetachBuffer(it->buffer);
            alDeleteBuffers(1, &it->buffer);
            it = decoded.erase(it);
        } else {
            ++it;
        }
    }
}

void SetSampleVolumeLevels(HSample sample, float left, float right) {
    if (sample != nullptr) {
        sample->left = left;
        sample->right = right;
        ApplyGain(sample);
    }
}

void SampleVolumeLevels(HSample sample, float& left, float& right) {
    left = sample != nullptr ? sample->left : 0.0f;
    right = sample != nullptr ? sample->right : 0.0f;
}

void Set3DSampleVolume(HSample sample, float volume) {
    if (sample != nullptr) {
        sample->volume = volume;
        ApplyGain(sample);
    }
}

float Sample3DVolume(HSample sample) {
    return sample != nullptr ? sample->volume : 0.0f;
}

void Set3DSampleDistances(HSample sample, float maximum, float minimum) {
    if (sample != nullptr && sample->is3D) {
        // Past the maximum the gain stops falling rather than reaching silence; inside the minimum
        // it stops rising.
        alSourcef(sample->source, AL_MAX_DISTANCE, maximum);
        alSourcef(sample->source, AL_REFERENCE_DISTANCE, minimum);
    }
}

void Set3DPosition(HSample sample, float x, float y, float z) {
    if (sample != nullptr && sample->is3D) {
        sample->position[0] = x;
        sample->position[1] = y;
        sample->position[2] = z;
        alSource3f(sample->source, AL_POSITION, x, y, z);
    }
}

void Get3DPosition(HSample sample, float& x, float& y, float& z) {
    x = sample != nullptr ? sample->position[0] : 0.0f;
    y = sample != nullptr ? sample->position[1] : 0.0f;
    z = sample != nullptr ? sample->position[2] : 0.0f;
}

void SetSampleLoopCount(HSample sample, uint32_t count) {
    if (sample != nullptr) {
        // A count of 0 means loop without end; any other count turns looping off.
        alSourcei(sample->source, AL_LOOPING, count == 0 ? AL_TRUE : AL_FALSE);
    }
}

void StartSample(HSample sample) {
    if (sample != nullptr) {
        // On a source that is already playing, this begins again from the start.
        alSourcePlay(sample->source);
    }
}

void StopSample(HSample sample) {
    // Pauses rather than stops, so the play position is kept for ResumeSample. A null sample reads
    // as done and falls through.
    if (SampleStatus(sample) == StatusPlaying) {
        alSourcePause(sample->source);
    }
}

void ResumeSample(HSample sample) {
    // Acts only on a paused sample, so one that has finished or was ended is not started again.
    if (SampleStatus(sample) == StatusStopped) {
        alSourcePlay(sample->source);
    }
}

void EndSample(HSample sample) {
    if (sample != nullptr) {
        // Gives up the play position and makes the status done, unlike StopSample.
        alSourceStop(sample->source);
    }
}

Status SampleStatus(HSample sample) {
    if (sample == nullptr) {
        return StatusDone;
    }
    ALint state = AL_INITIAL;
    alGetSourcei(sample->source, AL_SOURCE_STATE, &state);
    // A paused source reports StatusStopped, while one that never started, ran out or was ended
    // reports StatusDone.
    return state == AL_PLAYING ? StatusPlaying : state == AL_PAUSED ? StatusStopped : StatusDone;
}

void SetSampleUserData(HSample sample, uint32_t index, uint32_t value) {
    // There are two slots, 0 and 1. A write to another index is dropped, and reading one gives 0.
    if (sample != nullptr && index < 2) {
        sample->user[index] = value;
    }
}

uint32_t SampleUserData(HSample sample, uint32_t index) {
    return sample != nullptr && index < 2 ? sample->user[index] : 0;
}

}  // namespace Mss
