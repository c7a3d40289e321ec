#pragma once

#include "gui/engine/BaseWidget.h"
#include "gui/engine/WidgetListHandler.h"

#include <vector>

namespace EGUIX {

// A widget holding an ordered list of child widgets (owned). A project's
// children keep the file's order; AddChild and Relayout sort the list by z
// priority, highest first, keeping the order of equal priorities. Hit tests
// and events go through the list in order, drawing in reverse order, so the
// first child is found first and drawn on top. Listens to the widget
// manager once registered, to drop children that are removed.
class CContainerWidget : public CBaseWidget, public IRender, public IWidgetRegistrationCallback {
public:
    static constexpr uint32_t ClassId = 0x55F9D1F6;

    CContainerWidget() = default;
    // Stops listening, then destroys the children.
    ~CContainerWidget() override;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // IRender and the container itself (by its class id) besides the base's.
    void* CastToIdentifier(uint32_t interfaceId) override;
    // Clones the children too.
    CBaseWidget* Clone() const override;
    // Registers itself, then every child, then listens to the manager.
    bool RegisterInManager() override;
    // Drops children that have another mother, relayouts the others, then itself.
    bool Relayout() override;
    void SetName(const char* name) override;
    // Keeps every child inside the new size.
    bool SetPositionAndSize(float x, float y, float w, float h) override;
    uint32_t HitTest(float px, float py, bool children, bool self) override;
    bool ContainsID(uint32_t id) const override;
    bool CapturesMouseButtons() const override { return true; }
    // False when the child has a mother; else keeps it inside, appends,
    // re-sorts and becomes its mother.
    virtual bool AddChild(CBaseWidget* child);
    // False when the container is not the child's mother; else the child
    // leaves the list (owned by the caller again) and has no mother.
    virtual bool RemoveChild(CBaseWidget* child);

    // The children in list order; events go to the first one that takes them.
    uint32_t OnEvent(const QN::CEvent& event, const QN::CEvent& original) override;
    // The children in reverse list order, offset by the absolute position.
    bool Render(const CRectangle& absolute) override;
    // Drops a removed child from the list.
    void OnWidgetChange(uint32_t id, int32_t code) override;

    const std::vector<CBaseWidget*>& GetChildren() const { return m_subWidgets.widgets; }
    // Stable sort by z priority, highest first.
    void SortChildren();
    // After reading: drops empty entries and makes this the mother of every
    // child, down the whole tree.
    void AdoptChildren();

    // The base's members, then "SubWidgets".
    static const QN::CFieldInfo* GetFieldTable();

private:
    // Takes the child out of the list; false when it is not there.
    bool Unlink(const CBaseWidget* child);

    CWidgetListHandler m_subWidgets;
};

}  // namespace EGUIX
