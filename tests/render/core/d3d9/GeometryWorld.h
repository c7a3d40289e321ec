#pragma once

#include "DriverFixture.h"

#include "render/core/RpGeometry.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RwError.h"
#include "render/core/RwImage.h"

#include <cstdint>
#include <deque>
#include <vector>

struct RwTexture;

namespace RenderTest {

// A material of the geometry tests: the fields the mesh code reads, its
// references and the id its chunk carried.
struct CountedMaterial {
    RwRGBA colour{255, 255, 255, 255};
    RwTexture* texture = nullptr;
    int32_t refs = 1;
    int32_t id = 0;
};

// The driver fixture with geometries, the mesh module, stream stand-ins and a
// world service whose materials count their references. A material chunk's
// body is its 32-bit id.
class GeometryFixture : public DriverFixture {
protected:
    GeometryFixture();
    ~GeometryFixture() override;
    void SetUp() override;

public:
    static RpMaterial* AsMaterial(CountedMaterial& material) { return reinterpret_cast<RpMaterial*>(&material); }
    static CountedMaterial& Counted(RpMaterial* material) { return *reinterpret_cast<CountedMaterial*>(material); }
    // The materials read from streams, in reading order.
    static std::deque<CountedMaterial>& ReadMaterials();
    // The pending error, reset.
    static RwError TakeError();
};

// A geometry chunk's body as a writer lays it out.
struct GeometryChunk {
    uint32_t format = 0;
    int32_t triangles = 0;
    int32_t vertices = 0;
    int32_t morphTargets = 1;
    std::vector<uint8_t> arrays;          // everything behind the 16-byte struct header
    std::vector<int32_t> materialEntries; // negative: a material chunk with the next id follows
    uint32_t structVersion = 0x37002;

    std::vector<uint8_t> Bytes() const;
};

// A material-list chunk of `entries`, material chunks numbered from 1.
std::vector<uint8_t> MaterialListChunk(const std::vector<int32_t>& entries);

void Append(std::vector<uint8_t>& bytes, const void* data, size_t size);
template <typename T>
void AppendValue(std::vector<uint8_t>& bytes, T value) {
    Append(bytes, &value, sizeof(value));
}

}  // namespace RenderTest
