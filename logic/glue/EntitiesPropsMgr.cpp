/*
 * Builds the database of entity types. The id lists are read first, since they fix the number and
 * names of the types; then each type's own file is read and its objects are divided among the
 * logic table, the display table and a per-type record. The tables and records hold plain pointers
 * for display parts, whose ownership lies in a separate list. Reloading a type swaps in new
 * objects and keeps the old ones alive, because entities may still point to them.
 */
#include "logic/glue/EntitiesPropsMgr.h"

#include "core/ClassFactory.h"
#include "core/Exception.h"
#include "core/FileStreamEx.h"
#include "core/IDListReader.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "core/XmlSerializer.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/EntityProps.h"
#include "logic/glue/TypeList.h"
#include "logic/interfaces/DisplayPropsReader.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/StaticCategoryIDs.h"

#include <string>

namespace GGlue {

namespace {

// Turns a table number into a plain function, the form in which CPublishedIDs takes its publisher.
template <EGL::EIDTable Table>
void PublishEngine(QN::IIDManager* manager) {
    EGL::SetIDTable(Table, manager);
}

// The categories have a second reader besides the engine, so a new manager must be given to both.
void PublishCategories(QN::IIDManager* manager) {
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, manager);
    GGL::PublishEntityCategoryIDs(manager);
}

// Reads an id list file; a malformed one is logged and what was read stays.
void LoadIDList(QN::IIDManager* ids, const char* path, const char* element) {
    if (!QN::LoadIDsFromXmlFile(ids, path, element))
        QN::Log("%s was not read whole\n", path);
}

// Every name of an id list that becomes a file name must be one path component.
void CheckFileNames(const QN::IIDManager& ids, const char* path) {
    // Id 0 is not a name, and ids without a name are passed over here; LoadType throws for such a
    // gap among the entity types.
    for (uint32_t id = 1; id < ids.GetCount(); ++id) {
        const char* name = ids.GetNameByID(id);
        if (name && !IsPathComponent(name)) {
            QN::Log("%s: the name \"%s\" is no file name\n", path, name);
            QN::ThrowMessageException("%s: the name \"%s\" is no file name", path, name);
        }
    }
}

// The order key of a display behaviour class; 0 (none) for a class the factory cannot make.
uint32_t PriorityOf(uint32_t behaviorClass) {
    // Makes a throwaway object only to ask its priority; it is destroyed on return. A null object
    // fails the cast as well and so gives 0.
    std::unique_ptr<QN::IObject> object(QN::GetClassFactory()->CreateObject(behaviorClass));
    const auto* behavior = dynamic_cast<const ED::IBehavior*>(object.get());
    return behavior ? static_cast<uint32_t>(behavior->GetPriority()) : 0;
}

// The display's reader of its own files; null in a program without the display.
std::unique_ptr<IDisplayPropsReader> MakeDisplayPropsReader() {
    std::unique_ptr<QN::IObject> object(QN::GetClassFactory()->CreateObject(IDisplayPropsReader::ClassId));
    if (auto* reader = dynamic_cast<IDisplayPropsReader*>(object.get())) {
        // Gives up the first owner only after the cast has succeeded; an object of another class
        // is still destroyed by it.
        object.release();
        return std::unique_ptr<IDisplayPropsReader>(reader);
    }
    return nullptr;
}

}  // namespace

CEntitiesPropsMgr::CEntitiesPropsMgr()
    : m_animCategoryIds(&PublishEngine<EGL::EIDTable::AnimCategories>),
      m_animSetIds(&PublishGlue<EGlueIDTable::AnimSets>),
      m_categoryIds(&PublishCategories),
      m_entityTypeIds(&PublishEngine<EGL::EIDTable::EntityTypes>),
      m_animationIds(&PublishEngine<EGL::EIDTable::Animations>),
      m_modelIds(&PublishEngine<EGL::EIDTable::Models>),
      m_displayIds(&PublishGlue<EGlueIDTable::DisplayIds>),
      m_raceIds(&PublishEngine<EGL::EIDTable::Races>),
      m_taskListIds(&PublishEngine<EGL::EIDTable::TaskLists>),
      m_upgradeCategoryIds(&PublishGlue<EGlueIDTable::UpgradeCategories>),
      m_blessCategoryIds(&PublishGlue<EGlueIDTable::BlessCategories>),
      m_bannerStatusIds(&PublishGlue<EGlueIDTable::BuildingBannerStatus>),
      m_armorClassIds(&PublishGlue<EGlueIDTable::ArmorClasses>),
      m_displayReader(MakeDisplayPropsReader()) {
    m_categoryIds.Reset(GGL::CreateEntityCategoryIDManager());
    if (m_displayReader)
        m_bannerStatusIds.Reset(m_displayReader->CreateBuildingBannerStatusIDs());
    m_armorClassIds.Reset(GGL::CreateArmorClassIDManager());
}

