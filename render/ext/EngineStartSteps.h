#pragma once

#include "render/core/RwTexture.h"
#include "render/core/RwTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The decisions of the engine start-up, apart from the engine object so that
// each can be tried on its own.
namespace QNRw {

// A plug-in attach and the message of the exception when it fails.
struct SPluginAttach {
    RwBool (*attach)();
    const char* message;
};

// The engine's plug-ins in the order they are attached.
std::span<const SPluginAttach> EnginePluginAttaches();
// Calls each attach in order; the first that fails throws CRwException with
// its message and the ones after it are not called.
void AttachPluginList(std::span<const SPluginAttach> attaches);

// The name of the performance-analysis adapter, picked on a development machine.
extern const char AnalysisAdapterName[];
// The adapter to use: `requested`, or on a development machine the last
// adapter named AnalysisAdapterName (each one found is logged).
int32_t ChooseSubSystem(int32_t requested, bool developmentMachine, const std::vector<std::string>& adapterNames);
// The adapters' names as the engine lists them.
std::vector<std::string> EngineSubSystemNames();

// The video mode to set: 0 windowed; full screen, the first mode from 1 on
// with the width, height and depth, or -1 when none has them. Logs the
// choice, or the mode asked for with the full-screen modes the adapter offers.
int32_t ChooseVideoMode(bool fullScreen, int32_t width, int32_t height, int32_t depth);

// The image search path and log line of a texture resolution.
struct STextureFolders {
    const char* searchPath;
    const char* logLine;
};
STextureFolders TextureFolders(int32_t textureResolution);

// What the texture read callback reads with.
struct STextureReaders {
    const char* (*findExtension)(const char* name);  // the image-path lookup
    RwTextureCallBackRead dds;
    RwTextureCallBackRead previous;  // may be null
};
// Null for a null or empty name; the DDS reader when the file found has the
// extension ".dds" (exactly) and it reads a texture; else the previous reader.
RwTexture* ReadTexture(const char* name, const char* maskName, const STextureReaders& readers);

}  // namespace QNRw
