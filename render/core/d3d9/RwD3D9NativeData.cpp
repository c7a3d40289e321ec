/*
 * Saves an object's instanced index and vertex buffers as a stream chunk and rebuilds them from
 * one, for geometries and world sectors alike. The payload runs: platform word, image size, image
 * of the instance data and its meshes, vertex elements, indices, then for each of the two streams
 * a record followed by its vertices. Writing works out the sizes first, because the chunk header
 * carries the total length. Reading builds a fresh entry, validates it along the way and puts it
 * into the owner's slot once complete; a failure discards it.
 */
#include "render/core/d3d9/RwD3D9NativeData.h"

#include "render/core/RpMaterialList.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/core/d3d9/RwD3D9Converters.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"

#include <cstring>
#include <vector>

using namespace D3D9;

namespace {

// Byte sizes in the stream, where a pointer takes one 32-bit word whatever its size in memory. The
// header is 4 words, two 16-byte stream records and 4 more words: 16 + 32 + 16 = 64. A mesh is 9
// words, 36 bytes. These must match Image and WriteStreamRecord, or PayloadSize announces a wrong
// length.
constexpr uint32_t ImageHeaderSize = 64;
constexpr uint32_t ImageMeshSize = 36;
constexpr uint32_t StreamRecordSize = 16;
constexpr uint32_t ElementSize = 8;
constexpr uint32_t NativeHint = RpPluginIdNativeData | RwHintLifetimeObject;

// Little-endian bytes of the image and the records.
class ByteWriter {
public:
    void U32(uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
    }
    void U16(uint16_t value) {
        bytes.push_back(uint8_t(value));
        bytes.push_back(uint8_t(value >> 8));
    }
    void U8(uint8_t value) { bytes.push_back(value); }
    std::vector<uint8_t> bytes;
};

// There are no bounds checks: the caller sizes the vector to what it will read. The reader keeps a
// reference, so the vector must outlive it.
class ByteReader {
public:
    explicit ByteReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    uint32_t U32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(bytes_[at_ + i]) << (8 * i);
        at_ += 4;
        return value;
    }
    uint16_t U16() {
        const uint16_t value = uint16_t(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return value;
    }
    uint8_t U8() { return bytes_[at_++]; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

void WriteStreamRecord(ByteWriter& out, const RwD3D9VertexStream& stream) {
    // Device objects are not kept: a non-zero buffer word only says the vertices follow.
    out.U32(stream.vertexBuffer ? 1 : 0);
    out.U32(stream.offset);
    out.U32(stream.stride);
    out.U16(stream.elementFlags);
    out.U8(stream.pooled);
    out.U8(stream.keep);
}

// Builds the fixed-layout image field by field. Buffer and declaration pointers shrink to 0 or 1
// and the vertex shader to 0, while a material becomes its index in the owner's list, or -1
// without a list.
std::vector<uint8_t> Image(const RwD3D9InstanceData* data, const RpMaterialList* materials) {
    ByteWriter out;
    out.U32(data->serialNumber);
    out.U32(data->numMeshes);
    out.U32(data->indexBuffer ? 1 : 0);
    out.U32(data->primitiveType);
    WriteStreamRecord(out, data->streams[0]);
    WriteStreamRecord(out, data->streams[1]);
    out.U32(uint32_t(data->useStreamOffsets));
    out.U32(data->vertexDeclaration ? 1 : 0);
    out.U32(data->totalIndices);
    out.U32(data->totalVertices);
    const RwD3D9MeshInstance* mesh = RwD3D9InstanceDataMeshes(data);
    for (uint32_t m = 0; m < data->numMeshes; ++m, ++mesh) {
        out.U32(mesh->indexCount);
        out.U32(mesh->firstVertex);
        out.U32(uint32_t(materials ? RpMaterialListIndexOf(materials, mesh->material) : -1));
        out.U32(uint32_t(mesh->vertexAlpha));
        out.U32(0);
        out.U32(mesh->baseVertex);
        out.U32(mesh->vertexCount);
        out.U32(mesh->firstIndex);
        out.U32(mesh->primitiveCount);
    }
    return out.bytes;
}

// The first call asks just for the count, which includes the end marker that ElementsValid looks
// for on reading. The upper bound is the reader's too, so a declaration too long to be read back
// is not written.
bool Elements(const RwD3D9InstanceData* data, std::vector<D3DVERTEXELEMENT9>& elements) {
    UINT count = 0;
    if (!data->vertexDeclaration || FAILED(data->vertexDeclaration->GetDeclaration(nullptr, &count)) ||
        count == 0 || count > RwD3D9NativeMaxElements)
        return false;
    elements.resize(count);
    return SUCCEEDED(data->vertexDeclaration->GetDeclaration(elements.data(), &count));
}

uint64_t VertexBytes(const RwD3D9InstanceData* data, const RwD3D9VertexStream& stream) {
    return stream.vertexBuffer ? uint64_t(data->totalVertices) * stream.stride : 0;
}

const RwD3D9InstanceData* InstanceDataOf(const RpMeshOwner* owner) {
    if (!owner->native || !owner->instanceData || !*owner->instanceData)
        return nullptr;
    return RwD3D9EntryInstanceData(*owner->instanceData);
}

// Must count exactly what RwD3D9NativeDataWrite emits. One mesh, 3 elements, 36 indices and one
// stream of 24 vertices at stride 32 give 4 + 4 + 64 + 36 + 4 + 24 + 72 + 32 + 768 = 1008 bytes;
// both stream records count even when one stream is empty.
uint64_t PayloadSize(const RwD3D9InstanceData* data, uint32_t elements) {
    return 4 + 4 + ImageHeaderSize + uint64_t(ImageMeshSize) * data->numMeshes + 4 + ElementSize * elements +
           2 * uint64_t(data->totalIndices) + 2 * StreamRecordSize + VertexBytes(data, data->streams[0]) +
           VertexBytes(data, data->streams[1]);
}

// Size 0 counts as success without touching the stream. Larger sizes fit the 32-bit cast because
// the writer refuses payloads above 0x7FFFFFFF.
bool WriteBuffer(RwStream* stream, const void* bytes, uint64_t size) {
    return size == 0 || RwStreamWrite(stream, bytes, uint32_t(size));
}

// Reads bounded by the chunk's length.
class ChunkReader {
public:
    ChunkReader(RwStream* stream, uint32_t length) : stream_(stream), left_(length) {}
    // A request beyond the chunk's end fails before the stream is touched, so a bad size cannot
    // run into the data that follows the chunk.
    bool Bytes(void* out, uint64_t size) {
        if (size > left_)
            return false;
        if (size && RwStreamRead(stream_, out, uint32_t(size)) != size)
            return false;
        left_ -= uint32_t(size);
        return true;
    }
    bool Bytes(std::vector<uint8_t>& out, uint64_t size) {
        // Checked before the resize, so that a damaged size cannot ask for more memory than the
        // chunk has bytes.
        if (size > left_)
            return false;
        out.resize(size);
        return Bytes(out.data(), size);
    }
    bool U32(uint32_t& value) {
        uint8_t bytes[4];
        if (!Bytes(bytes, 4))
            return false;
        value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        return true;
    }
    uint32_t Left() const { return left_; }

private:
    RwStream* stream_;
    uint32_t left_;
};

// The buffer word ends up in present; the pointer itself stays null until ReadVertices creates a
// buffer.
void ReadStreamRecord(ByteReader& in, RwD3D9VertexStream& stream, bool& present) {
    present = in.U32() != 0;
    stream.vertexBuffer = nullptr;
    stream.offset = in.U32();
    stream.stride = in.U32();
    stream.elementFlags = in.U16();
    stream.pooled = in.U8();
    stream.keep = in.U8();
}

struct ReadState {
    RwResEntry* entry = nullptr;
    RwD3D9InstanceData* data = nullptr;
};

// For an entry that has not reached the owner's slot: the destroy callback deals with what the
// record refers to, then the memory is freed here. Does nothing when the failure came before the
// allocation.
void Discard(ReadState& state) {
    if (state.entry) {
        RwD3D9DestroyInstanceData(state.entry);
        RwFree(state.entry);
        state.entry = nullptr;
    }
}

// Runs after the stream records are read, since it needs their strides, and expects at least one
// element. The last must be the end marker; the others must name a stream that is present and end
// within its stride: a 12-byte type at offset 24 needs a stride of at least 36.
bool ElementsValid(const std::vector<D3DVERTEXELEMENT9>& elements, const RwD3D9InstanceData* data,
                   const bool present[2]) {
    const D3DVERTEXELEMENT9& end = elements.back();
    if (end.Stream != 0xFF || end.Type != D3DDECLTYPE_UNUSED)
        return false;
    for (size_t i = 0; i + 1 < elements.size(); ++i) {
        const D3DVERTEXELEMENT9& element = elements[i];
        if (element.Stream > 1 || !present[element.Stream] || element.Type > D3DDECLTYPE_FLOAT16_4)
            return false;
        if (uint32_t(element.Offset) + RwD3D9GetDeclTypeSize(element.Type) > data->streams[element.Stream].stride)
            return false;
    }
    return true;
}

// At this point the material field still holds an index, where -1 means none; without a material
// list no other value passes.
bool MeshesValid(const RwD3D9InstanceData* data, const RpMaterialList* materials) {
    const RwD3D9MeshInstance* mesh = RwD3D9InstanceDataMeshes(data);
    uint64_t sum = 0;
    for (uint32_t m = 0; m < data->numMeshes; ++m, ++mesh) {
        sum += mesh->indexCount;
        // Added in 64 bits: a first index of 0xFFFFFFFF plus a count of 2 would wrap to 1 in 32
        // bits and pass.
        if (uint64_t(mesh->firstIndex) + mesh->indexCount > data->totalIndices ||
            uint64_t(mesh->firstVertex) + mesh->vertexCount > data->totalVertices)
            return false;
        const int32_t index = int32_t(reinterpret_cast<uintptr_t>(mesh->material));
        if (index < -1 || index >= (materials ? materials->numMaterials : 0))
            return false;
        // Without indices the vertices are drawn in order, so they bound the primitive count: 36
        // in a triangle list allow 12.
        const uint32_t drawn = data->totalIndices ? mesh->indexCount : mesh->vertexCount;
        if (mesh->primitiveCount > RwD3D9PrimitiveCount(data->primitiveType, drawn))
            return false;
    }
    return sum == data->totalIndices && data->primitiveType <= D3DPT_TRIANGLEFAN;
}

// Needs MeshesValid to have passed, as the loop below relies on the mesh ranges lying inside the
// index bytes. Having no indices is valid and leaves the buffer null. Once created, the buffer
// hangs on the record, so a later failure leaves it to Discard.
bool ReadIndices(ChunkReader& reader, RwD3D9InstanceData* data) {
    if (data->totalIndices == 0)
        return true;
    std::vector<uint8_t> bytes;
    if (!reader.Bytes(bytes, 2 * uint64_t(data->totalIndices)))
        return false;
    // Each mesh's indices address only its own vertices.
    const RwD3D9MeshInstance* mesh = RwD3D9InstanceDataMeshes(data);
    for (uint32_t m = 0; m < data->numMeshes; ++m, ++mesh)
        for (uint32_t i = mesh->firstIndex; i < mesh->firstIndex + mesh->indexCount; ++i)
            if (uint32_t(bytes[2 * i] | bytes[2 * i + 1] << 8) >= mesh->vertexCount)
                return false;
    void* locked = nullptr;
    if (!RwD3D9CreateIndexBuffer(data->totalIndices, &data->indexBuffer) ||
        FAILED(data->indexBuffer->Lock(0, 0, &locked, 0)))
        return false;
    if (!locked) {
        data->indexBuffer->Unlock();
        return false;
    }
    std::memcpy(locked, bytes.data(), bytes.size());
    data->indexBuffer->Unlock();
    return true;
}

// A dynamic stream gets a buffer of its own and starts at offset 0. Otherwise the vertices go
// wherever the allocator places them, and the offset it returns replaces the stored one.
bool ReadVertices(ChunkReader& reader, RwD3D9InstanceData* data, RwD3D9VertexStream& stream, bool dynamic) {
    const uint64_t size = uint64_t(data->totalVertices) * stream.stride;
    std::vector<uint8_t> bytes;
    if (stream.stride == 0 || stream.stride > RwD3D9NativeMaxStride || size == 0 || size > 0x7FFFFFFF || !reader.Bytes(bytes, size))
        return false;
    DWORD flags = D3DLOCK_NOSYSLOCK;
    if (dynamic) {
        stream.offset = 0;
        stream.pooled = 0;
        if (!RwD3D9DynamicVertexBufferCreate(uint32_t(size), &stream.vertexBuffer))
            return false;
        // Discard is allowed on dynamic buffers alone, which is why the other path does not ask
        // for it.
        flags |= D3DLOCK_DISCARD;
    } else {
        stream.pooled = 1;
        if (!RwD3D9CreateVertexBuffer(stream.stride, uint32_t(size), &stream.vertexBuffer, &stream.offset))
            return false;
    }
    stream.keep = 0;
    void* locked = nullptr;
    if (FAILED(stream.vertexBuffer->Lock(stream.offset, uint32_t(size), &locked, flags)))
        return false;
    if (!locked) {
        stream.vertexBuffer->Unlock();
        return false;
    }
    std::memcpy(locked, bytes.data(), bytes.size());
    stream.vertexBuffer->Unlock();
    return true;
}

// Parses the image, then the elements, indices and streams, in the order they were written. The
// entry goes into state as soon as it exists, so that the caller can discard it on a false return.
bool ReadInstanceData(ChunkReader& reader, const RpMeshOwner* owner, uint32_t imageSize, ReadState& state) {
    if (imageSize < ImageHeaderSize || (imageSize - ImageHeaderSize) % ImageMeshSize != 0)
        return false;
    // An image of 136 bytes is 64 + 2 * 36, so two meshes. The count found here sizes both the
    // allocation and the loop that reads the meshes.
    const uint32_t meshes = (imageSize - ImageHeaderSize) / ImageMeshSize;
    if (meshes > 0xFFFF || (owner->meshHeader && owner->meshHeader->numMeshes != meshes))
        return false;
    std::vector<uint8_t> image;
    if (!reader.Bytes(image, imageSize))
        return false;
    ByteReader in(image);
    // The first read skips the serial number; the second word must agree with the mesh count
    // worked out from the size.
    if (in.U32(), in.U32() != meshes)
        return false;

    const int32_t size = RwD3D9InstanceDataSize(meshes);
    state.entry = static_cast<RwResEntry*>(RwMalloc(sizeof(RwResEntry) + size_t(size), NativeHint));
    if (!state.entry) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "native data");
        return false;
    }
    *state.entry = RwResEntry{{nullptr, nullptr}, size, owner->object, owner->instanceData, RwD3D9DestroyInstanceData};
    RwD3D9InstanceData* data = state.data = RwD3D9EntryInstanceData(state.entry);
    // Zeroing has to come before the next failing return, or the destroy callback would find stray
    // buffer and declaration pointers.
    std::memset(static_cast<void*>(data), 0, size_t(size));
    ByteReader fields(image);
    data->serialNumber = fields.U32();
    data->numMeshes = fields.U32();
    fields.U32();  // index buffer
    data->primitiveType = fields.U32();
    bool present[2];
    // Both records are provisional: the ones in front of the vertex data overwrite them later, and
    // the present flags with them.
    ReadStreamRecord(fields, data->streams[0], present[0]);
    ReadStreamRecord(fields, data->streams[1], present[1]);
    data->useStreamOffsets = RwBool(fields.U32());
    fields.U32();  // declaration
    data->totalIndices = fields.U32();
    data->totalVertices = fields.U32();
    RwD3D9MeshInstance* mesh = RwD3D9InstanceDataMeshes(data);
    for (uint32_t m = 0; m < meshes; ++m, ++mesh) {
        mesh->indexCount = fields.U32();
        mesh->firstVertex = fields.U32();
        // The material index rides in the pointer until the checks are done.
        mesh->material = reinterpret_cast<RpMaterial*>(intptr_t(int32_t(fields.U32())));
        mesh->vertexAlpha = RwBool(fields.U32());
        fields.U32();  // vertex shader
        mesh->vertexShader = nullptr;
        mesh->baseVertex = fields.U32();
        mesh->vertexCount = fields.U32();
        mesh->firstIndex = fields.U32();
        mesh->primitiveCount = fields.U32();
    }
    const bool valid = MeshesValid(data, owner->materials);
    // Pointers again before anything can fail on the way to the destroy callback.
    mesh = RwD3D9InstanceDataMeshes(data);
    for (uint32_t m = 0; m < meshes; ++m, ++mesh) {
        const int32_t index = int32_t(reinterpret_cast<intptr_t>(mesh->material));
        // An index of -1 becomes null, and after failed checks so does every material.
        mesh->material = valid && index >= 0 ? RpMaterialListMaterialAt(owner->materials, index) : nullptr;
    }
    if (!valid)
        return false;

    uint32_t count = 0;
    if (!reader.U32(count) || count == 0 || count > RwD3D9NativeMaxElements)
        return false;
    std::vector<uint8_t> raw;
    if (!reader.Bytes(raw, ElementSize * count))
        return false;
    std::vector<D3DVERTEXELEMENT9> elements(count);
    ByteReader elementBytes(raw);
    for (D3DVERTEXELEMENT9& element : elements) {
        element.Stream = elementBytes.U16();
        element.Offset = elementBytes.U16();
        element.Type = elementBytes.U8();
        element.Method = elementBytes.U8();
        element.Usage = elementBytes.U8();
        element.UsageIndex = elementBytes.U8();
    }
    if (!ReadIndices(reader, data))
        return false;

    // A geometry with more than one morph target gets dynamic buffers; a world sector does not,
    // whatever its count.
    const bool dynamic = !owner->worldSector && owner->morphTargets > 1;
    for (int s = 0; s < 2; ++s) {
        std::vector<uint8_t> record;
        if (!reader.Bytes(record, StreamRecordSize))
            return false;
        ByteReader recordBytes(record);
        ReadStreamRecord(recordBytes, data->streams[s], present[s]);
        if (present[s] && !ReadVertices(reader, data, data->streams[s], dynamic))
            return false;
    }
    if (!present[0] && !present[1])
        return false;
    if (!ElementsValid(elements, data, present) ||
        !RwD3D9CreateVertexDeclarationCached(elements.data(), &data->vertexDeclaration))
        return false;

    const bool twoStreams = present[0] && present[1];
    const RwD3D9VertexStream& only = present[0] ? data->streams[0] : data->streams[1];
    if (twoStreams) {
        const D3DCAPS9* caps = RwD3D9GetCaps();
        if (caps && (caps->DevCaps2 & D3DDEVCAPS2_STREAMOFFSET))
            data->useStreamOffsets = 1;
    } else {
        data->useStreamOffsets = 0;
    }
    mesh = RwD3D9InstanceDataMeshes(data);
    // With one stream its offset is folded into the base vertex: offset 3200, stride 32 and first
    // vertex 10 give 100 + 10 = 110. Two streams may start at different vertices, which a single
    // base cannot express, so their offsets stay out of it.
    for (uint32_t m = 0; m < meshes; ++m, ++mesh)
        mesh->baseVertex = twoStreams ? mesh->firstVertex : only.offset / only.stride + mesh->firstVertex;
    return true;
}

}  // namespace

