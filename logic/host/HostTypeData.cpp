/*
 * Loads the type data the engine logic reads and keeps it alive for the world. The constructor
 * publishes its name tables to the engine, then reads ambient sounds, terrain, water, effects,
 * animations and entity types from Data\Config. The list files pass through CTypeList: each
 * element gets an id and a record at that index, and the Load methods turn the records into the
 * byte arrays and props objects that Params hands out. Everything Params returns points into this
 * object, so it must outlive the world.
 */
#include "logic/host/HostTypeData.h"

#include "core/Exception.h"
#include "core/FileStreamEx.h"
#include "core/IDListReader.h"
#include "core/Log.h"
#include "core/StreamOpenMode.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "core/XmlSerializer.h"
#include "core/XmlSimpleHandler.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/EngineFieldTypes.h"
#include "logic/engine/EngineIDManagers.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace GGL {

namespace {

using QN::CFieldInfo;

// A type list read from elements with "id" (the name) and "value" (the wished id).
template <class Record>
struct CTypeList {
    // Borrowed from the CHostTypeData member; has to be set before reading, since AddTypeElement
    // uses it untested.
    QN::IIDManager* ids = nullptr;
    // The highest id accepted, itself included. At the initial 0 every element would be skipped.
    uint32_t maxId = 0;
    // Indexed by type id, so entry 0 is an unused default and ids nobody named are defaults too.
    std::vector<Record> records;
};

// The element's entry: the name joins the ids (a known name keeps its id),
// the list grows to it. Null (the element is skipped) without "id", for an
// id below 1 or above the list's bound, and for a clash of ids.
template <class Record>
void* AddTypeElement(void* container, const QN::CXmlAttributeTable* attributes) {
    auto& list = *static_cast<CTypeList<Record>*>(container);
    const char* name = attributes ? QN::FindValueByName(*attributes, "id") : nullptr;
    if (!name || !*name)
        return nullptr;
    const char* value = QN::FindValueByName(*attributes, "value");
    const unsigned long wished = value ? std::strtoul(value, nullptr, 10) : 0;
    uint32_t id = 0;
    try {
        // A wish above the bound is replaced by 0, the same as a missing "value", so the element
        // is not lost for it. With maxId 10, "12" asks for 0 while "10" is passed on.
        id = list.ids->AddID(name, wished <= list.maxId ? static_cast<uint32_t>(wished) : 0);
    } catch (const QN::CException&) {
        // Called from the XML reader's callbacks: nothing may unwind through them.
        id = list.ids->GetIDByName(name);
    }
    // Tested after adding, because the table can also choose an id beyond the bound. Such a name
    // stays in the table but gets no record.
    if (id < 1 || id > list.maxId)
        return nullptr;
    // Id 5 in an empty list makes entries 0 to 5. Growing can move all records, so a pointer
    // answered earlier is good only until the next element is added, and records that own objects
    // need a move that empties the source.
    if (list.records.size() <= id)
        list.records.resize(id + 1);
    return &list.records[id];
}

// Reading adds by attributes; the walks (the reader's pointer fix-ups) go over the records.
template <class Record>
const QN::CFieldListHandler* TypeListHandler() {
    // Starts before the first record, and the first step only sets started. With two records the
    // steps stop at positions 0 and 1, and the third moves to 2 and answers false.
    struct Iterator {
        std::vector<Record>* records;
        size_t position;
        bool started;
    };
    static const QN::CFieldListHandler handler = {
        nullptr,
        &AddTypeElement<Record>,
        [](void* container) -> void* {
            return new Iterator{&static_cast<CTypeList<Record>*>(container)->records, 0, false};
        },
        [](void* iterator) {
            auto& it = *static_cast<Iterator*>(iterator);
            if (!it.started)
                it.started = true;
            else if (it.position < it.records->size())
                ++it.position;
            return it.position < it.records->size();
        },
        [](void* iterator) -> void* {
            auto& it = *static_cast<Iterator*>(iterator);
            // Null before the first step and past the end.
            return it.started && it.position < it.records->size() ? &(*it.records)[it.position] : nullptr;
        },
        [](void* iterator) { delete static_cast<Iterator*>(iterator); },
        nullptr,
        [](const void* container) {
            return static_cast<uint32_t>(static_cast<const CTypeList<Record>*>(container)->records.size());
        },
    };
    return &handler;
}

template <class Record>
bool ReadTypeFile(const char* path, const char* element, const CFieldInfo* recordTable, CTypeList<Record>& list) {
    // The offset is 0 because the list itself is the structure being read: the handlers get its
    // address and cast it back to CTypeList. The Record type of the list and that of the handler
    // must therefore agree.
    const CFieldInfo table[] = {
        CFieldInfo::Embedded(element, 0, sizeof(Record), recordTable, TypeListHandler<Record>()),
        CFieldInfo::End(),
    };
    QN::CFileStreamEx file;
    // A missing file throws here, which ends the constructor and makes CEngineHost::Create answer
    // null. A damaged file only gives false, and the records read so far stay in the list.
    file.Open(path, QN::OpenMode::ReadExisting);
    QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
    return reader->DeserializeStruct(&file, &list, table);
}

// The initial values stand for elements the file leaves out: a terrain that blocks nothing and has
// a walk modifier of 1.
struct CTerrainRecord {
    bool blocked = false;
    bool buildBlocked = false;
    float walkModifier = 1.0f;
};

// Mirrors the nesting in the file, where the fields sit in a "Logic" element inside the type.
struct CTerrainTypeRecord {
    CTerrainRecord logic;
};

const CFieldInfo* TerrainTypeTable() {
    static const CFieldInfo logic[] = {
        CFieldInfo::Member("Blocked", QN_FIELD_OFFSET(CTerrainRecord, blocked), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("BuildBlocked", QN_FIELD_OFFSET(CTerrainRecord, buildBlocked), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("WalkModifier", QN_FIELD_OFFSET(CTerrainRecord, walkModifier), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Logic", QN_FIELD_OFFSET(CTerrainTypeRecord, logic), sizeof(CTerrainRecord), logic),
        CFieldInfo::End(),
    };
    return table;
}

struct CWaterTypeRecord {
    // True unless the file says otherwise, so a water type without a "Freezes" element counts as
    // freezing.
    bool freezes = true;
};

const CFieldInfo* WaterTypeTable() {
    // Offset 0, because the embedded "Logic" structure of the outer table is the bool itself, one
    // byte long.
    static const CFieldInfo logic[] = {
        CFieldInfo::Member("Freezes", 0, 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Logic", QN_FIELD_OFFSET(CWaterTypeRecord, freezes), 1, logic),
        CFieldInfo::End(),
    };
    return table;
}

struct CAnimationRecord {
    int32_t length = 0;
    bool movement = false;
};

const CFieldInfo* AnimationTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Length", QN_FIELD_OFFSET(CAnimationRecord, length), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Movement", QN_FIELD_OFFSET(CAnimationRecord, movement), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Owns the object the reader made for "Logic" until Take removes it. Copying is forbidden, as two
// records would delete the same object.
struct CEffectTypeRecord {
    CEffectTypeRecord() = default;
    CEffectTypeRecord(const CEffectTypeRecord&) = delete;
    CEffectTypeRecord& operator=(const CEffectTypeRecord&) = delete;
    // Used when the record vector grows. Without clearing the source, the old record's destructor
    // would delete the object the new one holds.
    CEffectTypeRecord(CEffectTypeRecord&& other) noexcept : logic(other.logic) { other.logic = nullptr; }
    CEffectTypeRecord& operator=(CEffectTypeRecord&&) = delete;
    ~CEffectTypeRecord() { delete logic; }

    QN::IObject* logic = nullptr;
};

const CFieldInfo* EffectTypeTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Pointer("Logic", QN_FIELD_OFFSET(CEffectTypeRecord, logic)),
        CFieldInfo::End(),
    };
    return table;
}

// One entity type file: the logic part and the behaviours' logic parts.
struct CBehaviorRecord {
    QN::IObject* logic = nullptr;
};

struct CEntityTypeFile {
    CEntityTypeFile() = default;
    CEntityTypeFile(const CEntityTypeFile&) = delete;
    CEntityTypeFile& operator=(const CEntityTypeFile&) = delete;
    // Frees what nobody took. Take sets the pointers it empties to null, and deleting null does
    // nothing, so taken objects are not freed twice.
    ~CEntityTypeFile() {
        delete logic;
        for (CBehaviorRecord& behavior : behaviors)
            delete behavior.logic;
    }

    QN::IObject* logic = nullptr;
    std::vector<CBehaviorRecord> behaviors;
};

const CFieldInfo* EntityTypeFileTable() {
    static const CFieldInfo behavior[] = {
        CFieldInfo::Pointer("Logic", QN_FIELD_OFFSET(CBehaviorRecord, logic)),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Pointer("Logic", QN_FIELD_OFFSET(CEntityTypeFile, logic)),
        CFieldInfo::Embedded("Behavior", QN_FIELD_OFFSET(CEntityTypeFile, behaviors), sizeof(CBehaviorRecord),
                             behavior, QN::GetVectorListHandler<CBehaviorRecord>()),
        CFieldInfo::End(),
    };
    return table;
}

// Takes the object when it is of the class T; deletes another.
template <class T>
std::unique_ptr<T> Take(QN::IObject*& object) {
    // The caller's pointer is cleared at once, leaving a single owner. On a failed cast, or for
    // null, owned goes out of scope with whatever it holds and the answer is null.
    std::unique_ptr<QN::IObject> owned(object);
    object = nullptr;
    if (auto* typed = dynamic_cast<T*>(owned.get())) {
        owned.release();
        return std::unique_ptr<T>(typed);
    }
    return nullptr;
}

QN::TReleasePtr<QN::CIDManagerEx> NewTable() {
    return QN::TReleasePtr<QN::CIDManagerEx>(QN::CIDManagerEx::Create());
}

}  // namespace

CHostTypeData::CHostTypeData()
    : m_entityTypes(NewTable()),
      m_categories(NewTable()),
      m_taskLists(NewTable()),
      m_effectTypes(NewTable()),
      m_models(NewTable()),
      m_animations(NewTable()),
      m_animCategories(NewTable()),
      m_animSets(NewTable()),
      m_sounds(NewTable()),
      m_terrainTypes(NewTable()),
      m_waterTypes(NewTable()),
      m_ambientSounds(NewTable()) {
    // Published before any file is read, because field handlers work on the published tables while
    // the reader runs, as with the ambient sound names.
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_entityTypes.get());
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories.get());
    EGL::SetIDTable(EGL::EIDTable::TaskLists, m_taskLists.get());
    EGL::SetIDTable(EGL::EIDTable::EffectTypes, m_effectTypes.get());
    EGL::SetIDTable(EGL::EIDTable::Models, m_models.get());
    EGL::SetIDTable(EGL::EIDTable::Animations, m_animations.get());
    EGL::SetIDTable(EGL::EIDTable::AnimCategories, m_animCategories.get());
    EGL::SetIDTable(EGL::EIDTable::Sounds, m_sounds.get());
    EGL::SetIDTable(EGL::EIDTable::AmbientSounds, m_ambientSounds.get());
    try {
        LoadAmbientSoundTypes();
        LoadTerrainTypes();
        LoadWaterTypes();
        LoadEffectTypes();
        LoadAnimations();
        LoadEntityTypes();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the tables are withdrawn here.
        // Otherwise the engine would keep pointers to tables that are freed as the members unwind.
        for (int table = 0; table < static_cast<int>(EGL::EIDTable::Count); ++table)
            EGL::SetIDTable(static_cast<EGL::EIDTable>(table), nullptr);
        throw;
    }
}

