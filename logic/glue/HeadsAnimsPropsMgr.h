#pragma once

#include "logic/engine/AnimProps.h"
#include "logic/game/HeadsProps.h"
#include "logic/glue/PropsMgrInterfaces.h"
#include "logic/interfaces/GlueIDManagers.h"

#include <memory>
#include <vector>

namespace GGlue {

// The head sets, heads and hats of "Heads.xml": "HeadSet" elements name the
// sets (numbered from 1 in order), "Head" and "Hat" type list elements hold
// "Logic" with the "HeadSet" they belong to (0 for an undeclared set).
class CGlueHeadsPropsMgr final : public IHeadsPropsMgr {
public:
    CGlueHeadsPropsMgr();
    void Release() override { delete this; }
    QN::IIDManager* GetHeadSetIDManager() const override { return m_headSetIds.get(); }
    QN::IIDManager* GetHeadIDManager() const override { return m_headIds.get(); }
    QN::IIDManager* GetHatIDManager() const override { return m_hatIds.get(); }
    GGL::CHeadsProps* GetHeadsProps() override { return &m_props; }
    void Load(const char* file) override;
    void RegisterHeadModels(QN::IIDManager* models) override;
    ~CGlueHeadsPropsMgr() override;

private:
    CPublishedIDs m_headSetIds;
    CPublishedIDs m_headIds;
    CPublishedIDs m_hatIds;
    GGL::CHeadsProps m_props;
};

// The animation props by animation id: the table the engine logic reads
// (entry 0 null) and the objects it points to.
struct CAnimPropsVector {
    EGL::CGLEAnimPropsVector table;
    std::vector<std::unique_ptr<EGL::CGLEAnimProps>> owned;

    // Null for id 0 and past the table.
    const EGL::CGLEAnimProps* Get(uint32_t id) const { return id < table.size() ? table[id] : nullptr; }
};

// The per-animation logic props, built once the display exists: the length
// in turns (the display's seconds × 1000 / 100, truncated) and whether the
// lower-cased name holds "_walk" or "_run".
class CGlueAnimsPropsMgr final : public IAnimsPropsMgr {
public:
    void Release() override { delete this; }
    void Load(const char* file, const GD::IDisplay* display, const QN::IIDManager* animationIds) override;
    const CAnimPropsVector* GetAnimProps() const override { return &m_anims; }

private:
    CAnimPropsVector m_anims;
};

}  // namespace GGlue
