/*
 * Frames a chunk whose body length is known only once the body has been written.
 */
#include "render/world/objects/RpPluginWriting.h"

#include "render/core/RwChunk.h"
#include "render/core/RwMemory.h"

bool RpWriteChunk(RwStream* stream, uint32_t type, const std::function<bool(RwStream*)>& write) {
    RwMemory empty = {nullptr, 0};
    RwStream* scratch = RwStreamOpen(RwStreamKindMemory, RwStreamAccessWrite, &empty);
    if (!scratch)
        return false;
    const bool body = write(scratch);
    RwMemory written = {nullptr, 0};
    // Closing comes before the result of the body is tested, because it hands over the buffer that
    // must be freed whether or not the body succeeded.
    RwStreamClose(scratch, &written);
    const bool ok = body && RwStreamWriteChunkHeader(stream, type, written.length, RwLibraryVersion, RwLibraryBuild) &&
                    (written.length == 0 || RwStreamWrite(stream, written.start, written.length));
    if (written.start)
        RwFree(written.start);
    return ok;
}
