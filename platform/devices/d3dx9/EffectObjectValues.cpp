// Getting and setting parameter values, converting between bool, int and
// float components as the parameter's type needs.
#include "platform/devices/d3dx9/EffectObject.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace D3DX9 {

using namespace D3D9;

namespace {

// Converts by cutting off the fraction, so 2.7 gives 2 and -2.7 gives -2, and clamps what an int
// can't hold. Casting an out-of-range float directly is undefined behaviour in C++, so the tests
// must come before the cast.
int32_t SaturatedInt(float f) {
    // NaN has to be caught first: it compares false with both limits below and would reach the
    // cast.
    if (std::isnan(f))
        return 0;
    // As a float this constant rounds up to 2147483648, one more than INT32_MAX. The next float
    // below it is 2147483520, which fits, so >= leaves no gap.
    if (f >= 2147483647.0f)
        return INT32_MAX;
    // This limit is exact in float, and returning INT32_MIN for equality gives the same result as
    // the cast would.
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(f);
}

// Components are stored as 32-bit patterns whose meaning depends on the declared type. Anything
// but Float is read as a signed integer, so 0xFFFFFFFF becomes -1.0.
float ToFloat(ValueType type, uint32_t bits) {
    return type == ValueType::Float ? std::bit_cast<float>(bits) : float(int32_t(bits));
}
int32_t ToInt(ValueType type, uint32_t bits) {
    return type == ValueType::Float ? SaturatedInt(std::bit_cast<float>(bits)) : int32_t(bits);
}
// A float is compared by value, not by bits: -0.0 has a bit set but still gives FALSE, while NaN
// gives TRUE. The result is 0 or 1 whatever number was stored.
BOOL ToBool(ValueType type, uint32_t bits) {
    return type == ValueType::Float ? std::bit_cast<float>(bits) != 0.0f : bits != 0;
}
// The same input is stored differently by type: 0.5 keeps its bit pattern 0x3F000000 for Float,
// becomes 0 for Int and 1 for the default case.
uint32_t FromFloat(ValueType type, float f) {
    switch (type) {
    case ValueType::Float: return std::bit_cast<uint32_t>(f);
    case ValueType::Int: return uint32_t(SaturatedInt(f));
    default: return f != 0.0f;
    }
}
// Float holds integers exactly only up to 16777216 in size, so 16777217 stored in a Float
// parameter reads back as 16777216. The default case reduces any nonzero value to 1.
uint32_t FromInt(ValueType type, int32_t i) {
    switch (type) {
    case ValueType::Float: return std::bit_cast<uint32_t>(float(i));
    case ValueType::Int: return uint32_t(i);
    default: return i != 0;
    }
}

// Works on a copy, which leaves the caller's const matrix unchanged.
D3DXMATRIX Transposed(const D3DXMATRIX& matrix) {
    D3DXMATRIX result;
    D3DXMatrixTranspose(&result, &matrix);
    return result;
}

}  // namespace

// Resolves a handle to the storage behind it. Value calls start here, directly or through
// NumericView, so a bad handle is refused before anything is read or written. On failure the view
// is left as it was and must not be used.
bool CEffect::ViewOf(D3DXHANDLE handle, View& view) const {
    const Slot* slot = SlotOf(handle);
    if (!slot || !slot->value)
        return false;
    view.value = slot->value;
    view.shape = slot->declaration->shape;
    view.offset = 0;
    view.readOnly = slot->kind == SlotKind::Annotation;
    // For an element, clearing the count makes later size checks cover that one entry only. The
    // offset then skips the entries before it: with 3 components per element, element 2 starts at
    // component 6.
    if (slot->kind == SlotKind::Element) {
        view.shape.elements = 0;
        view.offset = slot->element * view.shape.ElementComponents();
    }
    return true;
}

// ViewOf must run first, because the two tests after it read the view that it fills in.
bool CEffect::NumericView(D3DXHANDLE handle, View& view, bool writing) const {
    return ViewOf(handle, view) && view.shape.IsNumeric() && !(writing && view.readOnly);
}

