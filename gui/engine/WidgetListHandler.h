#pragma once

#include "core/FieldTable.h"

#include <vector>

namespace EGUIX {

class CBaseWidget;

// A container's children, read from "WidgetList" elements in file order.
// An element whose class the class factory cannot make, or that is no
// widget class, is skipped with a log line naming it; so is one that
// refers to another object instead of naming a class. The pointers are
// owned by the container that holds the list.
struct CWidgetListHandler {
    std::vector<CBaseWidget*> widgets;

    // "WidgetList": one polymorphic widget per element.
    static const QN::CFieldInfo* GetFieldTable();
};

}  // namespace EGUIX
