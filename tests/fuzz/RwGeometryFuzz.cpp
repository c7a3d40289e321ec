// Geometry chunks of any bytes: a read either fails having dropped every
// material reference and freed what it made, or gives a geometry whose
// triangles index its vertices and materials.
#include "RwD3D9FuzzEngine.h"
#include "support/FuzzSupport.h"

#include "render/core/RpGeometry.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwChunk.h"
#include "render/core/RwError.h"
#include "render/core/RwWorldServices.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace {

struct Material {
    // Starts at one for the reference that the reading code receives, so a balanced run of adds
    // and drops ends at exactly zero.
    int32_t refs = 1;
};

// A deque, because emplace_back leaves existing elements where they are: the engine holds their
// addresses as material pointers, and a vector would move them when it grows.
std::deque<Material> g_materials;

// Valid only for pointers that ReadMaterial handed out, since what lies behind them is a counter
// and not an engine material.
Material& Fake(RpMaterial* material) {
    return *reinterpret_cast<Material*>(material);
}

// Takes four bytes per material and ignores their value, so equal ids still give separate
// counters. A stream that ends early gives null, which leads the geometry read into its failure
// path with earlier materials already counted.
RpMaterial* ReadMaterial(RwStream* stream) {
    int32_t id = 0;
    if (!RwStreamReadInt32(stream, &id, sizeof(id)))
        return nullptr;
    return reinterpret_cast<RpMaterial*>(&g_materials.emplace_back());
}

// Extension chunks are skipped whole: no geometry plugin reads any here.
const RwPluginRegistry* SkipExtension(const RwPluginRegistry* registry, RwStream* stream, void*) {
    uint32_t length = 0;
    if (!RwStreamFindChunk(stream, RwChunkExtension, &length, nullptr) || !RwStreamSkip(stream, length))
        return nullptr;
    return registry;
}

void InstallWorld() {
    static const bool installed = [] {
        RpWorldObjectService service{};
        service.geometryOwner = RpGeometryMeshOwner;
        service.geometryRegistry = RpGeometryRegistry();
        service.materialAddRef = [](RpMaterial* material) { ++Fake(material).refs; };
        // Only counts down and frees nothing, so the entry is still there for the final check, and
        // one drop too many shows as -1.
        service.materialDestroy = [](RpMaterial* material) { --Fake(material).refs; };
        service.materialStreamRead = ReadMaterial;
        RpSetWorldObjectService(&service);
        static constexpr RwPluginStreamService stream = {
            [](RwPluginRegistry*, uint32_t, RwPluginDataChunkReadCallBack, RwPluginDataChunkWriteCallBack,
               RwPluginDataChunkGetSizeCallBack) { return int32_t(-1); },
            SkipExtension};
        RwSetPluginStreamService(&stream);
        return true;
    }();
    (void)installed;
}

// A null triangle array skips the loop whatever the count says. Material index -1 passes as a
// triangle without a material; with three materials the accepted range is -1 to 2.
void Check(const RpGeometry* geometry) {
    for (int32_t i = 0; i < geometry->numTriangles && geometry->triangles; ++i) {
        const RpTriangle& triangle = geometry->triangles[i];
        for (uint16_t vertex : triangle.vertIndex)
            if (vertex >= geometry->numVertices)
                QnFuzz::Violated("a triangle indexes beyond the vertices");
        if (triangle.matIndex < -1 || triangle.matIndex >= geometry->matList.numMaterials)
            QnFuzz::Violated("a triangle names a material beyond the list");
    }
    if (!geometry->mesh)
        QnFuzz::Violated("a read geometry has no mesh header");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX || !RwFuzz::StartD3D9Engine())
        return 0;
    InstallWorld();
    g_materials.clear();
    RwMemory memory = {const_cast<uint8_t*>(data), uint32_t(size)};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    if (!stream)
        return 0;
    // No chunk header is searched for: the input is the body of the geometry chunk from its first
    // byte, with its full size as the length.
    RpGeometry* geometry = RpGeometryStreamRead(stream, uint32_t(size));
    RwStreamClose(stream, nullptr);
    if (geometry) {
        Check(geometry);
        RpGeometryDestroy(geometry);
    }
    // Runs after the geometry is destroyed, since until then it may rightly hold references. It
    // also runs when the read failed, where the materials read so far must have been dropped too.
    for (const Material& material : g_materials)
        if (material.refs != 0)
            QnFuzz::Violated("a material reference was left behind");
    RwError error;
    RwErrorGet(&error);
    return 0;
}
