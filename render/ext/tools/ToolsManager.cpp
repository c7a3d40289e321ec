/*
 * Starts and stops the tools against one process-wide record of flags. Startup runs the input
 * start, then the application's camera class maker if one is installed, then asks for the camera
 * handler, and sets its mark last. Stopping clears the running marks but keeps the memory of which
 * runtime classes were made, so a later start makes none of them twice. Nothing here takes a lock.
 */
#include "render/ext/tools/ToolsManager.h"

#include "render/ext/tools/AcceleratorsManager.h"
#include "render/ext/tools/CameraTools.h"
#include "render/ext/tools/InputHandler.h"
#include "render/ext/tools/ToolRuntimeClass.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace EToolsManager {
namespace {

struct SToolsStart {
    bool started = false;
    bool inputStarted = false;
    bool inputClassesMade = false;
    bool appCameraClassMade = false;
    void (*appCameraClassMaker)() = nullptr;
};

SToolsStart& Start() {
    static SToolsStart start;
    return start;
}

}  // namespace

// Demangles the type's name, or falls back to the raw name when that fails. A leading keyword is
// cut off, so "class CFoo" becomes "CFoo".
std::string ToolTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle hands back a malloc'ed buffer, so it must be released with free, not delete.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     &std::free);
    const std::string name = status == 0 && demangled ? demangled.get() : type.name();
    for (const char* keyword : {"class ", "struct "}) {
        if (name.rfind(keyword, 0) == 0)
            return name.substr(std::strlen(keyword));
    }
    return name;
}

bool StartInputTools() {
    SToolsStart& start = Start();
    if (start.inputStarted)
        return false;
    if (!start.inputClassesMade) {
        // Live to the end of the process, as the class factory's entries.
        new CToolRuntimeClass<CInputHandler>(nullptr, nullptr);
        new CToolRuntimeClass<CAcceleratorsManager>(nullptr, nullptr);
        start.inputClassesMade = true;
    }
    start.inputStarted = true;
    return true;
}

bool StopInputTools() {
    SToolsStart& start = Start();
    if (!start.inputStarted)
        return false;
    start.inputStarted = false;
    return true;
}

bool Startup() {
    SToolsStart& start = Start();
    if (start.started)
        return false;
    // The answer is ignored: the input tools may already run through an earlier call of their own,
    // and Startup goes on either way.
    StartInputTools();
    if (!start.appCameraClassMade && start.appCameraClassMaker) {
        start.appCameraClassMaker();
        start.appCameraClassMade = true;
    }
    ERwTools::GetCameraHandler();
    start.started = true;
    return true;
}

bool Shutdown() {
    SToolsStart& start = Start();
    if (!start.started)
        return false;
    StopInputTools();
    start.started = false;
    return true;
}

void SetAppCameraClassMaker(void (*maker)()) {
    SToolsStart& start = Start();
    start.appCameraClassMaker = maker;
    // Installed after the tools started: made now, still once.
    if (start.started && !start.appCameraClassMade && maker) {
        maker();
        start.appCameraClassMade = true;
    }
}

}  // namespace EToolsManager
