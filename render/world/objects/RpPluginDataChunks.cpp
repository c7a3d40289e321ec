/*
 * Reads, writes, measures and skips the extension chunk that follows an object in a stream. The
 * registry's linked list drives all of it: reading looks up the entry for each sub-chunk's id,
 * while writing and measuring walk the entries and ask each for its size. The callbacks get the
 * entry's offset and size so that they can find their data in the object.
 * RpPluginDataChunksInstall hands the reader and the callback setter to the engine core, which
 * reaches them through that service.
 */
#include "render/world/objects/RpPluginDataChunks.h"

#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwStream.h"
#include "render/core/RwWorldServices.h"
#include "render/world/objects/RpPluginStreams.h"

namespace {

const RwPluginRegistryEntry* Find(const RwPluginRegistry* registry, uint32_t pluginID) {
    for (const RwPluginRegistryEntry* entry = registry->first; entry; entry = entry->next)
        if (entry->pluginID == pluginID)
            return entry;
    return nullptr;
}

// Reads one sub-chunk of `left` remaining bytes and counts it off; false on failure.
bool ReadSubChunk(const RwPluginRegistry* registry, RwStream* stream, void* object, uint32_t& left) {
    uint32_t type = 0;
    uint32_t length = 0;
    // The count is tested before the header is read and before anything is subtracted, because it
    // is unsigned and would wrap round to a huge value.
    if (left < RwChunkHeaderSize || !RwStreamReadChunkHeader(stream, &type, &length, nullptr, nullptr)) {
        RwErrorRaise(0, RwErrStreamRead, "extension sub-chunk header");
        return false;
    }
    left -= RwChunkHeaderSize;
    // With 20 bytes left after the header, a length of 24 fails, while a length of 20 brings the
    // count to 0 and ends the caller's loop.
    if (length > left) {
        RwErrorRaise(0, RwErrStreamRead, "extension sub-chunk 0x%x of %u bytes in %u", type, length, left);
        return false;
    }
    left -= length;
    const RwPluginRegistryEntry* entry = Find(registry, type);
    // The count goes by the header's length and not by the stream position, so a read callback
    // must consume exactly that many bytes; otherwise the next header is read from the wrong
    // place.
    if (entry && entry->readCB)
        return entry->readCB(stream, int32_t(length), object, entry->offset, entry->size) != nullptr;
    // Data of an unknown plug-in, or of one without a read callback, is passed over and is no
    // error.
    return length == 0 || RwStreamSkip(stream, length) != nullptr;
}

}  // namespace

const RwPluginRegistry* RpRegistryReadDataChunks(const RwPluginRegistry* registry, RwStream* stream,
                                                 void* object) {
    uint32_t left = 0;
    if (!RwStreamFindChunk(stream, RwChunkExtension, &left, nullptr))
        return nullptr;
    // A failure part way leaves in the object whatever the earlier callbacks have already stored;
    // nothing is rolled back here.
    while (left > 0)
        if (!ReadSubChunk(registry, stream, object, left))
            return nullptr;
    // These run only after the last sub-chunk, and also for plug-ins that had none in the stream,
    // so a plug-in can finish its data or set defaults. An empty extension chunk comes straight
    // here.
    for (const RwPluginRegistryEntry* entry = registry->first; entry; entry = entry->next)
        if (entry->alwaysCB && !entry->alwaysCB(object, entry->offset, entry->size))
            return nullptr;
    return registry;
}

int32_t RwPluginRegistryGetSize(const RwPluginRegistry* registry, const void* object) {
    int32_t total = 0;
    for (const RwPluginRegistryEntry* entry = registry->first; entry; entry = entry->next) {
        if (!entry->getSizeCB)
            continue;
        const int32_t size = entry->getSizeCB(object, entry->offset, entry->size);
        // A size of 0 or less adds nothing, not even a header. Sizes of 8, 0 and 20 give 28 bytes
        // plus two headers.
        if (size > 0)
            total += int32_t(RwChunkHeaderSize) + size;
    }
    return total;
}

const RwPluginRegistry* RwPluginRegistryWriteDataChunks(const RwPluginRegistry* registry, RwStream* stream,
                                                        const void* object) {
    // The total goes into the chunk header before any data, so the size callbacks are asked twice.
    // They must give the same answer both times, and each write callback must write exactly that
    // many bytes.
    const int32_t total = RwPluginRegistryGetSize(registry, object);
    if (!RwStreamWriteChunkHeader(stream, RwChunkExtension, uint32_t(total), RwLibraryVersion, RwLibraryBuild))
        return nullptr;
    for (const RwPluginRegistryEntry* entry = registry->first; entry; entry = entry->next) {
        if (!entry->getSizeCB || !entry->writeCB)
            continue;
        const int32_t size = entry->getSizeCB(object, entry->offset, entry->size);
        if (size <= 0)
            continue;
        if (!RwStreamWriteChunkHeader(stream, entry->pluginID, uint32_t(size), RwLibraryVersion, RwLibraryBuild) ||
            !entry->writeCB(stream, size, object, entry->offset, entry->size)) {
            RwErrorRaise(0, RwErrStreamWrite, "extension sub-chunk 0x%x", entry->pluginID);
            return nullptr;
        }
    }
    return registry;
}

const RwPluginRegistry* RwPluginRegistrySkipDataChunks(const RwPluginRegistry* registry, RwStream* stream) {
    uint32_t left = 0;
    if (!RwStreamFindChunk(stream, RwChunkExtension, &left, nullptr))
        return nullptr;
    while (left > 0) {
        uint32_t length = 0;
        // The order of the tests matters: the subtraction in the last one cannot wrap because the
        // first has already ruled out a count smaller than a header.
        if (left < RwChunkHeaderSize || !RwStreamReadChunkHeader(stream, nullptr, &length, nullptr, nullptr) ||
            length > left - RwChunkHeaderSize) {
            RwErrorRaise(0, RwErrStreamRead, "extension sub-chunk beyond its chunk");
            return nullptr;
        }
        left -= RwChunkHeaderSize + length;
        if (length && !RwStreamSkip(stream, length))
            return nullptr;
    }
    return registry;
}

const RwPluginRegistry* RwPluginRegistryInvokeRights(const RwPluginRegistry* registry, uint32_t pluginID,
                                                     void* object, uint32_t extraData) {
    const RwPluginRegistryEntry* entry = Find(registry, pluginID);
    // A missing plug-in, a missing callback and an answer of 0 or less all look the same to the
    // caller: null.
    if (!entry || !entry->rightsCB || entry->rightsCB(object, entry->offset, entry->size, extraData) <= 0)
        return nullptr;
    return registry;
}

int32_t RwPluginRegistrySetStreamAlwaysCallBack(RwPluginRegistry* registry, uint32_t pluginID,
                                                RwPluginDataChunkAlwaysCallBack callback) {
    return RpRegistrySetStreamAlwaysCallBack(registry, pluginID, callback);
}

int32_t RwPluginRegistrySetStreamRightsCallBack(RwPluginRegistry* registry, uint32_t pluginID,
                                                RwPluginDataChunkRightsCallBack callback) {
    return RpRegistrySetStreamRightsCallBack(registry, pluginID, callback);
}

void RpPluginDataChunksInstall() {
    // Static, so that the pointer handed to the core stays valid after this function returns.
    static constexpr RwPluginStreamService service = {RpRegistrySetStreamCallbacks,
                                                      RpRegistryReadDataChunks};
    RwSetPluginStreamService(&service);
}
