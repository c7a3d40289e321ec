/*
 * Holds terrain type, water type and water level packed in one 32-bit word per cell, and converts
 * the words to and from text, fields and saved blocks. The setters change their own bits, mark
 * their own change record and keep derived data in step: the display's copy of the types and an
 * upper bound of the water levels. Load rebuilds that derived data itself; after a field-table
 * read the caller must run RebuildDisplayTypes and FindHighestWaterLevel.
 */
#include "logic/engine/TerrainLowRes.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/Formatter.h"
#include "core/Stream.h"
#include "core/TypeHandler.h"
#include "core/TypeHandlerStream.h"
#include "core/VectorListHandler.h"
#include "logic/engine/TerrainGridIO.h"
#include "logic/engine/TerrainHiRes.h"

#include <algorithm>
#include <cstdio>

namespace EGL {

namespace {

const QN::CBlockDesc LowResBlock(0x58E03923, 1, "CGLETerrainLowResDisplay");

// Together with the low byte for the terrain type, these masks cover the word without overlap.
constexpr uint32_t KeptBits = 0xC0000000;
constexpr uint32_t WaterTypeMask = 0x3F00;
constexpr uint32_t WaterLevelMask = 0x3FFFC000;

// Reads up to `width` decimal digits; stops at the first other character.
uint32_t ReadDigits(const char*& text, int width) {
    // The text pointer is advanced for the caller, so successive calls split a run of digits that
    // has no separators.
    uint32_t value = 0;
    for (int i = 0; i < width && *text >= '0' && *text <= '9'; ++i, ++text)
        value = value * 10 + static_cast<uint32_t>(*text - '0');
    return value;
}

// The current word is passed along because the text has no place for bits 30-31, which must
// survive.
void CellFromText(void* value, const char* text) {
    uint32_t& cell = *static_cast<uint32_t*>(value);
    cell = LowResCellFromText(text, cell);
}

int CellToText(char* buffer, int size, const void* value) {
    return LowResCellToText(buffer, size, *static_cast<const uint32_t*>(value));
}

// The binary form carries the whole word, unlike the text form, which leaves out bits 30-31.
void CellRead(void* value, QN::IStream* stream) {
    QN::ReadValue(stream, *static_cast<uint32_t*>(value));
}

void CellWrite(QN::IStream* stream, const void* value) {
    QN::WriteValue(stream, *static_cast<const uint32_t*>(value));
}

constexpr uint32_t ZeroCell = 0;
constinit const QN::CFieldTypeHandler CellHandler = {&CellFromText, &CellToText, &CellRead, &CellWrite,
                                                     nullptr,       1,           &ZeroCell};

// 13 gives 16, while 16 stays 16.
uint32_t RoundUpTo4(uint32_t v) {
    return (v + 3) & ~3u;
}

}  // namespace

QN_REGISTER_CLASS(EGL::CGLETerrainLowRes);

int LowResCellToText(char* buffer, int size, uint32_t cell) {
    if (!buffer || size <= 0)
        return -1;
    // A new cell, 0x01770101, prints as "00100101500": terrain type 1, water type 1, level 1500.
    // The text has 11 characters, so the buffer needs 12; a shorter one gives -1.
    const int n = std::snprintf(buffer, static_cast<size_t>(size), "%03u%03u%05u", cell & 0xFF,
                                (cell & WaterTypeMask) >> 8, (cell & WaterLevelMask) >> 14);
    return n < size ? n : -1;
}

// Missing digits count as 0: "001" sets terrain type 1 and clears water type and level, and null
// clears all three. Since ReadDigits does not skip other characters, one in the middle leaves the
// fields after it 0.
uint32_t LowResCellFromText(const char* text, uint32_t stored) {
    if (!text)
        text = "";
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        ++text;
    const uint32_t type = ReadDigits(text, 3);
    const uint32_t waterType = ReadDigits(text, 3);
    const uint32_t level = ReadDigits(text, 5);
    // Oversized values lose their high bits instead of being clamped: type 300 is stored as 44.
    return (stored & KeptBits) | (type & 0xFF) | ((waterType << 8) & WaterTypeMask) |
           ((level << 14) & WaterLevelMask);
}

CGLETerrainLowResDisplay::CGLETerrainLowResDisplay(uint32_t sizeX, uint32_t sizeY)
    : m_node(static_cast<size_t>(sizeX + 2) * (sizeY + 2), NewCell), m_sizeX(sizeX), m_sizeY(sizeY),
      m_totalSizeX(sizeX + 2), m_totalSizeY(sizeY + 2) {
    // Both calls derive their data from the filled nodes; the highest level becomes 1500 in place
    // of the 0xFFFF default.
    RebuildDisplayTypes();
    FindHighestWaterLevel();
}

// The pointer is to this class, though the high-resolution grid answers the same id.
void* CGLETerrainLowResDisplay::CastToIdentifier(uint32_t interfaceId) {
    return interfaceId == TerrainDisplayInterfaceId ? this : QN::IObject::CastToIdentifier(interfaceId);
}

void CGLETerrainLowResDisplay::SetTerrainType(int32_t cx, int32_t cy, uint8_t type) {
    uint32_t& cell = m_node[Index(cx, cy)];
    const uint8_t old = static_cast<uint8_t>(cell);
    if (old == type)
        return;
    cell = (cell & ~0xFFu) | type;
    // The copy can be shorter than the nodes when these came through the field table and
    // RebuildDisplayTypes has not run yet.
    if (Index(cx, cy) < m_displayTypes.size())
        m_displayTypes[Index(cx, cy)] = type;
    // Records count in high-resolution cells, four per cell here: cx = 8 marks x = 32, which lies
    // on an area border and so flags both areas.
    m_terrainTypeChanges.Mark(4 * cx, 4 * cy);
    // The listener is told last, so it already finds the new type when it reads the grid.
    if (m_listener)
        m_listener->OnTerrainTypeChanged(cx, cy, old, type);
}

void CGLETerrainLowResDisplay::SetWaterType(int32_t cx, int32_t cy, uint8_t type) {
    uint32_t& cell = m_node[Index(cx, cy)];
    // Only six bits are kept, so type 70 is stored as 6. Unlike SetTerrainType, the water setters
    // mark their record even when the value stays the same.
    cell = (cell & ~WaterTypeMask) | ((static_cast<uint32_t>(type) << 8) & WaterTypeMask);
    m_waterTypeChanges.Mark(4 * cx, 4 * cy);
}

void CGLETerrainLowResDisplay::SetWaterLevel(int32_t cx, int32_t cy, uint16_t level) {
    uint32_t& cell = m_node[Index(cx, cy)];
    cell = (cell & ~WaterLevelMask) | ((static_cast<uint32_t>(level) << 14) & WaterLevelMask);
    m_waterLevelChanges.Mark(4 * cx, 4 * cy);
    // After the shift, bits 30-31 still sit above the level; the cast to 16 bits removes them. The
    // bound only rises here, as lowering the highest cell would need a full scan.
    m_highestWaterLevel = std::max(m_highestWaterLevel, static_cast<uint16_t>(cell >> 14));
}

// Border cells are included, and an empty grid gives 0.
void CGLETerrainLowResDisplay::FindHighestWaterLevel() {
    m_highestWaterLevel = 0;
    for (const uint32_t cell : m_node)
        m_highestWaterLevel = std::max(m_highestWaterLevel, static_cast<uint16_t>(cell >> 14));
}

void CGLETerrainLowResDisplay::ClearChanges() {
    m_terrainTypeChanges.Clear();
    m_waterLevelChanges.Clear();
    m_waterTypeChanges.Clear();
}

// Fields can be read one by one in any state, so sizes and node count must be checked against each
// other before Index is used on them.
bool CGLETerrainLowResDisplay::IsConsistent() const {
    const CTerrainGridSizes sizes{m_sizeX, m_sizeY, m_totalSizeX, m_totalSizeY};
    return sizes.IsValid() && m_node.size() == sizes.NodeCount();
}

// One 32-bit entry per cell at the same index as m_node, so Index serves both arrays.
void CGLETerrainLowResDisplay::RebuildDisplayTypes() {
    m_displayTypes.resize(m_node.size());
    for (size_t i = 0; i < m_node.size(); ++i)
        m_displayTypes[i] = m_node[i] & 0xFF;
}

void CGLETerrainLowResDisplay::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(LowResBlock);
    WriteGridSizes(formatter, {m_sizeX, m_sizeY, m_totalSizeX, m_totalSizeY});
    // Each word is stored low byte first on any machine, bits 30-31 included: 0x01770101 becomes
    // 01 01 77 01.
    std::vector<uint8_t> bytes(m_node.size() * 4);
    for (size_t i = 0; i < m_node.size(); ++i)
        for (size_t b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<uint8_t>(m_node[i] >> (8 * b));
    formatter.WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    formatter.WriteBlockEnd(LowResBlock);
}

void CGLETerrainLowResDisplay::Load(QN::IFormatter& formatter) {
    ClearChanges();
    m_node.clear();
    m_displayTypes.clear();
    // Until the load succeeds the bound is the highest possible level, so it holds for whatever
    // cells arrive.
    m_highestWaterLevel = 0xFFFF;
    m_sizeX = m_sizeY = m_totalSizeX = m_totalSizeY = 0;
    formatter.ReadBlockBegin(LowResBlock, QN::IFormatter::DescriptorVersion);
    const CTerrainGridSizes sizes = ReadGridSizes(formatter, LowResBlock.name);
    std::vector<uint8_t> bytes(static_cast<size_t>(sizes.NodeCount()) * 4);
    formatter.ReadData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    formatter.ReadBlockEnd(LowResBlock);
    m_node.resize(sizes.NodeCount());
    // The casts come before the shifts because a byte is promoted to signed int, where a shift by
    // 24 could reach the sign bit.
    for (size_t i = 0; i < m_node.size(); ++i)
        m_node[i] = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                    static_cast<uint32_t>(bytes[4 * i + 2]) << 16 | static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
    m_sizeX = sizes.sizeX;
    m_sizeY = sizes.sizeY;
    m_totalSizeX = sizes.totalSizeX;
    m_totalSizeY = sizes.totalSizeY;
    // Both calls need the filled nodes. Load does not call the listener, so whatever depends on
    // the terrain types must be refreshed by the caller.
    RebuildDisplayTypes();
    FindHighestWaterLevel();
}

const QN::CFieldInfo* CGLETerrainLowResDisplay::GetFieldTable() {
    using QN::CFieldInfo;
    using T = CGLETerrainLowResDisplay;
    // The display's copy and the highest level are not fields; both are derived from "Node".
    static const CFieldInfo table[] = {
        CFieldInfo::Member("SizeX", QN_FIELD_OFFSET(T, m_sizeX), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("SizeY", QN_FIELD_OFFSET(T, m_sizeY), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("TotalSizeX", QN_FIELD_OFFSET(T, m_totalSizeX), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("TotalSizeY", QN_FIELD_OFFSET(T, m_totalSizeY), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("Node", QN_FIELD_OFFSET(T, m_node), 4, &CellHandler, QN::GetVectorListHandler<uint32_t>()),
        CFieldInfo::End(),
    };
    return table;
}

std::unique_ptr<CGLETerrainLowRes> EnlargeLowRes(const CGLETerrainLowResDisplay& old) {
    if (old.GetSizeX() < 1 || old.GetSizeY() < 1)
        return nullptr;
    const uint32_t n = RoundUpTo4(old.GetSizeX() - 1);
    const uint32_t m = RoundUpTo4(old.GetSizeY() - 1);
    // A 14 x 9 grid rounds 13 up to 16 and keeps 8, giving 17 x 9. A width of 830 would need 833
    // cells and gives null.
    if ((n == old.GetSizeX() - 1 && m == old.GetSizeY() - 1) || n + 1 > TerrainMaxNodes || m + 1 > TerrainMaxNodes)
        return nullptr;
    auto grown = std::make_unique<CGLETerrainLowRes>(n + 1, m + 1);
    const int32_t oldX = static_cast<int32_t>(old.GetSizeX());
    const int32_t oldY = static_cast<int32_t>(old.GetSizeY());
    // As in EnlargeHiRes, the old right and bottom borders are left out and stay new cells.
    for (int32_t y = -1; y <= static_cast<int32_t>(m + 1); ++y)
        for (int32_t x = -1; x <= static_cast<int32_t>(n + 1); ++x)
            if (x < oldX && y < oldY) {
                // The setters copy the three values only; bits 30-31 of the old cells are not
                // carried over and stay 0 from NewCell. The new grid has no listener, so nobody is
                // told.
                grown->SetTerrainType(x, y, old.GetTerrainType(x, y));
                grown->SetWaterLevel(x, y, old.GetWaterLevel(x, y));
                grown->SetWaterType(x, y, old.GetWaterType(x, y));
            }
    // Drops the marks left by the copying.
    grown->ClearChanges();
    return grown;
}

}  // namespace EGL
