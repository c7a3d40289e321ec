/*
 * Keeps at most one game logic registered: Create makes it, GetEngine hands out the same object
 * through its engine interface, and destroying it frees the slot.
 */
#include "Main/NullGameLogic.h"

#include "logic/engine/Handlers.h"

namespace GGL {

namespace {

CNullGameLogic* s_current = nullptr;

}  // namespace

CGameLogicFactory CNullGameLogic::Factory() {
    return CGameLogicFactory{&CNullGameLogic::Create, &CNullGameLogic::GetEngine};
}

IGLGameLogic* CNullGameLogic::Create(const SGameLogicInitData&) {
    if (s_current)
        return nullptr;
    s_current = new CNullGameLogic;
    return s_current;
}

EGL::IEngineLogic* CNullGameLogic::GetEngine() {
    return s_current;
}

CNullGameLogic::~CNullGameLogic() {
    // Lets Create succeed again; an instance constructed directly leaves the registered one alone.
    if (s_current == this)
        s_current = nullptr;
}

void CNullGameLogic::PrintProfile(char* buffer, size_t size) {
    if (buffer && size > 0)
        buffer[0] = '\0';
}

void CNullGameLogic::AddEventHandler(uint32_t, EGL::IGLEHandler<QN::CEvent, void>* handler) {
    // Takes ownership: the handler is gone when this returns.
    delete handler;
}

}  // namespace GGL
