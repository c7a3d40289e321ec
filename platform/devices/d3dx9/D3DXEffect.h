#pragma once

#include "platform/devices/d3d9/D3D9.h"
#include "platform/devices/d3dx9/D3DX9.h"
#include "platform/devices/d3dx9/ShaderAssembler.h"

// Effects: parameters, techniques and passes of render-state assignments,
// compiled from the effect language of docs/modding.md ("Effect files"). The interfaces count
// references like the device's (a creation or a getter hands out one
// reference; Release answers the count left). No operation throws, except
// that an exception an include handler throws passes through
// D3DXCreateEffect, which then leaks nothing.
namespace D3DX9 {

using D3D9::BOOL;
using D3D9::ULONG;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
    bool operator==(const GUID&) const = default;
};
using REFIID = const GUID&;

constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_ID3DXEffectStateManager = {
    0x79AAB587, 0x6DBC, 0x4FA7, {0x82, 0xDE, 0x37, 0xFA, 0x17, 0x81, 0xC5, 0xCE}};
constexpr GUID IID_ID3DXBaseEffect = {0x3B7A6FFB, 0x3A69, 0x46D7, {0xBC, 0x01, 0xA6, 0xB2, 0xAD, 0x4C, 0x2B, 0xB0}};
constexpr GUID IID_ID3DXEffect = {0x0F0DCC9F, 0x6152, 0x4117, {0xA9, 0x33, 0xFF, 0xAC, 0x29, 0xC4, 0x3A, 0xA4}};
constexpr GUID IID_ID3DXEffectPool = {0x9537AB04, 0x3250, 0x412E, {0x82, 0x13, 0xFC, 0xD2, 0xF8, 0x67, 0x79, 0x33}};

// A parameter, annotation, technique, pass or function of one effect; null
// for none. Handles are opaque and valid for the life of their effect.
using D3DXHANDLE = const char*;

// Begin flags.
constexpr DWORD D3DXFX_DONOTSAVESTATE = 1u << 0;
constexpr DWORD D3DXFX_DONOTSAVESHADERSTATE = 1u << 1;
constexpr DWORD D3DXFX_DONOTSAVESAMPLERSTATE = 1u << 2;

// Parameter flags.
constexpr DWORD D3DXPARAMETER_SHARED = 1u << 0;
constexpr DWORD D3DXPARAMETER_LITERAL = 1u << 1;
constexpr DWORD D3DXPARAMETER_ANNOTATION = 1u << 2;

enum D3DXPARAMETER_CLASS : uint32_t {
    D3DXPC_SCALAR,
    D3DXPC_VECTOR,
    D3DXPC_MATRIX_ROWS,
    D3DXPC_MATRIX_COLUMNS,
    D3DXPC_OBJECT,
    D3DXPC_STRUCT,
};

enum D3DXPARAMETER_TYPE : uint32_t {
    D3DXPT_VOID,
    D3DXPT_BOOL,
    D3DXPT_INT,
    D3DXPT_FLOAT,
    D3DXPT_STRING,
    D3DXPT_TEXTURE,
};

struct D3DXEFFECT_DESC {
    const char* Creator = nullptr;
    UINT Parameters = 0;
    UINT Techniques = 0;
    UINT Functions = 0;
};

// Name and Semantic point into the effect (null when the file gives none).
struct D3DXPARAMETER_DESC {
    const char* Name = nullptr;
    const char* Semantic = nullptr;
    D3DXPARAMETER_CLASS Class = D3DXPC_SCALAR;
    D3DXPARAMETER_TYPE Type = D3DXPT_VOID;
    UINT Rows = 0;
    UINT Columns = 0;
    UINT Elements = 0;
    UINT Annotations = 0;
    UINT StructMembers = 0;
    DWORD Flags = 0;
    UINT Bytes = 0;
};

struct D3DXTECHNIQUE_DESC {
    const char* Name = nullptr;
    UINT Passes = 0;
    UINT Annotations = 0;
};

