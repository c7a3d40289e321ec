/*
 * Keeps an ordered list of borrowed accelerators and offers key events to them until one reports
 * that it ran. The list changes through add and remove alone, which keep it free of nulls and
 * duplicates, so HandleInput calls its entries unchecked.
 */
#include "render/ext/tools/AcceleratorsManager.h"

#include "core/InputEvent.h"
#include "render/ext/tools/ToolIds.h"
#include "render/ext/tools/ToolRuntimeClass.h"

#include <algorithm>

namespace EToolsManager {
namespace {

constexpr uint32_t KeyCodeMask = 0xFFFF;
constexpr uint32_t ModifierMask = 0xFFFF0000;

}  // namespace

CAcceleratorsManager::~CAcceleratorsManager() {
    CToolRuntimeClass<CAcceleratorsManager>::Forget(this);
}

void* CAcceleratorsManager::CastToIdentifier(uint32_t interfaceId) {
    if (interfaceId == SingleInstanceMarkerId)
        return this;
    // The object has two bases, so the interface part lies at another address than this; the cast
    // must happen here, as a void* can no longer be adjusted.
    if (interfaceId == AcceleratorsManagerId || interfaceId == InputDrivenId)
        return static_cast<IAcceleratorsManager*>(this);
    if (interfaceId == RuntimeClassId)
        return CToolRuntimeClass<CAcceleratorsManager>::Get();
    return nullptr;
}

bool CAcceleratorsManager::AddAccelerator(IAccelerator* accelerator) {
    if (!accelerator || std::find(m_accelerators.begin(), m_accelerators.end(), accelerator) != m_accelerators.end())
        return false;
    m_accelerators.push_back(accelerator);
    return true;
}

bool CAcceleratorsManager::RemoveAccelerator(IAccelerator* accelerator) {
    auto found = std::find(m_accelerators.begin(), m_accelerators.end(), accelerator);
    if (found == m_accelerators.end())
        return false;
    m_accelerators.erase(found);
    return true;
}

bool CAcceleratorsManager::HandleInput(const QN::CEvent& event, QN::IObject*) {
    if (event.GetEventType() != QN::EventKeyDown && event.GetEventType() != QN::EventKeyUp)
        return false;
    const auto* key = QN::CastByClassId<QN::CKeyEvent>(&event);
    if (!key)
        return false;
    // Key data 0x20053 (Ctrl+S) splits into code 0x53 and modifiers 0x20000.
    const uint32_t code = key->GetKeyData() & KeyCodeMask;
    const uint32_t modifiers = key->GetKeyData() & ModifierMask;
    // A copy: an accelerator may add or remove accelerators while it runs.
    const std::vector<IAccelerator*> accelerators = m_accelerators;
    for (IAccelerator* accelerator : accelerators) {
        // A mask of 0x30000 matches modifiers 0x20000; a mask of 0 matches nothing. An Execute
        // that answers false passes the key on to the next match.
        if (accelerator->GetKey() == code && (modifiers & accelerator->GetModifierMask()) != 0 &&
            accelerator->Execute(modifiers))
            return true;
    }
    return false;
}

}  // namespace EToolsManager
