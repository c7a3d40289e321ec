#include "logic/engine/MapProps.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"

namespace EGL {

const QN::CFieldInfo* CMapProps::GetFieldTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Member("NumberOfPlayer", QN_FIELD_OFFSET(CMapProps, numberOfPlayer), 4,
                               &QN::UIntFieldHandler),
        QN::CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CMapProps);