struct D3DXPASS_DESC {
    const char* Name = nullptr;
    UINT Annotations = 0;
    const DWORD* pVertexShaderFunction = nullptr;
    const DWORD* pPixelShaderFunction = nullptr;
};

struct D3DXFUNCTION_DESC {
    const char* Name = nullptr;
    UINT Annotations = 0;
};

enum D3DXINCLUDE_TYPE : uint32_t { D3DXINC_LOCAL = 0, D3DXINC_SYSTEM = 1 };

// Opens the files an effect includes. Open hands out a block of bytes that
// stays valid until the matching Close; parent is the block of the file that
// includes (null for the text given to the compiler).
class ID3DXInclude {
public:
    virtual HRESULT Open(D3DXINCLUDE_TYPE type, const char* fileName, const void* parent, const void** data,
                         UINT* bytes) = 0;
    virtual HRESULT Close(const void* data) = 0;

protected:
    virtual ~ID3DXInclude() = default;
};

// Receives the states an effect's passes set in place of the device. A
// failure it answers makes the pass's operation fail.
class ID3DXEffectStateManager : public D3D9::IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    virtual HRESULT SetTransform(D3D9::D3DTRANSFORMSTATETYPE state, const D3D9::D3DMATRIX* matrix) = 0;
    virtual HRESULT SetMaterial(const D3D9::D3DMATERIAL9* material) = 0;
    virtual HRESULT SetLight(DWORD index, const D3D9::D3DLIGHT9* light) = 0;
    virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
    virtual HRESULT SetRenderState(D3D9::D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT SetTexture(DWORD stage, D3D9::IDirect3DBaseTexture9* texture) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3D9::D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    virtual HRESULT SetSamplerState(DWORD sampler, D3D9::D3DSAMPLERSTATETYPE type, DWORD value) = 0;
    virtual HRESULT SetNPatchMode(float segments) = 0;
    virtual HRESULT SetFVF(DWORD fvf) = 0;
    virtual HRESULT SetVertexShader(D3D9::IDirect3DVertexShader9* shader) = 0;
    virtual HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT vector4fCount) = 0;
    virtual HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT vector4iCount) = 0;
    virtual HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT boolCount) = 0;
    virtual HRESULT SetPixelShader(D3D9::IDirect3DPixelShader9* shader) = 0;
    virtual HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT vector4fCount) = 0;
    virtual HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT vector4iCount) = 0;
    virtual HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT boolCount) = 0;
};

// Holds the parameters marked `shared` of the effects created with it: all
// of them see one value per name.
class ID3DXEffectPool : public D3D9::IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
};

