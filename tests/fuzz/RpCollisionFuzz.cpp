// Collision extensions of any bytes, read into a geometry of 64 triangles as
// its extension chunk hands them over: a read either fails leaving no data,
// or gives data (or none, for a dropped tree) that line and sphere queries
// walk safely, and that writes and reads back the same.
#include "RpCollisionFuzzModel.h"
#include "RwD3D9FuzzEngine.h"
#include "support/FuzzSupport.h"

#include "render/core/RwError.h"
#include "render/core/RwFrame.h"
#include "render/world/collision/RpCollisionQuery.h"
#include "render/world/collision/RpCollisionStream.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpObjectModules.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Reads the input as collision data into one geometry that is kept for the whole run, queries it
// through an atomic, then writes it, reads that back and writes again to compare the bytes. The
// engine must be running before the shared model is first asked for, and the geometry's collision
// data is cleared before and after each input so that none carries over.
RwBool AttachCollision() {
    return RpObjectModulesAttach() && RpCollisionPluginAttach();
}

struct Model {
    RpGeometry* geometry = nullptr;
    RpAtomic* atomic = nullptr;
};

// Built on the first call and then reused, so only the collision data changes between inputs.
Model& TheModel() {
    static Model model = [] {
        Model made;
        made.geometry = RpCollisionFuzz::Grid();
        made.atomic = AtomicCreate();
        AtomicSetGeometry(made.atomic, made.geometry, 0);
        RpAtomicSetFrame(made.atomic, RwFrameCreate());
        return made;
    }();
    return model;
}

// The stream is closed before its pointer is returned, so callers may only test the result for
// null, which means failure.
RwStream* ReadInto(const uint8_t* data, size_t size) {
    RwMemory memory = {const_cast<uint8_t*>(data), uint32_t(size)};
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessRead, &memory);
    if (!stream)
        return nullptr;
    RwStream* read = RpCollisionGeometryStreamRead(stream, int32_t(size), TheModel().geometry,
                                                   RpCollisionFuzz::GeometryOffset(), 8);
    RwStreamClose(stream, nullptr);
    return read;
}

// Valid indices run from 0 to Triangles - 1, so with 64 triangles an index of 64 is a violation.
// Returning the query lets the iteration go on to further hits.
RpIntersection* Count(RpIntersection* query, RpCollisionTriangle* triangle, float, void* data) {
    if (triangle->index < 0 || triangle->index >= RpCollisionFuzz::Triangles)
        QnFuzz::Violated("a query reported a triangle beyond the geometry");
    ++*static_cast<int32_t*>(data);
    return query;
}

void Query(RpAtomic* atomic) {
    int32_t hits = 0;
    RpIntersection line{};
    line.type = rpINTERSECTLINE;
    // The line falls from z 5 to z -1 and crosses z = 0 five sixths of the way along, at x = y =
    // 7.33.
    line.t.line = {{-1, -1, 5}, {9, 9, -1}};
    RpCollisionAtomicForAllIntersections(atomic, &line, Count, &hits);
    for (float radius : {0.5f, 3.0f, 50.0f}) {
        RpIntersection sphere{};
        sphere.type = rpINTERSECTSPHERE;
        sphere.t.sphere = {{4, 4, 1}, radius};
        RpCollisionAtomicForAllIntersections(atomic, &sphere, Count, &hits);
    }
}

// An empty result stands for a failed write, which the entry point reports as a violation.
std::vector<uint8_t> Written(const RpGeometry* geometry) {
    RwStream* stream = RwStreamOpen(RwStreamKindMemory, RwStreamAccessWrite, nullptr);
    const bool written = RpCollisionStreamWrite(stream, 0, geometry, RpCollisionFuzz::GeometryOffset(), 8) != nullptr;
    RwMemory memory = {nullptr, 0};
    // Closing a memory stream opened for writing hands its buffer to the caller, so the bytes are
    // copied out before RwFree releases it.
    RwStreamClose(stream, &memory);
    std::vector<uint8_t> bytes;
    if (written && memory.start)
        bytes.assign(memory.start, memory.start + memory.length);
    RwFree(memory.start);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RwFuzz::ExtraAttach = AttachCollision;
    if (size > UINT32_MAX || !RwFuzz::StartD3D9Engine())
        return 0;
    Model& model = TheModel();
    // Without this, data left from an earlier read could be mistaken for the result of a failed
    // one.
    RpCollisionGeometrySetData(model.geometry, nullptr);
    if (!ReadInto(data, size)) {
        // A read that succeeds but leaves no data takes neither branch, as there is nothing to
        // query or write.
        if (RpCollisionGeometryGetData(model.geometry))
            QnFuzz::Violated("a failed read left collision data");
    } else if (RpCollisionGeometryGetData(model.geometry)) {
        Query(model.atomic);
        const std::vector<uint8_t> first = Written(model.geometry);
        if (first.empty() || !ReadInto(first.data(), first.size()))
            QnFuzz::Violated("collision data read did not write and read back");
        if (Written(model.geometry) != first)
            QnFuzz::Violated("collision data read back differently");
    }
    RpCollisionGeometrySetData(model.geometry, nullptr);
    RwError error;
    RwErrorGet(&error);
    return 0;
}
