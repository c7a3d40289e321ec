// The sample "Effects.xml": its "Display" parts read as the display's effect props.
#include "../logic/glue/GlueTestFiles.h"

#include "core/IDManager.h"
#include "display/effects/EffectParticleSystem.h"
#include "display/effects/FlyingEffect.h"
#include "display/effects/HAnimEffect.h"
#include "logic/glue/EffectsPropsMgr.h"
#include "logic/glue/EntitiesPropsMgr.h"
#include "logic/glue/GluePropsMgr.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Works on a configuration folder that the test fills itself. The helpers go from an effect's name
// to its display props and from a model id back to its name, so the expectations can be written in
// the names of the XML file.
class VisibleEffectsData : public GlueTest::ConfigFolder {
protected:
    const ED::CEffectProps* Display(const char* effect) const {
        const GGlue::CEffectsPropsMgr& effects = *m_props.GetEffects();
        const uint32_t id = effects.GetIDManager()->GetIDByName(effect);
        // An unknown name has id 0 and gives null, as does an empty slot, so callers assert the
        // result before they use it.
        return id ? effects.GetDisplayProps()->props[id].get() : nullptr;
    }
    std::string ModelName(uint32_t id) const {
        const char* name = m_props.GetEntities()->GetModelIDManager()->GetNameByID(id);
        // A std::string must not be built from a null pointer, so an id without a name becomes an
        // empty string.
        return name ? name : "";
    }

    GGlue::CGluePropsMgr m_props;
};

TEST_F(VisibleEffectsData, TheSampleEffectsNameTheirDisplayEffectsAndModels) {
    const auto sources = QNTest::TestDataDir().parent_path().parent_path();
    // The file has to be written before the folder is mounted, and mounted before CreateManagers
    // reads it.
    Set("Effects.xml", QNTest::ReadFile(sources / "data" / "config" / "Effects.xml"));
    Mount();
    m_props.CreateManagers();

    const auto* arrow = dynamic_cast<const ED::CFlyingEffectProps*>(Display("FXArrow"));
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->effectClass, ED::CFlyingEffect::ClassId);
    EXPECT_EQ(ModelName(arrow->model), "FX_Arrow");

    const auto* expel = dynamic_cast<const ED::CHAnimEffectProps*>(Display("FXExpel"));
    ASSERT_NE(expel, nullptr);
    EXPECT_EQ(expel->effectClass, ED::CHAnimEffect::ClassId);
    EXPECT_EQ(ModelName(expel->model), "FX_Burst");
    // Animation names come from the engine's shared id table, not from a manager inside m_props as
    // the model names do.
    const char* animation = EGL::GetIDTable(EGL::EIDTable::Animations)->GetNameByID(expel->animation);
    EXPECT_STREQ(animation, "FX_Burst_Spin");
    EXPECT_TRUE(expel->usePlayerId);
    EXPECT_FALSE(expel->textures.empty());

    const auto* dust = dynamic_cast<const ED::CEffectParticleSystemProps*>(Display("FX_Dust"));
    ASSERT_NE(dust, nullptr);
    EXPECT_EQ(dust->effectClass, ED::CEffectParticleSystem::ClassId);
    EXPECT_EQ(ModelName(dust->model), "FX_DustCloud");

    // The logic's own classes are not linked here; the display's must all be made.
    const std::string log = LogText();
    EXPECT_EQ(log.find("class \"ED::"), std::string::npos) << log;
}

}  // namespace
