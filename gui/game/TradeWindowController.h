#pragma once

#include "core/Object.h"
#include "gui/engine/ICustomWidget.h"

#include <cstdint>

namespace QN {
struct CFieldInfo;
}

namespace GGUI {

// Fills the trade window's rows once a frame with the first six tributes
// offered to the controlled player: who offers it, its text and an accept
// button that pays it. Draws nothing.
class CTradeWindowControllerCustomWidget final : public QN::IObject, public EGUIX::ICustomWidget {
public:
    static constexpr uint32_t ClassId = 0x69246616;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    void Render(EGUIX::CCustomWidget&, const EGUIX::CRectangle&) override {}
    // The per-frame update fills the rows; being shown empties "TradeWindowInfoWidget". Never consumes.
    bool HandleEvent(EGUIX::CCustomWidget& widget, const QN::CEvent& event, const QN::CEvent& original) override;

    static void UpdateRows();

    static const QN::CFieldInfo* GetFieldTable();
};

}  // namespace GGUI
