#pragma once

#include "render/core/RwTypes.h"

#include <cstdint>

struct RwStream;
struct SList;
struct RtDict;

// Dictionaries (toolkit id 0x1BF): named, reference-counted entries of one
// kind, described by a schema. One dictionary of each schema may be current,
// so readers of other data can resolve names against it. A dictionary holds
// one reference on each entry. Failures are raised as {0x1BF, code} and
// answered with null; nothing throws.
//
// Dictionary chunk: a struct whose first word is the entry count (any
// further struct bytes are skipped), then that many entry chunks.

constexpr uint32_t RtDictPluginId = 0x1BF;

using RtDictEntryAddRefCallBack = void* (*)(void* entry);
// Drops one reference.
using RtDictEntryDestroyCallBack = RwBool (*)(void* entry);
using RtDictEntryGetNameCallBack = const char* (*)(void* entry);
using RtDictEntryStreamGetSizeCallBack = int32_t (*)(const void* entry);
// A new entry with one reference, from the stream after the entry chunk's header.
using RtDictEntryStreamReadCallBack = void* (*)(RwStream* stream);
// Reads a dictionary of an older version; null when it cannot.
using RtDictStreamReadCompatibilityCallBack = RtDict* (*)(RwStream* stream);
using RtDictEntryStreamWriteCallBack = RwBool (*)(const void* entry, RwStream* stream);

struct RtDictSchema {
    const char* name;
    uint32_t dictChunkType;
    uint32_t entryChunkType;
    uint32_t compatibilityVersion;  // older dictionaries go to the legacy reader
    SList* dictionaries;            // of RtDict*
    RtDict* current;
    RtDictEntryAddRefCallBack addRefCB;
    RtDictEntryDestroyCallBack destroyCB;
    RtDictEntryGetNameCallBack getNameCB;
    RtDictEntryStreamGetSizeCallBack streamGetSizeCB;
    RtDictEntryStreamReadCallBack streamReadCB;
    RtDictStreamReadCompatibilityCallBack streamReadCompatibilityCB;  // null: older versions are refused
    RtDictEntryStreamWriteCallBack streamWriteCB;
};

struct RtDict {
    RtDictSchema* schema;
    SList* entries;  // of entry pointers, in read or add order
};

// Error codes of the toolkit (common codes besides).
constexpr uint32_t RtDictErrNoLegacyReader = 1;
// A dictionary of more entries than this is refused.
constexpr int32_t RtDictMaxEntries = 1 << 20;

// Creates the list of dictionaries and clears the current one; null on no memory.
RtDictSchema* RtDictSchemaInit(RtDictSchema* schema);
// Destroys the list of dictionaries, not the dictionaries.
RwBool RtDictSchemaDestruct(RtDictSchema* schema);
// Null clears it.
void RtDictSchemaSetCurrentDict(RtDictSchema* schema, RtDict* dictionary);
RtDict* RtDictSchemaGetCurrentDict(const RtDictSchema* schema);
// An empty dictionary on the schema's list; null with {0x1BF, 0x80000013} on no memory.
RtDict* RtDictSchemaCreateDict(RtDictSchema* schema);
// Clears the current dictionary when it is this one, leaves the schema's list
// (the last dictionary takes its place) and drops the entries' references.
RwBool RtDictDestroy(RtDict* dictionary);
// Appends with one more reference; null on no memory.
void* RtDictAddEntry(RtDict* dictionary, void* entry);
// The first entry whose name equals `name` exactly; null when none.
void* RtDictFindNamedEntry(RtDict* dictionary, const char* name);
int32_t RtDictGetNumEntries(const RtDict* dictionary);
void* RtDictGetEntry(const RtDict* dictionary, int32_t index);
// The stream is after the dictionary chunk's header; `length` is the chunk's
// (a memory stream bounds it by what it holds). Null, and no dictionary,
// when an entry cannot be read, the count does not fit the chunk, or the
// version is older than the schema reads.
RtDict* RtDictSchemaStreamReadDict(RtDictSchema* schema, RwStream* stream, uint32_t length = UINT32_MAX);
// The whole dictionary chunk, header included; null when a write failed.
const RtDict* RtDictStreamWrite(const RtDict* dictionary, RwStream* stream);
// The chunk's length without its header; -1 when an entry has no size.
int32_t RtDictStreamGetSize(const RtDict* dictionary);
