#pragma once

#include "core/Object.h"
#include "gui/engine/Rectangle.h"
#include "gui/engine/WidgetInterfaces.h"

#include <cstdint>

namespace EGUIX {

class CContainerWidget;

// The base of every widget: a rectangle relative to its mother widget in
// GUI units, a name (its id in the widget manager's name table, 0 for none),
// a shown flag, a z priority and a group. Widgets are made by the class
// factory when a project is read, registered once the whole tree is read,
// and unregister themselves when destroyed. Every operation that needs the
// widget manager does nothing without it. Never throws.
class CBaseWidget : public QN::IObject, public IOnEvent {
public:
    static constexpr uint32_t ClassId = 0x18736A06;

    CBaseWidget() = default;
    CBaseWidget(const CBaseWidget&) = delete;
    CBaseWidget& operator=(const CBaseWidget&) = delete;
    // Unregisters the widget.
    ~CBaseWidget() override;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // IOnEvent; widgets that draw also answer IRender.
    void* CastToIdentifier(uint32_t interfaceId) override;
    // A copy with every field but id and mother id (0); not registered. Owned by the caller.
    virtual CBaseWidget* Clone() const;
    // Registers under the widget's id; false when the id's slot holds a widget.
    virtual bool RegisterInManager();
    // Keeps its rectangle inside the mother again and re-sorts the mother's children.
    virtual bool Relayout();
    // Takes the id of the name (0 when a registered widget holds it) and
    // joins its mother again under it.
    virtual void SetName(const char* name);
    // Kept inside the mother when there is one; true when that changed it.
    virtual bool SetPositionAndSize(float x, float y, float w, float h);
    // False when unchanged; else tells the widget itself and the manager's listeners.
    virtual bool SetShown(bool shown);
    // The id of the widget found at the point (relative to the widget's own
    // position); `children` asks containers to search their children,
    // `self` lets a container answer itself. 0 when none.
    virtual uint32_t HitTest(float px, float py, bool children, bool self);
    // Whether the id is the widget's own or (for containers) a descendant's.
    virtual bool ContainsID(uint32_t id) const;
    // Whether a button press on the widget captures the mouse.
    virtual bool CapturesMouseButtons() const { return false; }

    // The widget's id when force-to-handle-mouse-events is set and the event
    // is a mouse event other than a move; else 0.
    uint32_t OnEvent(const QN::CEvent& event, const QN::CEvent& original) override;

    // The rectangle with the positions of every mother up to the root added.
    CRectangle GetAbsoluteRectangle() const;
    // The mother as a container; null without one.
    CContainerWidget* GetMotherContainer() const;

    uint32_t GetID() const { return m_id; }
    // Sets the id without registering (the reader and the tests).
    void SetID(uint32_t id) { m_id = id; }
    const CRectangle& GetRectangle() const { return m_rectangle; }
    void SetRectangle(const CRectangle& rectangle) { m_rectangle = rectangle; }
    bool IsShown() const { return m_shown; }
    float GetZPriority() const { return m_zPriority; }
    void SetZPriority(float z) { m_zPriority = z; }
    uint32_t GetMotherID() const { return m_motherId; }
    void SetMotherID(uint32_t id) { m_motherId = id; }
    uint32_t GetGroup() const { return m_group; }
    void SetGroup(uint32_t group) { m_group = group; }
    bool GetForceToHandleMouseEvents() const { return m_forceToHandleMouseEvents; }
    void SetForceToHandleMouseEvents(bool flag) { m_forceToHandleMouseEvents = flag; }
    bool GetForceToNeverBeFound() const { return m_forceToNeverBeFound; }
    void SetForceToNeverBeFound(bool flag) { m_forceToNeverBeFound = flag; }
    int32_t GetUserVariable(int index) const { return m_userVariables[index & 1]; }
    void SetUserVariable(int index, int32_t value) { m_userVariables[index & 1] = value; }

    // "Name", "Rectangle", "IsShown", "ZPriority", "MotherID", "Group",
    // "ForceToHandleMouseEventsFlag", "ForceToNeverBeFoundFlag".
    static const QN::CFieldInfo* GetFieldTable();

protected:
    // Copies every field but id and mother id: what Clone needs.
    void CopyFieldsFrom(const CBaseWidget& other);

private:
    int32_t m_userVariables[2] = {0, 0};
    uint32_t m_id = 0;
    CRectangle m_rectangle{0.0f, 0.0f, 1.0f, 1.0f};
    bool m_shown = true;
    float m_zPriority = 0.0f;
    uint32_t m_motherId = 0;
    uint32_t m_group = 0;
    bool m_forceToHandleMouseEvents = false;
    bool m_forceToNeverBeFound = false;
};

// Whether a class's field table is the widget base's or derives from it.
bool IsWidgetFieldTable(const QN::CFieldInfo* table);

}  // namespace EGUIX
