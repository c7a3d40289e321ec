/*
 * Gives the soldier props a field table holding just the battle props' part, and registers the
 * class with the class factory.
 */
#include "logic/behaviours/leaders/SoldierBehaviorProps.h"

#include "core/ClassFactory.h"

namespace GGL {

const QN::CFieldInfo* CSoldierBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CBattleBehaviorProps), CBattleBehaviorProps::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CSoldierBehaviorProps);
