/*
 * Keeps a list of named, typed arrays inside objects of the registered classes and carries it
 * through construction, copying, streaming and destruction. RegisterOn gives each class the same
 * callbacks, which find the list by the byte offset its registration returned. Read works through
 * one BoundedReader shared with ReadText and ReadElements, while Size and Write walk the same
 * layout and must agree on its length. A failed read or copy leaves a list that
 * RpUserDataListClear can still free, which is why counts are set early and tables are zeroed
 * before they are filled. The frame lookups depend on RpUserDataPluginAttach having stored the
 * frame offset.
 */
#include "render/world/userdata/RpUserData.h"

#include "render/core/RpGeometry.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwCamera.h"
#include "render/core/RwChunk.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9WorldDriver.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/objects/RpPluginStreams.h"
#include "render/world/objects/RwTextureStream.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t ReadHint = 0x30000 | RpPluginIdUserData;
constexpr uint32_t CopyHint = 0x30002;

// Only the frame offset is kept, because the public lookups serve frames alone; the lists of other
// classes are reached through the offset passed to their callbacks. Negative means not registered.
int32_t g_frameOffset = -1;
int32_t g_starts = 0;

// The offset must come from the registration of the object's own class, since nothing here checks
// it.
RpUserDataList* ListOf(void* object, int32_t offset) {
    return reinterpret_cast<RpUserDataList*>(static_cast<uint8_t*>(object) + offset);
}

const RpUserDataList* ListOf(const void* object, int32_t offset) {
    return ListOf(const_cast<void*>(object), offset);
}

// The text must not be null, as strlen reads it at once; callers test for that first. The caller
// owns the copy, and null means memory ran out.
char* CopyText(const char* text, uint32_t hint) {
    const size_t length = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(RwMalloc(length, hint));
    if (copy)
        std::memcpy(copy, text, length);
    return copy;
}

// Relies on format still being the one data was allocated for: with rpSTRINGUSERDATA, each element
// is itself an owned block and has to go before the table that points to it. Null elements are
// skipped, so a half-filled string table can be freed too.
void FreeArray(RpUserDataArray& array) {
    if (array.name)
        RwFree(array.name);
    array.name = nullptr;
    if (array.format == rpSTRINGUSERDATA && array.data)
        for (int32_t i = 0; i < array.numElements; ++i)
            if (char* text = static_cast<char**>(array.data)[i])
                RwFree(text);
    if (array.data)
        RwFree(array.data);
    array.data = nullptr;
}

// Bytes left in the sub-chunk: every count is checked against them before it allocates.
class BoundedReader {
public:
    // A negative length counts as zero, so it cannot turn into a huge unsigned budget.
    BoundedReader(RwStream* stream, int32_t length) : m_stream(stream), m_left(length > 0 ? uint32_t(length) : 0) {}

    bool Int(int32_t* value) { return Bytes(value, 4); }
    bool Bytes(void* target, uint64_t bytes) {
        // The size is compared in 64 bits, before any narrowing, so the subtraction below cannot
        // wrap.
        if (bytes > m_left) {
            RwErrorRaise(0, RwErrStreamRead, "user data beyond its chunk");
            return false;
        }
        m_left -= uint32_t(bytes);
        // A request for zero bytes succeeds without touching the stream.
        if (bytes && RwStreamRead(m_stream, target, uint32_t(bytes)) != bytes) {
            RwErrorRaise(0, RwErrStreamRead, "user data");
            return false;
        }
        return true;
    }
    // Whether `count` items of at least `each` bytes can still come: inside the chunk and the stream.
    bool Holds(int32_t count, uint32_t each) const {
        // The sign is tested first because a negative count would become enormous as unsigned. The
        // product is taken in 64 bits: 0x40000000 items of 4 bytes would wrap to 0 in 32 bits and
        // seem to fit.
        return count >= 0 && uint64_t(count) * each <= m_left && RwStreamHolds(m_stream, uint64_t(count), each);
    }
    uint32_t Left() const { return m_left; }

private:
    RwStream* m_stream;
    uint32_t m_left;
};