CHostTypeData::~CHostTypeData() {
    // The members, and with them the tables, are destroyed only after this body, so the engine
    // loses its pointers first.
    for (int table = 0; table < static_cast<int>(EGL::EIDTable::Count); ++table)
        EGL::SetIDTable(static_cast<EGL::EIDTable>(table), nullptr);
}

EGL::CGLEGameLogicParams CHostTypeData::Params() {
    // Hands over plain pointers without ownership. The props objects exist only after the Load
    // methods have run, which the constructor guarantees.
    EGL::CGLEGameLogicParams params;
    params.terrainTypeProps = m_terrainBytes;
    params.entitiesProps = m_entities.get();
    params.effectsProps = m_effects.get();
    params.waterTypeProps = m_waterBytes;
    params.modelIds = m_models.get();
    params.animationProps = &m_animPropsTable;
    params.animSetIds = m_animSets.get();
    return params;
}

void CHostTypeData::LoadAmbientSoundTypes() {
    struct CAmbientSoundRecord {
        uint32_t type = 0;
    };
    static const CFieldInfo record[] = {
        CFieldInfo::Member("AmbientSoundType", QN_FIELD_OFFSET(CAmbientSoundRecord, type), 4,
                           &EGL::AmbientSoundTypeFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("AmbientSound", 0, sizeof(CAmbientSoundRecord), record,
                             QN::GetVectorListHandler<CAmbientSoundRecord>()),
        CFieldInfo::End(),
    };
    // The reader enters each name in the published table as it reads it.
    std::vector<CAmbientSoundRecord> records;
    QN::CFileStreamEx file;
    // This file is optional: the silent mode makes a missing one answer false, where the mode used
    // by ReadTypeFile throws.
    if (!file.Open("Data\\Config\\AmbientSounds.xml", QN::OpenMode::ReadExistingSilent))
        return;
    QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
    if (!reader->DeserializeStruct(&file, &records, table))
        QN::Log("Data\\Config\\AmbientSounds.xml was not read whole\n");
}

void CHostTypeData::LoadTerrainTypes() {
    CTypeList<CTerrainTypeRecord> list;
    list.ids = m_terrainTypes.get();
    // The last valid index of an array with one entry per terrain type; it keeps the writes in the
    // loop below in bounds.
    list.maxId = EGL::TerrainTypeCount - 1;
    if (!ReadTypeFile("Data\\Config\\Terrain.xml", "TerrainType", TerrainTypeTable(), list))
        QN::Log("Data\\Config\\Terrain.xml was not read whole\n");
    // Starts at 1, as id 0 means no type. An empty list leaves the bytes untouched.
    for (size_t id = 1; id < list.records.size(); ++id) {
        m_terrainBytes[id].blocksWalking = list.records[id].logic.blocked ? 1 : 0;
        m_terrainBytes[id].blocksUnderEntities = list.records[id].logic.buildBlocked ? 1 : 0;
    }
}

void CHostTypeData::LoadWaterTypes() {
    CTypeList<CWaterTypeRecord> list;
    list.ids = m_waterTypes.get();
    list.maxId = EGL::WaterTypeCount - 1;
    if (!ReadTypeFile("Data\\Config\\Water.xml", "WaterType", WaterTypeTable(), list))
        QN::Log("Data\\Config\\Water.xml was not read whole\n");
    // An id skipped by the file but below the highest one read has a default record and so gets 1:
    // with ids 1 and 3 read, byte 2 is set as well.
    for (size_t id = 1; id < list.records.size(); ++id)
        m_waterBytes[id] = list.records[id].freezes ? 1 : 0;
}

void CHostTypeData::LoadEffectTypes() {
    CTypeList<CEffectTypeRecord> list;
    list.ids = m_effectTypes.get();
    // Bounded by the id manager's own limit, since these props sit in no fixed array.
    list.maxId = QN::IIDManager::MaxID - 1;
    if (!ReadTypeFile("Data\\Config\\Effects.xml", "Effect", EffectTypeTable(), list))
        QN::Log("Data\\Config\\Effects.xml was not read whole\n");
    m_effects = std::make_unique<EGL::CGLEEffectsProps>(m_effectTypes.get());
    for (size_t id = 1; id < list.records.size(); ++id) {
        // Emptied from the record, so the list's end does not delete the props. An absent object
        // or one of another class gives null, and default props take its place: every id from 1 up
        // to the highest read gets an object.
        std::unique_ptr<EGL::CGLEEffectProps> props = Take<EGL::CGLEEffectProps>(list.records[id].logic);
        m_effects->SetProps(static_cast<uint32_t>(id), props ? std::move(props) : std::make_unique<EGL::CGLEEffectProps>());
    }
    // Has to follow the loop, as it works on the props set there.
    m_effects->ComputeDurationTurns();
}

void CHostTypeData::LoadAnimations() {
    CTypeList<CAnimationRecord> list;
    list.ids = m_animations.get();
    list.maxId = QN::IIDManager::MaxID - 1;
    if (!ReadTypeFile("Data\\Config\\Animations.xml", "Animation", AnimationTable(), list))
        QN::Log("Data\\Config\\Animations.xml was not read whole\n");
    // Indexed by animation id like the records. After the loop only entry 0 is null; with no
    // records the table is empty and has not even that entry.
    m_animPropsTable.assign(list.records.size(), nullptr);
    for (size_t id = 1; id < list.records.size(); ++id) {
        auto props = std::make_unique<EGL::CGLEAnimProps>();
        props->length = list.records[id].length;
        props->movement = list.records[id].movement;
        // The table holds plain pointers while m_animProps owns the objects. Moving the unique_ptr
        // into the vector, or growing that vector, does not move the object, so the pointer stays
        // valid.
        m_animPropsTable[id] = props.get();
        m_animProps.push_back(std::move(props));
    }
    // Only the names and ids of the animation sets are read; Params passes them on as a table.
    if (!QN::LoadIDsFromXmlFile(m_animSets.get(), "Data\\Config\\AnimSets.xml", "AnimSet"))
        QN::Log("Data\\Config\\AnimSets.xml was not read whole\n");
}

void CHostTypeData::LoadEntityTypes() {
    // The names come first, because each one gives the path of its own file: an entity named "X"
    // is read from Data\Config\Entities\X.xml.
    if (!QN::LoadIDsFromXmlFile(m_entityTypes.get(), "Data\\Config\\Entities.xml", "Entity"))
        QN::Log("Data\\Config\\Entities.xml was not read whole\n");
    if (!QN::LoadIDsFromXmlFile(m_taskLists.get(), "Data\\Config\\TLList.xml", "TaskList"))
        QN::Log("Data\\Config\\TLList.xml was not read whole\n");
    m_entities = std::make_unique<EGL::CGLEEntitiesProps>(m_entityTypes.get(), m_categories.get());
    // The count is asked anew on each pass, so a name that joined the table while a type file was
    // read would get its turn too.
    for (uint32_t type = 1; type < m_entityTypes->GetCount(); ++type) {
        const std::string path = std::string("Data\\Config\\Entities\\") + m_entityTypes->GetNameByID(type) + ".xml";
        // Made afresh for each type, so nothing carries over and leftovers are freed at the end of
        // each pass.
        CEntityTypeFile file;
        QN::CFileStreamEx stream;
        bool read = false;
        // One missing type file must not end the whole load, so the exception stops here and read
        // stays false; the log line below reports it.
        try {
            read = stream.Open(path.c_str(), QN::OpenMode::ReadExisting);
        } catch (const QN::CFileException&) {
        }
        if (read) {
            QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
            read = reader->DeserializeStruct(&stream, &file, EntityTypeFileTable());
        }
        if (!read)
            QN::Log("Entity type %s: %s is missing or damaged\n", m_entityTypes->GetNameByID(type), path.c_str());
        std::unique_ptr<EGL::CGLEEntityProps> props = Take<EGL::CGLEEntityProps>(file.logic);
        // A type with a missing or damaged file, or with a logic object of another class, still
        // gets default props, so each id in this loop has an entry.
        if (!props)
            props = std::make_unique<EGL::CGLEEntityProps>();
        for (CBehaviorRecord& behavior : file.behaviors) {
            // Behaviours keep the order of the file. A null or foreign logic object is dropped
            // without a log line.
            if (std::unique_ptr<EGL::CGLEBehaviorProps> logic = Take<EGL::CGLEBehaviorProps>(behavior.logic))
                props->AddBehaviorProps(std::move(logic));
        }
        m_entities->SetProps(type, std::move(props));
    }
    // Done once, after the props of all types are in place.
    m_entities->ComputeBoundingBoxes();
}

}  // namespace GGL