// Returns the stream with nothing written when the owner has no native instance data, and null on
// failure. The size and declaration checks come before the header; a failure after it leaves a
// partly written chunk.
RwStream* RwD3D9NativeDataWrite(RwStream* stream, const RpMeshOwner* owner) {
    const RwD3D9InstanceData* data = InstanceDataOf(owner);
    if (!data)
        return stream;
    std::vector<D3DVERTEXELEMENT9> elements;
    if (!Elements(data, elements))
        return nullptr;
    const uint64_t payload = PayloadSize(data, uint32_t(elements.size()));
    if (payload > 0x7FFFFFFF || (data->totalIndices != 0 && !data->indexBuffer))
        return nullptr;
    const std::vector<uint8_t> image = Image(data, owner->materials);
    ByteWriter head;
    head.U32(RwD3D9NativeDataPlatform);
    head.U32(uint32_t(image.size()));
    ByteWriter tail;
    tail.U32(uint32_t(elements.size()));
    for (const D3DVERTEXELEMENT9& element : elements) {
        tail.U16(element.Stream);
        tail.U16(element.Offset);
        tail.U8(element.Type);
        tail.U8(element.Method);
        tail.U8(element.Usage);
        tail.U8(element.UsageIndex);
    }
    if (!RwStreamWriteChunkHeader(stream, RwChunkStruct, uint32_t(payload), RwLibraryVersion, RwLibraryBuild) ||
        !WriteBuffer(stream, head.bytes.data(), head.bytes.size()) ||
        !WriteBuffer(stream, image.data(), image.size()) || !WriteBuffer(stream, tail.bytes.data(), tail.bytes.size()))
        return nullptr;
    if (data->totalIndices != 0) {
        void* locked = nullptr;
        if (FAILED(data->indexBuffer->Lock(0, 0, &locked, 0)))
            return nullptr;
        const bool written = locked && WriteBuffer(stream, locked, 2 * uint64_t(data->totalIndices));
        data->indexBuffer->Unlock();
        if (!written)
            return nullptr;
    }
    // A record goes out even for a stream without a buffer, because the reader expects two. The
    // lock starts at the stream's offset, since the buffer may hold other vertices in front of it.
    for (const RwD3D9VertexStream& vertexStream : data->streams) {
        ByteWriter record;
        WriteStreamRecord(record, vertexStream);
        if (!WriteBuffer(stream, record.bytes.data(), record.bytes.size()))
            return nullptr;
        if (!vertexStream.vertexBuffer)
            continue;
        const uint64_t size = VertexBytes(data, vertexStream);
        void* locked = nullptr;
        if (FAILED(vertexStream.vertexBuffer->Lock(vertexStream.offset, uint32_t(size), &locked, D3DLOCK_NOSYSLOCK)))
            return nullptr;
        const bool written = locked && WriteBuffer(stream, locked, size);
        vertexStream.vertexBuffer->Unlock();
        if (!written)
            return nullptr;
    }
    return stream;
}