// The four operations below share one shape: check, then read or write `count` components.
#define QN_NUMERIC_ARRAY(Name, Type, From, To)                                        \
    HRESULT CEffect::Set##Name##Array(D3DXHANDLE parameter, const Type* values, UINT count) { \
        View view;                                                                    \
        if (!values || !NumericView(parameter, view, true) || count > view.shape.Components()) \
            return D3DERR_INVALIDCALL;                                                \
        for (UINT i = 0; i < count; ++i)                                              \
            view.value->bits[view.offset + i] = From(view.shape.type, values[i]);     \
        ++view.value->version;                                                        \
        return S_OK;                                                                  \
    }                                                                                 \
    HRESULT CEffect::Get##Name##Array(D3DXHANDLE parameter, Type* values, UINT count) { \
        View view;                                                                    \
        if (!values || !NumericView(parameter, view, false) || count > view.shape.Components()) \
            return D3DERR_INVALIDCALL;                                                \
        for (UINT i = 0; i < count; ++i)                                              \
            values[i] = To(view.shape.type, view.value->bits[view.offset + i]);       \
        return S_OK;                                                                  \
    }

// Each line defines a setter and a getter. BOOL is an int, so its setter uses FromInt and keeps
// the number: 5 is stored as 5 in an Int parameter, 5.0 in a Float and 1 in a Bool. Checks come
// before the loop, so a refused call changes nothing. A count below the full size leaves the
// remaining components alone, and a count of 0 succeeds.
QN_NUMERIC_ARRAY(Bool, BOOL, FromInt, ToBool)
QN_NUMERIC_ARRAY(Int, int, FromInt, ToInt)
QN_NUMERIC_ARRAY(Float, float, FromFloat, ToFloat)
#undef QN_NUMERIC_ARRAY

HRESULT CEffect::SetBool(D3DXHANDLE parameter, BOOL value) {
    View view;
    // The array form would accept a larger parameter and write just its first component, so the
    // exact size is checked here.
    if (!NumericView(parameter, view, true) || view.shape.Components() != 1)
        return D3DERR_INVALIDCALL;
    return SetBoolArray(parameter, &value, 1);
}

HRESULT CEffect::GetBool(D3DXHANDLE parameter, BOOL* value) {
    View view;
    // A null value pointer is not tested here, as GetBoolArray refuses it.
    if (!NumericView(parameter, view, false) || view.shape.Components() != 1)
        return D3DERR_INVALIDCALL;
    return GetBoolArray(parameter, value, 1);
}

HRESULT CEffect::SetInt(D3DXHANDLE parameter, int value) {
    View view;
    if (!NumericView(parameter, view, true))
        return D3DERR_INVALIDCALL;
    // Only a float vector of four that is not an array takes a colour; one element of such an
    // array qualifies too, since its view has elements 0. An Int vector of four falls through to
    // the single-component test.
    if (view.shape.type == ValueType::Float && view.shape.rows == 1 && view.shape.columns == 4 &&
        view.shape.elements == 0) {
        // A packed colour: red, green, blue, alpha from bits 16, 8, 0, 24.
        const auto colour = uint32_t(value);
        // For 0x80FF4000 this gives red 1.0, green 64/255 or about 0.251, blue 0 and alpha 128/255
        // or about 0.502. The unsigned copy matters for alpha: shifting a negative int right would
        // bring in sign bits and make it negative.
        const float rgba[4] = {float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                               float(colour & 0xFF) / 255.0f, float(colour >> 24) / 255.0f};
        return SetFloatArray(parameter, rgba, 4);
    }
    if (view.shape.Components() != 1)
        return D3DERR_INVALIDCALL;
    return SetIntArray(parameter, &value, 1);
}

HRESULT CEffect::GetInt(D3DXHANDLE parameter, int* value) {
    View view;
    if (!NumericView(parameter, view, false) || view.shape.Components() != 1)
        return D3DERR_INVALIDCALL;
    return GetIntArray(parameter, value, 1);
}