// A zero-terminated text of `length` stored bytes; one is added when the stream left it out.
bool ReadText(BoundedReader& reader, int32_t length, char** text) {
    *text = nullptr;
    // A missing text is no error: it consumes nothing beyond its length word and stays null.
    if (length <= 0)
        return true;
    if (!reader.Holds(length, 1)) {
        RwErrorRaise(0, RwErrStreamRead, "user data text of %d bytes", length);
        return false;
    }
    *text = static_cast<char*>(RwMalloc(size_t(length) + 1, ReadHint));
    if (!*text)
        return false;
    (*text)[length] = 0;
    // The block is already in *text, so if this read fails the array that owns the pointer still
    // frees it. The terminator sits one past the stored bytes: a stored length of 4 allocates 5
    // and zeroes index 4.
    return reader.Bytes(*text, uint64_t(length));
}

// Expects format and numElements to be filled in already and data to be null.
bool ReadElements(BoundedReader& reader, RpUserDataArray& array) {
    if (array.format != rpINTUSERDATA && array.format != rpREALUSERDATA && array.format != rpSTRINGUSERDATA) {
        RwErrorRaise(0, RwErrStreamRead, "user data format %u", array.format);
        return false;
    }
    // Four bytes is the least an element takes in any format: an integer or real is one word, and
    // a string has at least its length word.
    if (!reader.Holds(array.numElements, 4)) {
        RwErrorRaise(0, RwErrStreamRead, "%d user data elements", array.numElements);
        // With no data behind it, the count goes back to zero so that loops over the elements find
        // none.
        array.numElements = 0;
        return false;
    }
    if (array.numElements == 0)
        return true;
    // Memory and stream sizes differ for strings: three of them need three pointers here, 24 bytes
    // where pointers take 8, but may occupy only 12 bytes in the stream.
    const size_t bytes = size_t(array.numElements) * (array.format == rpSTRINGUSERDATA ? sizeof(char*) : 4);
    array.data = RwMalloc(bytes, ReadHint);
    if (!array.data) {
        array.numElements = 0;
        return false;
    }
    // FreeArray walks all numElements pointers, so those not yet read must be null when a later
    // string fails.
    std::memset(array.data, 0, bytes);
    if (array.format != rpSTRINGUSERDATA)
        return reader.Bytes(array.data, uint64_t(array.numElements) * 4);
    auto** strings = static_cast<char**>(array.data);
    for (int32_t i = 0; i < array.numElements; ++i) {
        int32_t length = 0;
        if (!reader.Int(&length) || !ReadText(reader, length, &strings[i]))
            return false;
    }
    return true;
}

// Copy and Read clear the list before filling it, so it has to be a valid empty list from the
// start.
void* Construct(void* object, int32_t offset, int32_t) {
    *ListOf(object, offset) = RpUserDataList{0, nullptr};
    return object;
}

void* Destruct(void* object, int32_t offset, int32_t) {
    RpUserDataListClear(ListOf(object, offset));
    return object;
}

// Makes a deep copy into a record whose name and data are null, since neither is reset when the
// source lacks it. On failure the record keeps what was copied so far and stays freeable.
bool CopyArray(RpUserDataArray& to, const RpUserDataArray& from) {
    to.format = from.format;
    to.numElements = from.numElements;
    if (from.name && !(to.name = CopyText(from.name, CopyHint)))
        return false;
    if (!from.data)
        return true;
    const bool known = from.format >= rpINTUSERDATA && from.format <= rpSTRINGUSERDATA;
    // An unknown format has no element size, so nothing of its data is copied. The one-byte
    // minimum below still gives a non-null pointer, so the copy counts as having data just as its
    // source does.
    const size_t bytes = known ? size_t(from.numElements) * (from.format == rpSTRINGUSERDATA ? sizeof(char*) : 4) : 0;
    to.data = RwMalloc(bytes ? bytes : 1, CopyHint);
    if (!to.data) {
        to.numElements = 0;
        return false;
    }
    if (from.format != rpSTRINGUSERDATA) {
        std::memcpy(to.data, from.data, bytes);
        return true;
    }
    std::memset(to.data, 0, bytes);
    for (int32_t i = 0; i < from.numElements; ++i) {
        const char* text = static_cast<char* const*>(from.data)[i];
        if (text && !(static_cast<char**>(to.data)[i] = CopyText(text, CopyHint)))
            return false;
    }
    return true;
}