// Parameters, annotations, techniques and their values. Getters of handles
// answer null for a missing name or index; value operations answer
// D3DERR_INVALIDCALL for a wrong handle, kind or size, E_FAIL for an
// operation effects of ours do not have.
class ID3DXBaseEffect : public D3D9::IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;

    virtual HRESULT GetDesc(D3DXEFFECT_DESC* desc) = 0;
    virtual HRESULT GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc) = 0;
    virtual HRESULT GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc) = 0;
    virtual HRESULT GetPassDesc(D3DXHANDLE pass, D3DXPASS_DESC* desc) = 0;
    virtual HRESULT GetFunctionDesc(D3DXHANDLE function, D3DXFUNCTION_DESC* desc) = 0;

    // Top-level parameters when parent is null (effects of ours have no structures).
    virtual D3DXHANDLE GetParameter(D3DXHANDLE parent, UINT index) = 0;
    // Case-sensitive.
    virtual D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) = 0;
    // Case-insensitive.
    virtual D3DXHANDLE GetParameterBySemantic(D3DXHANDLE parent, const char* semantic) = 0;
    virtual D3DXHANDLE GetParameterElement(D3DXHANDLE parameter, UINT element) = 0;
    virtual D3DXHANDLE GetTechnique(UINT index) = 0;
    virtual D3DXHANDLE GetTechniqueByName(const char* name) = 0;
    virtual D3DXHANDLE GetPass(D3DXHANDLE technique, UINT index) = 0;
    virtual D3DXHANDLE GetPassByName(D3DXHANDLE technique, const char* name) = 0;
    virtual D3DXHANDLE GetFunction(UINT index) = 0;
    virtual D3DXHANDLE GetFunctionByName(const char* name) = 0;
    // Annotations of a parameter, technique or pass; read them like parameters.
    virtual D3DXHANDLE GetAnnotation(D3DXHANDLE object, UINT index) = 0;
    virtual D3DXHANDLE GetAnnotationByName(D3DXHANDLE object, const char* name) = 0;

    // The raw value: numbers as 4-byte components, a texture as its pointer.
    virtual HRESULT SetValue(D3DXHANDLE parameter, const void* data, UINT bytes) = 0;
    virtual HRESULT GetValue(D3DXHANDLE parameter, void* data, UINT bytes) = 0;
    virtual HRESULT SetBool(D3DXHANDLE parameter, BOOL value) = 0;
    virtual HRESULT GetBool(D3DXHANDLE parameter, BOOL* value) = 0;
    virtual HRESULT SetBoolArray(D3DXHANDLE parameter, const BOOL* values, UINT count) = 0;
    virtual HRESULT GetBoolArray(D3DXHANDLE parameter, BOOL* values, UINT count) = 0;
    // On a four-float parameter SetInt takes a packed colour (alpha in the top byte).
    virtual HRESULT SetInt(D3DXHANDLE parameter, int value) = 0;
    virtual HRESULT GetInt(D3DXHANDLE parameter, int* value) = 0;
    virtual HRESULT SetIntArray(D3DXHANDLE parameter, const int* values, UINT count) = 0;
    virtual HRESULT GetIntArray(D3DXHANDLE parameter, int* values, UINT count) = 0;
    virtual HRESULT SetFloat(D3DXHANDLE parameter, float value) = 0;
    virtual HRESULT GetFloat(D3DXHANDLE parameter, float* value) = 0;
    virtual HRESULT SetFloatArray(D3DXHANDLE parameter, const float* values, UINT count) = 0;
    virtual HRESULT GetFloatArray(D3DXHANDLE parameter, float* values, UINT count) = 0;
    virtual HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) = 0;
    virtual HRESULT GetVector(D3DXHANDLE parameter, D3DXVECTOR4* vector) = 0;
    virtual HRESULT SetVectorArray(D3DXHANDLE parameter, const D3DXVECTOR4* vectors, UINT count) = 0;
    virtual HRESULT GetVectorArray(D3DXHANDLE parameter, D3DXVECTOR4* vectors, UINT count) = 0;
    virtual HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) = 0;
    virtual HRESULT GetMatrix(D3DXHANDLE parameter, D3DXMATRIX* matrix) = 0;
    virtual HRESULT SetMatrixArray(D3DXHANDLE parameter, const D3DXMATRIX* matrices, UINT count) = 0;
    virtual HRESULT GetMatrixArray(D3DXHANDLE parameter, D3DXMATRIX* matrices, UINT count) = 0;
    virtual HRESULT SetMatrixPointerArray(D3DXHANDLE parameter, const D3DXMATRIX** matrices, UINT count) = 0;
    virtual HRESULT GetMatrixPointerArray(D3DXHANDLE parameter, D3DXMATRIX** matrices, UINT count) = 0;
    virtual HRESULT SetMatrixTranspose(D3DXHANDLE parameter, const D3DXMATRIX* matrix) = 0;
    virtual HRESULT GetMatrixTranspose(D3DXHANDLE parameter, D3DXMATRIX* matrix) = 0;
    virtual HRESULT SetMatrixTransposeArray(D3DXHANDLE parameter, const D3DXMATRIX* matrices, UINT count) = 0;
    virtual HRESULT GetMatrixTransposeArray(D3DXHANDLE parameter, D3DXMATRIX* matrices, UINT count) = 0;
    virtual HRESULT SetMatrixTransposePointerArray(D3DXHANDLE parameter, const D3DXMATRIX** matrices,
                                                   UINT count) = 0;
    virtual HRESULT GetMatrixTransposePointerArray(D3DXHANDLE parameter, D3DXMATRIX** matrices, UINT count) = 0;
    // The text stays valid until the parameter's next SetString.
    virtual HRESULT SetString(D3DXHANDLE parameter, const char* text) = 0;
    virtual HRESULT GetString(D3DXHANDLE parameter, const char** text) = 0;
    // The effect holds a reference on the texture it is given; GetTexture hands out one more.
    virtual HRESULT SetTexture(D3DXHANDLE parameter, D3D9::IDirect3DBaseTexture9* texture) = 0;
    virtual HRESULT GetTexture(D3DXHANDLE parameter, D3D9::IDirect3DBaseTexture9** texture) = 0;
    virtual HRESULT SetPixelShader(D3DXHANDLE parameter, D3D9::IDirect3DPixelShader9* shader) = 0;
    virtual HRESULT GetPixelShader(D3DXHANDLE parameter, D3D9::IDirect3DPixelShader9** shader) = 0;
    virtual HRESULT SetVertexShader(D3DXHANDLE parameter, D3D9::IDirect3DVertexShader9* shader) = 0;
    virtual HRESULT GetVertexShader(D3DXHANDLE parameter, D3D9::IDirect3DVertexShader9** shader) = 0;
    virtual HRESULT SetArrayRange(D3DXHANDLE parameter, UINT start, UINT end) = 0;
};