HRESULT CEffect::SetFloat(D3DXHANDLE parameter, float value) {
    View view;
    if (!NumericView(parameter, view, true) || view.shape.Components() != 1)
        return D3DERR_INVALIDCALL;
    return SetFloatArray(parameter, &value, 1);
}

HRESULT CEffect::GetFloat(D3DXHANDLE parameter, float* value) {
    View view;
    if (!NumericView(parameter, view, false) || view.shape.Components() != 1)
        return D3DERR_INVALIDCALL;
    return GetFloatArray(parameter, value, 1);
}

// A shape with elements 0 counts as one vector, so the limit on count is then 1.
HRESULT CEffect::SetVectorArray(D3DXHANDLE parameter, const D3DXVECTOR4* vectors, UINT count) {
    View view;
    if (!vectors || !NumericView(parameter, view, true) || view.shape.rows != 1 ||
        count > (view.shape.elements ? view.shape.elements : 1))
        return D3DERR_INVALIDCALL;
    // Vectors are packed by column count with no padding. With 3 columns, vector 2 fills
    // components 6 to 8 and its w is dropped.
    const uint32_t columns = view.shape.columns;
    for (UINT v = 0; v < count; ++v) {
        const float components[4] = {vectors[v].x, vectors[v].y, vectors[v].z, vectors[v].w};
        for (uint32_t c = 0; c < columns; ++c)
            view.value->bits[view.offset + v * columns + c] = FromFloat(view.shape.type, components[c]);
    }
    // Raised once per call, after the data is in place. A write that left the version alone could
    // not be told from no change by comparing it with m_sentVersions.
    ++view.value->version;
    return S_OK;
}

HRESULT CEffect::GetVectorArray(D3DXHANDLE parameter, D3DXVECTOR4* vectors, UINT count) {
    View view;
    if (!vectors || !NumericView(parameter, view, false) || view.shape.rows != 1 ||
        count > (view.shape.elements ? view.shape.elements : 1))
        return D3DERR_INVALIDCALL;
    const uint32_t columns = view.shape.columns;
    for (UINT v = 0; v < count; ++v) {
        // Starts at zero so that components the parameter lacks come back as 0: a two-column
        // vector returns (x, y, 0, 0).
        float components[4] = {};
        for (uint32_t c = 0; c < columns; ++c)
            components[c] = ToFloat(view.shape.type, view.value->bits[view.offset + v * columns + c]);
        vectors[v] = {components[0], components[1], components[2], components[3]};
    }
    return S_OK;
}

HRESULT CEffect::SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) {
    View view;
    // Refuses whole arrays, for which SetVectorArray is meant. The null test on the vector is left
    // to that method.
    if (!NumericView(parameter, view, true) || view.shape.elements != 0)
        return D3DERR_INVALIDCALL;
    return SetVectorArray(parameter, vector, 1);
}

HRESULT CEffect::GetVector(D3DXHANDLE parameter, D3DXVECTOR4* vector) {
    View view;
    if (!NumericView(parameter, view, false) || view.shape.elements != 0)
        return D3DERR_INVALIDCALL;
    return GetVectorArray(parameter, vector, 1);
}

// Takes matrices in row order, converting each component to the declared type. As with vectors, a
// shape that is not an array counts as one entry.
HRESULT CEffect::SetMatrixArray(D3DXHANDLE parameter, const D3DXMATRIX* matrices, UINT count) {
    View view;
    if (!matrices || !NumericView(parameter, view, true) || view.shape.rows != 4 ||
        count > (view.shape.elements ? view.shape.elements : 1))
        return D3DERR_INVALIDCALL;
    for (UINT m = 0; m < count; ++m) {
        // Index i maps to row i / 4 and column i % 4, so component 6 comes from row 1, column 2.
        for (uint32_t i = 0; i < 16; ++i)
            view.value->bits[view.offset + m * 16 + i] = FromFloat(view.shape.type, matrices[m].m[i / 4][i % 4]);
    }
    ++view.value->version;
    return S_OK;
}

