#pragma once

#include "core/Object.h"
#include "gui/engine/ICustomWidget.h"

#include <cstdint>

namespace QN {
struct CFieldInfo;
}

namespace GGUI {

// The widget that stands for the 3D view in the in-game screen: every event
// it gets goes to the game GUI's 3D-view handler (in window pixels, with
// whether the view is the GUI engine's current widget), and it draws the
// selection state's rubber band and drag line. When the view stops being the
// current widget, the selection state's drags end. Does nothing without the
// game GUI manager.
class C3DViewCustomWidget final : public QN::IObject, public EGUIX::ICustomWidget {
public:
    static constexpr uint32_t ClassId = 0x7FA7DB06;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    void Render(EGUIX::CCustomWidget& widget, const EGUIX::CRectangle& absolute) override;
    bool HandleEvent(EGUIX::CCustomWidget& widget, const QN::CEvent& event, const QN::CEvent& original) override;
    bool CapturesMouseButtons() const override { return true; }

    static const QN::CFieldInfo* GetFieldTable();
};

}  // namespace GGUI
