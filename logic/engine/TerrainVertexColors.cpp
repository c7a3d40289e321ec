/*
 * Keeps one 32-bit colour per node of a square terrain grid and moves the grid to and from a
 * block-format stream or file. SetColor stores a node and marks it in the change record; GetColor
 * reads it back. Saving runs from SaveToFolder through SaveToStream to Save, loading from
 * LoadFromFolder through LoadFromStream to Load, so the byte layout is settled in Save and Load
 * alone.
 */
#include "logic/engine/TerrainVertexColors.h"

#include "core/Exception.h"
#include "core/FileStreamEx.h"
#include "core/Formatter.h"
#include "core/Log.h"
#include "core/StreamOpenMode.h"

#include <cstdio>
#include <memory>

namespace EGL {

namespace {

const QN::CBlockDesc ColorsBlock(0x0BF641AD, 1, "TerrainVertexColors");

// Lets unique_ptr give the formatter back through Release, also when Save or Load leaves by an
// exception.
struct CFormatterRelease {
    void operator()(QN::IFormatter* formatter) const { formatter->Release(); }
};
using FormatterPtr = std::unique_ptr<QN::IFormatter, CFormatterRelease>;

// folder\MapVertexColors.bin, or false when it does not fit the path buffer.
bool MakePath(char (&path)[512], const char* folder) {
    // snprintf answers the length the whole path needs, so 512 or more means it was cut; 511
    // characters and the ending zero just fit.
    const int n = std::snprintf(path, sizeof(path), "%s\\%s", folder ? folder : "", CTerrainVertexColors::FileName);
    return n >= 0 && static_cast<size_t>(n) < sizeof(path);
}

}  // namespace

CTerrainVertexColors::CTerrainVertexColors(uint32_t hiResSizeX)
    : m_sizeX(hiResSizeX + 2), m_sizeY(hiResSizeX + 2),
      m_colors(static_cast<size_t>(m_sizeX) * m_sizeY, Neutral) {}

uint32_t CTerrainVertexColors::GetColor(int32_t x, int32_t y) const {
    if (!IsInside(x, y))
        return Neutral;
    // Nodes start at -1, so both coordinates shift by one: with m_sizeX 10, node (2, 0) is entry 1
    // * 10 + 3 = 13.
    return m_colors[static_cast<size_t>(y + 1) * m_sizeX + static_cast<size_t>(x + 1)];
}

void CTerrainVertexColors::SetColor(int32_t x, int32_t y, uint32_t color) {
    if (!IsInside(x, y))
        return;
    // Adding 1 before the division rounds to nearest: bytes 10, 20, 32 give 63 / 3 = 21 and 10,
    // 20, 31 give 62 / 3 = 20. The largest result, 766 / 3 = 255, still fits in byte 3.
    const uint32_t mean = ((color & 0xFF) + ((color >> 8) & 0xFF) + ((color >> 16) & 0xFF) + 1) / 3;
    m_colors[static_cast<size_t>(y + 1) * m_sizeX + static_cast<size_t>(x + 1)] = (color & 0xFFFFFF) | mean << 24;
    m_changes.Mark(x, y);
}

void CTerrainVertexColors::Save(QN::IFormatter& formatter) const {
    formatter.WriteBlockBegin(ColorsBlock);
    formatter.WriteUInt32(m_sizeX);
    formatter.WriteUInt32(m_sizeY);
    std::vector<uint8_t> bytes(m_colors.size() * 4);
    // Shifting writes the lowest byte first whatever the machine's byte order; Load must join the
    // bytes the same way.
    for (size_t i = 0; i < m_colors.size(); ++i)
        for (size_t b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<uint8_t>(m_colors[i] >> (8 * b));
    formatter.WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    formatter.WriteBlockEnd(ColorsBlock);
}

void CTerrainVertexColors::Load(QN::IFormatter& formatter) {
    m_changes.Clear();
    formatter.ReadBlockBegin(ColorsBlock, QN::IFormatter::DescriptorVersion);
    // The stored sizes are not used: the grid keeps the size of its terrain.
    formatter.ReadUInt32();
    formatter.ReadUInt32();
    // The bytes go to a buffer of their own, so m_colors is overwritten only after ReadBlockEnd
    // has returned.
    std::vector<uint8_t> bytes(m_colors.size() * 4);
    formatter.ReadData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    formatter.ReadBlockEnd(ColorsBlock);
    for (size_t i = 0; i < m_colors.size(); ++i)
        m_colors[i] = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                      static_cast<uint32_t>(bytes[4 * i + 2]) << 16 | static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
}

void CTerrainVertexColors::SaveToStream(QN::IStream& stream) const {
    FormatterPtr formatter(QN::CBinaryFormatter::CreateForID(&stream, QN::IFormatter::BinaryFormatterId));
    formatter->BeginChunk();
    Save(*formatter);
    formatter->EndChunk();
}

void CTerrainVertexColors::SaveToFolder(const char* folder) const {
    char path[512];
    if (!MakePath(path, folder)) {
        QN::Log("Vertex colours not saved: the folder name is too long (%s)\n", folder);
        return;
    }
    QN::CFileStreamEx file;
    file.Open(path, QN::OpenMode::WriteNew);
    SaveToStream(file);
}

bool CTerrainVertexColors::LoadFromStream(QN::IStream& stream) {
    // Read into a copy first so that a damaged file leaves the colours as they were.
    std::vector<uint32_t> kept = m_colors;
    try {
        FormatterPtr formatter(QN::IFormatter::CreateFromStream(&stream));
        Load(*formatter);
        return true;
    } catch (const QN::CException& e) {
        char message[512] = {};
        e.GetMessage(message, sizeof(message));
        const char* name = stream.GetName();
        QN::Log("Vertex colours not loaded from %s: %s\n", name ? name : "<stream>", message);
        m_colors = std::move(kept);
        return false;
    }
}

bool CTerrainVertexColors::LoadFromFolder(const char* folder) {
    char path[512];
    if (!MakePath(path, folder))
        return false;
    QN::CFileStreamEx file;
    try {
        // A file that is not there counts as success and keeps the present colours; an exception
        // from Open gives false.
        if (!file.Open(path, QN::OpenMode::ReadExistingSilent))
            return true;
    } catch (const QN::CException&) {
        QN::Log("Vertex colours: %s could not be opened\n", path);
        return false;
    }
    return LoadFromStream(file);
}

}  // namespace EGL
