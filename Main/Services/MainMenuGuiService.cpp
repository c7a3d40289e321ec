#include "Main/Services/MainMenuGuiService.h"

#include "gui/game/scripting/GDScripting.h"

namespace Framework {
namespace {

// The table "GUI" of the main menu: the statistics window's functions.
class CGameGuiStaticScripting : public IServiceObject {
public:
    explicit CGameGuiStaticScripting(EScr::CLuaState* state) : m_scripting(state) {}

private:
    CGGUIStaticScripting m_scripting;
};

class CGameGuiService final : public IGameGuiService {
public:
    std::unique_ptr<IServiceObject> RegisterStaticScripting(EScr::CLuaState* state) override {
        return std::make_unique<CGameGuiStaticScripting>(state);
    }
};

}  // namespace

std::unique_ptr<IGameGuiService> CreateMainMenuGuiService() {
    return std::make_unique<CGameGuiService>();
}

}  // namespace Framework