// Takes the banner groups out of the global table only if they are still the ones published there,
// so another database's entry is not cleared.
CEntitiesPropsMgr::~CEntitiesPropsMgr() {
    if (m_banners && GetGlueIDTable(EGlueIDTable::BuildingBanners) == m_banners->GetGroupManager())
        SetGlueIDTable(EGlueIDTable::BuildingBanners, nullptr);
    // Display parts before the logic parts; each logic part ends its behaviours.
    m_display.props.clear();
    m_ownedDisplay.clear();
    m_logic.reset();
    m_retiredLogic.clear();
}

// Has to run before LoadTypes, which sizes its tables by the number of entity types. Entity, task
// list and animation set names are checked as file names; race names are not.
void CEntitiesPropsMgr::LoadIDLists() {
    LoadIDList(m_entityTypeIds.get(), "Data\\Config\\Entities.xml", "Entity");
    CheckFileNames(*m_entityTypeIds.get(), "Data\\Config\\Entities.xml");
    LoadIDList(m_taskListIds.get(), "Data\\Config\\TLList.xml", "TaskList");
    CheckFileNames(*m_taskListIds.get(), "Data\\Config\\TLList.xml");
    LoadIDList(m_animSetIds.get(), "Data\\Config\\AnimSets.xml", "AnimSet");
    CheckFileNames(*m_animSetIds.get(), "Data\\Config\\AnimSets.xml");
    LoadIDList(m_raceIds.get(), "Data\\Config\\RaceList.xml", "Race");
}

void CEntitiesPropsMgr::LoadTypes() {
    if (m_displayReader)
        m_banners.reset(m_displayReader->LoadBuildingBanners(m_bannerStatusIds.get(), m_modelIds.get()));
    // The display behaviours' "Banner" fields name the kinds (lookup only).
    SetGlueIDTable(EGlueIDTable::BuildingBanners,
                   m_banners ? const_cast<QN::IIDManager*>(m_banners->GetGroupManager()) : nullptr);
    // Must exist before the loop below, because LoadType puts each type's logic part into it.
    m_logic = std::make_unique<EGL::CGLEEntitiesProps>(m_entityTypeIds.get(), m_categoryIds.get());
    m_display.ids = m_entityTypeIds.get();

    // At least one slot, so that entry 0 exists even with an empty list. A count of 4 means the
    // default entry and the types 1 to 3.
    const uint32_t n = std::max<uint32_t>(1, m_entityTypeIds->GetCount());
    m_records.assign(n, CGlueEntityProps{});
    m_display.props.assign(n, nullptr);
    m_defaultLogic = std::make_unique<EGL::CGLEEntityProps>();
    auto defaultDisplay = std::make_unique<ED::CDisplayEntityProps>();
    m_display.props[0] = defaultDisplay.get();
    m_ownedDisplay.push_back(std::move(defaultDisplay));
    for (uint32_t type = 1; type < n; ++type)
        LoadType(type);

    // "Entities.xml" once more, as the database's own object: "Logic" may set the walk speed.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Embedded("Logic", 0, sizeof(EGL::CGLEEntitiesProps), EGL::GetEntitiesPropsFieldTable()),
        QN::CFieldInfo::End(),
    };
    // The row's offset 0 makes the "Logic" element write straight into the database object. The
    // bounding boxes follow once all types are in place.
    ReadConfigFile("Data\\Config\\Entities.xml", m_logic.get(), table);
    m_logic->ComputeBoundingBoxes();
    CheckData("");
}

// Ignores names whose id is 0 or past the records, so it can neither add a type nor do anything
// before LoadTypes has sized them.
void CEntitiesPropsMgr::ReloadType(const char* name) {
    const uint32_t type = m_entityTypeIds->GetIDByName(name);
    if (type >= 1 && type < m_records.size())
        LoadType(type);
}

// Type 0 is answered from the separately kept default, because the engine's table starts at 1.
// Before LoadTypes the answer is null for every id.
EGL::CGLEEntityProps* CEntitiesPropsMgr::GetEntityProps(uint32_t type) const {
    if (type == 0)
        return m_defaultLogic.get();
    return m_logic ? m_logic->GetProps(type) : nullptr;
}

