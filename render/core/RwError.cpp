/*
 * Keeps one pending error in the opened engine instance. RwErrorRaise formats and logs an error,
 * then passes it to RwErrorSet, which stores it only while nothing is pending; RwErrorGet hands it
 * out and makes room for the next. All three depend on ErrorState, which answers null until an
 * opened instance holds the block, so an earlier error is logged but not kept.
 */
#include "render/core/RwError.h"

#include "core/Log.h"
#include "render/core/RwEngine.h"

#include <cstdarg>
#include <cstdio>

namespace {

// The error module's block in the opened instance.
struct ErrorGlobals {
    RwError pending;
    int32_t openCount;
    int32_t recording;  // set at the first open, kept until the instance goes
};

constexpr uint32_t ErrorPluginId = 0x40F;
constexpr RwError NoError = {0, RwErrNoError};

int32_t g_errorOffset = -1;

// The block while errors are recorded, else null.
ErrorGlobals* ErrorState() {
    // The state test matters because the static instance has no plugin blocks, so the offset would
    // point outside it.
    if (g_errorOffset < 0 || !g_rwEngineInstance || g_rwEngineInstance->state < RwEngineStateOpened)
        return nullptr;
    auto* globals = static_cast<ErrorGlobals*>(RwEnginePluginBlock(g_errorOffset));
    return globals->recording ? globals : nullptr;
}

void* Open(void* instance, int32_t offset, int32_t) {
    auto* globals = reinterpret_cast<ErrorGlobals*>(static_cast<char*>(instance) + offset);
    globals->pending = NoError;
    globals->recording = 1;
    ++globals->openCount;
    return instance;
}

void* Close(void* instance, int32_t offset, int32_t) {
    auto* globals = reinterpret_cast<ErrorGlobals*>(static_cast<char*>(instance) + offset);
    --globals->openCount;
    return instance;
}

}  // namespace

const RwError* RwErrorSet(const RwError* error) {
    ErrorGlobals* globals = ErrorState();
    if (!globals)
        return error;
    if (globals->pending.pluginID != NoError.pluginID || globals->pending.errorCode != NoError.errorCode)
        return error;
    // RwErrNoMemory raised with plugin id 1 is kept as {0, 0x80000013}, while RwErrTexture,
    // without bit 31, is kept as {1, 22}.
    globals->pending.pluginID = (error->errorCode & 0x80000000u) ? 0 : error->pluginID;
    globals->pending.errorCode = error->errorCode;
    return error;
}

RwError* RwErrorGet(RwError* error) {
    ErrorGlobals* globals = ErrorState();
    if (!globals) {
        *error = NoError;
        return error;
    }
    *error = globals->pending;
    globals->pending = NoError;
    return error;
}

void RwErrorRaise(uint32_t pluginID, uint32_t code, const char* detailFormat, ...) {
    char detail[512] = "";
    if (detailFormat) {
        va_list arguments;
        va_start(arguments, detailFormat);
        // Longer details are cut to 511 characters plus the terminator.
        std::vsnprintf(detail, sizeof(detail), detailFormat, arguments);
        va_end(arguments);
    }
    QN::Log("Render engine error 0x%08x (module 0x%x): %s\n", code, pluginID, detail);
    const RwError error = {pluginID, code};
    RwErrorSet(&error);
}

bool RwErrorPluginAttach() {
    g_errorOffset = RwEngineRegisterPlugin(sizeof(ErrorGlobals), ErrorPluginId, Open, Close);
    return g_errorOffset >= 0;
}
