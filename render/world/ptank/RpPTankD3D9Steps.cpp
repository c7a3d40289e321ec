/*
 * Turns a tank's particles into vertex data, one field at a time: position, normal, colour or
 * texture coordinates. PTankSelectInstanceCallBacks picks the steps for a set of data flags, and
 * PTankBillboardVectors supplies the axes the quad position steps are given. Inputs come from the
 * tank's arrays or its constant properties, addressed by pointer and stride, and the steps keep no
 * state between calls. Particle i fills vertices 4i to 4i + 3 in the quad steps but vertex i in
 * the sprite steps, so the steps of one pass must agree on the layout.
 */
#include "render/world/ptank/RpPTankD3D9Steps.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/RwFrame.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/ptank/RpPTankD3D9.h"

#include <cmath>
#include <cstring>

namespace {

// Four particles a pass, then the rest one by one.
template <typename PerParticle>
inline void ForEachParticle(int32_t count, PerParticle&& perParticle) {
    // Ten particles give two rounds of the first loop, 0 to 3 and 4 to 7, and the second loop
    // picks up 8 and 9. A count of zero or less calls nothing.
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        perParticle(i);
        perParticle(i + 1);
        perParticle(i + 2);
        perParticle(i + 3);
    }
    for (; i < count; ++i)
        perParticle(i);
}

template <typename T>
inline T Read(const RpPTankArrayLock& array, int32_t index) {
    // An address made from a stride need not be aligned for T, so the value is copied instead of
    // read through a cast pointer. The index is not checked here.
    T value;
    std::memcpy(&value, array.data + size_t(index) * size_t(array.stride), sizeof(T));
    return value;
}

template <typename T>
inline void Write(const RpPTankArrayLock& vertices, int32_t vertex, const T& value) {
    std::memcpy(vertices.data + size_t(vertex) * size_t(vertices.stride), &value, sizeof(T));
}

