#pragma once

#include "platform/devices/d3d9/Types.h"

namespace D3D9 {
class IDirect3DDevice9;
class IDirect3DTexture9;
}  // namespace D3D9

// The matrix and vector arithmetic of the rendering code. Matrices act on row
// vectors: a point p maps to p x M, and A x B applies A first. Every function
// answers its out argument, which may be the same object as an input.
namespace D3DX9 {

using D3D9::D3DMATRIX;
using D3D9::D3DVECTOR;

struct D3DXMATRIX : D3DMATRIX {};
struct D3DXVECTOR3 : D3DVECTOR {};
struct D3DXVECTOR4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// out = m1 x m2.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2);
// out = transpose(m1 x m2), the layout shader constants take.
D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m);
// (x, y, z, 0) x m: a direction, unaffected by translation.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// (x, y, z, 1) x m divided by its w: a point through a projective transform.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);

// Image files in memory. DDS (uncompressed RGB, luminance, 8-bit palette and
// DXT1/3/5, mip chains; of a cube map the first face), PNG and BMP
// (uncompressed, 1 to 32 bits a pixel); any other bytes are refused with
// D3DXERR_INVALIDDATA (of ShaderAssembler.h). Sides above 8192 texels, and files shorter than their
// headers say, are refused too.
enum D3DXIMAGE_FILEFORMAT : uint32_t { D3DXIFF_BMP = 0, D3DXIFF_PNG = 3, D3DXIFF_DDS = 4 };

struct D3DXIMAGE_INFO {
    D3D9::UINT Width = 0;
    D3D9::UINT Height = 0;
    D3D9::UINT Depth = 0;
    D3D9::UINT MipLevels = 0;
    // The file's own format: DDS files say theirs; PNG and BMP files give
    // A8R8G8B8 when they hold alpha, X8R8G8B8 otherwise.
    D3D9::D3DFORMAT Format = D3D9::D3DFMT_UNKNOWN;
    D3D9::D3DRESOURCETYPE ResourceType = D3D9::D3DRTYPE_TEXTURE;
    D3DXIMAGE_FILEFORMAT ImageFileFormat = D3DXIFF_BMP;
};

constexpr D3D9::UINT D3DX_DEFAULT = 0xFFFFFFFF;
constexpr D3D9::UINT D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFE;
constexpr D3D9::UINT D3DX_FROM_FILE = 0xFFFFFFFD;
constexpr D3D9::D3DFORMAT D3DFMT_FROM_FILE = D3D9::D3DFORMAT(0xFFFFFFFD);

D3D9::HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, D3D9::UINT size, D3DXIMAGE_INFO* info);

// A texture of the file's size and levels: width and height must be the
// file's, 0, D3DX_DEFAULT, D3DX_DEFAULT_NONPOW2 or D3DX_FROM_FILE; no more
// levels than the file holds are made (0 and the defaults take them all). The
// texture keeps the pixels in the format they decode to (DDS formats as they
// stand, but P8 and R8G8B8 become X8R8G8B8; PNG and BMP as their info says);
// another requested format is not converted to. Filters and the colour key
// are not applied. `info` (when given) receives the file's information,
// `palette` is left alone.
D3D9::HRESULT D3DXCreateTextureFromFileInMemoryEx(D3D9::IDirect3DDevice9* device, const void* data, D3D9::UINT size,
                                                 D3D9::UINT width, D3D9::UINT height, D3D9::UINT mipLevels,
                                                 D3D9::DWORD usage, D3D9::D3DFORMAT format, D3D9::D3DPOOL pool,
                                                 D3D9::DWORD filter, D3D9::DWORD mipFilter, D3D9::D3DCOLOR colorKey,
                                                 D3DXIMAGE_INFO* info, D3D9::PALETTEENTRY* palette,
                                                 D3D9::IDirect3DTexture9** texture);

// Bytes of one vertex of a flexible vertex format (blend weights included);
// 0 when the bits make no valid format.
D3D9::UINT D3DXGetFVFVertexSize(D3D9::DWORD fvf);

// Index orders for the vertex cache over triangle lists of 16-bit (or, with
// `indices32`, 32-bit) indices. D3DXOptimizeFaces writes, for each new face
// position, the old face that goes there: a permutation of 0 to faces - 1.
// D3DXOptimizeVertices writes, for each new vertex position, the old vertex
// that goes there, in the order the faces first use them; positions after the
// last used vertex hold 0xFFFFFFFF. Both refuse null arguments and indices not
// below `vertices` with D3DERR_INVALIDCALL.
D3D9::HRESULT D3DXOptimizeFaces(const void* indices, D3D9::UINT faces, D3D9::UINT vertices, D3D9::BOOL indices32,
                                D3D9::DWORD* faceRemap);
D3D9::HRESULT D3DXOptimizeVertices(const void* indices, D3D9::UINT faces, D3D9::UINT vertices, D3D9::BOOL indices32,
                                   D3D9::DWORD* vertexRemap);

}  // namespace D3DX9
