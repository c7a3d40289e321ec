/*
 * Keeps one table of id managers, indexed by EGlueIDTable, through which field handlers turn names
 * in config files into ids. Databases enter their ids by way of CPublishedIDs, which owns a
 * manager and publishes or withdraws it through a function; the table itself owns nothing. The
 * handler getters bind a handler to a lookup function instead of to a manager, so a manager can be
 * replaced without touching the field tables that use the handler. Ids therefore have to be
 * published before a file naming them is read.
 */
#include "logic/interfaces/GlueIDManagers.h"

#include "core/TypeHandlerID.h"
#include "logic/game/Goods.h"
#include "logic/interfaces/EngineIDManagers.h"

namespace GGlue {

namespace {

QN::IIDManager* g_tables[static_cast<int>(EGlueIDTable::Count)] = {};
QN::CIDManagerEx* g_goodNames = nullptr;

// A plain function per table, since the handler templates take a function address as their
// argument.
template <EGlueIDTable Table>
QN::IIDManager* Glue() {
    return GetGlueIDTable(Table);
}

template <EGL::EIDTable Table>
QN::IIDManager* Engine() {
    return EGL::GetIDTable(Table);
}

}  // namespace

QN::IIDManager* GetGlueIDTable(EGlueIDTable table) {
    const int index = static_cast<int>(table);
    // An index outside the table gives null, the same answer as a slot with nothing published.
    return index >= 0 && index < static_cast<int>(EGlueIDTable::Count) ? g_tables[index] : nullptr;
}

void SetGlueIDTable(EGlueIDTable table, QN::IIDManager* manager) {
    const int index = static_cast<int>(table);
    if (index >= 0 && index < static_cast<int>(EGlueIDTable::Count))
        g_tables[index] = manager;
}

CPublishedIDs::CPublishedIDs(PublishFunction publish) : m_publish(publish) {
    Reset();
}

CPublishedIDs::~CPublishedIDs() {
    if (m_publish)
        m_publish(nullptr);
}

// Takes over the given manager, or makes a new one for null. The slot is emptied first because
// m_ids.reset lets go of the old manager, which must not be found through the table after that.
void CPublishedIDs::Reset(QN::CIDManagerEx* manager) {
    if (m_publish)
        m_publish(nullptr);
    m_ids.reset(manager ? manager : QN::CIDManagerEx::Create());
    if (m_publish)
        m_publish(m_ids.get());
}

void CreateGoodNamesIDManager() {
    if (g_goodNames)
        return;
    g_goodNames = QN::CIDManagerEx::Create();
    // Goods are entered under their own numbers, so an id from this table is the good itself.
    for (int32_t good = GGL::FirstGood; good <= GGL::LastGood; ++good)
        g_goodNames->AddID(GGL::GetGoodName(good), static_cast<uint32_t>(good));
    SetGlueIDTable(EGlueIDTable::GoodNames, g_goodNames);
}

void DestroyGoodNamesIDManager() {
    SetGlueIDTable(EGlueIDTable::GoodNames, nullptr);
    if (g_goodNames)
        g_goodNames->Release();
    g_goodNames = nullptr;
}

const QN::CFieldTypeHandler& GetModelIdFieldHandler() {
    return QN::AddingIDFieldHandler<&Engine<EGL::EIDTable::Models>>;
}

const QN::CFieldTypeHandler& GetEffectTextureIdFieldHandler() {
    return QN::AddingIDFieldHandler<&Glue<EGlueIDTable::EffectTextures>>;
}

const QN::CFieldTypeHandler& GetTerrainTextureIdFieldHandler() {
    return QN::AddingIDFieldHandler<&Glue<EGlueIDTable::TerrainTextures>>;
}

// The non-adding handler: a head set that was not declared reads as 0 and gets no new id.
const QN::CFieldTypeHandler& GetHeadSetIdFieldHandler() {
    return QN::IDFieldHandler<&Glue<EGlueIDTable::HeadSets>>;
}

const QN::CFieldTypeHandler& GetBuildingBannerStatusIdFieldHandler() {
    return QN::IDFieldHandler<&Glue<EGlueIDTable::BuildingBannerStatus>>;
}

const QN::CFieldTypeHandler& GetBuildingBannerIdFieldHandler() {
    return QN::IDFieldHandler<&Glue<EGlueIDTable::BuildingBanners>>;
}

const QN::CFieldTypeHandler& GetAnimIdFieldHandler() {
    return QN::AddingIDFieldHandler<&Engine<EGL::EIDTable::Animations>>;
}

}  // namespace GGlue

namespace GGL {

using GGlue::EGlueIDTable;

const QN::CFieldTypeHandler& GetGoodIdFieldHandler() {
    return QN::IDFieldHandler<&GGlue::Glue<EGlueIDTable::GoodNames>>;
}

const QN::CFieldTypeHandler& GetBlessCategoryIdFieldHandler() {
    return QN::AddingIDFieldHandler<&GGlue::Glue<EGlueIDTable::BlessCategories>>;
}

const QN::CFieldTypeHandler& GetDamageClassIdFieldHandler() {
    return QN::IDFieldHandler<&GGlue::Glue<EGlueIDTable::DamageClasses>>;
}

const QN::CFieldTypeHandler& GetAnimationIdFieldHandler() {
    return QN::IDFieldHandler<&GGlue::Engine<EGL::EIDTable::Animations>>;
}

const QN::CFieldTypeHandler& GetEffectTypeIdFieldHandler() {
    return QN::IDFieldHandler<&GGlue::Engine<EGL::EIDTable::EffectTypes>>;
}

const QN::CFieldTypeHandler& GetUpgradeCategoryIdFieldHandler() {
    return QN::AddingIDFieldHandler<&GGlue::Glue<EGlueIDTable::UpgradeCategories>>;
}

}  // namespace GGL
