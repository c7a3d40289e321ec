#pragma once

#include "core/Object.h"
#include "gui/engine/ICustomWidget.h"

#include <cstdint>

namespace QN {
struct CFieldInfo;
}

namespace GGUI {

// The minimap widget of a screen project: draws the map into its rectangle.
// Every minimap widget holds a reference of the shared minimap data.
class CMiniMapCustomWidget final : public QN::IObject, public EGUIX::ICustomWidget {
public:
    static constexpr uint32_t ClassId = 0x98C68876;

    CMiniMapCustomWidget();
    ~CMiniMapCustomWidget() override;
    CMiniMapCustomWidget(const CMiniMapCustomWidget&) = delete;
    CMiniMapCustomWidget& operator=(const CMiniMapCustomWidget&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    void Render(EGUIX::CCustomWidget& widget, const EGUIX::CRectangle& absolute) override;

    static const QN::CFieldInfo* GetFieldTable();
};

// The widget over the minimap: draws the signals and takes the mouse. A left
// press on the diamond goes to the GUI manager's minimap click, a right one
// gives the selection its default commands there (in the selection state),
// Shift with the right button sends a marker to the other players of a
// session. Presses and releases on the diamond are consumed; anything
// outside it passes to the widgets below.
class CMiniMapOverlayCustomWidget final : public QN::IObject, public EGUIX::ICustomWidget {
public:
    static constexpr uint32_t ClassId = 0x6157C1AE;

    CMiniMapOverlayCustomWidget();
    ~CMiniMapOverlayCustomWidget() override;
    CMiniMapOverlayCustomWidget(const CMiniMapOverlayCustomWidget&) = delete;
    CMiniMapOverlayCustomWidget& operator=(const CMiniMapOverlayCustomWidget&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
    void Render(EGUIX::CCustomWidget& widget, const EGUIX::CRectangle& absolute) override;
    bool HandleEvent(EGUIX::CCustomWidget& widget, const QN::CEvent& event, const QN::CEvent& original) override;
    bool CapturesMouseButtons() const override { return true; }

    // The mouse at (x, y) in GUI units over a widget rectangle: whether
    // the press or release of the key data was consumed.
    static bool HandleMouse(const EGUIX::CRectangle& widget, uint32_t eventId, uint32_t keyData, float x, float y,
                            bool shift);

    static const QN::CFieldInfo* GetFieldTable();
};

}  // namespace GGUI
