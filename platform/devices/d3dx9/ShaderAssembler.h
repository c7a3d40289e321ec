#pragma once

#include "platform/devices/d3d9/Types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The vertex-shader assembler: text in, the token stream of
// platform/devices/d3d9/shader/ShaderTokens.h out (that header documents the format word by
// word). It takes the text the engine's shader generator writes, one
// statement per line:
//   vs_1_1 | vs_2_0 | vs_2_x                      the first line (also written
//                                                 vs.1.1, vs.2.0, vs.2.x)
//   dcl_<usage><n> v<i>                           usage position, blendweight,
//                                                 blendindices, normal, texcoord,
//                                                 tangent or color; n 0-15
//   <op> <dest>, <source>[, <source>[, <source>]]
// with op one of mov, mova, add, mul, mad, dp3, dp4, rsq, rcp, max, expp,
// slt, m4x4, m4x3, m3x3; destinations r0-r11, a0, oPos, oFog, oD0-oD1,
// oT0-oT7 with an optional write mask (".xyz"); sources r0-r11, v0-v15,
// c0-c255, "c[n]", "c[n + m]" or "c[a0.<x|y|z|w> + n]", with an optional
// "-" and an optional swizzle of one to four letters (a shorter one repeats
// its last letter). A comment runs from "//" or ";" to the end of its line.
// Blank lines are skipped. A shader holds at most 16 declarations and, unless
// validation is skipped, at most 128 instructions (vs_1_1) or 256 (2.0 and
// 2.x). Any other line fails the whole text, and the error buffer, when asked
// for, names its line ("line 7: ...").
namespace D3DX9 {

using D3D9::DWORD;
using D3D9::HRESULT;
using D3D9::UINT;

constexpr DWORD D3DXSHADER_SKIPVALIDATION = 1u << 1;
constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59);

// Bytes an assembly hands back; the receiver releases it.
class ID3DXBuffer {
public:
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
    virtual D3D9::ULONG AddRef() = 0;
    virtual D3D9::ULONG Release() = 0;

protected:
    virtual ~ID3DXBuffer() = default;
};

constexpr uint32_t kMaxVertexShader11Instructions = 128;
constexpr uint32_t kMaxVertexShader20Instructions = 256;

// The assembler with every limit: true with the token stream in `tokens`, or
// false with `error` set ("unknown instruction 'foo'") and `line` the 1-based
// line it names (0 for an empty text).
bool AssembleVertexShader(std::string_view text, std::vector<DWORD>& tokens, std::string& error, uint32_t& line);

// A buffer of `bytes` zero bytes, with one reference for the caller.
HRESULT D3DXCreateBuffer(DWORD bytes, ID3DXBuffer** buffer);

struct D3DXMACRO {
    const char* Name;
    const char* Definition;
};
class ID3DXInclude;

// Assembles `length` bytes of text. Macros and include handlers are not
// supported: a non-empty macro list or a handler makes the call fail. Of the
// flags only D3DXSHADER_SKIPVALIDATION counts: it lifts the instruction
// limit (the text is checked as above otherwise). On success
// *shader holds the token stream; on failure it is null and *errors (when
// errors is not null) holds the message as text ending in a 0 byte.
HRESULT D3DXAssembleShader(const char* source, UINT length, const D3DXMACRO* defines, ID3DXInclude* include,
                           DWORD flags, ID3DXBuffer** shader, ID3DXBuffer** errors);

}  // namespace D3DX9
