/*
 * Runs an engine with the particle plug-ins for a test and builds the chunks, classes and emitters
 * it is fed. Construction registers the window class and clears an earlier engine; Start brings
 * the new one up, and the destructor takes it down. The extension helpers call the standard
 * particle plug-in's registry callbacks directly, so its data can be streamed without the rest of
 * the atomic. They depend on a successful Start, because the callbacks are looked up in the atomic
 * registry.
 */
#include "ParticleEngine.h"

#include "platform/os/win32/Window.h"
#include "render/core/RpAtomicServices.h"
#include "render/core/RpLightServices.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RpWorldSectorServices.h"
#include "render/core/RwChunk.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "render/world/PluginAttach.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpAtomicPlugins.h"
#include "tests/render/EngineShutDown.h"

#include <cstring>

namespace ParticleTest {

namespace {

D3D9::IDirect3D9* Create(D3D9::UINT sdkVersion) {
    // A version mismatch yields null, as Direct3DCreate9 does, so engine start-up fails instead of
    // running on the wrong interface.
    return sdkVersion == D3D9::D3D_SDK_VERSION ? D3D9::CreateDirect3D(D3D9::BackEnd::Recording,
                                                                       D3D9::StartingProfile())
                                               : nullptr;
}

// Attach takes no arguments, so Start passes its choice through this flag. While it is false the
// advanced plug-in is skipped and attachment still counts as a success.
bool g_advanced = false;

RwBool Attach() {
    return RpWorldPluginAttach() && RpPTankPluginAttach() && RpPrtStdPluginAttach() &&
           (!g_advanced || RpPrtAdvPluginAttach());
}

// Walks the atomic registry's linked list for the standard particle plug-in and gives null when it
// is not attached. The entry holds the callbacks together with the offset and size they need.
const RwPluginRegistryEntry* Entry() {
    for (const RwPluginRegistryEntry* entry = AtomicGetRegistry()->first; entry; entry = entry->next)
        if (entry->pluginID == RpPluginIdPrtStd)
            return entry;
    return nullptr;
}

}  // namespace

ParticleEngine::ParticleEngine() {
    static const bool registered = [] {
        Win32::WNDCLASS windowClass;
        windowClass.wndProc = Win32::DefWindowProc;
        windowClass.className = "ParticleTest";
        return Win32::RegisterClass(windowClass) != 0;
    }();
    (void)registered;
    QNTest::ShutDownEngine();
}

ParticleEngine::~ParticleEngine() {
    // The engine goes first, while the driver and the window it uses still exist.
    QNTest::ShutDownEngine();
    RwD3D9SetDirect3DCreate(nullptr);
    RwEngineSetDriver(nullptr, nullptr);
    RpSetAtomicService(nullptr);
    RpSetLightService(nullptr);
    RpSetWorldSectorService(nullptr);
    RpSetWorldObjectService(nullptr);
    if (m_window)
        Win32::DestroyWindow(static_cast<Win32::HWND>(m_window));
}

bool ParticleEngine::Start(bool advanced) {
    // Has to be set before the chain below, because Attach reads it there.
    g_advanced = advanced;
    RwD3D9SetDirect3DCreate(Create);
    RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
    auto window = Win32::CreateWindow("ParticleTest", "Particles", 0, 0, 0, 64, 48);
    // Stored before the engine starts, so the destructor can destroy the window even when a later
    // step fails.
    m_window = window;
    RwEngineOpenParams params{window};
    return RwEngineInit(nullptr, 0, 1 << 18) && Attach() && RwEngineOpen(&params) && RwEngineStart();
}

// Appends the value's four bytes in memory order, which is little-endian on this platform, and
// returns the object so calls can be chained.
Bytes& Bytes::Int(int32_t value) {
    m_bytes.append(reinterpret_cast<const char*>(&value), 4);
    return *this;
}

Bytes& Bytes::Float(float value) {
    m_bytes.append(reinterpret_cast<const char*>(&value), 4);
    return *this;
}

// Appends a 12-byte header: type, payload length and version word. `length` is taken as given, so
// the caller must append that many bytes, or can state a wrong length on purpose.
Bytes& Bytes::Chunk(uint32_t type, uint32_t length) {
    const uint32_t words[3] = {type, length, RwChunkVersionWord(RwLibraryVersion, RwLibraryBuild)};
    m_bytes.append(reinterpret_cast<const char*>(words), sizeof(words));
    return *this;
}

Bytes& Bytes::Append(const std::string& more) {
    m_bytes += more;
    return *this;
}

std::string TableChunk(int32_t id, const std::vector<std::pair<int32_t, int32_t>>& entries) {
    Bytes bytes;
    // The payload is the id, the count and two words per entry: two entries give 8 + 8 * 2 = 24
    // bytes. All first values are written before all second ones, not pair by pair.
    bytes.Chunk(RpPrtStdChunkType, uint32_t(8 + 8 * entries.size())).Int(id).Int(int32_t(entries.size()));
    for (const auto& entry : entries)
        bytes.Int(entry.first);
    for (const auto& entry : entries)
        bytes.Int(entry.second);
    return bytes.str();
}

std::string ClassChunk(int32_t id, int32_t tableId) {
    return Bytes().Chunk(RpPrtStdChunkType, 8).Int(id).Int(tableId).str();
}

ReadStream::ReadStream(const std::string& bytes) : m_bytes(bytes) {
    // The memory block points into m_bytes, this object's own copy, so the stream does not depend
    // on the caller's string staying alive.
    RwMemory memory{reinterpret_cast<uint8_t*>(m_bytes.data()), uint32_t(m_bytes.size())};
    m_stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
}

ReadStream::~ReadStream() {
    if (m_stream)
        RwStreamClose(m_stream, nullptr);
}

std::string Written(bool (*write)(RwStream* stream, void* data), void* data) {
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessWrite, nullptr);
    if (!stream)
        return "";
    const bool ok = write(stream, data);
    // Closing the write stream hands its buffer over through `memory`. From then on this function
    // owns it and must free it, also when the write failed and the bytes are dropped.
    RwMemory memory{nullptr, 0};
    RwStreamClose(stream, &memory);
    std::string bytes;
    if (ok && memory.start)
        bytes.assign(reinterpret_cast<const char*>(memory.start), memory.length);
    if (memory.start)
        RwFree(memory.start);
    return bytes;
}

