/*
 * Makes the choices of the engine start-up: which plug-ins to attach, which adapter and video mode
 * to use, where textures are searched and which reader loads them. The functions keep no state
 * between calls and work from their arguments, constant data and what the engine reports.
 * EngineSubSystemNames yields a list in the form ChooseSubSystem takes, and EnginePluginAttaches
 * one that AttachPluginList can run.
 */
#include "render/ext/EngineStartSteps.h"

#include "core/Log.h"
#include "render/core/RwEngine.h"
#include "render/ext/RwException.h"
#include "render/world/PluginAttach.h"

#include <cstring>
#include <string>

namespace QNRw {

namespace {

// An entry's place decides when it attaches. The text becomes the exception message, so it names
// the call that failed.
constexpr SPluginAttach PluginAttaches[] = {
    {RpWorldPluginAttach, "RpWorldPluginAttach()"},
    {RpMorphPluginAttach, "RpMorphPluginAttach()"},
    {RtAnimInitialize, "RtAnimInitialize()"},
    {RpHAnimPluginAttach, "RpHAnimPluginAttach()"},
    {RpSkinPluginAttach, "RpSkinPluginAttach()"},
    {RpPTankPluginAttach, "RpPTankPluginAttach()"},
    {RpPrtStdPluginAttach, "RpPrtStdPluginAttach()"},
    {RpPrtAdvPluginAttach, "RpPrtAdvPluginAttach()"},
    {RpCollisionPluginAttach, "RpCollisionPluginAttach()"},
    {RpMatFXPluginAttach, "RpMatFXPluginAttach()"},
    {RpUVAnimPluginAttach, "RpUVAnimPluginAttach()"},
    {RpUserDataPluginAttach, "RpUserDataPluginAttach()"},
    {RtCompressedKeyFrameRegister, "RtCompressedKeyFrameRegister()"},
};

}  // namespace

const char AnalysisAdapterName[] = "NVIDIA NVPerfHUD";

std::span<const SPluginAttach> EnginePluginAttaches() {
    return PluginAttaches;
}

// Plug-ins attached before the failing one stay attached; nothing is undone here.
void AttachPluginList(std::span<const SPluginAttach> attaches) {
    for (const SPluginAttach& plugin : attaches)
        if (!plugin.attach())
            throw CRwException(plugin.message, __FILE__, __LINE__);
}

// The position in the list is the adapter number. With the analysis adapter at 1 and 3 the answer
// is 3; with none, `requested` comes back as given.
int32_t ChooseSubSystem(int32_t requested, bool developmentMachine, const std::vector<std::string>& adapterNames) {
    int32_t chosen = requested;
    if (!developmentMachine)
        return chosen;
    // Every adapter is looked at: the last one so named wins.
    for (size_t i = 0; i < adapterNames.size(); ++i) {
        if (adapterNames[i] == AnalysisAdapterName) {
            chosen = int32_t(i);
            QN::Log("\n\nUsing %s sub system...\n\n", AnalysisAdapterName);
        }
    }
    return chosen;
}

std::vector<std::string> EngineSubSystemNames() {
    std::vector<std::string> names;
    const int32_t count = RwEngineGetNumSubSystems();
    for (int32_t i = 0; i < count; ++i) {
        RwSubSystemInfo info{};
        const bool known = RwEngineGetSubSystemInfo(&info, i) != nullptr;
        // An adapter without information still adds an empty name: skipping it would shift the
        // later ones, and ChooseSubSystem would answer the wrong number. strnlen stops at the
        // array's end should the name fill it without a terminator.
        names.emplace_back(known ? std::string(info.name, strnlen(info.name, sizeof info.name)) : std::string());
    }
    return names;
}

int32_t ChooseVideoMode(bool fullScreen, int32_t width, int32_t height, int32_t depth) {
    if (!fullScreen) {
        QN::Log("\n\nUsing video mode 0 (windowed).\n\n");
        return 0;
    }
    const int32_t count = RwEngineGetNumVideoModes();
    std::string offered;
    // Mode 0 stands for windowed, so the search starts at 1.
    for (int32_t i = 1; i < count; ++i) {
        RwVideoMode mode{};
        if (!RwEngineGetVideoModeInfo(&mode, i))
            continue;
        // All three must match exactly, with no nearest fit: a request for 1024 x 768 x 32 does
        // not accept 1024 x 768 x 16.
        if (mode.width == width && mode.height == height && mode.depth == depth) {
            QN::Log("\n\nUsing video mode %i (%i x %i x %i).\n\n", i, width, height, depth);
            return i;
        }
        offered += (offered.empty() ? "" : ", ") + std::to_string(mode.width) + " x " + std::to_string(mode.height) +
                   " x " + std::to_string(mode.depth);
    }
    QN::Log("\n\nThe video mode %i x %i x %i is not offered; the adapter offers %s.\n\n", width, height, depth,
            offered.empty() ? "no full-screen mode" : offered.c_str());
    // Not a mode number, so the caller has to test for it before setting a mode.
    return -1;
}

STextureFolders TextureFolders(int32_t textureResolution) {
    switch (textureResolution) {
    case 0:
        // Two folders joined by a semicolon. The literals live as long as the program, so the
        // caller may keep the pointers and must not free them.
        return {"graphics\\textures\\;graphics\\textures\\terrain\\", "\n\nUsing high resolution textures.\n\n"};
    case 2:
        return {"graphics\\textureslow\\;graphics\\textureslow\\terrain\\", "\n\nUsing low resolution textures.\n\n"};
    default:
        return {"graphics\\texturesmed\\;graphics\\texturesmed\\terrain\\",
                "\n\nUsing medium resolution textures.\n\n"};
    }
}

RwTexture* ReadTexture(const char* name, const char* maskName, const STextureReaders& readers) {
    if (!name || !name[0])
        return nullptr;
    const char* extension = readers.findExtension(name);
    // The comparison is case-sensitive: a file found as ".DDS" goes to the previous reader, as
    // does one the DDS reader answers null for.
    if (extension && std::strcmp(extension, ".dds") == 0)
        if (RwTexture* texture = readers.dds(name, maskName))
            return texture;
    return readers.previous ? readers.previous(name, maskName) : nullptr;
}

}  // namespace QNRw