// Unlike the length stored in the chunk header, this includes the header itself. An owner without
// native data yields 0, matching a write that puts out nothing.
int32_t RwD3D9NativeDataSize(const RpMeshOwner* owner) {
    const RwD3D9InstanceData* data = InstanceDataOf(owner);
    UINT count = 0;
    if (!data || !data->vertexDeclaration || FAILED(data->vertexDeclaration->GetDeclaration(nullptr, &count)))
        return 0;
    return int32_t(RwChunkHeaderSize + PayloadSize(data, count));
}

RwStream* RwD3D9NativeDataRead(RwStream* stream, const RpMeshOwner* owner) {
    uint32_t length = 0, version = 0;
    if (!RwStreamFindChunk(stream, RwChunkStruct, &length, &version))
        return nullptr;
    ChunkReader reader(stream, length);
    uint32_t platform = 0, imageSize = 0;
    if (!reader.U32(platform) || platform != RwD3D9NativeDataPlatform || !reader.U32(imageSize))
        return nullptr;
    ReadState state;
    if (!owner->instanceData || !ReadInstanceData(reader, owner, imageSize, state)) {
        Discard(state);
        return nullptr;
    }
    // The old entry goes once the new one is complete, so a failed read leaves the owner's data as
    // it was. The slot is assigned after the free, so it ends up with the new entry whatever
    // freeing does to it.
    if (*owner->instanceData)
        RwResourcesFreeEntry(*owner->instanceData);
    *owner->instanceData = state.entry;
    return stream;
}

