/*
 * Holds the map's node heights in one row-by-row array with a border, and saves, loads, enlarges
 * and exposes them as fields. Edits go through SetHeight, which stores the height, marks the
 * change record and keeps a lower bound of all heights. Load and the field table fill the array
 * directly; Load then finds the lowest height itself, while after a field-table read the caller
 * must check IsConsistent and call FindLowestHeight.
 */
#include "logic/engine/TerrainHiRes.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/Formatter.h"
#include "core/Stream.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/engine/TerrainGridIO.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace EGL {

namespace {

const QN::CBlockDesc HiResBlock(0xC2CB6E73, 1, "CGLETerrainHiResDisplay");

// Values too large are clamped, not wrapped: "70000" becomes 65535. Null or text without a number
// gives 0.
void HeightFromText(void* value, const char* text) {
    const unsigned long height = text ? std::strtoul(text, nullptr, 10) : 0;
    *static_cast<uint16_t*>(value) = static_cast<uint16_t>(height > 0xFFFF ? 0xFFFF : height);
}

int HeightToText(char* buffer, int size, const void* value) {
    if (!buffer || size <= 0)
        return -1;
    const int n = std::snprintf(buffer, static_cast<size_t>(size), "%05u",
                                static_cast<unsigned>(*static_cast<const uint16_t*>(value)));
    // snprintf returns the length the full text needs, so n >= size means it was cut and counts as
    // failure. Five digits need a buffer of at least 6.
    return n < size ? n : -1;
}

// The low byte comes first whatever the machine's byte order; HeightWrite must keep the same
// order.
void HeightRead(void* value, QN::IStream* stream) {
    uint8_t bytes[2] = {};
    stream->Read(bytes, 2);
    *static_cast<uint16_t*>(value) = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

void HeightWrite(QN::IStream* stream, const void* value) {
    const uint16_t height = *static_cast<const uint16_t*>(value);
    const uint8_t bytes[2] = {static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8)};
    stream->Write(bytes, 2);
}

constexpr uint16_t ZeroHeight = 0;
constinit const QN::CFieldTypeHandler HeightHandler = {&HeightFromText, &HeightToText, &HeightRead, &HeightWrite,
                                                       nullptr,         1,             &ZeroHeight};

// Multiples of 16 stay as they are: 32 gives 32, 33 gives 48.
uint32_t RoundUpTo16(uint32_t v) {
    return (v + 15) & ~15u;
}

}  // namespace

QN_REGISTER_CLASS(EGL::CGLETerrainHiRes);

// The border adds two nodes per axis, so 33 x 33 makes 35 * 35 = 1225 nodes. All start at the same
// height, which is therefore also the lowest.
CGLETerrainHiResDisplay::CGLETerrainHiResDisplay(uint32_t sizeX, uint32_t sizeY)
    : m_node(static_cast<size_t>(sizeX + 2) * (sizeY + 2), NewHeight), m_sizeX(sizeX), m_sizeY(sizeY),
      m_totalSizeX(sizeX + 2), m_totalSizeY(sizeY + 2), m_lowestHeight(NewHeight) {}

// The low-resolution grid answers the same id with its own type, so the id alone does not tell a
// caller what the returned pointer may be cast to.
void* CGLETerrainHiResDisplay::CastToIdentifier(uint32_t interfaceId) {
    return interfaceId == TerrainDisplayInterfaceId ? this : QN::IObject::CastToIdentifier(interfaceId);
}

void CGLETerrainHiResDisplay::SetHeight(int32_t x, int32_t y, uint16_t height) {
    m_node[Index(x, y)] = height;
    m_changes.Mark(x, y);
    // The bound only goes down here, since raising the lowest node would need a full scan. In a
    // new grid, setting a node to 1500 and then to 1800 leaves 1500 until FindLowestHeight runs.
    m_lowestHeight = std::min(m_lowestHeight, height);
}

// Border nodes count as well. An empty grid needs its own case because min_element would return
// the end iterator, which must not be dereferenced.
void CGLETerrainHiResDisplay::FindLowestHeight() {
    m_lowestHeight = m_node.empty() ? 0 : *std::min_element(m_node.begin(), m_node.end());
}

bool CGLETerrainHiResDisplay::IsConsistent() const {
    const CTerrainGridSizes sizes{m_sizeX, m_sizeY, m_totalSizeX, m_totalSizeY};
    // The sizes are tested first, so NodeCount() is not computed from values that could overflow
    // it.
    return sizes.IsValid() && m_node.size() == sizes.NodeCount();
}

