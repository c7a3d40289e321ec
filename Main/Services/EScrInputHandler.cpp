/*
 * Wraps a state's EScr input handler in the framework's interface, so that the owner of the
 * returned pointer ends the handler through its own Destroy.
 */
#include "Main/Services/EScrInputHandler.h"

#include "script/InputHandler.h"

namespace Framework {

namespace {

class CEScrInputHandler : public IScriptInputHandler {
public:
    explicit CEScrInputHandler(EScr::CInputHandler* handler) : m_handler(handler) {}
    ~CEScrInputHandler() override { m_handler->Destroy(); }
    // A copy would call Destroy twice on the same handler.
    CEScrInputHandler(const CEScrInputHandler&) = delete;
    CEScrInputHandler& operator=(const CEScrInputHandler&) = delete;

    void PostEvent(const QN::CEvent& event) override { m_handler->PostEvent(event); }

private:
    EScr::CInputHandler* m_handler;
};

}  // namespace

std::unique_ptr<IScriptInputHandler> CreateEScrInputHandler(EScr::CLuaState* state) {
    EScr::CInputHandler* handler = EScr::CreateInputHandler(state);
    // The wrapper uses its pointer unchecked, so it is never built around null.
    if (!handler)
        return nullptr;
    return std::make_unique<CEScrInputHandler>(handler);
}

}  // namespace Framework
