/*
 * Passes the display start-up's calls to the engine's global functions, turning their integer
 * results into bool and their records into the framework's own types. Mode queries take one of two
 * paths: an open engine is asked directly, otherwise the answer comes from m_keptModes.
 * RwEngineClose fills that list just before it closes the engine, so the list is only as recent as
 * the last close of an open engine.
 */
#include "Main/Services/RwEngineCalls.h"

#include <cstring>

#include "render/core/RwEngine.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"

namespace Framework {
namespace {

// Inside this namespace the plain name means the framework's record and "::" the engine's; the two
// are separate types, so the fields are copied one by one.
RwVideoMode FromEngine(const ::RwVideoMode& engineMode) {
    RwVideoMode mode;
    mode.width = engineMode.width;
    mode.height = engineMode.height;
    mode.depth = engineMode.depth;
    mode.flags = engineMode.flags;
    mode.refRate = engineMode.refreshRate;
    mode.format = engineMode.format;
    return mode;
}

}  // namespace

// No instance counts as closed, and so does an engine that is initialised but has not reached the
// opened state.
bool CRwEngineCalls::EngineOpen() const {
    return g_rwEngineInstance && g_rwEngineInstance->state >= RwEngineStateOpened;
}

bool CRwEngineCalls::RwEngineInit(const void*, uint32_t flags, uint32_t arenaSize) {
    RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
    // The memory functions stay the platform's.
    return ::RwEngineInit(nullptr, flags, arenaSize) != 0;
}

bool CRwEngineCalls::RwEngineOpen(void* window) {
    RwEngineOpenParams params{window};
    return ::RwEngineOpen(&params) != 0;
}

bool CRwEngineCalls::RwEngineClose() {
    // The modes have to be read before the close, while the queries still reach the engine.
    // Closing an engine that is not open leaves the earlier list as it was.
    if (EngineOpen()) {
        m_keptModes.clear();
        // A count of -1 runs no loop and leaves the list empty.
        const int32_t count = RwEngineGetNumVideoModes();
        for (int32_t i = 0; i < count; ++i) {
            RwVideoMode mode;
            // The result is not checked: a failed query adds a zeroed mode, so list positions
            // still match the engine's indices.
            RwEngineGetVideoModeInfo(mode, i);
            m_keptModes.push_back(mode);
        }
    }
    return ::RwEngineClose() != 0;
}

bool CRwEngineCalls::RwEngineTerm() {
    return ::RwEngineTerm() != 0;
}

int32_t CRwEngineCalls::RwEngineGetNumSubSystems() {
    return ::RwEngineGetNumSubSystems();
}

bool CRwEngineCalls::RwEngineGetSubSystemInfo(RwSubSystemInfo& info, int32_t index) {
    ::RwSubSystemInfo engineInfo{};
    if (!::RwEngineGetSubSystemInfo(&engineInfo, index))
        return false;
    static_assert(sizeof info.name == sizeof engineInfo.name);
    std::memcpy(info.name, engineInfo.name, sizeof info.name);
    // The copy takes the whole array, so the last byte is forced to zero and a name has at most 79
    // characters.
    info.name[sizeof info.name - 1] = 0;
    return true;
}

int32_t CRwEngineCalls::RwEngineGetCurrentSubSystem() {
    return ::RwEngineGetCurrentSubSystem();
}

bool CRwEngineCalls::RwEngineSetSubSystem(int32_t index) {
    return ::RwEngineSetSubSystem(index) != 0;
}

int32_t CRwEngineCalls::RwEngineGetNumVideoModes() {
    // With nothing kept, a closed engine answers 0 here, not -1.
    if (!EngineOpen())
        return static_cast<int32_t>(m_keptModes.size());
    return ::RwEngineGetNumVideoModes();
}

bool CRwEngineCalls::RwEngineGetVideoModeInfo(RwVideoMode& mode, int32_t index) {
    if (!EngineOpen()) {
        if (index < 0 || index >= static_cast<int32_t>(m_keptModes.size()))
            return false;
        mode = m_keptModes[static_cast<size_t>(index)];
        return true;
    }
    ::RwVideoMode engineMode{};
    if (!::RwEngineGetVideoModeInfo(&engineMode, index))
        return false;
    mode = FromEngine(engineMode);
    return true;
}

int32_t CRwEngineCalls::RwEngineGetCurrentVideoMode() {
    // The kept list does not record which mode was current, so a closed engine answers -1.
    return EngineOpen() ? ::RwEngineGetCurrentVideoMode() : -1;
}

}  // namespace Framework
