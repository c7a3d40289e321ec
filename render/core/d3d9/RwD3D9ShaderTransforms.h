#pragma once

#include <cstdint>

struct RwMatrix;
struct RwV3d;

// The object space of the vertex-shader pipelines: the world matrix of the
// object being drawn, its inverse and normalised inverse (each computed at
// its first use after the matrix was set), and the object-to-clip product.
// Lights are carried from world into object space through these. The
// view-projection product is shared with the camera, whose begin update
// marks it stale; it is recomputed from the cached view and projection
// transforms at its next use. Process-wide state; rendering thread only.

// Null stands for the identity. The matrix must stay alive while it is used.
void RwD3D9ShaderSetObjectMatrix(const RwMatrix* matrix);
// Transposed world × view × projection (view × projection without a matrix), 16 floats.
void RwD3D9ShaderObjectToClip(float* out);
// The inverse world matrix as a 4x4 matrix of 16 floats, row vectors.
void RwD3D9ShaderObjectInverse(float* out);
void RwD3D9ShaderDirectionToObject(const RwV3d* in, RwV3d* out);
void RwD3D9ShaderPointToObject(const RwV3d* in, RwV3d* out);
// A light radius in object units: unchanged without a matrix or with an
// orthonormal one, else scaled as the inverse matrix scales a unit vector
// with three equal components.
void RwD3D9ShaderRadiusToObject(float radius, float* out);
