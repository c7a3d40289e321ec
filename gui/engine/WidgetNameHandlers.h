#pragma once

#include "core/TypeHandler.h"

namespace EGUIX {

// Field handlers of members that hold ids but are written as names: widget
// names ("Name", "MotherID", "CurrentRootWidget", "TargetWidget") through the
// widget manager's name table, group names ("Group") through the group
// manager's. Unknown names are entered; without the manager a name reads as 0.
const QN::CFieldTypeHandler& WidgetNameHandler();
const QN::CFieldTypeHandler& GroupNameHandler();

}  // namespace EGUIX
