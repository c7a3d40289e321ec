/*
 * Keeps a hosted object's numbered integer and text variables, checking each index against the
 * array's bounds before use.
 */
#include "gui/engine/ICustomWidget.h"

namespace EGUIX {

void ICustomWidget::SetIntegerUserVariable(int index, int32_t value) {
    if (index >= 0 && index < IntegerVariableCount)
        m_integers[index] = value;
}

int32_t ICustomWidget::GetIntegerUserVariable(int index) const {
    return index >= 0 && index < IntegerVariableCount ? m_integers[index] : 0;
}

void ICustomWidget::SetStringUserVariable(int index, const char* text) {
    if (index >= 0 && index < StringVariableCount)
        m_strings[index] = text ? text : "";
}

const std::string& ICustomWidget::GetStringUserVariable(int index) const {
    // Static, so that the reference returned for a bad index stays valid after the call.
    static const std::string none;
    return index >= 0 && index < StringVariableCount ? m_strings[index] : none;
}

}  // namespace EGUIX