// Source and destination must be different objects, because the destination's list is freed before
// the source is read.
void* Copy(void* destination, const void* source, int32_t offset, int32_t) {
    RpUserDataList* to = ListOf(destination, offset);
    const RpUserDataList* from = ListOf(source, offset);
    RpUserDataListClear(to);
    if (from->numArrays <= 0)
        return destination;
    to->arrays = static_cast<RpUserDataArray*>(RwCalloc(size_t(from->numArrays), sizeof(RpUserDataArray)));
    if (!to->arrays)
        return nullptr;
    // Set before the arrays are copied, so that after a failure a clear covers all the records;
    // RwCalloc left the untouched ones null.
    to->numArrays = from->numArrays;
    for (int32_t i = 0; i < from->numArrays; ++i)
        if (!CopyArray(to->arrays[i], from->arrays[i]))
            return nullptr;
    return destination;
}

// Replaces whatever the object held. On failure it returns null and the arrays read so far stay in
// the list.
RwStream* Read(RwStream* stream, int32_t length, void* object, int32_t offset, int32_t) {
    RpUserDataList* list = ListOf(object, offset);
    RpUserDataListClear(list);
    BoundedReader reader(stream, length);
    int32_t count = 0;
    // Each array takes at least its name length, format and element count.
    if (!reader.Int(&count) || !reader.Holds(count, 12)) {
        RwErrorRaise(0, RwErrStreamRead, "user data array count %d", count);
        return nullptr;
    }
    if (count > 0) {
        list->arrays = static_cast<RpUserDataArray*>(RwCalloc(size_t(count), sizeof(RpUserDataArray)));
        if (!list->arrays)
            return nullptr;
        list->numArrays = count;
    }
    for (int32_t i = 0; i < count; ++i) {
        RpUserDataArray& array = list->arrays[i];
        int32_t nameLength = 0;
        int32_t format = 0;
        if (!reader.Int(&nameLength) || !ReadText(reader, nameLength, &array.name) || !reader.Int(&format) ||
            !reader.Int(&array.numElements))
            return nullptr;
        array.format = uint32_t(format);
        if (!ReadElements(reader, array))
            return nullptr;
    }
    // Bytes left after the last array are skipped, so the stream ends up at the end of the chunk.
    return reader.Left() == 0 || RwStreamSkip(stream, reader.Left()) ? stream : nullptr;
}

// Null gives 0 and an empty text gives 1 for its terminator, which keeps the two apart in the
// stream.
int32_t TextSize(const char* text) {
    return text ? int32_t(std::strlen(text)) + 1 : 0;
}

// Mirrors WriteArray: 4 bytes of name length, the name, then 8 for format and count. An array
// named "ab" with two integers takes 4 + 3 + 8 + 8 = 23 bytes. A string array without data still
// takes one zero length word per element.
int32_t ArraySize(const RpUserDataArray& array) {
    int32_t size = 4 + TextSize(array.name) + 8;
    if (array.format == rpINTUSERDATA || array.format == rpREALUSERDATA)
        return size + 4 * array.numElements;
    if (array.format == rpSTRINGUSERDATA)
        for (int32_t i = 0; i < array.numElements; ++i)
            size += 4 + (array.data ? TextSize(static_cast<char* const*>(array.data)[i]) : 0);
    return size;
}

int32_t Size(const void* object, int32_t offset, int32_t) {
    const RpUserDataList* list = ListOf(object, offset);
    int32_t size = 0;
    for (int32_t i = 0; i < list->numArrays; ++i)
        if (list->arrays[i].format != rpNAUSERDATAFORMAT)
            size += ArraySize(list->arrays[i]);
    // The 4 is the array count word, left out when there is no array to write.
    return size > 0 ? size + 4 : 0;
}

bool WriteText(RwStream* stream, const char* text) {
    const int32_t length = TextSize(text);
    return RwStreamWriteInt32(stream, &length, 4) && (length == 0 || RwStreamWrite(stream, text, uint32_t(length)));
}