// Sizes are written unchecked; only a grid that passes IsConsistent can be read back by Load.
void CGLETerrainHiResDisplay::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(HiResBlock);
    WriteGridSizes(formatter, {m_sizeX, m_sizeY, m_totalSizeX, m_totalSizeY});
    std::vector<uint8_t> bytes(m_node.size() * 2);
    for (size_t i = 0; i < m_node.size(); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(m_node[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(m_node[i] >> 8);
    }
    formatter.WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    formatter.WriteBlockEnd(HiResBlock);
}

void CGLETerrainHiResDisplay::Load(QN::IFormatter& formatter) {
    // The grid is emptied before anything is read, and the data goes into locals until the block
    // end has been read. An exception on the way thus leaves no nodes and zero sizes, never a mix
    // of old and new.
    m_changes.Clear();
    m_node.clear();
    m_lowestHeight = 0;
    m_sizeX = m_sizeY = m_totalSizeX = m_totalSizeY = 0;
    formatter.ReadBlockBegin(HiResBlock, QN::IFormatter::DescriptorVersion);
    const CTerrainGridSizes sizes = ReadGridSizes(formatter, HiResBlock.name);
    std::vector<uint8_t> bytes(static_cast<size_t>(sizes.NodeCount()) * 2);
    formatter.ReadData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    formatter.ReadBlockEnd(HiResBlock);
    m_node.resize(sizes.NodeCount());
    for (size_t i = 0; i < m_node.size(); ++i)
        m_node[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    FindLowestHeight();
    m_sizeX = sizes.sizeX;
    m_sizeY = sizes.sizeY;
    m_totalSizeX = sizes.totalSizeX;
    m_totalSizeY = sizes.totalSizeY;
}

const QN::CFieldInfo* CGLETerrainHiResDisplay::GetFieldTable() {
    using QN::CFieldInfo;
    using T = CGLETerrainHiResDisplay;
    // Values set through these offsets bypass SetHeight, so neither the change record nor the
    // lowest height follows them. The element size 2 must match the uint16_t nodes.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("SizeX", QN_FIELD_OFFSET(T, m_sizeX), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("SizeY", QN_FIELD_OFFSET(T, m_sizeY), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("TotalSizeX", QN_FIELD_OFFSET(T, m_totalSizeX), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("TotalSizeY", QN_FIELD_OFFSET(T, m_totalSizeY), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("Node", QN_FIELD_OFFSET(T, m_node), 2, &HeightHandler,
                           QN::GetVectorListHandler<uint16_t>()),
        CFieldInfo::End(),
    };
    return table;
}

std::unique_ptr<CGLETerrainHiRes> EnlargeHiRes(const CGLETerrainHiResDisplay& old) {
    // A size of 0 would wrap around in the subtractions below.
    if (old.GetSizeX() < 1 || old.GetSizeY() < 1)
        return nullptr;
    const uint32_t n = RoundUpTo16(old.GetSizeX() - 1);
    const uint32_t m = RoundUpTo16(old.GetSizeY() - 1);
    // A 50 x 33 grid rounds 49 up to 64 and keeps 32, giving 65 x 33. A width of 818 would need
    // 833 nodes, more than the limit, so the result is null.
    if ((n == old.GetSizeX() - 1 && m == old.GetSizeY() - 1) || n + 1 > TerrainMaxNodes || m + 1 > TerrainMaxNodes)
        return nullptr;
    auto grown = std::make_unique<CGLETerrainHiRes>(n + 1, m + 1);
    const int32_t oldX = static_cast<int32_t>(old.GetSizeX());
    const int32_t oldY = static_cast<int32_t>(old.GetSizeY());
    // The loop covers the new border too. The old left and top borders are copied, but the old
    // right and bottom borders (x == oldX, y == oldY) are not: those nodes keep height 2000.
    for (int32_t y = -1; y <= static_cast<int32_t>(m + 1); ++y)
        for (int32_t x = -1; x <= static_cast<int32_t>(n + 1); ++x)
            if (x < oldX && y < oldY)
                grown->SetHeight(x, y, old.GetHeight(x, y));
    // Copying marked the areas through SetHeight; the new grid starts without pending changes.
    grown->ClearChanges();
    return grown;
}

}  // namespace EGL
