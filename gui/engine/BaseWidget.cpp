/*
 * Gives widgets their shared behaviour: placement, visibility, hit testing, naming and the field
 * table. Widgets refer to their mother by id, not by pointer, and look her up in the widget
 * manager when needed, so a missing manager or an unknown id mostly acts like having no mother.
 * Rectangles are relative to the mother, and absolute positions are summed on demand. The id ties
 * a widget to its manager slot, so a rename has to leave the manager and the mother and then join
 * both again.
 */
#include "gui/engine/BaseWidget.h"

#include "core/ClassFactory.h"
#include "core/InputEvent.h"
#include "core/TypeHandler.h"
#include "gui/engine/ContainerWidget.h"
#include "gui/engine/GuiEvents.h"
#include "gui/engine/WidgetManager.h"
#include "gui/engine/WidgetNameHandlers.h"

namespace EGUIX {

namespace {

// Mothers followed at most: a tree deeper than a project file can be is a cycle.
constexpr int MaxMotherChain = 512;

}  // namespace

QN_REGISTER_CLASS(EGUIX::CBaseWidget);

CBaseWidget::~CBaseWidget() {
    // The manager may already be gone. Widgets that were never registered, such as fresh clones,
    // make this call too.
    if (CWidgetManager* manager = CWidgetManager::GetInstance())
        manager->Unregister(this, m_id);
}

void* CBaseWidget::CastToIdentifier(uint32_t interfaceId) {
    if (interfaceId == IOnEvent::InterfaceId)
        return static_cast<IOnEvent*>(this);
    return nullptr;
}

CBaseWidget* CBaseWidget::Clone() const {
    auto* copy = new CBaseWidget();
    copy->CopyFieldsFrom(*this);
    return copy;
}

// A field added to the class must be added here as well, or clones silently get its default.
void CBaseWidget::CopyFieldsFrom(const CBaseWidget& other) {
    m_userVariables[0] = other.m_userVariables[0];
    m_userVariables[1] = other.m_userVariables[1];
    m_rectangle = other.m_rectangle;
    m_shown = other.m_shown;
    m_zPriority = other.m_zPriority;
    m_group = other.m_group;
    m_forceToHandleMouseEvents = other.m_forceToHandleMouseEvents;
    m_forceToNeverBeFound = other.m_forceToNeverBeFound;
}

bool CBaseWidget::RegisterInManager() {
    CWidgetManager* manager = CWidgetManager::GetInstance();
    return manager && manager->Register(this, m_id);
}

// Applies the widget's own rectangle again, which pulls it back inside when the mother has shrunk.
// Always returns true, whether or not anything moved.
bool CBaseWidget::Relayout() {
    const CRectangle r = m_rectangle;
    SetPositionAndSize(r.x, r.y, r.w, r.h);
    if (CContainerWidget* mother = GetMotherContainer())
        mother->SortChildren();
    return true;
}

void CBaseWidget::SetName(const char* name) {
    CWidgetManager* manager = CWidgetManager::GetInstance();
    if (!manager)
        return;
    // Unregistering makes the mother drop the widget from its children.
    CContainerWidget* mother = GetMotherContainer();
    // Must run while m_id still holds the old id, and after the mother was fetched, since she can
    // no longer be found once the link is dropped.
    manager->Unregister(this, m_id);
    m_id = manager->GetOrCreateID(name);
    RegisterInManager();
    if (mother) {
        // Cleared so that AddChild meets a widget without a mother and not one that seems to be
        // her child already.
        m_motherId = 0;
        mother->AddChild(this);
    }
}

bool CBaseWidget::SetPositionAndSize(float x, float y, float w, float h) {
    CRectangle wanted(x, y, w, h);
    bool changed = false;
    if (m_motherId) {
        CWidgetManager* manager = CWidgetManager::GetInstance();
        if (CBaseWidget* mother = manager ? manager->GetWidget(m_motherId) : nullptr) {
            const CRectangle& outer = mother->GetRectangle();
            // The limits start at (0, 0) because the position is relative: a mother at (100, 50)
            // sized 200 x 100 allows 0..200 by 0..100. When she can't be looked up, the rectangle
            // is stored as given.
            changed = wanted.KeepInside(CRectangle(0.0f, 0.0f, outer.w, outer.h));
        }
    }
    m_rectangle = wanted;
    return changed;
}

bool CBaseWidget::SetShown(bool shown) {
    if (m_shown == shown)
        return false;
    // Set before anyone is told, so that handlers see the new state and a nested call with the
    // same value returns at once.
    m_shown = shown;
    const QN::CEvent event(shown ? EventShown : EventHidden);
    OnEvent(event, event);
    if (CWidgetManager* manager = CWidgetManager::GetInstance())
        manager->Notify(m_id, shown ? WidgetShown : WidgetHidden);
    return true;
}

uint32_t CBaseWidget::HitTest(float px, float py, bool, bool) {
    if (m_forceToNeverBeFound || !m_shown)
        return 0;
    // The point is relative to the widget, so the position is left out of the test. A widget with
    // id 0 can't be found, as its id reads as a miss.
    return CRectangle(0.0f, 0.0f, m_rectangle.w, m_rectangle.h).Contains(px, py) ? m_id : 0;
}

bool CBaseWidget::ContainsID(uint32_t id) const {
    return id == m_id;
}

uint32_t CBaseWidget::OnEvent(const QN::CEvent& event, const QN::CEvent&) {
    if (m_forceToHandleMouseEvents && event.GetClassIdentifier() == QN::CMouseEvent::ClassId &&
        event.GetEventType() != QN::EventMouseMove)
        return m_id;
    return 0;
}

// A widget at (5, 5) in a mother at (10, 20) in a root at (100, 0) gives (115, 25); the size is
// unchanged. A mother that is not registered ends the walk with the sum so far, and the step limit
// ends it when the mother ids form a cycle.
CRectangle CBaseWidget::GetAbsoluteRectangle() const {
    CRectangle absolute = m_rectangle;
    CWidgetManager* manager = CWidgetManager::GetInstance();
    uint32_t motherId = m_motherId;
    for (int step = 0; manager && motherId && step < MaxMotherChain; ++step) {
        const CBaseWidget* mother = manager->GetWidget(motherId);
        if (!mother)
            break;
        absolute.x += mother->m_rectangle.x;
        absolute.y += mother->m_rectangle.y;
        motherId = mother->m_motherId;
    }
    return absolute;
}

CContainerWidget* CBaseWidget::GetMotherContainer() const {
    CWidgetManager* manager = CWidgetManager::GetInstance();
    CBaseWidget* mother = manager && m_motherId ? manager->GetWidget(m_motherId) : nullptr;
    // A mother that is not a container answers null here, and the cast keeps it null.
    return mother ? static_cast<CContainerWidget*>(mother->CastToIdentifier(CContainerWidget::ClassId)) : nullptr;
}

const QN::CFieldInfo* CBaseWidget::GetFieldTable() {
    using QN::CFieldInfo;
    // Built once and returned by address; IsWidgetFieldTable compares that address, so there must
    // be a single table. The user variables are not listed, so code driven by the table doesn't
    // see them.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Name", QN_FIELD_OFFSET(CBaseWidget, m_id), sizeof(uint32_t), &WidgetNameHandler()),
        CFieldInfo::Embedded("Rectangle", QN_FIELD_OFFSET(CBaseWidget, m_rectangle), sizeof(CRectangle),
                             CRectangle::GetFieldTable()),
        CFieldInfo::Member("IsShown", QN_FIELD_OFFSET(CBaseWidget, m_shown), sizeof(bool), &QN::BoolFieldHandler),
        CFieldInfo::Member("ZPriority", QN_FIELD_OFFSET(CBaseWidget, m_zPriority), sizeof(float),
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("MotherID", QN_FIELD_OFFSET(CBaseWidget, m_motherId), sizeof(uint32_t),
                           &WidgetNameHandler()),
        CFieldInfo::Member("Group", QN_FIELD_OFFSET(CBaseWidget, m_group), sizeof(uint32_t), &GroupNameHandler()),
        CFieldInfo::Member("ForceToHandleMouseEventsFlag", QN_FIELD_OFFSET(CBaseWidget, m_forceToHandleMouseEvents),
                           sizeof(bool), &QN::BoolFieldHandler),
        CFieldInfo::Member("ForceToNeverBeFoundFlag", QN_FIELD_OFFSET(CBaseWidget, m_forceToNeverBeFound),
                           sizeof(bool), &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Follows the first entry of each table, where a derived class embeds its base's table without a
// name. A first entry that is named, of another kind or the end mark means the class does not
// derive from the widget base, and so does a null table.
bool IsWidgetFieldTable(const QN::CFieldInfo* table) {
    while (table) {
        if (table == CBaseWidget::GetFieldTable())
            return true;
        const QN::CFieldInfo& first = table[0];
        if (first.IsEnd() || first.name || first.Kind() != QN::FieldKindEmbedded)
            return false;
        table = first.subTable;
    }
    return false;
}

}  // namespace EGUIX
