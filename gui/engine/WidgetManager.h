#pragma once

#include "gui/engine/WidgetInterfaces.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QN {
class IIDManager;
class CIDManagerEx;
}

namespace EGUIX {

class CBaseWidget;

// Maps widget names to ids (a name table without case, "/" read as "\")
// and ids to registered widgets (a vector indexed by id, grown to leave 50
// spare slots beyond the highest id registered). Tells its listeners when a
// widget is registered (1), removed (2), shown (3) or hidden (4). One per
// process; widgets are owned by their containers, never by the manager.
// Widgets still registered when the manager is destroyed are logged by name
// and destroyed.
class CWidgetManager {
public:
    CWidgetManager(const CWidgetManager&) = delete;
    CWidgetManager& operator=(const CWidgetManager&) = delete;

    // The manager, null while none exists.
    static CWidgetManager* GetInstance();
    // Nothing when it exists.
    static void Create();
    static void Destroy();

    QN::IIDManager& GetNameTable();
    // The id of the registered widget of that name; 0 when none.
    uint32_t GetWidgetID(const char* name) const;
    // Null for an id out of range, an empty slot or a widget that now has another id.
    CBaseWidget* GetWidget(uint32_t id) const;
    // The name of a registered widget's id; null when none is registered under it.
    const char* GetWidgetName(uint32_t id) const;
    // 0 for a null name or a name held by a registered widget; else the
    // name's id, entered when unknown.
    uint32_t GetOrCreateID(const char* name);
    // False for id 0 and when the id's slot is taken.
    bool Register(CBaseWidget* widget, uint32_t id);
    // True for id 0; false when the slot holds another widget; else tells
    // the listeners and clears the slot.
    bool Unregister(CBaseWidget* widget, uint32_t id);
    // False when already listening.
    bool AddListener(IWidgetRegistrationCallback* listener);
    void RemoveListener(IWidgetRegistrationCallback* listener);
    void Notify(uint32_t id, int32_t code);

private:
    CWidgetManager();
    ~CWidgetManager();
    void DestroyLeftovers();

    struct CNameTableRelease {
        void operator()(QN::CIDManagerEx* table) const;
    };
    std::unique_ptr<QN::CIDManagerEx, CNameTableRelease> m_names;
    std::vector<CBaseWidget*> m_widgets;
    std::vector<IWidgetRegistrationCallback*> m_listeners;
};

}  // namespace EGUIX