// The call's argument resets owner to its defaults and passes its address, so fields the service
// does not fill keep those defaults. The other wrappers below do the same.
RwStream* RpGeometryNativeDataWrite(RwStream* stream, RpGeometry* geometry) {
    RpMeshOwner owner;
    if (!RpWorldObjects().geometryOwner(geometry, &(owner = RpMeshOwner{})))
        return nullptr;
    return RwD3D9NativeDataWrite(stream, &owner);
}

RwStream* RpWorldSectorNativeDataWrite(RwStream* stream, RpWorldSector* sector) {
    RpMeshOwner owner;
    if (!RpWorldObjects().worldSectorOwner(sector, &(owner = RpMeshOwner{})))
        return nullptr;
    return RwD3D9NativeDataWrite(stream, &owner);
}

// Hands back the geometry in place of the stream; null covers both a missing owner and a failed
// read.
RpGeometry* RpGeometryNativeDataRead(RwStream* stream, RpGeometry* geometry) {
    RpMeshOwner owner;
    if (!RpWorldObjects().geometryOwner(geometry, &(owner = RpMeshOwner{})))
        return nullptr;
    return RwD3D9NativeDataRead(stream, &owner) ? geometry : nullptr;
}

RpWorldSector* RpWorldSectorNativeDataRead(RwStream* stream, RpWorldSector* sector) {
    RpMeshOwner owner;
    if (!RpWorldObjects().worldSectorOwner(sector, &(owner = RpMeshOwner{})))
        return nullptr;
    return RwD3D9NativeDataRead(stream, &owner) ? sector : nullptr;
}

int32_t RpGeometryNativeDataSize(RpGeometry* geometry) {
    RpMeshOwner owner;
    if (!RpWorldObjects().geometryOwner(geometry, &(owner = RpMeshOwner{})))
        return 0;
    return RwD3D9NativeDataSize(&owner);
}

int32_t RpWorldSectorNativeDataSize(RpWorldSector* sector) {
    RpMeshOwner owner;
    if (!RpWorldObjects().worldSectorOwner(sector, &(owner = RpMeshOwner{})))
        return 0;
    return RwD3D9NativeDataSize(&owner);
}
