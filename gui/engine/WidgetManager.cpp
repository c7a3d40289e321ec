/*
 * Keeps the process-wide register of widgets: a name leads to an id through the name table, and an
 * id leads to a widget through a vector slot. GetOrCreateID hands out an id for a name, Register
 * then fills its slot, and Unregister empties it; both tell the listeners. Lookups by name go
 * through GetWidget, so a name that is known but has no live widget counts as not found.
 */
#include "gui/engine/WidgetManager.h"

#include "core/IDManager.h"
#include "core/Log.h"
#include "gui/engine/BaseWidget.h"

#include <algorithm>

namespace EGUIX {

namespace {

CWidgetManager* g_widgetManager = nullptr;
// Spare slots left beyond an id that makes the vector grow.
constexpr uint32_t SpareSlots = 51;

}  // namespace

void CWidgetManager::CNameTableRelease::operator()(QN::CIDManagerEx* table) const {
    table->Release();
}

CWidgetManager* CWidgetManager::GetInstance() {
    return g_widgetManager;
}

void CWidgetManager::Create() {
    if (!g_widgetManager)
        g_widgetManager = new CWidgetManager();
}

void CWidgetManager::Destroy() {
    // The global is cleared only after the delete, so widgets destroyed by the destructor can
    // still reach the manager to unregister.
    delete g_widgetManager;
    g_widgetManager = nullptr;
}

CWidgetManager::CWidgetManager() : m_names(QN::CIDManagerEx::Create()) {}

CWidgetManager::~CWidgetManager() {
    // Runs in the destructor's body, while the name table and the vectors still exist; the
    // widgets' unregistering and the log lines need them.
    DestroyLeftovers();
}

// Each widget unregisters itself when destroyed, which also makes its
// container drop it; the slot is read again after every deletion.
void CWidgetManager::DestroyLeftovers() {
    for (size_t id = 0; id < m_widgets.size(); ++id) {
        CBaseWidget* widget = m_widgets[id];
        if (!widget)
            continue;
        const char* name = m_names->GetNameByID(widget->GetID());
        QN::Log("%s\n", widget->GetID() && name ? name : "<NONE>");
        delete widget;
        m_widgets[id] = nullptr;
    }
}

QN::IIDManager& CWidgetManager::GetNameTable() {
    return *m_names;
}

uint32_t CWidgetManager::GetWidgetID(const char* name) const {
    const uint32_t id = m_names->GetIDByName(name);
    return GetWidget(id) ? id : 0;
}

CBaseWidget* CWidgetManager::GetWidget(uint32_t id) const {
    if (id == 0 || id >= m_widgets.size())
        return nullptr;
    CBaseWidget* widget = m_widgets[id];
    return widget && widget->GetID() == id ? widget : nullptr;
}

const char* CWidgetManager::GetWidgetName(uint32_t id) const {
    return GetWidget(id) ? m_names->GetNameByID(id) : nullptr;
}

uint32_t CWidgetManager::GetOrCreateID(const char* name) {
    if (!name)
        return 0;
    const uint32_t known = m_names->GetIDByName(name);
    // A known name whose widget is gone gives its old id again; one still in use gives 0, so two
    // widgets never get the same id here.
    if (known)
        return GetWidget(known) ? 0 : known;
    return m_names->AddID(name, 0);
}

bool CWidgetManager::Register(CBaseWidget* widget, uint32_t id) {
    if (id == 0 || !widget)
        return false;
    // For id 10 the vector grows to 61 slots, leaving 11 to 60 spare. The id is widened before the
    // addition so that the sum is not made in 32 bits.
    if (id >= m_widgets.size())
        m_widgets.resize(static_cast<size_t>(id) + SpareSlots, nullptr);
    if (m_widgets[id])
        return false;
    m_widgets[id] = widget;
    // Told after the slot is filled, so a listener can already look the widget up.
    Notify(id, WidgetRegistered);
    return true;
}

bool CWidgetManager::Unregister(CBaseWidget* widget, uint32_t id) {
    if (id == 0)
        return true;
    if (id >= m_widgets.size() || m_widgets[id] != widget)
        return false;
    // The listeners still find the widget under its id while they are told.
    Notify(id, WidgetRemoved);
    m_widgets[id] = nullptr;
    return true;
}

bool CWidgetManager::AddListener(IWidgetRegistrationCallback* listener) {
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
        return false;
    m_listeners.push_back(listener);
    return true;
}

void CWidgetManager::RemoveListener(IWidgetRegistrationCallback* listener) {
    std::erase(m_listeners, listener);
}

// By index: a listener may add or remove listeners while it is told.
void CWidgetManager::Notify(uint32_t id, int32_t code) {
    for (size_t i = 0; i < m_listeners.size(); ++i)
        m_listeners[i]->OnWidgetChange(id, code);
}

}  // namespace EGUIX
