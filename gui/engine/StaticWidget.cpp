/*
 * Draws one background material over the widget's rectangle and lets callers change it through the
 * material interface. The setters and GetMaterial act on the same member that Render reads, so a
 * change shows at the next drawing.
 */
#include "gui/engine/StaticWidget.h"

#include "gui/engine/Renderer.h"

namespace EGUIX {

void* CStaticWidget::CastToIdentifier(uint32_t interfaceId) {
    if (interfaceId == IRender::InterfaceId)
        return static_cast<IRender*>(this);
    if (interfaceId == IMaterialAccess::InterfaceId)
        return static_cast<IMaterialAccess*>(this);
    return CBaseWidget::CastToIdentifier(interfaceId);
}

CBaseWidget* CStaticWidget::Clone() const {
    auto* copy = new CStaticWidget();
    copy->CopyStaticFields(*this);
    return copy;
}

// Shared with derived classes, whose Clone creates its own type and then calls this; a new field
// of this class must be added here to reach their copies too.
void CStaticWidget::CopyStaticFields(const CStaticWidget& other) {
    CopyFieldsFrom(other);
    m_background = other.m_background;
}

bool CStaticWidget::Render(const CRectangle& absolute) {
    CRenderer* renderer = GetRenderer();
    return renderer && renderer->RenderMaterial(m_background, true, absolute);
}

void CStaticWidget::SetMaterialTexture(int32_t, const char* textureFile) {
    m_background.SetTexture(textureFile);
}

void CStaticWidget::SetMaterialColor(int32_t, int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    m_background.color = CColor{red, green, blue, alpha};
}

CMaterial* CStaticWidget::GetMaterial(int32_t) {
    // Points into the widget, so it is valid only as long as the widget lives.
    return &m_background;
}

const QN::CFieldInfo* CStaticWidget::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CBaseWidget), CBaseWidget::GetFieldTable()),
        CFieldInfo::Embedded("BackgroundMaterial", QN_FIELD_OFFSET(CStaticWidget, m_background), sizeof(CMaterial),
                             CMaterial::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGUIX
