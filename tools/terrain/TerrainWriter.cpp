/*
 * Turns a parsed terrain description into three in-memory grids and serialises them into the two
 * map files. WriteTerrainFiles drives the whole path: MakeTerrainGrids samples the heights and
 * paints the rectangles, then each byte-string function writes its grids to a memory stream, and
 * the resulting string goes to disk. Rectangles are given in high-resolution nodes throughout, and
 * water and terrain types are divided down to low-resolution cells on the way.
 */
#include "tools/terrain/TerrainWriter.h"

#include "core/Formatter.h"
#include "core/MemoryStream.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/engine/TerrainVertexColors.h"

#include <algorithm>
#include <fstream>

namespace QNTools {

namespace {

const QN::CBlockDesc LoaderBlock(0xF7F3B2E6, 1, "EGL_Loader");

// Lets unique_ptr hand a formatter back through Release instead of delete.
struct CFormatterRelease {
    void operator()(QN::IFormatter* formatter) const { formatter->Release(); }
};
using FormatterPtr = std::unique_ptr<QN::IFormatter, CFormatterRelease>;

FormatterPtr Writer(QN::IStream& stream) {
    return FormatterPtr(QN::CBinaryFormatter::CreateForID(&stream, QN::IFormatter::BinaryFormatterId));
}

// Calls fn(x, y) for every node of the rectangle on the map.
template <class Fn>
void ForNodes(const CTerrainDescription::Rect& rect, uint32_t sizeX, uint32_t sizeY, Fn&& fn) {
    // Clips both inclusive ends to the map: on a 513-node width, x from 500 to 600 becomes 500 to
    // 512. A rectangle wholly outside ends up with its start past its end, so the loops run zero
    // times. The sizes are cast to signed so that negative corners compare correctly.
    const int32_t x0 = std::max(rect.x0, 0);
    const int32_t y0 = std::max(rect.y0, 0);
    const int32_t x1 = std::min(rect.x1, static_cast<int32_t>(sizeX) - 1);
    const int32_t y1 = std::min(rect.y1, static_cast<int32_t>(sizeY) - 1);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            fn(x, y);
}

// Rewinds before reading, because the stream was just written and the read has to start at its
// first byte.
std::string Bytes(QN::CMemoryStream& stream) {
    std::string bytes(stream.GetSize(), '\0');
    stream.SetPosition(0);
    stream.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

bool WriteFile(const std::string& path, const std::string& bytes, std::string& error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace

// These are defaulted here, not in the header, because unique_ptr needs the complete grid types to
// destroy them and the header only forward-declares them.
CTerrainGrids::CTerrainGrids() = default;
CTerrainGrids::~CTerrainGrids() = default;
CTerrainGrids::CTerrainGrids(CTerrainGrids&&) noexcept = default;
CTerrainGrids& CTerrainGrids::operator=(CTerrainGrids&&) noexcept = default;

CTerrainGrids MakeTerrainGrids(const CTerrainDescription& d) {
    CTerrainGrids grids;
    grids.hiRes = std::make_unique<EGL::CGLETerrainHiRes>(d.sizeX, d.sizeY);
    // The extra cell gives the last node a home: with 513 nodes, node 512 falls in cell 128, and
    // 513 / 4 + 1 makes 129 cells, 0 to 128.
    grids.lowRes = std::make_unique<EGL::CGLETerrainLowRes>(d.sizeX / 4 + 1, d.sizeY / 4 + 1);
    grids.colours = std::make_unique<EGL::CTerrainVertexColors>(d.sizeX);
    // Signed copies, since the loops below start at -1 and run to the size itself, one node beyond
    // the map on each side.
    const int32_t sx = static_cast<int32_t>(d.sizeX);
    const int32_t sy = static_cast<int32_t>(d.sizeY);
    // The border nodes repeat their nearest map node.
    for (int32_t y = -1; y <= sy; ++y)
        for (int32_t x = -1; x <= sx; ++x)
            grids.hiRes->SetHeight(x, y, d.HeightAt(std::clamp(x, 0, sx - 1), std::clamp(y, 0, sy - 1)));
    // A cell is set as soon as one of its nodes lies in the rectangle, so nodes 10 to 40 touch
    // cells 2 to 10 in full. Where rectangles overlap, the later one in the description wins.
    for (const auto& water : d.waters)
        ForNodes(water.rect, d.sizeX, d.sizeY, [&](int32_t x, int32_t y) {
            grids.lowRes->SetWaterLevel(x / 4, y / 4, static_cast<uint16_t>(water.level));
            grids.lowRes->SetWaterType(x / 4, y / 4, static_cast<uint8_t>(water.type));
        });
    for (const auto& area : d.terrains)
        ForNodes(area.rect, d.sizeX, d.sizeY, [&](int32_t x, int32_t y) {
            grids.lowRes->SetTerrainType(x / 4, y / 4, static_cast<uint8_t>(area.type));
        });
    // Colours stay at node resolution. Red 90, green 120, blue 60 packs to 0x5A783C; each part
    // must fit in 8 bits or it would spill into its neighbour.
    for (const auto& area : d.colours)
        ForNodes(area.rect, d.sizeX, d.sizeY, [&](int32_t x, int32_t y) {
            // The display reads a colour word as blue, green, red from byte 0 up.
            grids.colours->SetColor(x, y, area.blue | area.green << 8 | area.red << 16);
        });
    // Filling the grids was set-up, not an edit, so their change records are emptied before they
    // are handed out.
    grids.hiRes->ClearChanges();
    grids.lowRes->ClearChanges();
    grids.colours->GetChanges().Clear();
    return grids;
}

void WriteTerrainData(QN::IStream& stream, const EGL::CGLETerrainHiRes& hiRes, const EGL::CGLETerrainLowRes& lowRes,
                      bool splitLayout) {
    // Each half gets its own formatter and its own chunk on the same stream, high resolution
    // first; no loader block wraps them in this layout.
    if (splitLayout) {
        FormatterPtr first = Writer(stream);
        first->BeginChunk();
        hiRes.Save(*first);
        first->EndChunk();
        FormatterPtr second = Writer(stream);
        second->BeginChunk();
        lowRes.Save(*second);
        second->EndChunk();
        return;
    }
    FormatterPtr formatter = Writer(stream);
    formatter->BeginChunk();
    formatter->WriteBlockBegin(LoaderBlock);
    hiRes.Save(*formatter);
    lowRes.Save(*formatter);
    formatter->WriteBlockEnd(LoaderBlock);
    formatter->EndChunk();
}

std::string TerrainDataBytes(const CTerrainGrids& grids, bool splitLayout) {
    QN::CMemoryStream stream;
    WriteTerrainData(stream, *grids.hiRes, *grids.lowRes, splitLayout);
    return Bytes(stream);
}

std::string VertexColourBytes(const CTerrainGrids& grids) {
    QN::CMemoryStream stream;
    grids.colours->SaveToStream(stream);
    return Bytes(stream);
}

// The second file is attempted only if the first succeeded, and a first file already written stays
// in place when the second fails. The folder must exist, as opening a file does not create it.
bool WriteTerrainFiles(const CTerrainDescription& description, const std::string& folder, std::string& error) {
    const CTerrainGrids grids = MakeTerrainGrids(description);
    return WriteFile(folder + "/TerrainData.bin", TerrainDataBytes(grids, description.splitLayout), error) &&
           WriteFile(folder + "/" + EGL::CTerrainVertexColors::FileName, VertexColourBytes(grids), error);
}

}  // namespace QNTools