// An effect bound to a device: choose a technique, then Begin, BeginPass
// (the pass's assignments in file order), CommitChanges after changing
// parameters, EndPass, End. The assignments go to the state manager when one
// is set, else to the device.
class ID3DXEffect : public ID3DXBaseEffect {
public:
    virtual HRESULT GetPool(ID3DXEffectPool** pool) = 0;
    virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
    virtual D3DXHANDLE GetCurrentTechnique() = 0;
    // D3D_OK when the device can draw every pass; D3DERR_DEVICELOST while it is lost.
    virtual HRESULT ValidateTechnique(D3DXHANDLE technique) = 0;
    // The first technique after `technique` (from the first for null) that validates; null when none.
    virtual HRESULT FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next) = 0;
    // True when a state of the technique's passes (the current one's for null) reads the parameter.
    virtual BOOL IsParameterUsed(D3DXHANDLE parameter, D3DXHANDLE technique) = 0;
    // Without D3DXFX_DONOTSAVESTATE the render, stage and sampler states and
    // transforms the technique sets are saved here and restored by End.
    virtual HRESULT Begin(UINT* passes, DWORD flags) = 0;
    virtual HRESULT BeginPass(UINT pass) = 0;
    // Sends again only the assignments whose parameters changed since they were last sent.
    virtual HRESULT CommitChanges() = 0;
    virtual HRESULT EndPass() = 0;
    virtual HRESULT End() = 0;
    virtual HRESULT GetDevice(D3D9::IDirect3DDevice9** device) = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
    // The effect holds a reference on the manager; null sends to the device again.
    virtual HRESULT SetStateManager(ID3DXEffectStateManager* manager) = 0;
    virtual HRESULT GetStateManager(ID3DXEffectStateManager** manager) = 0;
    virtual HRESULT BeginParameterBlock() = 0;
    virtual D3DXHANDLE EndParameterBlock() = 0;
    virtual HRESULT ApplyParameterBlock(D3DXHANDLE block) = 0;
    virtual HRESULT CloneEffect(D3D9::IDirect3DDevice9* device, ID3DXEffect** effect) = 0;
};

HRESULT D3DXCreateEffectPool(ID3DXEffectPool** pool);

// Compiles `length` bytes of effect text for the device. Macros are not
// supported (a non-empty list fails); `include` opens "#include" files (none
// without it); flags change nothing; `pool`, when given, shares the
// parameters marked `shared`. On failure *effect is null and *errors (when
// asked for) holds "name(line): reason" lines ending in a 0 byte, the name
// being "memory" for the text given here.
HRESULT D3DXCreateEffect(D3D9::IDirect3DDevice9* device, const void* data, UINT length, const D3DXMACRO* defines,
                         ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                         ID3DXBuffer** errors);

}  // namespace D3DX9
