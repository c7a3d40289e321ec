#pragma once

#include "logic/glue/PropsMgrInterfaces.h"
#include "logic/glue/TypeProps.h"
#include "logic/interfaces/GlueIDManagers.h"

#include <memory>
#include <vector>

namespace GGlue {

// Good props by good type id ("Goods.xml"), entry 0 included once a good is named.
struct CGoodsLogicTable {
    QN::IIDManager* ids = nullptr;
    std::vector<std::unique_ptr<GGL::CGLGoodProps>> props;
};

struct CGoodsDisplayTable {
    QN::IIDManager* ids = nullptr;
    std::vector<std::unique_ptr<GD::CDisplayGoodProps>> props;
};

// The good types of "Goods.xml": "Good" elements holding "Logic" and "Display".
class CGoodsPropsMgr final : public IGoodsPropsMgr {
public:
    CGoodsPropsMgr();
    void Release() override { delete this; }
    QN::IIDManager* GetIDManager() const override { return m_typeIds.get(); }
    const CGoodsLogicTable* GetLogicProps() const override { return &m_logic; }
    const CGoodsDisplayTable* GetDisplayProps() const override { return &m_display; }
    void Load(const char* file) override;
    ~CGoodsPropsMgr() override;
    // Writes the goods in the form Load reads.
    void Save(const char* file) const;

private:
    CPublishedIDs m_typeIds;
    CGoodsLogicTable m_logic;
    CGoodsDisplayTable m_display;
};

// Damage class props by damage class id; no display side.
struct CDamageClassLogicTable {
    QN::IIDManager* ids = nullptr;
    std::vector<std::unique_ptr<GGL::CDamageClassProps>> props;

    // The factor of a damage class against an armour class; 0 for either unknown.
    float GetFactor(uint32_t damageClass, uint32_t armorClass) const {
        return damageClass < props.size() ? props[damageClass]->GetFactor(armorClass) : 0.0f;
    }
};

// The damage classes of "DamageClasses.xml": "DamageClass" elements holding "Logic".
class CDamageClassesPropsMgr final : public IDamageClassPropsMgr {
public:
    CDamageClassesPropsMgr();
    void Release() override { delete this; }
    QN::IIDManager* GetIDManager() const override { return m_typeIds.get(); }
    const CDamageClassLogicTable* GetLogicProps() const override { return &m_logic; }
    void Load(const char* file) override;
    ~CDamageClassesPropsMgr() override;
    // Writes the damage classes in the form Load reads.
    void Save(const char* file) const;

private:
    CPublishedIDs m_typeIds;
    CDamageClassLogicTable m_logic;
};

}  // namespace GGlue
