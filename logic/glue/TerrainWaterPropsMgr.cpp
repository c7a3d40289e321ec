/*
 * Reads the terrain and water types and splits each into a logic and a display record at the same
 * index, the type id. Field tables map the elements to offsets in a temporary structure; after
 * ReadConfigFile has filled it, Load copies the values into the lasting tables and works out what
 * the engine and the display need from them, such as the engine's bytes and the water's
 * byte-scaled transparency. Water textures are entered into the id table that the terrain database
 * publishes, so that database has to be there, and loaded, first.
 */
#include "logic/glue/TerrainWaterPropsMgr.h"

#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/glue/TypeList.h"

#include <cmath>

namespace GGlue {

using QN::CFieldInfo;

namespace {

// This helper and the next ones tie a handler to the byte size it writes. The offset must belong
// to a member of just that type, as nothing checks it.
CFieldInfo Bool(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 1, &QN::BoolFieldHandler);
}

CFieldInfo Float(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 4, &QN::FloatFieldHandler);
}

CFieldInfo Int(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 4, &QN::IntFieldHandler);
}

// The handler works on a std::string object, so the offset must point to one that is already
// constructed.
CFieldInfo Text(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, sizeof(std::string), &QN::StdStringFieldHandler);
}

// The ids are those of the terrain textures, for water rows too, and a name met for the first time
// is added to them.
CFieldInfo Texture(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 4, &GetTerrainTextureIdFieldHandler());
}

// One "TerrainType" element while it is being read; Load takes the two halves apart.
struct CTerrainEntry {
    CTerrainLogicRecord logic;
    CTerrainDisplayRecord display;
};