// Reads in the same row order as SetMatrixArray writes, so a matrix set in a Float parameter comes
// back unchanged.
HRESULT CEffect::GetMatrixArray(D3DXHANDLE parameter, D3DXMATRIX* matrices, UINT count) {
    View view;
    if (!matrices || !NumericView(parameter, view, false) || view.shape.rows != 4 ||
        count > (view.shape.elements ? view.shape.elements : 1))
        return D3DERR_INVALIDCALL;
    for (UINT m = 0; m < count; ++m) {
        for (uint32_t i = 0; i < 16; ++i)
            matrices[m].m[i / 4][i % 4] = ToFloat(view.shape.type, view.value->bits[view.offset + m * 16 + i]);
    }
    return S_OK;
}

HRESULT CEffect::SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) {
    View view;
    if (!NumericView(parameter, view, true) || view.shape.elements != 0)
        return D3DERR_INVALIDCALL;
    return SetMatrixArray(parameter, matrix, 1);
}

HRESULT CEffect::GetMatrix(D3DXHANDLE parameter, D3DXMATRIX* matrix) {
    View view;
    if (!NumericView(parameter, view, false) || view.shape.elements != 0)
        return D3DERR_INVALIDCALL;
    return GetMatrixArray(parameter, matrix, 1);
}

HRESULT CEffect::SetMatrixTranspose(D3DXHANDLE parameter, const D3DXMATRIX* matrix) {
    // Tested here because the matrix is dereferenced before SetMatrix could refuse it.
    if (!matrix)
        return D3DERR_INVALIDCALL;
    const D3DXMATRIX transposed = Transposed(*matrix);
    return SetMatrix(parameter, &transposed);
}

HRESULT CEffect::GetMatrixTranspose(D3DXHANDLE parameter, D3DXMATRIX* matrix) {
    D3DXMATRIX stored;
    // Reads into a local first, so the caller's matrix is untouched when the call fails.
    const HRESULT result = matrix ? GetMatrix(parameter, &stored) : D3DERR_INVALIDCALL;
    if (SUCCEEDED(result))
        *matrix = Transposed(stored);
    return result;
}

HRESULT CEffect::SetMatrixPointerArray(D3DXHANDLE, const D3DXMATRIX**, UINT) { return E_FAIL; }
HRESULT CEffect::GetMatrixPointerArray(D3DXHANDLE, D3DXMATRIX**, UINT) { return E_FAIL; }
HRESULT CEffect::SetMatrixTransposeArray(D3DXHANDLE, const D3DXMATRIX*, UINT) { return E_FAIL; }
HRESULT CEffect::GetMatrixTransposeArray(D3DXHANDLE, D3DXMATRIX*, UINT) { return E_FAIL; }
HRESULT CEffect::SetMatrixTransposePointerArray(D3DXHANDLE, const D3DXMATRIX**, UINT) { return E_FAIL; }
HRESULT CEffect::GetMatrixTransposePointerArray(D3DXHANDLE, D3DXMATRIX**, UINT) { return E_FAIL; }

// The bytes must already be in the declared type's format: writing the float 1.0 to an Int
// parameter stores 0x3F800000, not 1.
HRESULT CEffect::SetValue(D3DXHANDLE parameter, const void* data, UINT bytes) {
    View view;
    if (!data || !ViewOf(parameter, view) || view.readOnly)
        return D3DERR_INVALIDCALL;
    if (view.shape.type == ValueType::Texture) {
        if (bytes != sizeof(IDirect3DBaseTexture9*))
            return D3DERR_INVALIDCALL;
        IDirect3DBaseTexture9* texture = nullptr;
        // The data is a pointer to a texture pointer. Copying the bytes out avoids assuming that
        // the caller's buffer is aligned.
        std::memcpy(&texture, data, sizeof(texture));
        return SetTexture(parameter, texture);
    }
    // A shorter write is allowed and changes only the leading part: 8 bytes sent to a float vector
    // of four replace x and y. Zero bytes is an error here, unlike a zero count in the array
    // setters.
    if (!view.shape.IsNumeric() || bytes == 0 || bytes > 4 * view.shape.Components())
        return D3DERR_INVALIDCALL;
    std::memcpy(view.value->bits.data() + view.offset, data, bytes);
    ++view.value->version;
    return S_OK;
}