const CGlueEntityProps* CEntitiesPropsMgr::GetTypeRecord(uint32_t type) const {
    return type < m_records.size() ? &m_records[type] : nullptr;
}

// Keeps behaviours with a priority in ascending order and equal ones in file order: with keys 10
// and 30 present, a 20 goes between them, and a second 20 after the first. Behaviours without a
// priority are appended. Keys are compared unsigned, so a priority of -1 becomes 4294967295 and
// sorts behind the positive ones.
void CEntitiesPropsMgr::FileDisplayBehavior(ED::CDisplayEntityProps& display, ED::CBehaviorProps* behavior) {
    auto& list = display.behaviors;
    const uint32_t priority = behavior->behaviorClass ? PriorityOf(behavior->behaviorClass) : 0;
    if (priority == 0) {
        list.push_back(behavior);
        return;
    }
    behavior->orderKey = static_cast<int32_t>(priority);
    auto position = list.begin();
    while (position != list.end() && static_cast<uint32_t>((*position)->orderKey) <= priority)
        ++position;
    list.insert(position, behavior);
}

// Needs LoadTypes to have made the tables, and a type below the record count, since the record is
// indexed unchecked.
void CEntitiesPropsMgr::LoadType(uint32_t type) {
    const char* name = m_entityTypeIds->GetNameByID(type);
    if (!name || !IsPathComponent(name))
        QN::ThrowMessageException("Data\\Config\\Entities.xml: entity type %u has no file name", type);
    const std::string path = std::string("Data\\Config\\Entities\\") + name + ".xml";

    CGlueEntityProps file;
    {
        // A missing file throws here, before any table is touched, so a failed reload leaves the
        // type as it was. The block closes the stream and reader before the objects are shared
        // out.
        QN::CFileStreamEx stream;
        stream.Open(path.c_str(), QN::OpenMode::ReadExisting);
        QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
        if (!reader->Deserialize(&stream, &file))
            QN::Log("%s was not read whole\n", path.c_str());
    }

    // From here the objects are owned: wrong classes are dropped, missing parts made.
    std::unique_ptr<EGL::CGLEEntityProps> logic = TakeOrMake<EGL::CGLEEntityProps>(file.logic);
    std::unique_ptr<ED::CDisplayEntityProps> display = TakeOrMake<ED::CDisplayEntityProps>(file.display);
    CGlueEntityProps& record = m_records[type];
    // Emptied first, or a reload would append its behaviours to those of the previous load.
    record = CGlueEntityProps{};
    record.logic = logic.get();
    record.display = display.get();
    for (size_t i = 0; i < file.behaviors.size(); ++i) {
        CGlueEntityProps::CBehaviorPair& pair = file.behaviors[i];
        // Added even when both parts turn out unusable, so a pair's index in the record equals its
        // slot number. If pair 1 has no logic part, pair 2 still gets slot 2.
        CGlueEntityProps::CBehaviorPair& kept = record.behaviors.emplace_back();
        if (std::unique_ptr<EGL::CGLEBehaviorProps> behavior = TakeAs<EGL::CGLEBehaviorProps>(pair.logic)) {
            behavior->slotIndex = static_cast<int32_t>(i);
            // The plain pointer is taken before the move; the logic part owns the behaviour
            // afterwards.
            kept.logic = behavior.get();
            logic->AddBehaviorProps(std::move(behavior));
        }
        if (std::unique_ptr<ED::CBehaviorProps> behavior = TakeAs<ED::CBehaviorProps>(pair.display)) {
            behavior->slotIndex = static_cast<int32_t>(i);
            kept.display = behavior.get();
            FileDisplayBehavior(*display, behavior.get());
            // The display part lists its behaviours without owning them; this list does.
            m_ownedDisplay.push_back(std::move(behavior));
        }
    }
    // Counts the pairs in the file, not the behaviours kept: three pairs with two logic parts give
    // 3, so slot numbers stay below the count.
    logic->behaviorSlotCount = static_cast<uint32_t>(file.behaviors.size());

    // The replaced display part stays in the owning list, which only grows until the destructor,
    // so older pointers to it stay valid.
    m_display.props[type] = display.get();
    m_ownedDisplay.push_back(std::move(display));
    // The table hands back the logic part it held; it is retired, not destroyed.
    if (std::unique_ptr<EGL::CGLEEntityProps> old = m_logic->ReplaceProps(type, std::move(logic)))
        m_retiredLogic.push_back(std::move(old));
}

}  // namespace GGlue
