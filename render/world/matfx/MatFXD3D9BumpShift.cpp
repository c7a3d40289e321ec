/*
 * Computes the vertices of the bump pass: a copy of each mesh vertex whose second coordinate set
 * is displaced by the direction to the light, measured along the surface's tangent and binormal.
 * VertexReader locks and decodes the mesh's streams, LightPoint brings the light into object
 * space, and Shift combines the two into output vertices. Tangents come from the vertex data when
 * stored there; otherwise a walk over the indices or vertices derives them from triangle
 * neighbours. The shift is worked out in object space, the space of the vertex positions.
 */
#include "render/core/RwCamera.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwMemory.h"
#include "render/core/d3d9/RwD3D9Converters.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/world/matfx/MatFXD3D9.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpLight.h"

#include <cstring>
#include <vector>

using namespace D3D9;

namespace {

constexpr uint32_t TriangleList = 4;
constexpr uint32_t TriangleStrip = 5;
constexpr uint32_t VisitedHint = 0x30120;

RwV3d Sub(const RwV3d& a, const RwV3d& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
RwV3d Scale(const RwV3d& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
float Dot(const RwV3d& a, const RwV3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
RwV3d Cross(const RwV3d& a, const RwV3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector stays zero.
RwV3d Normalized(const RwV3d& a) {
    const float lengthSquared = Dot(a, a);
    return lengthSquared > 0 ? Scale(a, RwTableInvSqrt(lengthSquared)) : RwV3d{0, 0, 0};
}

// Answers null at the first light to end the walk over the frame's objects; other objects are
// passed over.
RwObjectHasFrame* FindLight(RwObjectHasFrame* object, void* data) {
    if (object->object.type != RpObjectTypeLight)
        return object;
    *static_cast<RpLight**>(data) = reinterpret_cast<RpLight*>(object);
    return nullptr;
}

// The light in object space, always used as a point.
RwV3d LightPoint(RwFrame* frame) {
    RwMatrix world{};
    D3DMATRIX transform;
    RwD3D9GetTransformCached(D3DTS_WORLD, &transform);
    // The fourth column is dropped, since RwMatrix holds only the three axes and the position.
    world.right = {transform.m[0][0], transform.m[0][1], transform.m[0][2]};
    world.up = {transform.m[1][0], transform.m[1][1], transform.m[1][2]};
    world.at = {transform.m[2][0], transform.m[2][1], transform.m[2][2]};
    world.pos = {transform.m[3][0], transform.m[3][1], transform.m[3][2]};
    RwMatrix inverse{};
    RwMatrixInvert(&inverse, &world);
    RwV3d point{0, 0, 0};
    // Without a frame the light sits at the object's origin.
    if (!frame)
        return point;
    RpLight* light = nullptr;
    RwFrameForAllObjects(frame, FindLight, &light);
    const RwMatrix* matrix = RwFrameGetWorldMatrix(frame);
    // A frame without a light, such as the camera's, gives kind 0 and so uses the frame's
    // position.
    const uint8_t kind = light ? light->object.object.subType : 0;
    if (kind == 1 || kind == 0x81 || kind == 0x82) {
        // For these kinds the position does not count: the reversed at axis, turned into object
        // space, becomes the point. With an identity world transform, an at axis of (0, 0, -1)
        // puts the light at (0, 0, 1).
        const RwV3d direction{-matrix->at.x, -matrix->at.y, -matrix->at.z};
        RwVectorTransformVector(&point, &direction, &inverse);
    } else {
        RwVectorTransformPoint(&point, &matrix->pos, &inverse);
    }
    return point;
}

// The vertex elements of the mesh, read from its locked streams.
class VertexReader {
public:
    // Locks only the mesh's own range, so index 0 in the accessors is the mesh's first vertex:
    // with firstVertex 10, a stride of 32 and no stream offset, the lock starts at byte 320. A
    // stream that is skipped or fails to lock keeps a null pointer.
    VertexReader(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh) : m_data(data) {
        for (uint32_t s = 0; s < 2; ++s) {
            const RwD3D9VertexStream& stream = data->streams[s];
            if (!stream.vertexBuffer || !(stream.elementFlags & 0xFF6))
                continue;
            void* bits = nullptr;
            if (SUCCEEDED(stream.vertexBuffer->Lock(stream.offset + mesh->firstVertex * stream.stride,
                                                    mesh->vertexCount * stream.stride, &bits, D3DLOCK_NOSYSLOCK)))
                m_bits[s] = static_cast<const uint8_t*>(bits);
        }
        // Has to follow the locks, because elements in streams that are not locked are passed
        // over.
        FindElements();
    }
    ~VertexReader() {
        for (uint32_t s = 0; s < 2; ++s)
            if (m_bits[s])
                m_data->streams[s].vertexBuffer->Unlock();
    }
    // A copy would unlock the buffers a second time, and its element pointers would still point
    // into the first reader's vector.
    VertexReader(const VertexReader&) = delete;
    VertexReader& operator=(const VertexReader&) = delete;

    // Position and TexCoord do not check their elements, so this must be true before they are
    // called; the same goes for HasTangent and Tangent. A missing normal reads as zero and a
    // missing colour as opaque white.
    bool Complete() const { return m_position && m_texCoord; }
    bool HasTangent() const { return m_tangent != nullptr; }

    RwV3d Position(uint32_t i) const { return Vector(m_position, i); }
    RwV3d Normal(uint32_t i) const { return m_normal ? Vector(m_normal, i) : RwV3d{0, 0, 0}; }
    RwV3d Tangent(uint32_t i) const { return Vector(m_tangent, i); }
    RwV2d TexCoord(uint32_t i) const {
        RwV2d out{};
        const uint8_t* at = At(m_texCoord, i);
        if (m_texCoord->Type == D3DDECLTYPE_FLOAT2)
            std::memcpy(&out, at, sizeof(out));
        else
            RwD3D9DecodeTexCoord(m_texCoord->Type, &out, at);
        return out;
    }
    uint32_t Colour(uint32_t i) const {
        uint32_t colour = 0xFFFFFFFF;
        if (m_colour)
            std::memcpy(&colour, At(m_colour, i), sizeof(colour));
        return colour;
    }

private:
    void FindElements() {
        UINT count = 0;
        if (!m_data->vertexDeclaration || FAILED(m_data->vertexDeclaration->GetDeclaration(nullptr, &count)))
            return;
        // The element pointers kept below point into this vector, so it must not be resized after
        // this.
        m_elements.resize(count);
        if (count == 0 || FAILED(m_data->vertexDeclaration->GetDeclaration(m_elements.data(), &count)))
            return;
        for (const D3DVERTEXELEMENT9& element : m_elements) {
            if (element.Stream == 0xFF)
                break;
            // Only the first element of each usage counts, and only in a stream whose bytes can be
            // read.
            if (element.UsageIndex != 0 || element.Stream > 1 || !m_bits[element.Stream])
                continue;
            switch (element.Usage) {
            case D3DDECLUSAGE_POSITION: m_position = &element; break;
            case D3DDECLUSAGE_TEXCOORD: m_texCoord = &element; break;
            case D3DDECLUSAGE_NORMAL: m_normal = &element; break;
            case D3DDECLUSAGE_COLOR: m_colour = &element; break;
            case D3DDECLUSAGE_TANGENT: m_tangent = &element; break;
            default: break;
            }
        }
    }

    const uint8_t* At(const D3DVERTEXELEMENT9* element, uint32_t i) const {
        // With an offset of 12 and a stride of 32, vertex 3 is read at byte 108 of the locked
        // range.
        return m_bits[element->Stream] + element->Offset + size_t(i) * m_data->streams[element->Stream].stride;
    }

    RwV3d Vector(const D3DVERTEXELEMENT9* element, uint32_t i) const {
        RwV3d out{};
        const uint8_t* at = At(element, i);
        if (element->Type == D3DDECLTYPE_FLOAT3)
            std::memcpy(&out, at, sizeof(out));
        else
            RwD3D9DecodeVector(element->Type, &out, at);
        return out;
    }

    const RwD3D9InstanceData* m_data;
    const uint8_t* m_bits[2] = {};
    std::vector<D3DVERTEXELEMENT9> m_elements;
    const D3DVERTEXELEMENT9* m_position = nullptr;
    const D3DVERTEXELEMENT9* m_texCoord = nullptr;
    const D3DVERTEXELEMENT9* m_normal = nullptr;
    const D3DVERTEXELEMENT9* m_colour = nullptr;
    const D3DVERTEXELEMENT9* m_tangent = nullptr;
};

// What the vertex calculations have in common. The reader is held by reference and must outlive
// this, and `out` must have room for each index passed in.
struct Shift {
    const VertexReader& reader;
    RwV3d light;
    float factor;
    RpMatFXD3D9BumpVertex* out;

    // The vertex with both coordinate sets alike.
    void Plain(uint32_t i) const {
        RpMatFXD3D9BumpVertex& v = out[i];
        const RwV3d p = reader.Position(i);
        const RwV3d n = reader.Normal(i);
        const RwV2d uv = reader.TexCoord(i);
        v = {p.x, p.y, p.z, n.x, n.y, n.z, reader.Colour(i), uv.x, uv.y, uv.x, uv.y};
    }

    // `sign` +1 with stored tangents, -1 with tangents from neighbours.
    void Write(uint32_t i, const RwV3d& tangent, float sign) const {
        // Plain fills in the position, normal and first coordinate set that the lines below read
        // back.
        Plain(i);
        RpMatFXD3D9BumpVertex& v = out[i];
        const RwV3d p{v.x, v.y, v.z};
        const RwV3d n{v.nx, v.ny, v.nz};
        const RwV3d toLight = Normalized(Sub(light, p));
        // A zero normal makes the binormal zero, so then only u is shifted.
        const RwV3d binormal = Cross(tangent, n);
        // With a tangent component of 0.5, a factor of 0.02 and sign +1, u moves from 0.30 to
        // 0.31. A vertex exactly at the light has a zero direction and keeps its coordinates.
        v.u1 = v.u0 + sign * Dot(tangent, toLight) * factor;
        v.v1 = v.v0 + sign * Dot(binormal, toLight) * factor;
    }

    // Vertex a with the tangent of its triangle with b1 and b2.
    void FromNeighbours(uint32_t a, uint32_t b1, uint32_t b2) const {
        const RwV3d pa = reader.Position(a);
        const float va = reader.TexCoord(a).y;
        const RwV3d e1 = Sub(reader.Position(b1), pa);
        const RwV3d e2 = Sub(reader.Position(b2), pa);
        const float dv1 = reader.TexCoord(b1).y - va;
        const float dv2 = reader.TexCoord(b2).y - va;
        // Weighting each edge by the other's change in v cancels v, which leaves the direction
        // along which only u changes. If e1 is (1, 0, 0) with dv1 0 and e2 is (0, 1, 0) with dv2
        // 1, the tangent is (1, 0, 0). Swapping b1 and b2 reverses it, so their order matters.
        // When v is the same at all three corners the tangent is zero and nothing shifts.
        const RwV3d tangent = Normalized(Sub(Scale(e1, dv2), Scale(e2, dv1)));
        Write(a, tangent, -1.0f);
    }
};

// The two neighbour positions of position j.
void Neighbours(uint32_t primitiveType, uint32_t j, uint32_t& first, uint32_t& second) {
    if (primitiveType == TriangleList) {
        // The other two corners of the same triangle, in cyclic order: position 4 lies in the
        // triangle starting at 3 and gets 5 and 3.
        const uint32_t t = 3 * (j / 3);
        first = t + (j + 1) % 3;
        second = t + (j + 2) % 3;
    } else if (j < 2) {
        // The first two positions of a strip have no two predecessors and look ahead: 0 gets 1 and
        // 2, 1 gets 3 and 2. The results may lie beyond the end, which the callers check.
        first = j % 2 == 0 ? j + 1 : j + 2;
        second = j % 2 == 0 ? j + 2 : j + 1;
    } else {
        // Later positions look back: 4 gets 2 and 3, 5 gets 4 and 3. Odd positions swap the pair
        // because a strip's winding alternates, and the tangent would otherwise flip from vertex
        // to vertex.
        first = j % 2 == 0 ? j - 2 : j - 1;
        second = j % 2 == 0 ? j - 1 : j - 2;
    }
}

void WalkIndices(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh, const Shift& shift) {
    const uint32_t vertexCount = mesh->vertexCount;
    // One byte per vertex, so that a shared vertex is computed once, from the first position that
    // offers usable neighbours. If the memory is missing, the vertices keep the unshifted
    // coordinates already written.
    auto* visited = static_cast<uint8_t*>(RwMalloc(vertexCount, VisitedHint));
    if (!visited)
        return;
    std::memset(visited, 0, vertexCount);
    void* bits = nullptr;
    // Indices are 16 bits wide, hence the factor 2: firstIndex 30 locks from byte 60.
    if (SUCCEEDED(data->indexBuffer->Lock(2 * mesh->firstIndex, 2 * mesh->indexCount, &bits, D3DLOCK_NOSYSLOCK))) {
        const auto* indices = static_cast<const uint16_t*>(bits);
        const uint32_t count = mesh->indexCount;
        for (uint32_t j = 0; j < count; ++j) {
            const uint32_t a = indices[j];
            // Indices of native model data are not trusted to stay inside the mesh.
            if (a >= vertexCount || visited[a])
                continue;
            uint32_t p1 = 0, p2 = 0;
            Neighbours(data->primitiveType, j, p1, p2);
            // The positions are tested before they are used to read the index array. A vertex
            // skipped here stays unmarked, so a later position can still supply its tangent.
            if (p1 >= count || p2 >= count || indices[p1] >= vertexCount || indices[p2] >= vertexCount)
                continue;
            shift.FromNeighbours(a, indices[p1], indices[p2]);
            visited[a] = 1;
        }
        data->indexBuffer->Unlock();
    }
    RwFree(visited);
}

// Without indices a position is the vertex number itself, so each vertex comes up once and needs
// no visited mark.
void WalkVertices(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh, const Shift& shift) {
    const uint32_t count = mesh->vertexCount;
    for (uint32_t j = 0; j < count; ++j) {
        uint32_t p1 = 0, p2 = 0;
        Neighbours(data->primitiveType, j, p1, p2);
        if (p1 < count && p2 < count)
            shift.FromNeighbours(j, p1, p2);
    }
}

}  // namespace

RwBool RpMatFXD3D9BumpShiftVertices(const RwD3D9InstanceData* data, const RwD3D9MeshInstance* mesh,
                                    RpMatFXD3D9BumpVertex* vertices) {
    const uint32_t count = mesh->vertexCount;
    // The buffer's old contents are undefined, and the early returns below leave it as it is here:
    // all vertices at the origin, which gives triangles without area.
    std::memset(static_cast<void*>(vertices), 0, size_t(count) * sizeof(RpMatFXD3D9BumpVertex));
    const RpMatFXMaterialData* effects = RpMatFXMaterialGetData(mesh->material);
    if (!effects)
        return 1;
    const RpMatFXBumpMapData& bump = effects->slot[0].data.bumpMap;
    RwFrame* frame = bump.frame;
    if (!frame) {
        // Without a frame of its own the bump map is lit from the current camera; with no camera
        // either, LightPoint falls back to the origin.
        const RwCamera* camera = RwEngineGetCurrentCamera();
        frame = camera ? RwCameraGetFrame(camera) : nullptr;
    }
    // Holds the stream locks until the function returns, so they cover the walks below as well.
    const VertexReader reader(data, mesh);
    if (!reader.Complete())
        return 1;
    // The factor turns a direction component into texture units: an invBumpWidth of 1/128 and a
    // coefficient of 2 shift by at most about 0.0156.
    const Shift shift{reader, LightPoint(frame), bump.invBumpWidth * bump.coef, vertices};
    if (reader.HasTangent()) {
        // Stored tangents need no neighbours, so this path works for every primitive type and
        // ignores the index buffer.
        for (uint32_t i = 0; i < count; ++i)
            shift.Write(i, reader.Tangent(i), 1.0f);
        return 1;
    }
    // Vertices no triangle reaches keep their own coordinates.
    for (uint32_t i = 0; i < count; ++i)
        shift.Plain(i);
    // Neighbours knows only these two layouts; other primitives end here with both coordinate sets
    // alike.
    if (data->primitiveType != TriangleList && data->primitiveType != TriangleStrip)
        return 1;
    if (data->indexBuffer)
        WalkIndices(data, mesh, shift);
    else
        WalkVertices(data, mesh, shift);
    return 1;
}