// Annotations may be read, so readOnly is not tested. The buffer may be larger than needed, but a
// smaller one is refused rather than filled in part.
HRESULT CEffect::GetValue(D3DXHANDLE parameter, void* data, UINT bytes) {
    View view;
    if (!data || !ViewOf(parameter, view))
        return D3DERR_INVALIDCALL;
    if (view.shape.type == ValueType::Texture) {
        IDirect3DBaseTexture9* texture = nullptr;
        // The size test must come first, since GetTexture adds a reference that would leak if the
        // call then failed. On success that reference passes to the caller along with the pointer.
        if (bytes < sizeof(texture) || FAILED(GetTexture(parameter, &texture)))
            return D3DERR_INVALIDCALL;
        std::memcpy(data, &texture, sizeof(texture));
        return S_OK;
    }
    if (view.shape.type == ValueType::String) {
        // What is copied out is the address of the text, not its characters, so bytes is compared
        // with the size of a pointer.
        const char* text = view.value->text.c_str();
        if (bytes < sizeof(text))
            return D3DERR_INVALIDCALL;
        std::memcpy(data, &text, sizeof(text));
        return S_OK;
    }
    if (bytes < 4 * view.shape.Components())
        return D3DERR_INVALIDCALL;
    // Copies exactly the view's components, which for an element handle means that element alone.
    std::memcpy(data, view.value->bits.data() + view.offset, 4 * view.shape.Components());
    return S_OK;
}

HRESULT CEffect::SetString(D3DXHANDLE parameter, const char* text) {
    View view;
    if (!text || !ViewOf(parameter, view) || view.readOnly || view.shape.type != ValueType::String)
        return D3DERR_INVALIDCALL;
    // Keeps its own copy of the characters, so the caller may free or reuse its buffer afterwards.
    view.value->text = text;
    ++view.value->version;
    return S_OK;
}

HRESULT CEffect::GetString(D3DXHANDLE parameter, const char** text) {
    View view;
    if (!text || !ViewOf(parameter, view) || view.shape.type != ValueType::String)
        return D3DERR_INVALIDCALL;
    *text = view.value->text.c_str();
    return S_OK;
}

// The value owns one reference on its texture. Passing null releases the old texture and leaves
// the parameter empty.
HRESULT CEffect::SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) {
    View view;
    if (!ViewOf(parameter, view) || view.readOnly || view.shape.type != ValueType::Texture)
        return D3DERR_INVALIDCALL;
    // The new reference is taken before the old one is dropped. If the same texture is set again
    // and this value holds its last reference, releasing first would destroy it.
    if (texture)
        texture->AddRef();
    if (view.value->texture)
        view.value->texture->Release();
    view.value->texture = texture;
    ++view.value->version;
    return S_OK;
}

HRESULT CEffect::GetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9** texture) {
    View view;
    if (!texture || !ViewOf(parameter, view) || view.shape.type != ValueType::Texture)
        return D3DERR_INVALIDCALL;
    *texture = view.value->texture;
    // An unset parameter gives null and S_OK, so callers must test the pointer as well as the
    // result.
    if (*texture)
        (*texture)->AddRef();
    return S_OK;
}

HRESULT CEffect::SetPixelShader(D3DXHANDLE, IDirect3DPixelShader9*) { return E_FAIL; }
HRESULT CEffect::GetPixelShader(D3DXHANDLE, IDirect3DPixelShader9**) { return E_FAIL; }
HRESULT CEffect::SetVertexShader(D3DXHANDLE, IDirect3DVertexShader9*) { return E_FAIL; }
HRESULT CEffect::GetVertexShader(D3DXHANDLE, IDirect3DVertexShader9**) { return E_FAIL; }
HRESULT CEffect::SetArrayRange(D3DXHANDLE, UINT, UINT) { return E_FAIL; }

}  // namespace D3DX9
