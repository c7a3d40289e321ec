/*
 * Draws a text over the background of a static widget. Render lets the base draw first, then has
 * TextToDraw fetch the string and pick its lines, and hands the result to the renderer with the
 * font, colour and line distance. Events pass through the update function before the base sees
 * them, so a script can refresh the text on the way.
 */
#include "gui/engine/StaticTextWidget.h"

#include "core/TypeHandler.h"
#include "gui/engine/FontManager.h"
#include "gui/engine/Renderer.h"

namespace EGUIX {

// Adds the text interface and leaves the others to the base, so rendering and material access stay
// reachable.
void* CStaticTextWidget::CastToIdentifier(uint32_t interfaceId) {
    if (interfaceId == ITextAccess::InterfaceId)
        return static_cast<ITextAccess*>(this);
    return CStaticWidget::CastToIdentifier(interfaceId);
}

CBaseWidget* CStaticTextWidget::Clone() const {
    auto* copy = new CStaticTextWidget();
    // The base fields go through the shared helper; the line selection is not copied, so the new
    // widget keeps the defaults 0 and 0.
    copy->CopyStaticFields(*this);
    copy->m_stringHelper = m_stringHelper;
    copy->m_updateFunction = m_updateFunction;
    copy->m_updateManual = m_updateManual;
    copy->m_lineDistanceFactor = m_lineDistanceFactor;
    return copy;
}

uint32_t CStaticTextWidget::OnEvent(const QN::CEvent& event, const QN::CEvent& original) {
    RunUpdateFunction(m_updateFunction, m_updateManual, GetID(), event);
    return CStaticWidget::OnEvent(event, original);
}

bool CStaticTextWidget::SetLinesToPrint(int32_t firstLine, int32_t count) {
    // Stored unchecked; a negative count has a meaning of its own in TextToDraw.
    m_firstLineToPrint = firstLine;
    m_numberOfLinesToPrint = count;
    return true;
}

std::string CStaticTextWidget::TextToDraw(const CRectangle& absolute) const {
    const char* text = m_stringHelper.string.GetString();
    if (!text)
        return {};
    const CRectangle area = ShrinkByFrameDistance(absolute, m_stringHelper.frameDistance);
    // Only a negative count asks for as many lines as fit the height, so the font is measured just
    // in that case; otherwise 0 is passed on.
    const int32_t fitting =
        m_numberOfLinesToPrint < 0 ? LinesThatFit(m_stringHelper.font.fontId, true, area.h) : 0;
    return SelectLines(text, m_firstLineToPrint, m_numberOfLinesToPrint, fitting);
}

bool CStaticTextWidget::Render(const CRectangle& absolute) {
    // The base's result is dropped: the return value tells only whether the text was drawn.
    CStaticWidget::Render(absolute);
    CRenderer* renderer = GetRenderer();
    if (!renderer)
        return false;
    const std::string text = TextToDraw(absolute);
    // Must be the same area that TextToDraw used, or the number of fitting lines would not match
    // the space drawn into.
    const CRectangle area = ShrinkByFrameDistance(absolute, m_stringHelper.frameDistance);
    return renderer->RenderText(text.c_str(), m_stringHelper.font.fontId, true, area, &m_stringHelper.color,
                                m_lineDistanceFactor);
}

const QN::CFieldInfo* CStaticTextWidget::GetFieldTable() {
    using QN::CFieldInfo;
    // The base's table comes first as one entry, so its fields are handled along with these. Each
    // member's handler must match its C++ type.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CStaticWidget), CStaticWidget::GetFieldTable()),
        CFieldInfo::Embedded("StringHelper", QN_FIELD_OFFSET(CStaticTextWidget, m_stringHelper),
                             sizeof(CWidgetStringHelper), CWidgetStringHelper::GetFieldTable()),
        CFieldInfo::Embedded("UpdateFunction", QN_FIELD_OFFSET(CStaticTextWidget, m_updateFunction),
                             sizeof(CLuaFunctionHelper), CLuaFunctionHelper::GetFieldTable()),
        CFieldInfo::Member("UpdateManualFlag", QN_FIELD_OFFSET(CStaticTextWidget, m_updateManual), sizeof(bool),
                           &QN::BoolFieldHandler),
        CFieldInfo::Member("FirstLineToPrint", QN_FIELD_OFFSET(CStaticTextWidget, m_firstLineToPrint),
                           sizeof(int32_t), &QN::IntFieldHandler),
        CFieldInfo::Member("NumberOfLinesToPrint", QN_FIELD_OFFSET(CStaticTextWidget, m_numberOfLinesToPrint),
                           sizeof(int32_t), &QN::IntFieldHandler),
        CFieldInfo::Member("LineDistanceFactor", QN_FIELD_OFFSET(CStaticTextWidget, m_lineDistanceFactor),
                           sizeof(float), &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGUIX
