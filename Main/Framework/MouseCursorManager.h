#pragma once

#include <vector>

#include "Main/Framework/ProgramResources.h"
#include "gui/game/MouseCursorAppearance.h"
#include "platform/os/win32/Cursor.h"

// The game's mouse cursors: loads them from the program's resources on first
// use and keeps them until it is destroyed, switches between them and hides or
// shows the system cursor. One manager per process, reached through
// g_MouseCursorManager (null while none exists). Ids 1 and 2 are the system
// arrow and wait cursor, 10 to 37 the resources, any other id the system
// cross (cached under that id).
class CMouseCursorManager : public GGUI::IMouseCursorAppearance {
public:
    // `resources` stands for the program's instance and must outlive the manager.
    explicit CMouseCursorManager(Framework::IProgramResources& resources) : m_instance(resources) {}
    ~CMouseCursorManager() override;
    CMouseCursorManager(const CMouseCursorManager&) = delete;
    CMouseCursorManager& operator=(const CMouseCursorManager&) = delete;

    bool UpdateCursor() override;
    // False when a resource cursor cannot be loaded. In display mode 0 the
    // cursor also becomes the system's.
    bool SetCursor(int id) override;
    // Drives the system show count to the wanted side (not in mode 1).
    bool SetVisible(bool visible) override;
    void SetDisplayMode(int mode) override;
    int GetCursorIndex() override { return static_cast<int>(OffsetOf(m_currentId)); }
    bool GetHotSpot(int index, int& x, int& y) override;
    bool IsVisible() override { return m_visible; }
    int GetDisplayMode() override { return m_displayMode; }

    // The resource number of an id of 10 to 37; 0 for other ids.
    static int ResourceOf(int id);

private:
    struct CCachedCursor {
        int id;
        Win32::HCURSOR handle;
    };

    static unsigned OffsetOf(int id);
    // The cached handle of an id, loading it on first use; null on failure.
    Win32::HCURSOR FindHandle(int id);
    void ShowSystemCursor(bool show);

    Framework::IProgramResources& m_instance;
    int m_currentId = 0;
    bool m_visible = true;
    int m_displayMode = 0;
    std::vector<CCachedCursor> m_cache;
};

extern CMouseCursorManager* g_MouseCursorManager;

namespace Framework {

// Creates the manager when none exists.
void CreateCursorManager(IProgramResources& instance);
// Selects cursor 1, clears the global pointer and frees the manager.
void DestroyCursorManager();

}  // namespace Framework