bool WriteArray(RwStream* stream, const RpUserDataArray& array) {
    const int32_t header[2] = {int32_t(array.format), array.numElements};
    if (!WriteText(stream, array.name) || !RwStreamWriteInt32(stream, header, sizeof(header)))
        return false;
    // Empty arrays never touch data, which may be null for them. Integers and reals go through
    // separate stream calls although both take 4 bytes.
    switch (array.format) {
    case rpINTUSERDATA:
        return array.numElements == 0 || RwStreamWriteInt32(stream, static_cast<const int32_t*>(array.data),
                                                            uint32_t(array.numElements) * 4);
    case rpREALUSERDATA:
        return array.numElements == 0 || RwStreamWriteReal(stream, static_cast<const float*>(array.data),
                                                           uint32_t(array.numElements) * 4);
    case rpSTRINGUSERDATA:
        for (int32_t i = 0; i < array.numElements; ++i)
            if (!WriteText(stream, array.data ? static_cast<char* const*>(array.data)[i] : nullptr))
                return false;
        return true;
    default:
        RwErrorRaise(0, RwErrStreamWrite, "user data format %u", array.format);
        return false;
    }
}

RwStream* Write(RwStream* stream, int32_t, const void* object, int32_t offset, int32_t) {
    const RpUserDataList* list = ListOf(object, offset);
    int32_t written = 0;
    // Counts with the same test as the loop below; if the two differed, a reader would expect more
    // or fewer arrays than follow.
    for (int32_t i = 0; i < list->numArrays; ++i)
        written += list->arrays[i].format != rpNAUSERDATAFORMAT;
    if (!RwStreamWriteInt32(stream, &written, 4))
        return nullptr;
    for (int32_t i = 0; i < list->numArrays; ++i)
        if (list->arrays[i].format != rpNAUSERDATAFORMAT && !WriteArray(stream, list->arrays[i]))
            return nullptr;
    return stream;
}

void* UserDataEngineStart(void* instance, int32_t, int32_t) {
    ++g_starts;
    return instance;
}

void* UserDataEngineStop(void* instance, int32_t, int32_t) {
    --g_starts;
    return instance;
}

using RegisterFn = int32_t (*)(int32_t, uint32_t, RwPluginObjectConstructor, RwPluginObjectDestructor,
                               RwPluginObjectCopy);
using StreamFn = int32_t (*)(uint32_t, RwPluginDataChunkReadCallBack, RwPluginDataChunkWriteCallBack,
                             RwPluginDataChunkGetSizeCallBack);

// The stream callbacks are registered only once the extension has its place in the object, and a
// failure of either step gives -1.
int32_t RegisterOn(RegisterFn add, StreamFn streams) {
    const int32_t offset = add(sizeof(RpUserDataList), RpPluginIdUserData, Construct, Destruct, Copy);
    if (offset < 0 || streams(RpPluginIdUserData, Read, Write, Size) < 0)
        return -1;
    return offset;
}

}  // namespace

RwBool RpUserDataPluginAttach() {
    // The size is 0 because the engine extension stores nothing in the engine; it exists to keep
    // g_starts.
    if (RwEngineRegisterPlugin(0, RpPluginIdUserData, UserDataEngineStart, UserDataEngineStop) < 0 ||
        RegisterOn(RpGeometryRegisterPlugin, RpGeometryRegisterPluginStream) < 0)
        return 0;
    // World sectors exist only once the world plug-in has installed their registry.
    if (RpWorldObjects().worldSectorRegistry &&
        RegisterOn(RpWorldSectorRegisterPlugin, RpWorldSectorRegisterPluginStream) < 0)
        return 0;
    g_frameOffset = RegisterOn(RwFrameRegisterPlugin, RwFrameRegisterPluginStream);
    if (g_frameOffset < 0 || RegisterOn(RwCameraRegisterPlugin, RwCameraRegisterPluginStream) < 0 ||
        RegisterOn(LightRegisterPlugin, LightSetStreamCallbacks) < 0 ||
        RegisterOn(MaterialRegisterPlugin, MaterialSetStreamCallbacks) < 0 ||
        RegisterOn(RwTextureRegisterPlugin, RwTextureSetStreamCallbacks) < 0)
        return 0;
    return 1;
}

