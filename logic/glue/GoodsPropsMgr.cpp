/*
 * Loads the goods and the damage classes into vectors indexed by type id, and writes them back.
 * Both classes work alike: the type list gathers the parts of the elements in a temporary
 * structure under the class's own ids, and Load then moves them into the lasting tables. A second
 * Load drops the old props but does not reset the ids, so names already known keep their numbers.
 */
#include "logic/glue/GoodsPropsMgr.h"

#include "logic/glue/TypeList.h"

namespace GGlue {

CGoodsPropsMgr::CGoodsPropsMgr() : m_typeIds(&PublishGlue<EGlueIDTable::GoodTypes>) {}
CGoodsPropsMgr::~CGoodsPropsMgr() = default;

void CGoodsPropsMgr::Load(const char* file) {
    m_logic.ids = m_typeIds.get();
    m_display.ids = m_typeIds.get();
    m_logic.props.clear();
    m_display.props.clear();
    struct CFile {
        TTypeList<CPartPair> goods;
    } data;
    data.goods.ids = m_typeIds.get();
    const QN::CFieldInfo table[] = {
        TypeListRow<CPartPair>("Good", QN_FIELD_OFFSET(CFile, goods), PartPairTable()),
        QN::CFieldInfo::End(),
    };
    ReadConfigFile(file, &data, table);
    // Entry k of both vectors belongs to good type k, so neither push may be skipped for a record.
    for (CPartPair& entry : data.goods.records) {
        m_logic.props.push_back(TakeOrMake<GGL::CGLGoodProps>(entry.logic));
        m_display.props.push_back(TakeOrMake<GD::CDisplayGoodProps>(entry.display));
    }
}

void CGoodsPropsMgr::Save(const char* file) const {
    std::vector<std::vector<CPartToWrite>> parts(m_logic.props.size());
    // The logic props set the number of entries; a good past the end of the display props gets a
    // null display part.
    for (size_t id = 0; id < parts.size(); ++id)
        parts[id] = {{"Logic", m_logic.props[id].get()},
                     {"Display", id < m_display.props.size() ? m_display.props[id].get() : nullptr}};
    WriteTypeListFile(file, "Good", *m_typeIds.get(), parts);
}

CDamageClassesPropsMgr::CDamageClassesPropsMgr() : m_typeIds(&PublishGlue<EGlueIDTable::DamageClasses>) {}
CDamageClassesPropsMgr::~CDamageClassesPropsMgr() = default;

void CDamageClassesPropsMgr::Load(const char* file) {
    m_logic.ids = m_typeIds.get();
    m_logic.props.clear();
    struct CFile {
        TTypeList<CPartPair> classes;
    } data;
    data.classes.ids = m_typeIds.get();
    const QN::CFieldInfo table[] = {
        TypeListRow<CPartPair>("DamageClass", QN_FIELD_OFFSET(CFile, classes), PartPairTable()),
        QN::CFieldInfo::End(),
    };
    ReadConfigFile(file, &data, table);
    // A record without "Logic" still needs its entry: the index is the class id, and GetFactor
    // uses the object there without a null test.
    for (CPartPair& entry : data.classes.records)
        m_logic.props.push_back(TakeOrMake<GGL::CDamageClassProps>(entry.logic));
}

void CDamageClassesPropsMgr::Save(const char* file) const {
    std::vector<std::vector<CPartToWrite>> parts(m_logic.props.size());
    for (size_t id = 0; id < parts.size(); ++id)
        parts[id] = {{"Logic", m_logic.props[id].get()}};
    WriteTypeListFile(file, "DamageClass", *m_typeIds.get(), parts);
}

}  // namespace GGlue