RpAtomic* AtomicOnFrame() {
    RpAtomic* atomic = AtomicCreate();
    if (atomic)
        RpAtomicSetFrame(atomic, RwFrameCreate());
    return atomic;
}

void DestroyAtomicWithFrame(RpAtomic* atomic) {
    // The frame is fetched first because detaching loses it. It is destroyed last, so the atomic
    // never points to a freed frame.
    RwFrame* frame = RpAtomicGetFrame(atomic);
    RpAtomicSetFrame(atomic, nullptr);
    RpAtomicDestroy(atomic);
    if (frame)
        RwFrameDestroy(frame);
}

RwStream* ReadExtension(RpAtomic* atomic, RwStream* stream, int32_t length) {
    const RwPluginRegistryEntry* entry = Entry();
    // `length` goes to the callback unchanged, so a test can pass one that disagrees with the data
    // in the stream.
    return entry->readCB(stream, length, atomic, entry->offset, entry->size);
}

std::string WriteExtension(RpAtomic* atomic) {
    const RwPluginRegistryEntry* entry = Entry();
    // The announced size is passed to the write callback and later compared with what was written.
    // Zero or less means the atomic has nothing to store, and no write is tried.
    const int32_t size = entry->getSizeCB(atomic, entry->offset, entry->size);
    if (size <= 0)
        return "";
    struct Args {
        RpAtomic* atomic;
        const RwPluginRegistryEntry* entry;
        int32_t size;
    } args{atomic, entry, size};
    // Written takes a plain function pointer, to which a capturing lambda cannot convert, so the
    // locals travel through Args.
    std::string bytes = Written(
        [](RwStream* stream, void* data) {
            auto* a = static_cast<Args*>(data);
            return a->entry->writeCB(stream, a->size, a->atomic, a->entry->offset, a->entry->size) != nullptr;
        },
        &args);
    // A mismatch comes back as text such as "size 24 wrote 20", so a failing comparison shows both
    // numbers. A failed write reads "wrote 0".
    return bytes.size() == size_t(size) ? bytes : "size " + std::to_string(size) + " wrote " +
                                                      std::to_string(bytes.size());
}

