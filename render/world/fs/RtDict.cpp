/*
 * Manages dictionaries of entry pointers whose kind is described by a schema, which supplies the
 * callbacks for references, names and streaming. RtDictSchemaInit comes first: it makes the list
 * in which each new dictionary is recorded, and without that list none can be created. A
 * dictionary holds one reference to each entry, taken in RtDictAddEntry and given back in
 * RtDictDestroy. The schema's current dictionary is a plain pointer that keeps nothing alive.
 */
#include "render/world/fs/RtDict.h"

#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"
#include "render/world/fs/SList.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t ListHint(const RtDictSchema* schema) {
    return schema->dictChunkType | RwHintLifetimeEngine;
}

uint32_t DictHint(const RtDictSchema* schema) {
    return schema->dictChunkType | RwHintLifetimeObject;
}

// What the stream has left, at most what the caller says the chunk holds.
uint32_t Available(const RwStream* stream, uint32_t length) {
    return std::min(length, RwStreamBytesLeft(stream));
}

// Also destroys the partly filled dictionary, which gives back the references to entries already
// added. The null result lets callers return it directly.
RtDict* ReadFail(RtDict* dictionary, const char* what, int32_t value) {
    RwErrorRaise(0, RwErrStreamRead, "dictionary: %s %d", what, value);
    if (dictionary)
        RtDictDestroy(dictionary);
    return nullptr;
}

// Reads the struct's count and skips what else it holds.
bool ReadCount(RwStream* stream, uint32_t structLength, int32_t& count) {
    // A struct shorter than 4 bytes cannot hold the count, and refusing it keeps the subtraction
    // below from wrapping.
    if (structLength < 4 || !RwStreamReadInt32(stream, &count, 4))
        return false;
    return structLength == 4 || RwStreamSkip(stream, structLength - 4);
}

}  // namespace

RtDictSchema* RtDictSchemaInit(RtDictSchema* schema) {
    schema->dictionaries = SListCreate(sizeof(RtDict*), ListHint(schema));
    schema->current = nullptr;
    return schema->dictionaries ? schema : nullptr;
}

// Frees the list only; dictionaries still alive are not destroyed. RtDictDestroy still works on
// them, since it skips the search when the list is null.
RwBool RtDictSchemaDestruct(RtDictSchema* schema) {
    if (schema->dictionaries)
        SListDestroy(schema->dictionaries);
    schema->dictionaries = nullptr;
    schema->current = nullptr;
    return 1;
}

void RtDictSchemaSetCurrentDict(RtDictSchema* schema, RtDict* dictionary) {
    schema->current = dictionary;
}

RtDict* RtDictSchemaGetCurrentDict(const RtDictSchema* schema) {
    return schema->current;
}

RtDict* RtDictSchemaCreateDict(RtDictSchema* schema) {
    auto* dictionary = static_cast<RtDict*>(RwMalloc(sizeof(RtDict), DictHint(schema)));
    if (!dictionary) {
        RwErrorRaise(RtDictPluginId, RwErrNoMemory, "dictionary of %s", schema->name);
        return nullptr;
    }
    dictionary->schema = schema;
    dictionary->entries = SListCreate(sizeof(void*), DictHint(schema));
    // The slot in the schema's list is taken last, so a failure before it leaves no trace of the
    // dictionary there.
    auto** slot = dictionary->entries && schema->dictionaries
                      ? static_cast<RtDict**>(SListGetNewEntry(schema->dictionaries, ListHint(schema)))
                      : nullptr;
    if (!slot) {
        if (dictionary->entries)
            SListDestroy(dictionary->entries);
        RwFree(dictionary);
        return nullptr;
    }
    *slot = dictionary;
    return dictionary;
}

RwBool RtDictDestroy(RtDict* dictionary) {
    RtDictSchema* schema = dictionary->schema;
    // Cleared first, or the schema would go on naming freed memory.
    if (schema->current == dictionary)
        schema->current = nullptr;
    if (SList* list = schema->dictionaries) {
        auto** all = static_cast<RtDict**>(SListGetArray(list));
        for (int32_t i = 0; i < list->count; ++i)
            if (all[i] == dictionary) {
                // The last pointer fills the gap, so the order is not kept: taking A out of A, B,
                // C leaves C, B.
                all[i] = all[list->count - 1];
                SListRemoveEntries(list, 1);
                break;
            }
    }
    // The entries go before the list that holds their pointers.
    for (int32_t i = 0; i < dictionary->entries->count; ++i)
        schema->destroyCB(RtDictGetEntry(dictionary, i));
    SListDestroy(dictionary->entries);
    RwFree(dictionary);
    return 1;
}

void* RtDictAddEntry(RtDict* dictionary, void* entry) {
    // The slot comes before the reference, so when there is no room the entry's reference count is
    // untouched.
    auto** slot = static_cast<void**>(SListGetNewEntry(dictionary->entries, DictHint(dictionary->schema)));
    if (!slot)
        return nullptr;
    *slot = entry;
    return dictionary->schema->addRefCB(entry);
}

