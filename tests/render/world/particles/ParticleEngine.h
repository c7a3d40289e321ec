#pragma once

#include "render/core/RwTypes.h"
#include "render/world/particles/RpPrtStd.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct RpAtomic;
struct RwStream;

namespace ParticleTest {

// The engine on the recording Direct3D 9 device with the world, tank and
// standard (and on request advanced) particle plug-ins attached; shut down when the fixture goes.
class ParticleEngine {
public:
    ParticleEngine();
    ~ParticleEngine();
    ParticleEngine(const ParticleEngine&) = delete;
    ParticleEngine& operator=(const ParticleEngine&) = delete;
    // `advanced`: the advanced particle plug-in too.
    bool Start(bool advanced = false);

private:
    void* m_window = nullptr;
};

// Little-endian words and chunks, as the files hold them.
class Bytes {
public:
    Bytes& Int(int32_t value);
    Bytes& Float(float value);
    Bytes& Chunk(uint32_t type, uint32_t length);
    Bytes& Append(const std::string& more);
    const std::string& str() const { return m_bytes; }

private:
    std::string m_bytes;
};

// A property table chunk (type 0x25) and a class chunk.
std::string TableChunk(int32_t id, const std::vector<std::pair<int32_t, int32_t>>& entries);
std::string ClassChunk(int32_t id, int32_t tableId);

// A memory stream over a copy of the bytes; closed by the holder.
class ReadStream {
public:
    explicit ReadStream(const std::string& bytes);
    ~ReadStream();
    RwStream* get() const { return m_stream; }

private:
    std::string m_bytes;
    RwStream* m_stream = nullptr;
};

// What a memory stream written by `write` holds.
std::string Written(bool (*write)(RwStream* stream, void* data), void* data);

// An atomic on a frame at the origin.
RpAtomic* AtomicOnFrame();
void DestroyAtomicWithFrame(RpAtomic* atomic);

// The atomic extension reader and writer of the standard plug-in, as the model reader calls them.
RwStream* ReadExtension(RpAtomic* atomic, RwStream* stream, int32_t length);
std::string WriteExtension(RpAtomic* atomic);

// Property sizes of the standard layouts.
constexpr int32_t StandardEmitterBytes = 172;

// Classes of these tables, run through the standard set-ups; the caller releases them.
RpPrtStdEmitterClass* EmitterClass(int32_t id, const std::vector<std::pair<int32_t, int32_t>>& entries);
RpPrtStdParticleClass* ParticleClass(int32_t id, const std::vector<std::pair<int32_t, int32_t>>& entries);

}  // namespace ParticleTest

namespace ParticleTest {

// Every standard emitter and particle property at its file size.
const std::vector<std::pair<int32_t, int32_t>>& AllEmitterProperties();
const std::vector<std::pair<int32_t, int32_t>>& AllParticleProperties();

// An emitter of these layouts (classes released to it), or null.
RpPrtStdEmitter* MakeEmitter(const std::vector<std::pair<int32_t, int32_t>>& emitterTable,
                             const std::vector<std::pair<int32_t, int32_t>>& particleTable, int32_t batch = 64);

}  // namespace ParticleTest
