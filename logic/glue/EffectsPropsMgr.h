#pragma once

#include "logic/glue/PropsMgrInterfaces.h"
#include "logic/interfaces/DisplayTables.h"
#include "logic/interfaces/GlueIDManagers.h"

#include <memory>
#include <vector>

namespace EGL {
class CGLEEffectProps;
}

namespace GGlue {

// The effect types of "Effects.xml": "Effect" elements ("id", "value")
// holding the objects "Logic" and "Display". Every entry from 0 to the
// highest id gets both parts (defaults where the file gives none).
class CEffectsPropsMgr final : public IEffectsPropsMgr {
public:
    CEffectsPropsMgr();
    ~CEffectsPropsMgr() override;

    // Makes a data check manager and ends it again; answers true.
    bool CheckData(const char* prefix) override;
    void Release() override { delete this; }
    QN::IIDManager* GetIDManager() const override { return m_typeIds.get(); }
    QN::IIDManager* GetTextureIDManager() const override { return m_textureIds.get(); }
    EGL::CGLEEffectsProps* GetLogicProps() const override { return m_logic.get(); }
    const CEffectsDisplayTable* GetDisplayProps() const override { return &m_display; }
    void Load(const char* file) override;

    // The logic props of an id, entry 0 included; null past the table.
    EGL::CGLEEffectProps* GetEntry(uint32_t type) const;
    // The number of entries of both tables.
    uint32_t GetCount() const { return static_cast<uint32_t>(m_display.props.size()); }

private:
    CPublishedIDs m_typeIds;
    CPublishedIDs m_textureIds;
    std::unique_ptr<EGL::CGLEEffectsProps> m_logic;
    // The engine's table starts at id 1; entry 0 is kept here.
    std::unique_ptr<EGL::CGLEEffectProps> m_defaultLogic;
    CEffectsDisplayTable m_display;
};

}  // namespace GGlue