RpUserDataList* RpUserDataFrameGetList(RwFrame* frame) {
    return g_frameOffset < 0 ? nullptr : ListOf(frame, g_frameOffset);
}

// This can be smaller than numArrays, so it is no bound for RpUserDataFrameGetArray: with three
// records of which the second has no data, it gives 2, yet index 2 is valid.
int32_t RpUserDataFrameCountArrays(RwFrame* frame) {
    const RpUserDataList* list = RpUserDataFrameGetList(frame);
    int32_t count = 0;
    for (int32_t i = 0; list && i < list->numArrays; ++i)
        count += list->arrays[i].data != nullptr;
    return count;
}

// The pointer goes into the list's own block, so RpUserDataListAddStrings or a clear can make it
// stale.
RpUserDataArray* RpUserDataFrameGetArray(RwFrame* frame, int32_t index) {
    RpUserDataList* list = RpUserDataFrameGetList(frame);
    return list && index >= 0 && index < list->numArrays ? &list->arrays[index] : nullptr;
}

const char* RpUserDataArrayGetName(const RpUserDataArray* array) {
    return array->name;
}

uint32_t RpUserDataArrayGetFormat(const RpUserDataArray* array) {
    return array->format;
}

int32_t RpUserDataArrayGetNumElements(const RpUserDataArray* array) {
    return array->numElements;
}

const char* RpUserDataArrayGetString(const RpUserDataArray* array, int32_t index) {
    return static_cast<char* const*>(array->data)[index];
}

// The key is matched as a plain prefix: "effect=" on "effect=glow" returns "glow", while "effect"
// would return "=glow" and also match "effects=1". The result points into the stored string and
// belongs to the list.
const char* RpUserDataFrameFindProperty(RwFrame* frame, const char* key) {
    const size_t keyLength = std::strlen(key);
    const RpUserDataList* list = RpUserDataFrameGetList(frame);
    for (int32_t i = 0; list && i < list->numArrays; ++i) {
        const RpUserDataArray& array = list->arrays[i];
        // Arrays of another name or format are passed over, and the search goes on through further
        // arrays of the right name if the first holds no match.
        if (array.format != rpSTRINGUSERDATA || !array.data || !array.name ||
            std::strcmp(array.name, RpUserPropertiesName) != 0)
            continue;
        for (int32_t j = 0; j < array.numElements; ++j) {
            const char* text = RpUserDataArrayGetString(&array, j);
            if (text && std::strncmp(text, key, keyLength) == 0)
                return text + keyLength;
        }
    }
    return nullptr;
}

RwBool RpUserDataListAddStrings(RpUserDataList* list, const char* name, const char* const* strings, int32_t count) {
    // The result goes to a local first, so the old block and its count stay valid when the
    // reallocation fails.
    auto* arrays = static_cast<RpUserDataArray*>(
        RwRealloc(list->arrays, size_t(list->numArrays + 1) * sizeof(RpUserDataArray), ReadHint));
    if (!arrays)
        return 0;
    list->arrays = arrays;
    RpUserDataArray& array = arrays[list->numArrays++];
    // The new room is uninitialised, and CopyArray needs null pointers to start from.
    array = RpUserDataArray{nullptr, rpSTRINGUSERDATA, count, nullptr};
    // Wraps the caller's arguments as a record so that CopyArray can do the work; the casts drop
    // const, but the source is only read.
    RpUserDataArray source{const_cast<char*>(name), rpSTRINGUSERDATA, count,
                           const_cast<char**>(strings)};
    return CopyArray(array, source);
}

// Ends with an empty list, so clearing twice does no harm and the list can be filled again.
void RpUserDataListClear(RpUserDataList* list) {
    for (int32_t i = 0; i < list->numArrays; ++i)
        FreeArray(list->arrays[i]);
    if (list->arrays)
        RwFree(list->arrays);
    *list = RpUserDataList{0, nullptr};
}

int32_t RpUserDataStartCount() {
    return g_starts;
}
