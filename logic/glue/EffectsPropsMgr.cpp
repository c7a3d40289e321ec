/*
 * Loads the effect types and splits each into a logic part for the engine and a display part. The
 * file is first read into a temporary list, then every entry is handed over by id, so both sides
 * share one numbering.
 */
#include "logic/glue/EffectsPropsMgr.h"

#include "core/DataCheck.h"
#include "logic/engine/EffectProps.h"
#include "logic/glue/TypeList.h"
#include "logic/interfaces/EngineIDManagers.h"

namespace GGlue {

namespace {

void PublishEffectTypes(QN::IIDManager* manager) {
    EGL::SetIDTable(EGL::EIDTable::EffectTypes, manager);
}

}  // namespace

CEffectsPropsMgr::CEffectsPropsMgr()
    : m_typeIds(&PublishEffectTypes), m_textureIds(&PublishGlue<EGlueIDTable::EffectTextures>) {}

CEffectsPropsMgr::~CEffectsPropsMgr() = default;

bool CEffectsPropsMgr::CheckData(const char*) {
    ECore::CDataCheckMgr::CreateInstance();
    ECore::CDataCheckMgr::DestroyInstance();
    return true;
}

EGL::CGLEEffectProps* CEffectsPropsMgr::GetEntry(uint32_t type) const {
    if (type == 0)
        return m_defaultLogic.get();
    return m_logic ? m_logic->GetProps(type) : nullptr;
}

void CEffectsPropsMgr::Load(const char* file) {
    m_logic = std::make_unique<EGL::CGLEEffectsProps>(m_typeIds.get());
    // Drops the previous load's default and display parts, as the loop below appends from index 0.
    m_defaultLogic.reset();
    m_display.ids = m_typeIds.get();
    m_display.props.clear();

    struct CFile {
        TTypeList<CPartPair> effects;
    } data;
    data.effects.ids = m_typeIds.get();
    const QN::CFieldInfo table[] = {
        TypeListRow<CPartPair>("Effect", QN_FIELD_OFFSET(CFile, effects), PartPairTable()),
        QN::CFieldInfo::End(),
    };
    ReadConfigFile(file, &data, table);

    for (size_t id = 0; id < data.effects.records.size(); ++id) {
        CPartPair& entry = data.effects.records[id];
        // An entry without a usable logic object gets a default one, so the duration can be
        // computed without a null check.
        std::unique_ptr<EGL::CGLEEffectProps> logic = TakeOrMake<EGL::CGLEEffectProps>(entry.logic);
        logic->ComputeDurationTurns();
        if (id == 0)
            m_defaultLogic = std::move(logic);
        else
            m_logic->SetProps(static_cast<uint32_t>(id), std::move(logic));
        // One push per pass keeps the index equal to the id: with a highest id of 2 there are
        // three display entries, while the engine table gets ids 1 and 2.
        m_display.props.push_back(TakeOrMake<ED::CEffectProps>(entry.display));
    }
}

}  // namespace GGlue