namespace {

// Splits the pairs into the two parallel arrays the create call takes: ids from the first values,
// sizes from the second.
RpPrtStdPropertyTable* Table(const std::vector<std::pair<int32_t, int32_t>>& entries) {
    std::vector<int32_t> ids;
    std::vector<int32_t> sizes;
    for (const auto& entry : entries) {
        ids.push_back(entry.first);
        sizes.push_back(entry.second);
    }
    return RpPrtStdPropTabCreate(int32_t(entries.size()), ids.data(), sizes.data());
}

}  // namespace

RpPrtStdEmitterClass* EmitterClass(int32_t id, const std::vector<std::pair<int32_t, int32_t>>& entries) {
    RpPrtStdPropertyTable* table = Table(entries);
    RpPrtStdEmitterClass* made = RpPrtStdEClassCreate();
    made->id = id;
    // The class takes its own hold on the table, so the local one is released right after. Setup
    // comes last, once the id and the table are in place.
    RpPrtStdEClassSetPropTab(made, table);
    RpPrtStdPropTabDestroy(table);
    return RpPrtStdEClassSetup(made);
}

RpPrtStdParticleClass* ParticleClass(int32_t id, const std::vector<std::pair<int32_t, int32_t>>& entries) {
    RpPrtStdPropertyTable* table = Table(entries);
    RpPrtStdParticleClass* made = RpPrtStdPClassCreate();
    made->id = id;
    RpPrtStdPClassSetPropTab(made, table);
    RpPrtStdPropTabDestroy(table);
    return RpPrtStdPClassSetup(made);
}

}  // namespace ParticleTest

namespace ParticleTest {

// Pairs of property id and size, in the form Table splits. The ids are not contiguous: 7 is absent
// between 6 and 8.
const std::vector<std::pair<int32_t, int32_t>>& AllEmitterProperties() {
    static const std::vector<std::pair<int32_t, int32_t>> all = {{0, 40}, {1, 172}, {2, 64}, {3, 64},
                                                                 {4, 16}, {5, 32},  {6, 52}, {8, 116}};
    return all;
}

const std::vector<std::pair<int32_t, int32_t>>& AllParticleProperties() {
    static const std::vector<std::pair<int32_t, int32_t>> all = {{0, 16}, {1, 12}, {2, 32}, {3, 32},
                                                                 {4, 8},  {5, 24}, {6, 12}, {7, 64}};
    return all;
}

RpPrtStdEmitter* MakeEmitter(const std::vector<std::pair<int32_t, int32_t>>& emitterTable,
                             const std::vector<std::pair<int32_t, int32_t>>& particleTable, int32_t batch) {
    // The counter lives across calls, so classes of different emitters never share an id: the
    // first call uses 1 and 2, the next 3 and 4.
    static int32_t nextId = 1;
    RpPrtStdEmitterClass* emitterClass = EmitterClass(nextId++, emitterTable);
    RpPrtStdParticleClass* particleClass = ParticleClass(nextId++, particleTable);
    RpPrtStdEmitter* emitter = RpPrtStdEmitterCreate(emitterClass, particleClass, batch);
    // Only the local references end here. The emitter has its own on both classes, which therefore
    // stay valid for as long as it needs them.
    RpPrtStdEClassDestroy(emitterClass);
    RpPrtStdPClassDestroy(particleClass);
    return emitter;
}

}  // namespace ParticleTest
