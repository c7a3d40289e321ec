/*
 * Supplies the field handlers that turn names into ids. Each is built on a small function that
 * asks for its manager's name table and answers null while that manager does not exist.
 */
#include "gui/engine/WidgetNameHandlers.h"

#include "core/TypeHandlerID.h"
#include "gui/engine/WidgetGroupManager.h"
#include "gui/engine/WidgetManager.h"

namespace EGUIX {

namespace {

QN::IIDManager* WidgetNames() {
    CWidgetManager* manager = CWidgetManager::GetInstance();
    return manager ? &manager->GetNameTable() : nullptr;
}

QN::IIDManager* GroupNames() {
    CWidgetGroupManager* manager = CWidgetGroupManager::GetInstance();
    return manager ? &manager->GetNameTable() : nullptr;
}

}  // namespace

const QN::CFieldTypeHandler& WidgetNameHandler() {
    return QN::AddingIDFieldHandler<&WidgetNames>;
}

const QN::CFieldTypeHandler& GroupNameHandler() {
    return QN::AddingIDFieldHandler<&GroupNames>;
}

}  // namespace EGUIX
