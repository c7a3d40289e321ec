/*
 * Acts as the top container of a screen project, whose children are the roots, one of them
 * current. Drawing and hit tests go to the current root alone, unless the engine's all-roots flag
 * hands them to the container's handling. The current root is kept as an id and searched for among
 * the children on each use, so an id that matches no child simply gives null.
 */
#include "gui/engine/ProjectWidget.h"

#include "core/ClassFactory.h"
#include "gui/engine/Engine.h"
#include "gui/engine/WidgetNameHandlers.h"

namespace EGUIX {

namespace {

bool AllRoots() {
    const CEngine* engine = CEngine::GetInstance();
    return engine && engine->GetAllRootsFlag();
}

}  // namespace

QN_REGISTER_CLASS(EGUIX::CProjectWidget);

const CRectangle CProjectWidget::FullScreen{0.0f, 0.0f, 1024.0f, 768.0f};

bool CProjectWidget::Relayout() {
    SetRectangle(FullScreen);
    return CContainerWidget::Relayout();
}

bool CProjectWidget::AddChild(CBaseWidget* child) {
    // The child is fitted before it is added; a null child is left for the container to deal with.
    if (child && !(child->GetRectangle() == GetRectangle()))
        child->SetRectangle(GetRectangle());
    return CContainerWidget::AddChild(child);
}

uint32_t CProjectWidget::HitTest(float px, float py, bool children, bool self) {
    if (AllRoots())
        return CContainerWidget::HitTest(px, py, children, self);
    CBaseWidget* root = GetCurrentRootWidget();
    // A point outside the root is answered with 0 without asking the root or its children.
    if (!root || !root->GetRectangle().Contains(px, py))
        return 0;
    return root->HitTest(px, py, children, self);
}

bool CProjectWidget::Render(const CRectangle& rectangle) {
    if (AllRoots())
        return CContainerWidget::Render(rectangle);
    CBaseWidget* root = GetCurrentRootWidget();
    // Drawing is reached through the IRender interface; a root that does not offer it makes Render
    // answer false.
    auto* renderer = root ? static_cast<IRender*>(root->CastToIdentifier(IRender::InterfaceId)) : nullptr;
    return renderer && renderer->Render(FullScreen);
}

bool CProjectWidget::Render() {
    return Render(GetRectangle());
}

void CProjectWidget::OnWidgetChange(uint32_t id, int32_t code) {
    // Forgets the removed root before the container is told, so the id no longer names a widget
    // that is gone.
    if (code == WidgetRemoved && id == m_currentRootWidget)
        m_currentRootWidget = 0;
    CContainerWidget::OnWidgetChange(id, code);
}

bool CProjectWidget::SetCurrentRootWidget(uint32_t id) {
    for (CBaseWidget* child : GetChildren()) {
        if (child->GetID() != id)
            continue;
        // The chosen root is made visible, but the previous one is not hidden; it merely stops
        // being the one drawn and hit. An unknown id changes nothing.
        child->SetShown(true);
        m_currentRootWidget = id;
        return true;
    }
    return false;
}

CBaseWidget* CProjectWidget::GetCurrentRootWidget() const {
    if (!m_currentRootWidget)
        return nullptr;
    for (CBaseWidget* child : GetChildren())
        if (child->GetID() == m_currentRootWidget)
            return child;
    return nullptr;
}

const QN::CFieldInfo* CProjectWidget::GetFieldTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(CContainerWidget), CContainerWidget::GetFieldTable()),
        QN::CFieldInfo::Member("CurrentRootWidget", QN_FIELD_OFFSET(CProjectWidget, m_currentRootWidget),
                               sizeof(uint32_t), &WidgetNameHandler()),
        QN::CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGUIX
