#include "logic/game/GLGameLogic.h"

#include "core/Log.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"

namespace GGL {

bool CGLGameLogic::Save(const char* folder) {
    if (m_engine->Save(folder))
        return true;
    QN::Log("The game was not saved whole into %s\n", folder ? folder : "");
    return false;
}

bool CGLGameLogic::Load(const char* folder) {
    if (!m_engine->Load(folder))
        return false;
    m_engine->GetEntityManager().AttachAllBehaviors();
    if (EGL::CGLEEffectManager* effects = EGL::GetEffectManager())
        effects->NotifyLoadedAll();
    return true;
}

void CGLGameLogic::GetSyncChecksum(uint32_t* checksum) {
    if (checksum)
        m_engine->ComputeChecksum(*checksum);
}

}  // namespace GGL
