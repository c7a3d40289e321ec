/*
 * Maps cursor ids to handles and applies the chosen one to the system. SetCursor and SetVisible
 * record what is wanted in m_currentId and m_visible, and the display mode decides whether it
 * takes effect at once. Handles come from FindHandle, which fills the cache that GetHotSpot and
 * the destructor also walk.
 */
#include "Main/Framework/MouseCursorManager.h"

#include <iterator>

CMouseCursorManager* g_MouseCursorManager = nullptr;

namespace {

// The resources of ids 10 to 37, in id order.
constexpr int CursorResources[] = {112, 109, 108, 111, 115, 123, 113, 114, 125, 105, 110, 116, 121, 124,
                                   107, 117, 119, 120, 118, 122, 126, 127, 128, 129, 130, 131, 134, 135};
constexpr unsigned FirstResourceId = 10;

}  // namespace

// Ids come from scripts: the offset wraps rather than overflows.
unsigned CMouseCursorManager::OffsetOf(int id) {
    // Id 12 gives 2; id 3 wraps to a huge number, which ResourceOf rejects with a single upper
    // bound check.
    return static_cast<unsigned>(id) - FirstResourceId;
}

CMouseCursorManager::~CMouseCursorManager() {
    for (const CCachedCursor& cached : m_cache) {
        // Only resource cursors are owned. The arrow, wait and cross handles are shared system
        // cursors and must not be destroyed. An owned cursor still in use is deselected first.
        if (ResourceOf(cached.id) != 0) {
            if (Win32::GetCursor() == cached.handle)
                Win32::SetCursor(nullptr);
            Win32::DestroyCursor(cached.handle);
        }
    }
}

int CMouseCursorManager::ResourceOf(int id) {
    const unsigned index = OffsetOf(id);
    return index < std::size(CursorResources) ? CursorResources[index] : 0;
}

Win32::HCURSOR CMouseCursorManager::FindHandle(int id) {
    for (const CCachedCursor& cached : m_cache) {
        if (cached.id == id)
            return cached.handle;
    }
    Win32::HCURSOR handle = nullptr;
    if (id == 1)
        handle = Win32::LoadCursor(Win32::IDC_ARROW);
    else if (id == 2)
        handle = Win32::LoadCursor(Win32::IDC_WAIT);
    else if (const int resource = ResourceOf(id); resource != 0)
        handle = m_instance.LoadCursor(resource);
    else
        handle = Win32::LoadCursor(Win32::IDC_CROSS);
    // A failed load is not cached, so the next request tries again.
    if (handle != nullptr)
        m_cache.push_back({id, handle});
    return handle;
}

bool CMouseCursorManager::UpdateCursor() {
    // Both calls are made before the results are combined, so a failure of one does not skip the
    // other.
    const bool visible = SetVisible(m_visible);
    const bool cursor = SetCursor(m_currentId);
    return visible && cursor;
}

bool CMouseCursorManager::SetCursor(int id) {
    // Kept even if loading fails or the mode holds the cursor back; SetVisible uses it later.
    m_currentId = id;
    Win32::HCURSOR handle = FindHandle(id);
    if (handle == nullptr)
        return false;
    if (m_displayMode == 0)
        Win32::SetCursor(handle);
    return true;
}

void CMouseCursorManager::ShowSystemCursor(bool show) {
    // The system counts shows and hides; drive the count to the wanted side.
    if (show) {
        // ShowCursor returns the new count, and the cursor shows from 0 upwards. Hiding from a
        // count of 2 passes 1 and 0 and stops at -1.
        while (Win32::ShowCursor(true) < 0) {
        }
    } else {
        while (Win32::ShowCursor(false) >= 0) {
        }
    }
}

bool CMouseCursorManager::SetVisible(bool visible) {
    m_visible = visible;
    // In mode 1 the wish is only remembered; SetDisplayMode applies it on the return to mode 0.
    if (m_displayMode == 1)
        return true;
    if (visible) {
        if (Win32::HCURSOR handle = FindHandle(m_currentId))
            Win32::SetCursor(handle);
    } else {
        Win32::SetCursor(nullptr);
    }
    ShowSystemCursor(visible);
    return true;
}

void CMouseCursorManager::SetDisplayMode(int mode) {
    if (mode == m_displayMode)
        return;
    m_displayMode = mode;
    if (mode == 1) {
        if (m_visible)
            ShowSystemCursor(false);
    } else if (mode == 0) {
        SetVisible(m_visible);
    }
}

// Takes the offset that GetCursorIndex returns, not an id, and finds only cursors already loaded.
bool CMouseCursorManager::GetHotSpot(int index, int& x, int& y) {
    for (const CCachedCursor& cached : m_cache) {
        if (OffsetOf(cached.id) != static_cast<unsigned>(index))
            continue;
        Win32::ICONINFO info;
        if (!Win32::GetIconInfo(cached.handle, info))
            return false;
        x = static_cast<int>(info.xHotspot);
        y = static_cast<int>(info.yHotspot);
        return true;
    }
    return false;
}

namespace Framework {

void CreateCursorManager(IProgramResources& instance) {
    if (g_MouseCursorManager == nullptr)
        g_MouseCursorManager = new CMouseCursorManager(instance);
}

void DestroyCursorManager() {
    if (g_MouseCursorManager == nullptr)
        return;
    // Selecting the arrow first means that no resource cursor is normally in use when the
    // destructor frees them.
    g_MouseCursorManager->SetCursor(1);
    delete g_MouseCursorManager;
    g_MouseCursorManager = nullptr;
}

}  // namespace Framework
