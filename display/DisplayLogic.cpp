#include "display/DisplayLogic.h"

#include "display/GlobalsLogic.h"

namespace ED {

IDisplayLogic* CreateDisplayLogic(const SDisplayLogicInit& init) {
    return new CDisplayLogic(init);
}

CDisplayLogic::CDisplayLogic(const SDisplayLogicInit& init)
    : IDisplayLogic(init.engineLogic), m_globals(std::make_unique<CGlobalsLogicEx>(*init.engineLogic)) {}

CDisplayLogic::~CDisplayLogic() = default;

void CDisplayLogic::Render(float time, IDisplayRenderCallbacks* callbacks) {
    m_lastRenderTime = time;
    if (callbacks)
        callbacks->RenderGlobalEffects(time);
}

void CDisplayLogic::Update(int32_t, float gameTime, float realTime) {
    m_lastGameTime = gameTime;
    m_lastRealTime = realTime;
}

}  // namespace ED
