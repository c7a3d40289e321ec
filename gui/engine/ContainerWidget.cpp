/*
 * Manages a tree of owned child widgets and passes events, hit tests, layout and drawing down to
 * them. Child rectangles are relative to the container, so coordinates are shifted at each level:
 * subtracted on the way down for the mouse, added for drawing. List membership and the child's
 * mother id describe the same bond and have to be changed together, or Relayout drops the child.
 * Handlers may alter the list while it is being walked, which is why several loops go by index.
 */
#include "gui/engine/ContainerWidget.h"

#include "core/ClassFactory.h"
#include "core/InputEvent.h"
#include "gui/engine/GuiCoordinates.h"
#include "gui/engine/GuiEvents.h"
#include "gui/engine/WidgetManager.h"

#include <algorithm>
#include <cmath>

namespace EGUIX {

namespace {

// A NaN priority sorts last, so that the order stays a strict weak one.
float SortKey(float z) {
    return std::isnan(z) ? -INFINITY : z;
}

}  // namespace

QN_REGISTER_CLASS(EGUIX::CContainerWidget);

CContainerWidget::~CContainerWidget() {
    // Done first, so that the manager no longer calls this container while its children are being
    // destroyed.
    if (CWidgetManager* manager = CWidgetManager::GetInstance())
        manager->RemoveListener(this);
    // The children move to a local list, so code that reaches this container during the deletes
    // finds an empty list instead of dangling pointers.
    std::vector<CBaseWidget*> children;
    children.swap(m_subWidgets.widgets);
    for (CBaseWidget* child : children)
        delete child;
}

void* CContainerWidget::CastToIdentifier(uint32_t interfaceId) {
    if (interfaceId == IRender::InterfaceId)
        return static_cast<IRender*>(this);
    if (interfaceId == ClassId)
        return this;
    return CBaseWidget::CastToIdentifier(interfaceId);
}

// Child copies are appended directly in the same order, without AddChild's fitting and sorting.
// Their mother id is not set here; SetName or AdoptChildren does that. A child whose Clone returns
// null is left out.
CBaseWidget* CContainerWidget::Clone() const {
    auto* copy = new CContainerWidget();
    copy->CopyFieldsFrom(*this);
    for (const CBaseWidget* child : m_subWidgets.widgets)
        if (CBaseWidget* childCopy = child->Clone())
            copy->m_subWidgets.widgets.push_back(childCopy);
    return copy;
}

// The result tells about the container's own registration; the results of the children are not
// passed on.
bool CContainerWidget::RegisterInManager() {
    const bool registered = CBaseWidget::RegisterInManager();
    for (size_t i = 0; i < m_subWidgets.widgets.size(); ++i)
        m_subWidgets.widgets[i]->RegisterInManager();
    if (CWidgetManager* manager = CWidgetManager::GetInstance())
        manager->AddListener(this);
    return registered;
}

bool CContainerWidget::Relayout() {
    // Dropped children are not deleted: they belong to another mother, or to none.
    std::erase_if(m_subWidgets.widgets, [this](const CBaseWidget* child) { return child->GetMotherID() != GetID(); });
    bool result = true;
    // Relayout stands before "&& result", so one failing child does not keep the rest from being
    // laid out. The base call below is placed first for the same reason.
    for (size_t i = 0; i < m_subWidgets.widgets.size(); ++i)
        result = m_subWidgets.widgets[i]->Relayout() && result;
    SortChildren();
    return CBaseWidget::Relayout() && result;
}

// Children refer to their mother by id. If the id changes with the name, they must get the new
// one, or the next Relayout would drop them as foreign.
void CContainerWidget::SetName(const char* name) {
    CBaseWidget::SetName(name);
    for (CBaseWidget* child : m_subWidgets.widgets)
        child->SetMotherID(GetID());
}

bool CContainerWidget::SetPositionAndSize(float x, float y, float w, float h) {
    const bool changed = CBaseWidget::SetPositionAndSize(x, y, w, h);
    // Built from the rectangle after the base call, so it uses the size really in force. The
    // origin is 0, 0 because child positions are relative.
    const CRectangle inside(0.0f, 0.0f, GetRectangle().w, GetRectangle().h);
    for (CBaseWidget* child : m_subWidgets.widgets) {
        CRectangle r = child->GetRectangle();
        r.KeepInside(inside);
        child->SetRectangle(r);
    }
    return changed;
}

// Returns the id of the first match in list order, or 0. A hidden container hides its whole
// subtree from the search.
uint32_t CContainerWidget::HitTest(float px, float py, bool children, bool self) {
    if (!IsShown() || GetForceToNeverBeFound())
        return 0;
    if (children) {
        for (size_t i = 0; i < m_subWidgets.widgets.size(); ++i) {
            CBaseWidget* child = m_subWidgets.widgets[i];
            const CRectangle& r = child->GetRectangle();
            if (!r.Contains(px, py))
                continue;
            // The point is passed on in the child's own coordinates: (15, 25) over a child at (10,
            // 20) becomes (5, 5). If the child finds nothing, the search goes on with the next
            // sibling, so an overlapped one can still be hit.
            if (const uint32_t found = child->HitTest(px - r.x, py - r.y, children, self))
                return found;
        }
    }
    return self ? CBaseWidget::HitTest(px, py, children, self) : 0;
}

// Asks the subtree first, then compares the container itself through the base.
bool CContainerWidget::ContainsID(uint32_t id) const {
    for (const CBaseWidget* child : m_subWidgets.widgets)
        if (child->ContainsID(id))
            return true;
    return CBaseWidget::ContainsID(id);
}

bool CContainerWidget::AddChild(CBaseWidget* child) {
    // A child that still has a mother is refused, so it has to leave its old container through
    // RemoveChild first. This keeps two containers from deleting the same widget.
    if (!child || child == this || child->GetMotherID())
        return false;
    CRectangle r = child->GetRectangle();
    r.KeepInside(CRectangle(0.0f, 0.0f, GetRectangle().w, GetRectangle().h));
    child->SetRectangle(r);
    // A child without a registered name stays in the list while it is renamed.
    if (std::find(m_subWidgets.widgets.begin(), m_subWidgets.widgets.end(), child) == m_subWidgets.widgets.end())
        m_subWidgets.widgets.push_back(child);
    SortChildren();
    child->SetMotherID(GetID());
    return true;
}

// The mother id is cleared only after the child was found in the list, so a failed call leaves
// both unchanged.
bool CContainerWidget::RemoveChild(CBaseWidget* child) {
    if (!child || child->GetMotherID() != GetID() || !Unlink(child))
        return false;
    child->SetMotherID(0);
    return true;
}

// Compares pointers and never reads the child. It leaves the mother id alone and deletes nothing;
// that is up to the caller.
bool CContainerWidget::Unlink(const CBaseWidget* child) {
    auto& list = m_subWidgets.widgets;
    const auto found = std::find(list.begin(), list.end(), child);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

uint32_t CContainerWidget::OnEvent(const QN::CEvent& event, const QN::CEvent& original) {
    const uint32_t type = event.GetEventType();
    // These two concern the container itself and are not handed down to the children.
    if (type == EventBecameCurrent || type == EventLeftCurrent)
        return CBaseWidget::OnEvent(event, original);
    const auto* mouse = event.GetClassIdentifier() == QN::CMouseEvent::ClassId
                            ? static_cast<const QN::CMouseEvent*>(&event)
                            : nullptr;
    // Mouse positions arrive in the mother's coordinates. With the container at (100, 50), a mouse
    // at (130, 90) becomes (30, 40), which fits the child rectangles. Other events leave both at
    // 0, unused.
    const float px = mouse ? static_cast<float>(mouse->GetX()) - GetRectangle().x : 0.0f;
    const float py = mouse ? static_cast<float>(mouse->GetY()) - GetRectangle().y : 0.0f;
    // By index: a child's handler may change the list.
    for (size_t i = 0; i < m_subWidgets.widgets.size(); ++i) {
        CBaseWidget* child = m_subWidgets.widgets[i];
        // Hidden children get no events, with one exception: a manual update still reaches hidden
        // children that are not containers.
        const bool takesPart = child->IsShown() || (type == EventManualUpdate &&
                                                    !child->CastToIdentifier(CContainerWidget::ClassId));
        if (!takesPart)
            continue;
        auto* receiver = static_cast<IOnEvent*>(child->CastToIdentifier(IOnEvent::InterfaceId));
        if (!receiver)
            continue;
        uint32_t handled = 0;
        if (mouse) {
            // Unlike other events, mouse events reach just the children under the pointer.
            if (!child->GetRectangle().Contains(px, py))
                continue;
            // The copy carries the shifted position, and a nested container shifts it again. The
            // original is passed along unchanged, so a handler can still see the untranslated
            // event.
            const QN::CMouseEvent copy(type, mouse->GetKeyData(), mouse->GetClicks(), GuiRoundToInt(px),
                                       GuiRoundToInt(py), mouse->GetDelta());
            handled = receiver->OnEvent(copy, original);
        } else {
            handled = receiver->OnEvent(event, original);
        }
        // Leaves at once without touching the child or the list again, since the handler may have
        // changed either.
        if (handled)
            return handled;
    }
    return CBaseWidget::OnEvent(event, original);
}

bool CContainerWidget::Render(const CRectangle& absolute) {
    // Counts down from the last child, so the first one is drawn last. The test comes before the
    // decrement because the unsigned index cannot go below 0.
    for (size_t i = m_subWidgets.widgets.size(); i-- > 0;) {
        // Drawing a child may shorten the list. If it shrinks from 5 to 2 entries while index 4 is
        // drawn, indices 3 and 2 are skipped and drawing resumes at 1.
        if (i >= m_subWidgets.widgets.size())
            continue;
        CBaseWidget* child = m_subWidgets.widgets[i];
        if (!child->IsShown())
            continue;
        auto* renderer = static_cast<IRender*>(child->CastToIdentifier(IRender::InterfaceId));
        if (!renderer)
            continue;
        const CRectangle& r = child->GetRectangle();
        // A container at (100, 50) draws a child at (10, 20) at (110, 70). The child's result is
        // ignored, so one failure does not stop the others.
        renderer->Render(CRectangle(absolute.x + r.x, absolute.y + r.y, r.w, r.h));
    }
    return true;
}

void CContainerWidget::OnWidgetChange(uint32_t id, int32_t code) {
    if (code != WidgetRemoved)
        return;
    // The manager still holds the widget under its id: the very child leaves
    // the list, not another one that shares its name.
    CWidgetManager* manager = CWidgetManager::GetInstance();
    // Called for removals anywhere in the manager; for a widget that is not a direct child, Unlink
    // finds nothing and the list stays as it is.
    if (CBaseWidget* removed = manager ? manager->GetWidget(id) : nullptr)
        Unlink(removed);
}

// Priorities 1, 5, NaN, 5 end up as 5, 5, 1, NaN, with the two fives in their former order.
void CContainerWidget::SortChildren() {
    std::stable_sort(m_subWidgets.widgets.begin(), m_subWidgets.widgets.end(),
                     [](const CBaseWidget* a, const CBaseWidget* b) {
                         return SortKey(a->GetZPriority()) > SortKey(b->GetZPriority());
                     });
}

void CContainerWidget::AdoptChildren() {
    // Must come first, because the loop below and the other walks over the list use the entries
    // without a null check.
    std::erase(m_subWidgets.widgets, nullptr);
    for (CBaseWidget* child : m_subWidgets.widgets) {
        child->SetMotherID(GetID());
        // Nested containers repeat this for their own children. The class id query stands in for a
        // type check and returns null for other widgets.
        if (auto* container = static_cast<CContainerWidget*>(child->CastToIdentifier(ClassId)))
            container->AdoptChildren();
    }
}

const QN::CFieldInfo* CContainerWidget::GetFieldTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(CBaseWidget), CBaseWidget::GetFieldTable()),
        QN::CFieldInfo::Embedded("SubWidgets", QN_FIELD_OFFSET(CContainerWidget, m_subWidgets),
                                 sizeof(CWidgetListHandler), CWidgetListHandler::GetFieldTable()),
        QN::CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGUIX
