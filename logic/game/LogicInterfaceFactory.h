#pragma once

namespace GGL {

class CGLGUIInterface;
class COPEInterface;

// How the game logic makes and ends its GUI and task-list interfaces, which
// live in a library above it: that library installs the factory from a static
// initialiser. Without one the game logic has no interfaces (null).
struct CLogicInterfaceFactory {
    CGLGUIInterface* (*createGUIInterface)() = nullptr;
    void (*destroyGUIInterface)(CGLGUIInterface* gui) = nullptr;
    COPEInterface* (*createOPEInterface)() = nullptr;
    void (*destroyOPEInterface)(COPEInterface* ope) = nullptr;
};

// Not owned; null removes it.
void SetLogicInterfaceFactory(const CLogicInterfaceFactory* factory);
const CLogicInterfaceFactory* GetLogicInterfaceFactory();

}  // namespace GGL
