/*
 * Keeps one process-wide table of widget group names and hands it out by reference, while
 * registered as a widget listener that takes no action.
 */
#include "gui/engine/WidgetGroupManager.h"

#include "core/IDManager.h"
#include "gui/engine/WidgetManager.h"

namespace EGUIX {

namespace {

CWidgetGroupManager* g_groupManager = nullptr;

}  // namespace

// The table is given back through Release rather than delete, matching its creation by
// CIDManagerEx::Create.
void CWidgetGroupManager::CNameTableRelease::operator()(QN::CIDManagerEx* table) const {
    table->Release();
}

CWidgetGroupManager* CWidgetGroupManager::GetInstance() {
    return g_groupManager;
}

void CWidgetGroupManager::Create() {
    // A repeated call keeps the existing manager and the names in it.
    if (!g_groupManager)
        g_groupManager = new CWidgetGroupManager();
}

void CWidgetGroupManager::Destroy() {
    delete g_groupManager;
    g_groupManager = nullptr;
}

CWidgetGroupManager::CWidgetGroupManager() : m_names(QN::CIDManagerEx::Create()) {
    if (CWidgetManager* widgets = CWidgetManager::GetInstance())
        widgets->AddListener(this);
}

CWidgetGroupManager::~CWidgetGroupManager() {
    // The widget manager is looked up again, so it may already be gone by now.
    if (CWidgetManager* widgets = CWidgetManager::GetInstance())
        widgets->RemoveListener(this);
}

QN::IIDManager& CWidgetGroupManager::GetNameTable() {
    return *m_names;
}

void CWidgetGroupManager::OnWidgetChange(uint32_t, int32_t) {}

}  // namespace EGUIX
