#pragma once

#include "gui/engine/WidgetInterfaces.h"

#include <memory>

namespace QN {
class IIDManager;
class CIDManagerEx;
}

namespace EGUIX {

// The names of widget groups (ids from 1, 0 for none). One per process;
// listens to the widget manager, which must exist first, and ignores what
// it is told.
class CWidgetGroupManager final : public IWidgetRegistrationCallback {
public:
    CWidgetGroupManager(const CWidgetGroupManager&) = delete;
    CWidgetGroupManager& operator=(const CWidgetGroupManager&) = delete;

    // The manager, null while none exists.
    static CWidgetGroupManager* GetInstance();
    // Nothing when it exists.
    static void Create();
    static void Destroy();

    QN::IIDManager& GetNameTable();
    void OnWidgetChange(uint32_t id, int32_t code) override;

private:
    CWidgetGroupManager();
    ~CWidgetGroupManager() override;

    struct CNameTableRelease {
        void operator()(QN::CIDManagerEx* table) const;
    };
    std::unique_ptr<QN::CIDManagerEx, CNameTableRelease> m_names;
};

}  // namespace EGUIX
