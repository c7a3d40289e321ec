/*
 * Keeps the process-wide table of keyframe schemes that animations are created from. Registration
 * copies a record in, lookup returns the address of the table's entry, and both initializing the
 * toolkit and stopping the engine empty the table, so schemes are registered after
 * RtAnimInitialize.
 */
#include "render/world/anim/RtAnim.h"

#include "render/core/RwEngine.h"
#include "render/core/RwError.h"

namespace {

// The registered schemes by value, in registration order.
struct SchemeTable {
    // A fixed array, so entries handed out by RtAnimGetScheme do not move as others are added.
    RtAnimKeyFrameScheme schemes[RtAnimMaxSchemes];
    int32_t count = 0;
};

SchemeTable g_table;

void* AnimSchemeEngineStart(void* instance, int32_t, int32_t) {
    return instance;
}

void* AnimSchemeEngineStop(void* instance, int32_t, int32_t) {
    // The records stay in place until new registrations overwrite them from slot 0, so scheme
    // pointers must not be carried over a stop.
    g_table.count = 0;
    return instance;
}

RtAnimKeyFrameScheme* Find(int32_t id) {
    for (int32_t i = 0; i < g_table.count; ++i)
        if (g_table.schemes[i].customType == id)
            return &g_table.schemes[i];
    return nullptr;
}

}  // namespace

RwBool RtAnimInitialize() {
    // A new engine instance starts with no schemes, also after one that never started.
    g_table.count = 0;
    return RwEngineRegisterPlugin(0, RtAnimPluginId, AnimSchemeEngineStart, AnimSchemeEngineStop) >= 0;
}

RwBool EngineAnimRegisterScheme(const RtAnimKeyFrameScheme* scheme) {
    // Tested first, so a known id is also reported as table full once 16 are registered.
    if (g_table.count == RtAnimMaxSchemes) {
        RwErrorRaise(RtAnimPluginId, RtAnimErrSchemeTableFull, "keyframe scheme 0x%x: table full",
                     unsigned(scheme->customType));
        return 0;
    }
    if (Find(scheme->customType)) {
        RwErrorRaise(RtAnimPluginId, RtAnimErrDuplicateScheme, "keyframe scheme 0x%x registered twice",
                     unsigned(scheme->customType));
        return 0;
    }
    g_table.schemes[g_table.count++] = *scheme;
    return 1;
}

RtAnimKeyFrameScheme* RtAnimGetScheme(int32_t id) {
    RtAnimKeyFrameScheme* scheme = Find(id);
    if (!scheme)
        RwErrorRaise(RtAnimPluginId, RtAnimErrNoScheme, "no keyframe scheme 0x%x", unsigned(id));
    return scheme;
}
