/*
 * Fills a table of rendering properties, indexed by model id, from an XML file. Load and Read
 * build the object with a default record for the ids the manager already counts, then pass a small
 * root record pointing at it, with static field tables, to the XML reader. For a "Model" element
 * the list handler calls AddModel, which settles the id and returns the record whose members the
 * fields are read into. Names are entered into the caller's id manager on the way, so reading
 * changes more than the table.
 */
#include "display/ModelsProps.h"

#include "core/Exception.h"
#include "core/FieldTable.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "core/XmlSimpleHandler.h"
#include "display/DisplayIds.h"

#include <cerrno>
#include <cstdlib>

namespace ED {

namespace {

using QN::CFieldInfo;

constexpr const char* ModelsFile = "Data\\Config\\Models.xml";
constexpr size_t FirstCapacity = 128;

// The file's root: the list "Model" adds into the properties.
struct SModelsFile {
    CModelsProps* props = nullptr;
};

// The size and the field handler must both fit the member's type: a bool has size 1, a float 4.
// Nothing in the macros checks this, so a member that changes type has to move to the matching
// macro.
#define QN_MODEL_OFFSET(member) QN_FIELD_OFFSET(SModelProps, member)
#define QN_MODEL_BOOL(name, member) CFieldInfo::Member(name, QN_MODEL_OFFSET(member), 1, &QN::BoolFieldHandler)
#define QN_MODEL_FLOAT(name, member) CFieldInfo::Member(name, QN_MODEL_OFFSET(member), 4, &QN::FloatFieldHandler)
#define QN_MODEL_STRING(name, member) \
    CFieldInfo::Member(name, QN_MODEL_OFFSET(member), sizeof(std::string), &QN::StdStringFieldHandler)

// Built on the first call and kept, so the pointer stays valid for later readings. End() closes
// the list; new fields go before it.
const CFieldInfo* ModelTable() {
    static const CFieldInfo table[] = {
        QN_MODEL_STRING("Effect", effect),
        QN_MODEL_STRING("OrnamentalItemEffect", ornamentalItemEffect),
        QN_MODEL_STRING("SelectionTexture", selectionTexture),
        QN_MODEL_FLOAT("OnePassAlphaBlendingDistance", onePassAlphaBlendingDistance),
        QN_MODEL_FLOAT("TerrainLightColorPortion", terrainLightColorPortion),
        QN_MODEL_FLOAT("TerrainVertexColorPortion", terrainVertexColorPortion),
        QN_MODEL_FLOAT("SelectionOffsetX", selectionOffsetX),
        QN_MODEL_FLOAT("SelectionOffsetY", selectionOffsetY),
        QN_MODEL_FLOAT("SelectionRadius", selectionRadius),
        QN_MODEL_BOOL("CastShadow", castShadow),
        QN_MODEL_BOOL("DoNotDestroyHierarchy", doNotDestroyHierarchy),
        QN_MODEL_BOOL("HasUVAnim", hasUVAnim),
        QN_MODEL_BOOL("OcclusionCaster", occlusionCaster),
        QN_MODEL_BOOL("OcclusionReceiver", occlusionReceiver),
        QN_MODEL_BOOL("OrnamentalItem", ornamentalItem),
        QN_MODEL_BOOL("ShareShadowRaster", shareShadowRaster),
        QN_MODEL_BOOL("UseAlphaBlending", useAlphaBlending),
        QN_MODEL_BOOL("UseSurfaceHeight", useSurfaceHeight),
        QN_MODEL_BOOL("TwoPassAlphaBlending", twoPassAlphaBlending),
        QN_MODEL_BOOL("AlphaBlendHighQualityOnly", alphaBlendHighQualityOnly),
        CFieldInfo::Member("DefaultAnimID", QN_MODEL_OFFSET(defaultAnimID), 4, &GetAnimationIdFieldHandler()),
        CFieldInfo::End(),
    };
    return table;
}

// The record is chosen by id before its fields are read, so the name and number have to come from
// the element's attributes. A null return skips the element.
void* AddModelElement(void* container, const QN::CXmlAttributeTable* attributes) {
    CModelsProps* props = static_cast<SModelsFile*>(container)->props;
    const char* name = attributes ? QN::FindValueByName(*attributes, "id") : nullptr;
    const char* value = attributes ? QN::FindValueByName(*attributes, "value") : nullptr;
    return props ? props->AddModel(name, value) : nullptr;
}

// Reading adds by attributes. The records hold no pointers and the file is
// never written: walks see no element.
int g_noModelElements = 0;

const QN::CFieldListHandler ModelListHandler = {
    nullptr,
    &AddModelElement,
    [](void*) -> void* { return &g_noModelElements; },
    [](void*) { return false; },
    [](void*) -> void* { return nullptr; },
    [](void*) {},
    nullptr,
    [](const void*) { return 0u; },
};

// Offset 0 hands AddModelElement the root record itself, which its cast to SModelsFile relies on.
const CFieldInfo* ModelsFileTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Model", 0, sizeof(SModelProps), ModelTable(), &ModelListHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Doubles from 128 until the count fits: 128 stays 128, 300 gives 512.
size_t CapacityFor(size_t count) {
    size_t capacity = FirstCapacity;
    while (capacity < count)
        capacity *= 2;
    return capacity;
}

}  // namespace

// With 300 known ids the table holds 300 default records and room for 512, so names added while
// reading seldom move it. A null manager leaves it empty, and AddModel then refuses each element.
CModelsProps::CModelsProps(QN::IIDManager* modelIds) : m_modelIds(modelIds) {
    const size_t count = modelIds ? modelIds->GetCount() : 0;
    m_records.reserve(CapacityFor(count));
    m_records.resize(count);
}

std::unique_ptr<CModelsProps> CModelsProps::Load(QN::IIDManager* modelIds, QN::IIDManager* animationIds) {
    std::unique_ptr<CModelsProps> props(new CModelsProps(modelIds));
    SModelsFile file{props.get()};
    // In place before the reading starts, because the field table's animation handler is given no
    // manager of its own. If the reading throws, the half-filled properties are freed with
    // `props`.
    CReadingIds ids(modelIds, animationIds);
    ReadDisplayFile(ModelsFile, &file, ModelsFileTable());
    return props;
}

std::unique_ptr<CModelsProps> CModelsProps::Read(QN::IStream& stream, const char* sourceName,
                                                 QN::IIDManager* modelIds, QN::IIDManager* animationIds) {
    std::unique_ptr<CModelsProps> props(new CModelsProps(modelIds));
    SModelsFile file{props.get()};
    CReadingIds ids(modelIds, animationIds);
    ReadDisplayXml(stream, sourceName, &file, ModelsFileTable());
    return props;
}

// Ids past the end share one static default record. A reference into the table holds only until
// the table grows.
const SModelProps& CModelsProps::Get(uint32_t modelId) const {
    static const SModelProps defaults;
    return modelId < m_records.size() ? m_records[modelId] : defaults;
}

// Finds the id of a known name or enters a new one, then makes sure a record exists for it.
// Refusals return null and leave the table as it was.
SModelProps* CModelsProps::AddModel(const char* name, const char* value) {
    if (!m_modelIds || !name || !*name)
        return nullptr;
    // 0 stands for an unknown name. For a known one `value` is not even parsed.
    uint32_t id = m_modelIds->GetIDByName(name);
    if (id == 0) {
        unsigned long wished = 0;
        if (value) {
            // strtoul reports overflow through errno and never clears it, so an old error would
            // refuse a good number. "70000" is refused as above 65535; text without digits gives
            // 0, the same as no value.
            errno = 0;
            wished = std::strtoul(value, nullptr, 10);
            if (errno != 0 || wished > MaxModelID) {
                QN::Log("Models: model %s has value %s above %u; skipped\n", name, value, MaxModelID);
                return nullptr;
            }
        }
        try {
            id = m_modelIds->AddID(name, static_cast<uint32_t>(wished));
        } catch (const QN::CException&) {
            // Called from the XML reader: nothing may unwind through it.
            QN::Log("Models: model %s: value %s is another model's; skipped\n", name, value ? value : "");
            return nullptr;
        }
    }
    if (id < 1)
        return nullptr;
    // The check on the wished number does not cover an id that the manager already had or picked
    // itself, so the limit is tested again before the table grows.
    if (id > MaxModelID) {
        QN::Log("Models: model %s has id %u above %u; skipped\n", name, id, MaxModelID);
        return nullptr;
    }
    // Id 300 in a table of 300 records needs 301. Growing may move the records, so a pointer
    // returned earlier must not be used after it.
    if (m_records.size() <= id)
        m_records.resize(id + 1);
    return &m_records[id];
}

}  // namespace ED
