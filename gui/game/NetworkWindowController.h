#pragma once

#include "core/Object.h"
#include "gui/engine/ICustomWidget.h"

#include <cstdint>

namespace QN {
struct CFieldInfo;
}
namespace ENetworkX {
class CAccessInterface;
}
namespace ENetworkVexlink {
class CAccessInterface;
}

namespace GGUI {

// Shows the network window's row of each player that takes part over the
// network, and the kick button that only the host sees for the humans of
// other machines, once a frame. Draws nothing.
class CNetworkWindowControllerCustomWidget final : public QN::IObject, public EGUIX::ICustomWidget {
public:
    static constexpr uint32_t ClassId = 0x9915CE26;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    void Render(EGUIX::CCustomWidget&, const EGUIX::CRectangle&) override {}
    // The per-frame update runs UpdateRows with the running sessions; never consumes.
    bool HandleEvent(EGUIX::CCustomWidget& widget, const QN::CEvent& event, const QN::CEvent& original) override;

    // "NetworkWindowPlayer<p>" and "NetworkWindowPlayer<p>KickButton" for
    // players 1-8; without a multiplayer session every one is hidden.
    static void UpdateRows(ENetworkX::CAccessInterface* network, ENetworkVexlink::CAccessInterface* online);

    static const QN::CFieldInfo* GetFieldTable();
};

}  // namespace GGUI