// A linear search with exact, case-sensitive comparison; of several entries with the same name the
// first in the list is found.
void* RtDictFindNamedEntry(RtDict* dictionary, const char* name) {
    for (int32_t i = 0; i < dictionary->entries->count; ++i) {
        void* entry = RtDictGetEntry(dictionary, i);
        if (std::strcmp(dictionary->schema->getNameCB(entry), name) == 0)
            return entry;
    }
    return nullptr;
}

int32_t RtDictGetNumEntries(const RtDict* dictionary) {
    return dictionary->entries->count;
}

void* RtDictGetEntry(const RtDict* dictionary, int32_t index) {
    // The list hands back the address of a slot, and the slot holds the entry's pointer.
    return *static_cast<void**>(SListGetEntry(dictionary->entries, index));
}

RtDict* RtDictSchemaStreamReadDict(RtDictSchema* schema, RwStream* stream, uint32_t length) {
    uint32_t structLength = 0;
    uint32_t version = 0;
    if (!RwStreamFindChunk(stream, RwChunkStruct, &structLength, &version))
        return ReadFail(nullptr, "no struct, version", int32_t(version));
    // The compatibility reader takes over after the struct chunk's header has been read, with the
    // struct's contents still ahead in the stream.
    if (version < schema->compatibilityVersion) {
        if (schema->streamReadCompatibilityCB)
            return schema->streamReadCompatibilityCB(stream);
        RwErrorRaise(RtDictPluginId, RtDictErrNoLegacyReader, "%s dictionary of version 0x%x", schema->name,
                     version);
        return nullptr;
    }
    // What follows the struct must hold a header for every entry.
    const uint32_t left = Available(stream, length);
    int32_t count = 0;
    if (structLength > left || !ReadCount(stream, structLength, count))
        return ReadFail(nullptr, "struct cut short, length", int32_t(structLength));
    // The count is known not to be negative before the cast, and the subtraction cannot wrap
    // because a struct longer than `left` was refused above. With 100 bytes left and a struct of
    // 4, the 96 remaining allow 8 headers of 12 bytes, so a count of 9 fails.
    if (count < 0 || count > RtDictMaxEntries || uint64_t(count) * RwChunkHeaderSize > left - structLength)
        return ReadFail(nullptr, "entry count", count);
    RtDict* dictionary = RtDictSchemaCreateDict(schema);
    if (!dictionary)
        return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        if (!RwStreamFindChunk(stream, schema->entryChunkType, nullptr, nullptr))
            return ReadFail(dictionary, "no chunk for entry", i);
        void* entry = schema->streamReadCB(stream);
        if (!entry)
            return ReadFail(dictionary, "unreadable entry", i);
        // The dictionary keeps one reference; the reader's own is dropped.
        const bool added = RtDictAddEntry(dictionary, entry) != nullptr;
        // Done before `added` is looked at, so the reader's reference is given up on failure too.
        schema->destroyCB(entry);
        if (!added)
            return ReadFail(dictionary, "no room for entry", i);
    }
    return dictionary;
}

int32_t RtDictStreamGetSize(const RtDict* dictionary) {
    // Summed in 64 bits so that a total beyond INT32_MAX is noticed at the end and answered with
    // -1. Two entries of 100 bytes give 16 + 2 x 112 = 240.
    int64_t size = RwChunkHeaderSize + 4;
    for (int32_t i = 0; i < dictionary->entries->count; ++i) {
        const int32_t entry = dictionary->schema->streamGetSizeCB(RtDictGetEntry(dictionary, i));
        if (entry < 0)
            return -1;
        size += RwChunkHeaderSize + entry;
    }
    return size > INT32_MAX ? -1 : int32_t(size);
}

const RtDict* RtDictStreamWrite(const RtDict* dictionary, RwStream* stream) {
    // The chunk header needs the total up front. A size of -1 stops the write before the first
    // byte is out.
    const int32_t size = RtDictStreamGetSize(dictionary);
    const int32_t count = dictionary->entries->count;
    if (size < 0 ||
        !RwStreamWriteChunkHeader(stream, dictionary->schema->dictChunkType, uint32_t(size), RwLibraryVersion,
                                  RwLibraryBuild) ||
        !RwStreamWriteChunkHeader(stream, RwChunkStruct, 4, RwLibraryVersion, RwLibraryBuild) ||
        !RwStreamWriteInt32(stream, &count, 4))
        return nullptr;
    // No entry header is written here although the size counts one for each, so streamWriteCB has
    // to write it along with the contents.
    for (int32_t i = 0; i < count; ++i)
        if (!dictionary->schema->streamWriteCB(RtDictGetEntry(dictionary, i), stream))
            return nullptr;
    return dictionary;
}
