#pragma once

#include "gui/engine/ContainerWidget.h"

namespace EGUIX {

// A screen project: the root of a GUI read from one XML file. Its children
// are root widgets (one per screen or page) covering the whole screen; the
// current root widget is the one shown and given input. With the engine's
// all-roots flag set, hit tests and drawing go over every root instead.
class CProjectWidget : public CContainerWidget {
public:
    static constexpr uint32_t ClassId = 0x5CA15E96;
    // The whole screen in GUI units.
    static const CRectangle FullScreen;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // A project cannot be cloned: null.
    CBaseWidget* Clone() const override { return nullptr; }
    // Full screen first, then as a container.
    bool Relayout() override;
    // The child takes the project's rectangle first.
    bool AddChild(CBaseWidget* child) override;
    uint32_t HitTest(float px, float py, bool children, bool self) override;
    // The current root widget at full screen; false without one or when it does not draw.
    bool Render(const CRectangle& rectangle) override;
    // Draws the widget tree within the project's rectangle.
    bool Render();
    void OnWidgetChange(uint32_t id, int32_t code) override;

    // False when no child has the id; else shows that child and makes it current.
    bool SetCurrentRootWidget(uint32_t id);
    // The child that is the current root widget; null when none.
    CBaseWidget* GetCurrentRootWidget() const;
    uint32_t GetCurrentRootWidgetID() const { return m_currentRootWidget; }

    // The container's members, then "CurrentRootWidget".
    static const QN::CFieldInfo* GetFieldTable();

private:
    uint32_t m_currentRootWidget = 0;
};

}  // namespace EGUIX
