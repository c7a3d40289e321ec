/*
 * Reads the ambient sound types from XML and hands out their properties by type id. Nested field
 * tables steer the deserializer into a temporary list of elements; Load then copies the usable
 * ones into m_props, where Find looks them up. Type names get their ids during the reading,
 * through a file-wide pointer to one object's id manager, which both the constructor and Load set
 * to their own.
 */
#include "media/AmbientSoundTypes.h"

#include "core/Exception.h"
#include "core/FieldTable.h"
#include "core/FileStreamEx.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/SoundIDField.h"
#include "core/StreamOpenMode.h"
#include "core/TypeHandlerID.h"
#include "core/VectorListHandler.h"
#include "core/XmlSerializer.h"

#include <limits>

namespace ESnd {
namespace {

// Not owned: it points into the object that was constructed or loaded last, and that object's
// destructor clears it.
QN::IIDManager* g_typeIds = nullptr;

// The field handler takes this function as a template argument, so the table must be reachable
// without an object.
QN::IIDManager* TypeIDs() {
    return g_typeIds;
}

// MaxVolume has no default: an element that leaves this in place is refused.
constexpr int32_t NoMaxVolume = std::numeric_limits<int32_t>::min();

struct CAmbientSoundElement {
    uint32_t type = 0;
    // Starting from the marker instead of the struct's 0 tells a missing MaxVolume from an
    // explicit 0.
    CAmbientSoundTypeProps props{.maxVolume = NoMaxVolume};
};

// The tables are built from the inside out and are static, because the outer ones and the caller
// keep pointers to them. Each size and handler must match its member's type; change them together.
const QN::CFieldInfo* ElementsTable() {
    static const QN::CFieldInfo props[] = {
        QN::CFieldInfo::Member("SoundNormalName", QN_FIELD_OFFSET(CAmbientSoundTypeProps, soundNormal), 4,
                               &GetSoundIDFieldHandler()),
        QN::CFieldInfo::Member("SoundRainName", QN_FIELD_OFFSET(CAmbientSoundTypeProps, soundRain), 4,
                               &GetSoundIDFieldHandler()),
        QN::CFieldInfo::Member("SoundSnowName", QN_FIELD_OFFSET(CAmbientSoundTypeProps, soundSnow), 4,
                               &GetSoundIDFieldHandler()),
        QN::CFieldInfo::Member("Looped", QN_FIELD_OFFSET(CAmbientSoundTypeProps, looped), 1, &QN::BoolFieldHandler),
        QN::CFieldInfo::Member("Probability", QN_FIELD_OFFSET(CAmbientSoundTypeProps, probability), 4,
                               &QN::IntFieldHandler),
        QN::CFieldInfo::Member("MaxVolume", QN_FIELD_OFFSET(CAmbientSoundTypeProps, maxVolume), 4,
                               &QN::IntFieldHandler),
        QN::CFieldInfo::Member("FallOffDistance", QN_FIELD_OFFSET(CAmbientSoundTypeProps, fallOffDistance), 4,
                               &QN::FloatFieldHandler),
        QN::CFieldInfo::End(),
    };
    static const QN::CFieldInfo element[] = {
        QN::CFieldInfo::Member("AmbientSoundType", QN_FIELD_OFFSET(CAmbientSoundElement, type), 4,
                               &GetAmbientSoundTypeFieldHandler()),
        QN::CFieldInfo::Embedded("PropertyData", QN_FIELD_OFFSET(CAmbientSoundElement, props),
                                 sizeof(CAmbientSoundTypeProps), props),
        QN::CFieldInfo::End(),
    };
    static const QN::CFieldInfo elements[] = {
        QN::CFieldInfo::Embedded("AmbientSound", 0, sizeof(CAmbientSoundElement), element,
                                 QN::GetVectorListHandler<CAmbientSoundElement>()),
        QN::CFieldInfo::End(),
    };
    return elements;
}

}  // namespace

uint32_t CAmbientSoundTypeProps::SoundFor(int32_t weather) const {
    switch (weather) {
    case 0:
        return soundNormal;
    case 1:
        return soundRain;
    case 2:
        return soundSnow;
    default:
        return 0;
    }
}

CAmbientSoundTypes::CAmbientSoundTypes() : m_ids(QN::CIDManagerEx::Create()) {
    g_typeIds = m_ids.get();
}

CAmbientSoundTypes::~CAmbientSoundTypes() {
    // A newer object may have taken the pointer over; destroying the older one must not take away
    // the newer one's names.
    if (g_typeIds == m_ids.get()) {
        g_typeIds = nullptr;
    }
}

bool CAmbientSoundTypes::Load(const char* path) {
    QN::CFileStreamEx file;
    if (path == nullptr || !file.Open(path, QN::OpenMode::ReadExistingSilent)) {
        QN::Log("The ambient sound types \"%s\" cannot be read.\n", path != nullptr ? path : "");
        return false;
    }
    return Load(&file, path);
}

bool CAmbientSoundTypes::Load(QN::IStream* stream, const char* name) {
    name = name != nullptr ? name : "";
    // The type field enters the names into this object's table.
    g_typeIds = m_ids.get();
    // Declared outside the try block, so that what was read before an exception still reaches the
    // loop below.
    std::vector<CAmbientSoundElement> elements;
    bool whole = false;
    try {
        QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
        whole = reader->DeserializeStruct(stream, &elements, ElementsTable());
    } catch (const QN::CException&) {
        whole = false;
    }
    if (!whole) {
        QN::Log("The ambient sound types \"%s\" were not read whole.\n", name);
    }
    for (const CAmbientSoundElement& element : elements) {
        // An element without a type name keeps id 0, for which the index type - 1 would wrap
        // round.
        if (element.type == 0) {
            continue;
        }
        if (element.props.maxVolume == NoMaxVolume) {
            QN::Log("%s: the ambient sound type \"%s\" has no MaxVolume and is ignored.\n", name,
                    m_ids->GetNameByID(element.type));
            continue;
        }
        // Ids may come in any order: if type 5 comes first, the vector grows to five entries and
        // the first four stay empty until their own elements arrive.
        if (m_props.size() < element.type) {
            m_props.resize(element.type);
        }
        // The last element of a type wins, also across several loads, as m_props is not cleared in
        // between.
        m_props[element.type - 1] = element.props;
    }
    return whole;
}

const CAmbientSoundTypeProps* CAmbientSoundTypes::Find(uint32_t typeId) const {
    if (typeId == 0 || typeId > m_props.size() || !m_props[typeId - 1].has_value()) {
        return nullptr;
    }
    // Points into the vector, so it holds only until a Load makes the vector grow or the object
    // goes.
    return &*m_props[typeId - 1];
}

QN::IIDManager* GetAmbientSoundTypeIDManager() {
    return g_typeIds;
}

const QN::CFieldTypeHandler& GetAmbientSoundTypeFieldHandler() {
    return QN::AddingIDFieldHandler<&TypeIDs>;
}

}  // namespace ESnd