inline RwV3d Add(RwV3d a, RwV3d b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline RwV3d Sub(RwV3d a, RwV3d b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline RwV3d Scale(RwV3d a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}

// Corners c0 = P - a - b, c1 = P + a - b, c2 = P + a + b, c3 = P - a + b from
// the half-width vector `a` and half-height vector `b`.
inline void WriteQuad(const RpPTankArrayLock& vertices, int32_t particle, RwV3d centre, RwV3d a, RwV3d b) {
    // With centre (0, 0, 0), a = (-1, 0, 0) and b = (0, 2, 0) the corners are (1, -2, 0), (-1, -2,
    // 0), (-1, 2, 0) and (1, 2, 0). The texture coordinate and corner colour steps rely on this
    // order.
    const int32_t first = 4 * particle;
    Write(vertices, first, Sub(Sub(centre, a), b));
    Write(vertices, first + 1, Sub(Add(centre, a), b));
    Write(vertices, first + 2, Add(Add(centre, a), b));
    Write(vertices, first + 3, Add(Sub(centre, a), b));
}

const RpPTankArrayLock& Slot(const RpPTankTankData* tank, RpPTankArraySlot slot) {
    return tank->arrays[slot];
}

// The offset is measured in lengths of the given vectors: world units for unit billboard vectors,
// fractions of the quad for matrix rows that span its whole width and height.
RwV3d CentreShift(const RpPTankTankData* tank, RwV3d right, RwV3d up) {
    return Add(Scale(right, tank->properties.center[0]), Scale(up, tank->properties.center[1]));
}

// The billboard vectors turned by a particle's rotation.
inline void Rotate(float angle, RwV3d right, RwV3d up, RwV3d& rightOut, RwV3d& upOut) {
    // The angle is in radians. A quarter turn gives c = 0 and s = 1, so right becomes -up and up
    // becomes the old right.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    rightOut = Sub(Scale(right, c), Scale(up, s));
    upOut = Add(Scale(up, c), Scale(right, s));
}

// Quad positions: the size from the constant or the array, the rotation from the array or none.
template <bool Centred, bool SizeArray, bool Rotated>
void QuadPositions(RpPTankArrayLock* vertices, const RwV3d* right, const RwV3d* up, int32_t inUse,
                   RpPTankTankData* tank) {
    const RpPTankArrayLock& positions = Slot(tank, RpPTankSlotPosition);
    const RpPTankArrayLock& sizes = Slot(tank, RpPTankSlotSize);
    const RpPTankArrayLock& rotations = Slot(tank, RpPTankSlot2DRotate);
    const float* constant = tank->properties.size;
    // Without rotation or a size array the half vectors are the same for all particles and are
    // worked out once: a constant size of 2 by 4 scales right by 1 and up by 2.
    const RwV3d constantA = Scale(*right, constant[0] * 0.5f);
    const RwV3d constantB = Scale(*up, constant[1] * 0.5f);
    const RwV3d constantShift = CentreShift(tank, *right, *up);
    ForEachParticle(inUse, [&](int32_t i) {
        RwV3d r = *right;
        RwV3d u = *up;
        if constexpr (Rotated)
            Rotate(Read<float>(rotations, i), *right, *up, r, u);
        RwV3d p = Read<RwV3d>(positions, i);
        // A rotated particle takes its shift along its own turned vectors, so that the quad swings
        // around the particle position; otherwise the shared shift serves.
        if constexpr (Centred)
            p = Add(p, Rotated ? CentreShift(tank, r, u) : constantShift);
        if constexpr (SizeArray) {
            const RwV2d size = Read<RwV2d>(sizes, i);
            WriteQuad(*vertices, i, p, Scale(r, size.x * 0.5f), Scale(u, size.y * 0.5f));
        } else if constexpr (Rotated) {
            WriteQuad(*vertices, i, p, Scale(r, constant[0] * 0.5f), Scale(u, constant[1] * 0.5f));
        } else {
            WriteQuad(*vertices, i, p, constantA, constantB);
        }
    });
}

// Quads spanned by each particle's matrix rows: corners P + r - u, P - r - u, P - r + u, P + r + u.
template <bool Centred>
void MatrixPositions(RpPTankArrayLock* vertices, const RwV3d*, const RwV3d*, int32_t inUse, RpPTankTankData* tank) {
    // Orientation and size both come from the matrix, so the vector parameters go unused. The rows
    // span the full width and height: (2, 0, 0) and (0, 4, 0) at the origin give a = (-1, 0, 0), b
    // = (0, 2, 0) and a first corner of (1, -2, 0).
    const RpPTankArrayLock& matrices = Slot(tank, RpPTankSlotMatrix);
    ForEachParticle(inUse, [&](int32_t i) {
        const RwMatrix m = Read<RwMatrix>(matrices, i);
        RwV3d p = m.pos;
        if constexpr (Centred)
            p = Add(p, CentreShift(tank, m.right, m.up));
        // The corner order runs the other way round from the billboard steps.
        WriteQuad(*vertices, i, p, Scale(m.right, -0.5f), Scale(m.up, 0.5f));
    });
}

// Point-sprite positions, with the point size from the size array's width.
template <bool Centred, bool SizeArray>
void SpritePositions(RpPTankArrayLock* vertices, const RwV3d*, const RwV3d*, int32_t inUse, RpPTankTankData* tank) {
    const RpPTankArrayLock& positions = Slot(tank, RpPTankSlotPosition);
    if constexpr (!Centred && !SizeArray) {
        // With 12 bytes a vertex on both sides the positions are packed alike and one copy
        // replaces the loop. With a wider stride on either side, a block copy would put bytes into
        // the wrong fields.
        if (positions.stride == 12 && vertices->stride == 12) {
            std::memcpy(vertices->data, positions.data, size_t(inUse) * 12);
            return;
        }
    }
    const RpPTankArrayLock& sizes = Slot(tank, RpPTankSlotSize);
    // This step ignores the billboard vectors, so the centre is added to x and y as it stands.
    const float cx = tank->properties.center[0];
    const float cy = tank->properties.center[1];
    // The point size follows the position, and the normal when there is one.
    const size_t sizeOffset = (tank->properties.dataFlags & rpPTANKDFLAGNORMAL) ? 24 : 12;
    ForEachParticle(inUse, [&](int32_t i) {
        RwV3d p = Read<RwV3d>(positions, i);
        if constexpr (Centred) {
            p.x += cx;
            p.y += cy;
        }
        Write(*vertices, i, p);
        if constexpr (SizeArray) {
            // The size is placed relative to the position field: at bytes 12 to 15 from its start,
            // or 24 to 27 when a normal lies between. The vertex stride must leave room for it.
            const float width = Read<float>(sizes, i);
            std::memcpy(vertices->data + size_t(i) * size_t(vertices->stride) + sizeOffset, &width, 4);
        }
    });
}

// Two coordinates (uA, vA, uB, vB) give c0 (uA, vB), c1 (uB, vB), c2 (uB, vA), c3 (uA, vA).
inline void WriteTwoCoordinates(const RpPTankArrayLock& vertices, int32_t particle, const float* c) {
    // For c = (0, 0, 1, 1) the corners get (0, 1), (1, 1), (1, 0) and (0, 0), so the first pair
    // lands on c3 and the second on c1.
    const RpPTankTexCoord corners[4] = {{c[0], c[3]}, {c[2], c[3]}, {c[2], c[1]}, {c[0], c[1]}};
    for (int32_t k = 0; k < 4; ++k)
        Write(vertices, 4 * particle + k, corners[k]);
}

void TwoCoordinateArray(RpPTankArrayLock* vertices, int32_t inUse, RpPTankTankData* tank) {
    const RpPTankArrayLock& coordinates = Slot(tank, RpPTankSlotVtx2TexCoords);
    ForEachParticle(inUse, [&](int32_t i) {
        float c[4];
        std::memcpy(c, coordinates.data + size_t(i) * size_t(coordinates.stride), sizeof(c));
        WriteTwoCoordinates(*vertices, i, c);
    });
}

void FourCoordinateArray(RpPTankArrayLock* vertices, int32_t inUse, RpPTankTankData* tank) {
    const RpPTankArrayLock& coordinates = Slot(tank, RpPTankSlotVtx4TexCoords);
    ForEachParticle(inUse, [&](int32_t i) {
        // Unlike the two-coordinate form, the entries are already in corner order: entry k goes to
        // corner k.
        RpPTankTexCoord corners[4];
        std::memcpy(corners, coordinates.data + size_t(i) * size_t(coordinates.stride), sizeof(corners));
        for (int32_t k = 0; k < 4; ++k)
            Write(*vertices, 4 * i + k, corners[k]);
    });
}

void TwoCoordinateConstant(RpPTankArrayLock* vertices, int32_t inUse, RpPTankTankData* tank) {
    float c[4];
    std::memcpy(c, tank->properties.texCoords, sizeof(c));
    ForEachParticle(inUse, [&](int32_t i) { WriteTwoCoordinates(*vertices, i, c); });
}

void FourCoordinateConstant(RpPTankArrayLock* vertices, int32_t inUse, RpPTankTankData* tank) {
    const RpPTankTexCoord* corners = tank->properties.texCoords;
    ForEachParticle(inUse, [&](int32_t i) {
        for (int32_t k = 0; k < 4; ++k)
            Write(*vertices, 4 * i + k, corners[k]);
    });
}

void VertexColors(RpPTankArrayLock* vertices, int32_t inUse, RpPTankTankData* tank) {
    const RpPTankArrayLock& colours = Slot(tank, RpPTankSlotVtxColor);
    ForEachParticle(inUse, [&](int32_t i) {
        RpPTankColor corners[4];
        std::memcpy(corners, colours.data + size_t(i) * size_t(colours.stride), sizeof(corners));
        for (int32_t k = 0; k < 4; ++k)
            Write(*vertices, 4 * i + k, PTankArgb(corners[k]));
    });
}

void ConstantVertexColors(RpPTankArrayLock* vertices, int32_t inUse, RpPTankTankData* tank) {
    uint32_t corners[4];
    for (int32_t k = 0; k < 4; ++k)
        corners[k] = PTankArgb(tank->properties.vtxColor[k]);
    ForEachParticle(inUse, [&](int32_t i) {
        for (int32_t k = 0; k < 4; ++k)
            Write(*vertices, 4 * i + k, corners[k]);
    });
}

void ConstantColor(RpPTankArrayLock* vertices, int32_t inUse, RpPTankTankData* tank) {
    const uint32_t colour = PTankArgb(tank->properties.color);
    ForEachParticle(inUse, [&](int32_t i) {
        for (int32_t k = 0; k < 4; ++k)
            Write(*vertices, 4 * i + k, colour);
    });
}

// The atomic's own geometry as the vertices: no pair of the draw path uses it.
RwBool GeometryLock(RpPTankInstanceLock* lock, RpAtomic* atomic, RpPTankTankData* tank, int32_t inUse,
                    uint32_t updateFlags) {
    // Four vertices are needed for each particle in use, so 10 particles need at least 40. This
    // test comes before the lock, so a zero result leaves nothing to unlock.
    RpGeometry* geometry = atomic->geometry;
    if (!geometry || geometry->numMorphTargets < 1 || geometry->numVertices < 4 * inUse)
        return 0;
    RpGeometryLock(geometry, rpGEOMETRYLOCKALL & ~rpGEOMETRYLOCKPOLYGONS);
    PTankBillboardVectors(tank->properties, lock->right, lock->up);
    RwV3d* verts = geometry->morphTarget[0].verts;
    lock->hasPosition = verts != nullptr;
    lock->position = {reinterpret_cast<uint8_t*>(verts), 12};
    // The normal, colour and texture coordinate flags are raised when the geometry has the array
    // and left untouched otherwise, so they must come in cleared for an absent array to be
    // recognised.
    if (RwV3d* normals = geometry->morphTarget[0].normals) {
        lock->hasNormal = 1;
        lock->normal = {reinterpret_cast<uint8_t*>(normals), 12};
    }
    if (geometry->preLitLum) {
        lock->hasColor = 1;
        lock->color = {reinterpret_cast<uint8_t*>(geometry->preLitLum), 4};
    }
    if (geometry->texCoords[0]) {
        lock->hasTexCoords = 1;
        lock->texCoords = {reinterpret_cast<uint8_t*>(geometry->texCoords[0]), 8};
    }
    // Slots beyond the particles in use go where no camera looks.
    if ((updateFlags & rpPTANKIFLAGACTNUMCHG) && verts)
        for (int32_t v = 4 * inUse; v < geometry->numVertices; ++v)
            verts[v] = {-666.0f, -666.0f, -666.0f};
    return 1;
}

RwBool GeometryUnlock(RpPTankInstanceLock*, RpAtomic* atomic, RpPTankTankData*, int32_t, uint32_t) {
    return atomic->geometry && RpGeometryUnlock(atomic->geometry) ? 1 : 0;
}

RpPTankPositionStep QuadPositionStep(uint32_t flags) {
    // The order of the tests sets the precedence: a per-particle matrix outranks the rest, and a
    // constant matrix drops per-particle size and rotation and falls through to the constant-size
    // step.
    const bool centred = flags & rpPTANKDFLAGUSECENTER;
    if (flags & rpPTANKDFLAGMATRIX)
        return centred ? MatrixPositions<true> : MatrixPositions<false>;
    if (!(flags & rpPTANKDFLAGCNSMATRIX)) {
        const bool size = flags & rpPTANKDFLAGSIZE;
        if (flags & rpPTANKDFLAG2DROTATE) {
            if (size)
                return centred ? QuadPositions<true, true, true> : QuadPositions<false, true, true>;
            return centred ? QuadPositions<true, false, true> : QuadPositions<false, false, true>;
        }
        if (size)
            return centred ? QuadPositions<true, true, false> : QuadPositions<false, true, false>;
    }
    return centred ? QuadPositions<true, false, false> : QuadPositions<false, false, false>;
}

}  // namespace

// The billboard vectors from the current camera: right = -(camera right), up = camera up.
void PTankBillboardVectors(const RpPTankProperties& properties, RwV3d& right, RwV3d& up) {
    // A constant matrix ends the work here: neither the camera nor the constant rotation is
    // applied to it.
    if (properties.dataFlags & rpPTANKDFLAGCNSMATRIX) {
        right = properties.matrix.right;
        up = properties.matrix.up;
        return;
    }
    // These defaults stand when there is no current camera or it has no frame, and equal what an
    // unrotated camera would give.
    right = {-1, 0, 0};
    up = {0, 1, 0};
    RwCamera* camera = RwEngineGetCurrentCamera();
    if (RwFrame* frame = camera ? RwCameraGetFrame(camera) : nullptr) {
        const RwMatrix* view = RwFrameGetWorldMatrix(frame);
        right = {-view->right.x, -view->right.y, -view->right.z};
        up = view->up;
    }
    if (properties.dataFlags & rpPTANKDFLAGCNS2DROTATE) {
        const float c = std::cos(properties.rotation);
        const float s = std::sin(properties.rotation);
        // The old right is kept because both results need it and right is overwritten first. The
        // turn has the same sense as the per-particle one, so the angles add up when both are
        // used.
        const RwV3d r = right;
        right = {c * r.x - s * up.x, c * r.y - s * up.y, c * r.z - s * up.z};
        up = {s * r.x + c * up.x, s * r.y + c * up.y, s * r.z + c * up.z};
    }
}

void PTankQuadNormal(RpPTankArrayLock* vertices, int32_t inUse, RpPTankTankData* tank) {
    const RpPTankArrayLock& normals = Slot(tank, RpPTankSlotNormal);
    ForEachParticle(inUse, [&](int32_t i) {
        const RwV3d n = Read<RwV3d>(normals, i);
        for (int32_t k = 0; k < 4; ++k)
            Write(*vertices, 4 * i + k, n);
    });
}

void PTankQuadColor(RpPTankArrayLock* vertices, int32_t inUse, RpPTankTankData* tank) {
    const RpPTankArrayLock& colours = Slot(tank, RpPTankSlotColor);
    ForEachParticle(inUse, [&](int32_t i) {
        const uint32_t colour = PTankArgb(Read<RpPTankColor>(colours, i));
        for (int32_t k = 0; k < 4; ++k)
            Write(*vertices, 4 * i + k, colour);
    });
}

void PTankSpriteNormal(RpPTankArrayLock* vertices, int32_t inUse, RpPTankTankData* tank) {
    const RpPTankArrayLock& normals = Slot(tank, RpPTankSlotNormal);
    ForEachParticle(inUse, [&](int32_t i) { Write(*vertices, i, Read<RwV3d>(normals, i)); });
}

void PTankSpriteColor(RpPTankArrayLock* vertices, int32_t inUse, RpPTankTankData* tank) {
    const RpPTankArrayLock& colours = Slot(tank, RpPTankSlotColor);
    ForEachParticle(inUse, [&](int32_t i) { Write(*vertices, i, PTankArgb(Read<RpPTankColor>(colours, i))); });
}

RpPTankPositionStep PTankSpritePositionStep(RpPTankPositionStep quadStep) {
    // The variant is recognised by comparing function pointers, so these QuadPositions
    // instantiations must stay distinct functions. Rotated and matrix steps match nothing and give
    // null.
    if (quadStep == QuadPositions<false, false, false>)
        return SpritePositions<false, false>;
    if (quadStep == QuadPositions<true, false, false>)
        return SpritePositions<true, false>;
    if (quadStep == QuadPositions<false, true, false>)
        return SpritePositions<false, true>;
    if (quadStep == QuadPositions<true, true, false>)
        return SpritePositions<true, true>;
    return nullptr;
}

void PTankSelectInstanceCallBacks(RpPTankSteps* steps, uint32_t flags) {
    // Position and colour are set for any flags, while texCoords and normal can come out null, so
    // whoever runs the steps must test those two.
    steps->position = QuadPositionStep(flags);
    if (flags & rpPTANKDFLAGVTX2TEXCOORDS)
        steps->texCoords = TwoCoordinateArray;
    else if (flags & rpPTANKDFLAGVTX4TEXCOORDS)
        steps->texCoords = FourCoordinateArray;
    else if (flags & rpPTANKDFLAGCNSVTX2TEXCOORDS)
        steps->texCoords = TwoCoordinateConstant;
    else if (flags & rpPTANKDFLAGCNSVTX4TEXCOORDS)
        steps->texCoords = FourCoordinateConstant;
    else
        steps->texCoords = nullptr;
    // The first match wins: one colour a particle, then the corner colour array, then constant
    // corner colours, with the single constant colour as the fallback.
    if (flags & rpPTANKDFLAGCOLOR)
        steps->color = PTankQuadColor;
    else if (flags & rpPTANKDFLAGVTXCOLOR)
        steps->color = VertexColors;
    else if (flags & rpPTANKDFLAGCNSVTXCOLOR)
        steps->color = ConstantVertexColors;
    else
        steps->color = ConstantColor;
    steps->normal = (flags & rpPTANKDFLAGNORMAL) ? PTankQuadNormal : nullptr;
    steps->lock = GeometryLock;
    steps->unlock = GeometryUnlock;
}
