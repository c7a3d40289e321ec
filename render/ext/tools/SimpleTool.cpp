/*
 * Binds a tool link to an object that answers the required interface, and tells the object when it
 * is a tool host.
 */
#include "render/ext/tools/SimpleTool.h"

#include "render/ext/tools/ToolIds.h"

namespace EToolsManager {

bool CSimpleTool::Bind(QN::IObject* object) {
    if (!object)
        return false;
    if (m_interfaceId != 0 && !object->CastToIdentifier(m_interfaceId))
        return false;
    m_bound = object;
    if (auto* host = static_cast<IToolHost*>(object->CastToIdentifier(ToolHostId)))
        host->OnBound(this);
    return true;
}

void CSimpleTool::Unbind() {
    QN::IObject* former = m_bound;
    if (!former)
        return;
    // Cleared before the host is told, so OnUnbound already sees an unbound link and a nested
    // Unbind returns at once.
    m_bound = nullptr;
    if (auto* host = static_cast<IToolHost*>(former->CastToIdentifier(ToolHostId)))
        host->OnUnbound(this);
}

}  // namespace EToolsManager
