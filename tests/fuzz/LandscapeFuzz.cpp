// Feeds one input to every reader of landscape bytes: the terrain blocks of
// "TerrainData.bin" (both layouts), "MapVertexColors.bin" and a saved
// "Landscape.bin". Each must refuse damage with an exception of the core
// library or a false answer, never crash or read out of bounds.
#include "core/Exception.h"
#include "core/Formatter.h"
#include "core/MemoryStream.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/engine/TerrainVertexColors.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

struct FormatterRelease {
    void operator()(QN::IFormatter* f) const { f->Release(); }
};
using Formatter = std::unique_ptr<QN::IFormatter, FormatterRelease>;

std::unique_ptr<QN::CMemoryStream> StreamOf(const uint8_t* data, size_t size) {
    auto stream = std::make_unique<QN::CMemoryStream>();
    stream->Write(data, static_cast<uint32_t>(size));
    stream->SetPosition(0);
    return stream;
}

void ReadTerrainData(const uint8_t* data, size_t size) {
    static const QN::CBlockDesc loader(0xF7F3B2E6, 1, "EGL_Loader");
    auto stream = StreamOf(data, size);
    EGL::CGLETerrainHiRes hi;
    EGL::CGLETerrainLowRes lo;
    try {
        Formatter first(QN::IFormatter::CreateFromStream(stream.get()));
        if (size >= 12 && data[8] == 0xE6 && data[9] == 0xB2 && data[10] == 0xF3 && data[11] == 0xF7) {
            first->ReadBlockBegin(loader, 1);
            hi.Load(*first);
            lo.Load(*first);
            first->ReadBlockEnd(loader);
        } else {
            hi.Load(*first);
            Formatter second(QN::IFormatter::CreateFromStream(stream.get()));
            lo.Load(*second);
        }
    } catch (const QN::CException&) {
        return;
    }
    // What loaded must be usable by a landscape, or be refused by it.
    EGL::CGLELandscape landscape(5, 5);
    if (landscape.SetTerrain(std::make_unique<EGL::CGLETerrainHiRes>(std::move(hi)),
                             std::make_unique<EGL::CGLETerrainLowRes>(std::move(lo))))
        landscape.RebuildBlocking(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22))
        return 0;
    ReadTerrainData(data, size);
    {
        auto stream = StreamOf(data, size);
        EGL::CTerrainVertexColors colours(64);
        colours.LoadFromStream(*stream);
    }
    {
        auto stream = StreamOf(data, size);
        if (std::unique_ptr<EGL::CGLELandscape> landscape = EGL::CGLELandscape::LoadSaved(*stream))
            landscape->RebuildBlocking(true);
    }
    return 0;
}