const CFieldInfo* TerrainEntryTable() {
    static const CFieldInfo logic[] = {
        Bool("Blocked", QN_FIELD_OFFSET(CTerrainLogicRecord, blocked)),
        Bool("BuildBlocked", QN_FIELD_OFFSET(CTerrainLogicRecord, buildBlocked)),
        Float("WalkModifier", QN_FIELD_OFFSET(CTerrainLogicRecord, walkModifier)),
        CFieldInfo::End(),
    };
    // The color is four single bytes in the order R, G, B, A, so the offsets are simply 0 to 3
    // within the embedded field.
    static const CFieldInfo color[] = {
        CFieldInfo::Member("R", 0, 1, &QN::UCharFieldHandler),
        CFieldInfo::Member("G", 1, 1, &QN::UCharFieldHandler),
        CFieldInfo::Member("B", 2, 1, &QN::UCharFieldHandler),
        CFieldInfo::Member("A", 3, 1, &QN::UCharFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo display[] = {
        Int("Priority", QN_FIELD_OFFSET(CTerrainDisplayRecord, priority)),
        Texture("BaseTexture", QN_FIELD_OFFSET(CTerrainDisplayRecord, baseTexture)),
        Texture("TransitionsTexture", QN_FIELD_OFFSET(CTerrainDisplayRecord, transitionsTexture)),
        Texture("SnowTexture", QN_FIELD_OFFSET(CTerrainDisplayRecord, snowTexture)),
        Int("Quads", QN_FIELD_OFFSET(CTerrainDisplayRecord, quads)),
        CFieldInfo::Embedded("Color", QN_FIELD_OFFSET(CTerrainDisplayRecord, color), 4, color),
        Text("ReplacementTerrainType", QN_FIELD_OFFSET(CTerrainDisplayRecord, replacementTerrainType)),
        Bool("TransitionsColorModulate", QN_FIELD_OFFSET(CTerrainDisplayRecord, transitionsColorModulate)),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Logic", QN_FIELD_OFFSET(CTerrainEntry, logic), sizeof(CTerrainLogicRecord), logic),
        CFieldInfo::Embedded("Display", QN_FIELD_OFFSET(CTerrainEntry, display), sizeof(CTerrainDisplayRecord),
                             display),
        CFieldInfo::End(),
    };
    return table;
}

struct CWaterEntry {
    // A water type whose file entry says nothing about freezing freezes.
    bool freezes = true;
    CWaterDisplayRecord display;
};

const CFieldInfo* KeyFrameTable() {
    static const CFieldInfo table[] = {
        Float("Pos", QN_FIELD_OFFSET(CShoreWaveKeyFrame, pos)),
        Float("Alpha", QN_FIELD_OFFSET(CShoreWaveKeyFrame, alpha)),
        Float("Scale", QN_FIELD_OFFSET(CShoreWaveKeyFrame, scale)),
        CFieldInfo::End(),
    };
    return table;
}

// The element may be repeated: the vector list handler adds one key frame to the vector for each.
// The offset must therefore be that of a std::vector of key frames, not of a single one.
CFieldInfo KeyFrames(uint32_t offset) {
    return CFieldInfo::Embedded("ShoreWaveKeyFrame", offset, sizeof(CShoreWaveKeyFrame), KeyFrameTable(),
                                QN::GetVectorListHandler<CShoreWaveKeyFrame>());
}

const CFieldInfo* WaterEntryTable() {
    // Offset 0 counts from the start of the embedded "Logic" field, which is the freezes member
    // itself.
    static const CFieldInfo logic[] = {
        Bool("Freezes", 0),
        CFieldInfo::End(),
    };
    // This "Freezes" is a separate value from the one under "Logic": it lands in the display
    // record, and neither is copied to the other.
    static const CFieldInfo display[] = {
        CFieldInfo::Embedded("Color", QN_FIELD_OFFSET(CWaterDisplayRecord, color), 4, QN::GetColorFieldTable()),
        Float("TransparencyFactor", QN_FIELD_OFFSET(CWaterDisplayRecord, transparencyFactor)),
        Float("TransparencyOffset", QN_FIELD_OFFSET(CWaterDisplayRecord, transparencyOffset)),
        Float("TransparencyMin", QN_FIELD_OFFSET(CWaterDisplayRecord, transparencyMin)),
        Float("TransparencyMax", QN_FIELD_OFFSET(CWaterDisplayRecord, transparencyMax)),
        Bool("DrawShoreWave", QN_FIELD_OFFSET(CWaterDisplayRecord, drawShoreWave)),
        Bool("Freezes", QN_FIELD_OFFSET(CWaterDisplayRecord, freezes)),
        Texture("IceBaseTexture", QN_FIELD_OFFSET(CWaterDisplayRecord, iceBaseTexture)),
        Texture("IceDetailTexture", QN_FIELD_OFFSET(CWaterDisplayRecord, iceDetailTexture)),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Logic", QN_FIELD_OFFSET(CWaterEntry, freezes), 1, logic),
        CFieldInfo::Embedded("Display", QN_FIELD_OFFSET(CWaterEntry, display), sizeof(CWaterDisplayRecord), display),
        CFieldInfo::End(),
    };
    return table;
}

// A shore wave has key frames of its own, besides the list that stands directly under the root's
// "Display".
const CFieldInfo* ShoreWaveTable() {
    static const CFieldInfo table[] = {
        Text("ShoreWaveTexName", QN_FIELD_OFFSET(CShoreWave, texName)),
        Float("ShoreWaveAnimDuration", QN_FIELD_OFFSET(CShoreWave, animDuration)),
        KeyFrames(QN_FIELD_OFFSET(CShoreWave, keyFrames)),
        CFieldInfo::End(),
    };
    return table;
}

// The water display table's own fields, read from the root's "Display".
struct CWaterDisplayFields {
    CWaterDisplayTable* table = nullptr;
    TTypeList<CShoreWave> shoreWaves;
};

// Scales a 0 to 1 value to a byte, cutting the fraction: 0.5 gives 127.5 and so 127. Values below
// or above the range end at 0 or 255, so 1.2 gives 255.
int32_t ByteOf(float value) {
    const float scaled = std::trunc(value * 255.0f);
    return scaled < 0.0f ? 0 : scaled > 255.0f ? 255 : static_cast<int32_t>(scaled);
}

}  // namespace

CTerrainPropsMgr::CTerrainPropsMgr()
    : m_typeIds(&PublishGlue<EGlueIDTable::TerrainTypes>),
      m_textureIds(&PublishGlue<EGlueIDTable::TerrainTextures>) {}

CTerrainPropsMgr::~CTerrainPropsMgr() = default;

void CTerrainPropsMgr::Load(const char* file) {
    // Both id sets start anew and are published again, so a second Load numbers types and textures
    // from the beginning. This must come before the get calls below, which would otherwise store
    // pointers to the managers being replaced.
    m_typeIds.Reset();
    m_textureIds.Reset();
    m_logic = CTerrainLogicTable{};
    m_logic.ids = m_typeIds.get();
    m_display = CTerrainDisplayTable{};
    m_display.ids = m_typeIds.get();
    m_display.textureIds = m_textureIds.get();

    struct CFile {
        std::string transitionTexture;
        std::string snowTransitionTexture;
        TTypeList<CTerrainEntry> types;
    } data;
    data.types.ids = m_typeIds.get();
    // The offsets count from transitionTexture, where "Display" is embedded. The second one is
    // right only while the two strings stand next to each other in CFile; a member put between
    // them would break it.
    static const CFieldInfo displayFields[] = {
        Text("TransitionTexture", 0),
        Text("SnowTransitionTexture", sizeof(std::string)),
        CFieldInfo::End(),
    };
    const CFieldInfo table[] = {
        CFieldInfo::Embedded("Display", QN_FIELD_OFFSET(CFile, transitionTexture), 2 * sizeof(std::string),
                             displayFields),
        TypeListRow<CTerrainEntry>("TerrainType", QN_FIELD_OFFSET(CFile, types), TerrainEntryTable()),
        CFieldInfo::End(),
    };
    ReadConfigFile(file, &data, table);

    m_display.transitionTexture = data.transitionTexture;
    m_display.snowTransitionTexture = data.snowTransitionTexture;
    // The id count takes in id 0, so n is one more than the highest id, and at least 1 for a file
    // without types.
    const size_t n = std::max<size_t>(1, m_typeIds->GetCount());
    // The list may be shorter than the ids, so it is filled up with default entries; the loop
    // below can then read index n - 1. It is not cut when it is longer.
    data.types.records.resize(std::max(n, data.types.records.size()));
    m_logic.records.resize(n);
    m_display.records.resize(n);
    for (size_t k = 0; k < n; ++k) {
        m_logic.records[k] = data.types.records[k].logic;
        m_display.records[k] = data.types.records[k].display;
        // The engine's array has a fixed size. Types past its end are kept in the two record
        // tables but get no engine bytes.
        if (k < static_cast<size_t>(EGL::TerrainTypeCount)) {
            m_logic.engineBytes[k].blocksWalking = m_logic.records[k].blocked ? 1 : 0;
            m_logic.engineBytes[k].blocksUnderEntities = m_logic.records[k].buildBlocked ? 1 : 0;
        }
    }
}

// Works out the byte-scaled values from the fields as read, so it has to run again whenever one of
// those changes.
void CWaterDisplayRecord::Derive() {
    // Overwrites a fourth color byte read from the file.
    color[3] = 0;
    factorByteScale = transparencyFactor * 255.0f;
    // The offset may be negative and is not clamped to a byte: -0.25 gives -63.75, cut to -63. The
    // range test only keeps the cast within int32_t; anything outside it, or NaN, becomes 0.
    const float offset = std::trunc(transparencyOffset * 255.0f);
    offsetByte = offset > -2.0e9f && offset < 2.0e9f ? static_cast<int32_t>(offset) : 0;
    minimumByte = ByteOf(transparencyMin);
    maximumByte = ByteOf(transparencyMax);
}

// The shore wave ids belong to the display table and are not published, so field handlers cannot
// reach them through the shared id tables.
CGlueWaterPropsMgr::CGlueWaterPropsMgr() : m_typeIds(&PublishGlue<EGlueIDTable::WaterTypes>) {
    m_display.shoreWaveIds.reset(QN::CIDManagerEx::Create());
}

CGlueWaterPropsMgr::~CGlueWaterPropsMgr() = default;

// Unlike the terrain, the water keeps its ids across a second Load: names already known stay at
// their numbers, and only the records are built again.
void CGlueWaterPropsMgr::Load(const char* file) {
    m_logic = CWaterLogicTable{};
    m_logic.ids = m_typeIds.get();
    m_display.ids = m_typeIds.get();
    m_display.records.clear();
    m_display.keyFrames.clear();
    m_display.shoreWaves.clear();

    struct CFile {
        uint32_t reflectionRasterSize = 0;
        float waterFlowSpeed = 0.0f;
        std::string bumpTexName;
        int32_t bumpTexNum = 0;
        float animDuration = 0.0f;
        std::string skyTexName;
        std::vector<CShoreWaveKeyFrame> keyFrames;
        TTypeList<CShoreWave> shoreWaves;
        TTypeList<CWaterEntry> types;
    } data;
    data.shoreWaves.ids = m_display.shoreWaveIds.get();
    data.types.ids = m_typeIds.get();
    // These offsets count from the start of CFile, because "Display" is embedded at 0 with the
    // size of the whole structure. The members may therefore be reordered freely, unlike the two
    // strings of the terrain file.
    static const CFieldInfo displayFields[] = {
        CFieldInfo::Member("ReflectionRasterSize", QN_FIELD_OFFSET(CFile, reflectionRasterSize), 4,
                           &QN::UIntFieldHandler),
        Float("WaterFlowSpeed", QN_FIELD_OFFSET(CFile, waterFlowSpeed)),
        Text("WaterBumpTexName", QN_FIELD_OFFSET(CFile, bumpTexName)),
        Int("WaterBumpTexNum", QN_FIELD_OFFSET(CFile, bumpTexNum)),
        Float("WaterAnimDuration", QN_FIELD_OFFSET(CFile, animDuration)),
        Text("SkyTexName", QN_FIELD_OFFSET(CFile, skyTexName)),
        KeyFrames(QN_FIELD_OFFSET(CFile, keyFrames)),
        TypeListRow<CShoreWave>("ShoreWave", QN_FIELD_OFFSET(CFile, shoreWaves), ShoreWaveTable()),
        CFieldInfo::End(),
    };
    const CFieldInfo table[] = {
        CFieldInfo::Embedded("Display", 0, sizeof(CFile), displayFields),
        TypeListRow<CWaterEntry>("WaterType", QN_FIELD_OFFSET(CFile, types), WaterEntryTable()),
        CFieldInfo::End(),
    };
    ReadConfigFile(file, &data, table);

    m_display.reflectionRasterSize = data.reflectionRasterSize;
    m_display.waterFlowSpeed = data.waterFlowSpeed;
    m_display.bumpTexName = data.bumpTexName;
    m_display.bumpTexNum = data.bumpTexNum;
    m_display.animDuration = data.animDuration;
    m_display.skyTexName = data.skyTexName;
    m_display.keyFrames = data.keyFrames;
    // Moved, as the list is not needed again; the type records below are still read from data.
    m_display.shoreWaves = std::move(data.shoreWaves.records);

    const size_t n = std::max<size_t>(1, m_typeIds->GetCount());
    data.types.records.resize(std::max(n, data.types.records.size()));
    // The vector is empty after the reset of m_logic, so all n entries start as true until the
    // loop sets them.
    m_logic.freezes.resize(n, true);
    m_display.records.resize(n);
    for (size_t k = 0; k < n; ++k) {
        CWaterEntry& entry = data.types.records[k];
        // Must come before the copy, or the display record would lack the derived values.
        entry.display.Derive();
        m_display.records[k] = entry.display;
        m_logic.freezes[k] = entry.freezes;
        // Engine slots without a loaded type keep the value a new CWaterLogicTable gives them, and
        // types past the fixed array are found in the freezes vector only.
        if (k < static_cast<size_t>(EGL::WaterTypeCount))
            m_logic.engineBytes[k] = entry.freezes ? 1 : 0;
    }
}

}  // namespace GGlue
