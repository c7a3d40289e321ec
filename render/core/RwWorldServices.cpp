/*
 * Forwards file access and plugin stream operations to services that another subsystem installs at
 * run time. Each kind has a table of function pointers, which starts as a null table and is
 * replaced as a whole by its setter; the public functions only call through the current table. The
 * null entries answer with a failure value and log the absent service once, so callers need no
 * check of their own for an installed service.
 */
#include "render/core/RwWorldServices.h"

#include "core/Log.h"

namespace {

// The caller's flag is set on the first message and is not cleared again, so putting a null
// service back later logs nothing more.
void LogMissing(bool& logged, const char* service) {
    if (logged)
        return;
    QN::Log("Render engine: the %s is not there yet\n", service);
    logged = true;
}

bool g_fileSystemLogged = false;

void NoFileSystem() {
    LogMissing(g_fileSystemLogged, "file-system manager");
}

RtFSFile* NullOpen(const char*, const char*) {
    NoFileSystem();
    return nullptr;
}

uint32_t NullRead(void*, uint32_t, uint32_t, RtFSFile*) {
    NoFileSystem();
    return 0;
}

uint32_t NullWrite(const void*, uint32_t, uint32_t, RtFSFile*) {
    NoFileSystem();
    return 0;
}

int32_t NullSeek(RtFSFile*, int64_t, int32_t) {
    NoFileSystem();
    return -1;
}

RwBool NullIsEOF(RtFSFile*) {
    NoFileSystem();
    // Answers "at the end", so a loop that reads until the end of the file stops at once.
    return 1;
}

int32_t NullClose(RtFSFile*) {
    NoFileSystem();
    return 0;
}

RwBool NullExists(const char*) {
    NoFileSystem();
    return 0;
}

uint32_t NullBytesLeft(RtFSFile*) {
    NoFileSystem();
    return 0;
}

constexpr RwFileSystemService NullFileSystem = {NullOpen,  NullRead,   NullWrite,    NullSeek,
                                                NullIsEOF, NullClose, NullExists, NullBytesLeft};

// Shared by both null stream functions, so whichever is called first writes the only message.
bool g_pluginStreamLogged = false;

int32_t NullSetStreamCallbacks(RwPluginRegistry*, uint32_t, RwPluginDataChunkReadCallBack,
                               RwPluginDataChunkWriteCallBack, RwPluginDataChunkGetSizeCallBack) {
    LogMissing(g_pluginStreamLogged, "plugin stream service");
    return -1;
}

const RwPluginRegistry* NullReadDataChunks(const RwPluginRegistry*, RwStream*, void*) {
    LogMissing(g_pluginStreamLogged, "plugin stream service");
    return nullptr;
}

constexpr RwPluginStreamService NullPluginStream = {NullSetStreamCallbacks, NullReadDataChunks};

// Initialised from constants, so the null entries are in place even for calls made by other files'
// static initialisers.
RwFileSystemService g_fileSystem = NullFileSystem;
RwPluginStreamService g_pluginStream = NullPluginStream;

}  // namespace

void RwSetFileSystemService(const RwFileSystemService* service) {
    // The table is copied, so the caller's record need not outlive the call, and changing it
    // afterwards has no effect here.
    g_fileSystem = service ? *service : NullFileSystem;
}

RtFSFile* FSManagerFileOpen(const char* name, const char* mode) {
    return g_fileSystem.fileOpen(name, mode);
}

uint32_t FSManagerRead(void* buffer, uint32_t itemSize, uint32_t count, RtFSFile* file) {
    return g_fileSystem.read(buffer, itemSize, count, file);
}

uint32_t FSManagerWrite(const void* buffer, uint32_t itemSize, uint32_t count, RtFSFile* file) {
    return g_fileSystem.write(buffer, itemSize, count, file);
}

int32_t FSManagerSeek(RtFSFile* file, int64_t offset, int32_t origin) {
    return g_fileSystem.seek(file, offset, origin);
}

RwBool FSManagerFileIsEOF(RtFSFile* file) {
    return g_fileSystem.isEOF(file);
}

int32_t FSManagerFileClose(RtFSFile* file) {
    return g_fileSystem.fileClose(file);
}

RwBool FSManagerFileExists(const char* name) {
    return g_fileSystem.fileExists(name);
}

uint32_t FSManagerBytesLeft(RtFSFile* file) {
    // The one entry a service may leave null; UINT32_MAX then means that the size cannot be told.
    // The other entries must be set.
    return g_fileSystem.bytesLeft ? g_fileSystem.bytesLeft(file) : UINT32_MAX;
}

void RwSetPluginStreamService(const RwPluginStreamService* service) {
    g_pluginStream = service ? *service : NullPluginStream;
}

int32_t RwPluginRegistrySetStreamCallbacks(RwPluginRegistry* registry, uint32_t pluginID,
                                           RwPluginDataChunkReadCallBack readCB,
                                           RwPluginDataChunkWriteCallBack writeCB,
                                           RwPluginDataChunkGetSizeCallBack getSizeCB) {
    return g_pluginStream.setStreamCallbacks(registry, pluginID, readCB, writeCB, getSizeCB);
}

const RwPluginRegistry* RwPluginRegistryReadDataChunks(const RwPluginRegistry* registry, RwStream* stream,
                                                       void* object) {
    // Passes on the service's answer, which is null on failure and also while the null service is
    // in place.
    return g_pluginStream.readDataChunks(registry, stream, object);
}
