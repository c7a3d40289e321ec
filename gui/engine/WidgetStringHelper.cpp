/*
 * Registers the text part of a widget as a class and lists its saved members. Font, string and
 * colour are embedded with the field tables of their own types; the frame distance is a plain
 * float.
 */
#include "gui/engine/WidgetStringHelper.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"

namespace EGUIX {

QN_REGISTER_CLASS(EGUIX::CWidgetStringHelper);

const QN::CFieldInfo* CWidgetStringHelper::GetFieldTable() {
    using QN::CFieldInfo;
    // Static because the caller gets a pointer to it, which must outlive the call.
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Font", QN_FIELD_OFFSET(CWidgetStringHelper, font), sizeof(CFontIDHandler),
                             CFontIDHandler::GetFieldTable()),
        CFieldInfo::Embedded("String", QN_FIELD_OFFSET(CWidgetStringHelper, string), sizeof(CSingleStringHandler),
                             CSingleStringHandler::GetFieldTable()),
        CFieldInfo::Member("StringFrameDistance", QN_FIELD_OFFSET(CWidgetStringHelper, frameDistance),
                           sizeof(float), &QN::FloatFieldHandler),
        CFieldInfo::Embedded("Color", QN_FIELD_OFFSET(CWidgetStringHelper, color), sizeof(CColor),
                             CColor::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGUIX
