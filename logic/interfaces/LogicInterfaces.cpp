#include "logic/game/LogicInterfaceFactory.h"
#include "logic/interfaces/CGLGUIInterface.h"
#include "logic/interfaces/GLOPEInterface.h"

namespace GGL {

namespace {

CGLGUIInterface* CreateGUIInterface() {
    return new CGLGUIInterface();
}

void DestroyGUIInterface(CGLGUIInterface* gui) {
    delete gui;
}

COPEInterface* CreateOPEInterface() {
    return new COPEInterface();
}

void DestroyOPEInterface(COPEInterface* ope) {
    delete ope;
}

const CLogicInterfaceFactory g_factory{&CreateGUIInterface, &DestroyGUIInterface, &CreateOPEInterface,
                                       &DestroyOPEInterface};

// The game logic finds its interfaces through the factory from the start.
const struct CFactoryRegistration {
    CFactoryRegistration() { SetLogicInterfaceFactory(&g_factory); }
} g_registration;

}  // namespace

}  // namespace GGL
