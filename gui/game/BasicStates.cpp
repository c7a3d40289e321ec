#include "gui/game/BasicStates.h"

#include "gui/game/Manager.h"
#include "gui/game/StateRegistry.h"
#include "gui/game/ViewHandler.h"
#include "gui/game/ViewServices.h"

#include "logic/engine/GLEGUIInterface.h"
#include "logic/interfaces/GLGUIInterface.h"

namespace GGUI {
namespace {

constexpr int TerrainPick = 3;

class CSelectionPickFilter final : public IPickFilter {
public:
    CSelectionPickFilter(CManager& manager, bool rightClick) : m_manager(manager), m_rightClick(rightClick) {}

    bool Accept(uint32_t id, bool& solid) override {
        EGL::IGLEGUIInterface* engine = m_manager.GetEngineInterface();
        GGL::IGLGUIInterface* logic = m_manager.GetGuiInterface();
        if (!engine || !logic || !engine->IsEntityIDValid(id))
            return false;
        if (logic->IsBuilding(id) || logic->IsConstructionSite(id) || logic->GetResourceTypeOfEntity(id) >= 1) {
            solid = true;
            return true;
        }
        if (logic->IsDorvain(id) || (m_rightClick && (logic->IsAnimal(id) || logic->IsArmedKeg(id)))) {
            solid = false;
            return true;
        }
        return false;
    }

private:
    CManager& m_manager;
    bool m_rightClick;
};

}  // namespace

std::unique_ptr<IPickFilter> MakePickFilter(CManager& manager, bool rightClick) {
    return std::make_unique<CSelectionPickFilter>(manager, rightClick);
}

void CSelectionState::PickRightClickTarget(SCommandTarget& target, int32_t x, int32_t y) {
    target = SCommandTarget{};
    CManager& manager = Manager();
    IViewServices& view = manager.GetViewServices();
    const std::unique_ptr<IPickFilter> filter = MakePickFilter(manager, true);
    target.entity = view.PickEntity(x, y, filter.get());
    float hit[3];
    if (view.PickGround(x, y, TerrainPick, hit)) {
        target.position = {hit[0], hit[1]};
        target.point[0] = hit[0];
        target.point[1] = hit[1];
        target.point[2] = hit[2];
    }
}

GGUI_REGISTER_STATE(GGUI::CSelectionState);
GGUI_REGISTER_STATE(GGUI::CCutsceneState);

}  // namespace GGUI
