/*
 * Converts vertex arrays to and from the packed element layouts of Direct3D 9 vertex declarations.
 * The vector, normal, interpolation and texture coordinate writers hand a small fetch function to
 * a shared loop, which picks the element type once, scales each component and stores it through
 * the byte-level helpers. Weights, blend indices and colours have loops of their own, because
 * their components depend on each other or are plain integers. The decoders reverse the layouts
 * one element at a time, and the bounds search feeds the choice of a compact texture coordinate
 * type. Apart from the driver's capabilities, which that choice reads, no state is shared between
 * calls.
 */
#include "render/core/d3d9/RwD3D9Converters.h"

#include "render/core/RwImage.h"
#include "render/core/RwVector.h"
#include "render/core/d3d9/RwD3D9Driver.h"

#include <cmath>
#include <cstring>
#include <type_traits>

using namespace D3D9;

namespace {

// Bytes per element, indexed by the D3DDECLTYPE value from FLOAT1 (0) to FLOAT16_4 (16), so the
// order must follow that enumeration.
constexpr uint8_t TypeSizes[17] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};

// Rounds to nearest even in the current mode; out-of-range values give
// whatever low bits the conversion leaves.
inline int64_t Round(float value) {
    // The 64-bit result keeps negative and oversized values intact until the Put helpers cut them
    // down to the field's width.
    return std::llrintf(value);
}

inline void Put8(uint8_t* d, int64_t value) {
    *d = uint8_t(value);
}
inline void Put16(uint8_t* d, int64_t value) {
    // Keeping the low 16 bits gives two's complement for signed fields: -1.0 as SHORT2N is scaled
    // to -32767 and stored as 0x8001. The copy through memcpy lets an element start at an address
    // that is not aligned.
    const uint16_t v = uint16_t(value);
    std::memcpy(d, &v, 2);
}
inline void Put32(uint8_t* d, uint32_t value) {
    std::memcpy(d, &value, 4);
}
inline void PutFloat(uint8_t* d, float value) {
    std::memcpy(d, &value, 4);
}
// D3DCOLOR is the 32-bit value 0xAARRGGBB, which lies in little-endian memory as blue, green, red,
// alpha. A vertex shader reads red as x, so callers pass x as red.
inline void PutColour(uint8_t* d, int64_t red, int64_t green, int64_t blue, int64_t alpha) {
    d[0] = uint8_t(blue);
    d[1] = uint8_t(green);
    d[2] = uint8_t(red);
    d[3] = uint8_t(alpha);
}
// Puts x in bits 0 to 9, y in 10 to 19 and z in 20 to 29, leaving the top two bits zero. The masks
// stop a negative component from spilling into its neighbours: -511 becomes 0x201.
inline uint32_t Pack10(int64_t x, int64_t y, int64_t z) {
    return uint32_t(x & 0x3FF) | uint32_t(y & 0x3FF) << 10 | uint32_t(z & 0x3FF) << 20;
}

// The stored integer that stands for 1.0, or 1 for types whose values are stored unscaled. It is
// constexpr so that the loops can fold it in per type, and Normalised relies on 1 meaning "not
// normalised".
constexpr float Scale(uint32_t type) {
    switch (type) {
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4N:
        return 255.0f;
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_SHORT4N:
        return 32767.0f;
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_USHORT4N:
        return 65535.0f;
    case D3DDECLTYPE_DEC3N:
        return 511.0f;
    default:
        return 1.0f;
    }
}

// One vector of already scaled components.
template <uint32_t Type>
inline void PutScaled(uint8_t* d, float x, float y, float z) {
    // Components the type has no room for are dropped. A fourth component, where there is one, is
    // written as one in the type's own terms: 1.0f, integer 1, or full scale such as 255 or 32767.
    if constexpr (Type == D3DDECLTYPE_FLOAT1) {
        PutFloat(d, x);
    } else if constexpr (Type == D3DDECLTYPE_FLOAT2) {
        PutFloat(d, x), PutFloat(d + 4, y);
    } else if constexpr (Type == D3DDECLTYPE_FLOAT3) {
        PutFloat(d, x), PutFloat(d + 4, y), PutFloat(d + 8, z);
    } else if constexpr (Type == D3DDECLTYPE_FLOAT4) {
        PutFloat(d, x), PutFloat(d + 4, y), PutFloat(d + 8, z), PutFloat(d + 12, 1.0f);
    } else if constexpr (Type == D3DDECLTYPE_D3DCOLOR) {
        PutColour(d, Round(x), Round(y), Round(z), 255);
    } else if constexpr (Type == D3DDECLTYPE_UBYTE4) {
        Put8(d, Round(x)), Put8(d + 1, Round(y)), Put8(d + 2, Round(z)), Put8(d + 3, 1);
    } else if constexpr (Type == D3DDECLTYPE_SHORT2 || Type == D3DDECLTYPE_SHORT2N ||
                         Type == D3DDECLTYPE_USHORT2N) {
        Put16(d, Round(x)), Put16(d + 2, Round(y));
    } else if constexpr (Type == D3DDECLTYPE_SHORT4) {
        Put16(d, Round(x)), Put16(d + 2, Round(y)), Put16(d + 4, Round(z)), Put16(d + 6, 1);
    } else if constexpr (Type == D3DDECLTYPE_UBYTE4N) {
        Put8(d, Round(x)), Put8(d + 1, Round(y)), Put8(d + 2, Round(z)), Put8(d + 3, 255);
    } else if constexpr (Type == D3DDECLTYPE_SHORT4N) {
        Put16(d, Round(x)), Put16(d + 2, Round(y)), Put16(d + 4, Round(z)), Put16(d + 6, 32767);
    } else if constexpr (Type == D3DDECLTYPE_USHORT4N) {
        Put16(d, Round(x)), Put16(d + 2, Round(y)), Put16(d + 4, Round(z)), Put16(d + 6, 65535);
    } else if constexpr (Type == D3DDECLTYPE_UDEC3 || Type == D3DDECLTYPE_DEC3N) {
        Put32(d, Pack10(Round(x), Round(y), Round(z)));
    }
}

// Runs `body` with the type as a compile-time constant, so each loop has no switch inside.
template <typename Body>
inline void ForVectorType(uint32_t type, Body&& body) {
    // Each case instantiates the body separately, which lets it use the type in constant
    // expressions and `if constexpr`. A new type needs a case here, a branch in PutScaled and, if
    // normalised, an entry in Scale.
    switch (type) {
    case 0: return body(std::integral_constant<uint32_t, 0>{});
    case 1: return body(std::integral_constant<uint32_t, 1>{});
    case 2: return body(std::integral_constant<uint32_t, 2>{});
    case 3: return body(std::integral_constant<uint32_t, 3>{});
    case 4: return body(std::integral_constant<uint32_t, 4>{});
    case 5: return body(std::integral_constant<uint32_t, 5>{});
    case 6: return body(std::integral_constant<uint32_t, 6>{});
    case 7: return body(std::integral_constant<uint32_t, 7>{});
    case 8: return body(std::integral_constant<uint32_t, 8>{});
    case 9: return body(std::integral_constant<uint32_t, 9>{});
    case 10: return body(std::integral_constant<uint32_t, 10>{});
    case 11: return body(std::integral_constant<uint32_t, 11>{});
    case 12: return body(std::integral_constant<uint32_t, 12>{});
    case 13: return body(std::integral_constant<uint32_t, 13>{});
    case 14: return body(std::integral_constant<uint32_t, 14>{});
    // Half-float and unknown types end here with nothing written, although the writers still
    // answer 4 or 8 for the half-float types.
    default: return;
    }
}

// Writes `count` vectors that `get(i, x, y, z)` yields, scaled by the type.
template <typename Get>
void WriteVectors(uint32_t type, void* destination, uint32_t count, uint32_t stride, Get&& get) {
    // Only the element's own bytes are touched at each step, so several converters can fill
    // different elements of one interleaved vertex buffer, each starting at its own offset.
    ForVectorType(type, [&](auto typeConstant) {
        constexpr uint32_t Type = decltype(typeConstant)::value;
        constexpr float S = Scale(Type);
        auto* d = static_cast<uint8_t*>(destination);
        for (uint32_t i = 0; i < count; ++i, d += stride) {
            float x, y, z;
            get(i, x, y, z);
            PutScaled<Type>(d, x * S, y * S, z * S);
        }
    });
}

bool Normalised(uint32_t type) {
    return Scale(type) != 1.0f;
}

// Types past the table, D3DDECLTYPE_UNUSED (17) among them, have size 0.
uint32_t SizeOrZero(uint32_t type) {
    return type < 17 ? TypeSizes[type] : 0;
}

}  // namespace

uint32_t RwD3D9GetDeclTypeSize(uint32_t type) {
    return SizeOrZero(type);
}

uint32_t RwD3D9InstanceVectors(uint32_t type, void* destination, const RwV3d* source, uint32_t count,
                               uint32_t stride) {
    // Tightly packed FLOAT3 output has the same layout as the source array, so it is copied whole.
    // An interleaved destination has a larger stride and must take the loop.
    if (type == D3DDECLTYPE_FLOAT3 && stride == sizeof(RwV3d)) {
        // An empty array may come with null pointers, which memcpy must not be given even for zero
        // bytes.
        if (count)
            std::memcpy(destination, source, size_t(count) * sizeof(RwV3d));
        return SizeOrZero(type);
    }
    WriteVectors(type, destination, count, stride, [source](uint32_t i, float& x, float& y, float& z) {
        x = source[i].x, y = source[i].y, z = source[i].z;
    });
    return SizeOrZero(type);
}

uint32_t RwD3D9InstanceCompressedNormals(uint32_t type, void* destination, const int8_t* source, uint32_t count,
                                         uint32_t stride) {
    // Dividing by 128 maps -128 to exactly -1.0, while 127 gives 0.9921875, so +1.0 is never
    // reached.
    constexpr float Unit = 1.0f / 128.0f;
    WriteVectors(type, destination, count, stride, [source](uint32_t i, float& x, float& y, float& z) {
        x = float(source[4 * i]) * Unit, y = float(source[4 * i + 1]) * Unit, z = float(source[4 * i + 2]) * Unit;
    });
    return SizeOrZero(type);
}

uint32_t RwD3D9InstanceInterpolatedVectors(uint32_t type, void* destination, const RwV3d* start, const RwV3d* end,
                                           float t, uint32_t count, uint32_t stride) {
    // Unscaled types use the difference form, which returns the start value exactly when t is 0
    // and the values are finite.
    if (!Normalised(type)) {
        WriteVectors(type, destination, count, stride, [=](uint32_t i, float& x, float& y, float& z) {
            x = start[i].x + t * (end[i].x - start[i].x);
            y = start[i].y + t * (end[i].y - start[i].y);
            z = start[i].z + t * (end[i].z - start[i].z);
        });
        return SizeOrZero(type);
    }
    ForVectorType(type, [&](auto typeConstant) {
        constexpr uint32_t Type = decltype(typeConstant)::value;
        constexpr float S = Scale(Type);
        // The scale is folded into the two blend weights, so PutScaled receives scaled values
        // without a further multiplication. With t = 0.25 and a scale of 255 they are 191.25 and
        // 63.75; blending 1.0 towards 0.0 gives 191.25, stored as 191.
        const float a = (1.0f - t) * S, b = t * S;
        auto* d = static_cast<uint8_t*>(destination);
        for (uint32_t i = 0; i < count; ++i, d += stride)
            PutScaled<Type>(d, a * start[i].x + b * end[i].x, a * start[i].y + b * end[i].y,
                            a * start[i].z + b * end[i].z);
    });
    return SizeOrZero(type);
}

uint32_t RwD3D9InstanceTexCoords(uint32_t type, void* destination, const RwV2d* source, uint32_t count,
                                 uint32_t stride) {
    if (type == D3DDECLTYPE_FLOAT2 && stride == sizeof(RwV2d)) {
        if (count)
            std::memcpy(destination, source, size_t(count) * sizeof(RwV2d));
        return SizeOrZero(type);
    }
    WriteVectors(type, destination, count, stride, [source](uint32_t i, float& x, float& y, float& z) {
        // Types with a third component get z = 0; those with a fourth still get the constant one
        // from PutScaled.
        x = source[i].x, y = source[i].y, z = 0.0f;
    });
    return SizeOrZero(type);
}

uint32_t RwD3D9InstanceWeights(uint32_t type, void* destination, const float* source, uint32_t count,
                               uint32_t stride) {
    auto* d = static_cast<uint8_t*>(destination);
    // `d` is captured by reference and moves on with each vertex, so `each` can run only once per
    // call. Every source vertex takes four floats, however few of them the type stores.
    const auto each = [&](auto write) {
        for (uint32_t i = 0; i < count; ++i, d += stride)
            write(d, source + 4 * i);
    };
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_FLOAT4: {
        // FLOAT1 to FLOAT4 are the values 0 to 3, so type + 1 is the number of floats.
        const size_t bytes = 4 * (type + 1);
        each([bytes](uint8_t* out, const float* w) { std::memcpy(out, w, bytes); });
        break;
    }
    case D3DDECLTYPE_D3DCOLOR:
        each([](uint8_t* out, const float* w) {
            if (w[0] < 1.0f) {
                // Red, the first weight, is what the other three leave of 255, so rounding cannot
                // change the total. Weights 0.5, 0.25, 0.25, 0 give green 64, blue 64, alpha 0 and
                // red 127; rounding 0.5 by itself would give 128 and a sum of 256.
                const int64_t g = Round(w[1] * 255.0f), b = Round(w[2] * 255.0f), a = Round(w[3] * 255.0f);
                PutColour(out, 255 - (g + b + a), g, b, a);
            } else {
                // A first weight of 1 or more takes the whole vertex, and the other three are
                // ignored.
                PutColour(out, 255, 0, 0, 0);
            }
        });
        break;
    case D3DDECLTYPE_UBYTE4:
        each([](uint8_t* out, const float* w) {
            for (int k = 0; k < 4; ++k)
                Put8(out + k, Round(w[k]));
        });
        break;
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT4: {
        const int n = type == D3DDECLTYPE_SHORT2 ? 2 : 4;
        each([n](uint8_t* out, const float* w) {
            for (int k = 0; k < n; ++k)
                Put16(out + 2 * k, Round(w[k]));
        });
        break;
    }
    case D3DDECLTYPE_UBYTE4N:
        each([](uint8_t* out, const float* w) {
            if (w[0] < 1.0f) {
                // The same remainder rule as for D3DCOLOR, but with the weights in memory order,
                // so the first byte can be written only after the other three are summed.
                int64_t sum = 0;
                for (int k = 1; k < 4; ++k) {
                    const int64_t v = Round(w[k] * 255.0f);
                    Put8(out + k, v);
                    sum += v;
                }
                Put8(out, 255 - sum);
            } else {
                // In little-endian memory this is 255 in the first byte and zero in the other
                // three.
                Put32(out, 255);
            }
        });
        break;
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N: {
        const float full = Scale(type);
        each([full](uint8_t* out, const float* w) {
            // Only the first weight is read; the second is the remainder. As USHORT2N, 0.25 is
            // stored as 16384 and its partner as 49151, which add up to 65535.
            const int64_t s0 = Round(w[0] * full);
            Put16(out, s0);
            Put16(out + 2, int64_t(full) - s0);
        });
        break;
    }
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N: {
        const float full = Scale(type);
        each([full](uint8_t* out, const float* w) {
            // The first weight is not read but derived from the other three, so the four fields
            // add up to full scale.
            int64_t sum = 0;
            for (int k = 1; k < 4; ++k) {
                const int64_t v = Round(w[k] * full);
                Put16(out + 2 * k, v);
                sum += v;
            }
            Put16(out, int64_t(full) - sum);
        });
        break;
    }
    case D3DDECLTYPE_UDEC3:
        each([](uint8_t* out, const float* w) { Put32(out, Pack10(Round(w[0]), Round(w[1]), Round(w[2]))); });
        break;
    case D3DDECLTYPE_DEC3N:
        each([](uint8_t* out, const float* w) {
            // DEC3N has room for three weights, and the fourth is not read. A third weight of at
            // least one step (1/511) makes the first the remainder: 0.5, 0.3, 0.2 give y = 153, z
            // = 102 and x = 256. Below that the vertex counts as having two weights, and the
            // second is the remainder.
            if (w[2] >= 1.0f / 511.0f) {
                const int64_t y = Round(w[1] * 511.0f) & 0x3FF, z = Round(w[2] * 511.0f) & 0x3FF;
                Put32(out, Pack10(511 - y - z, y, z));
            } else {
                const int64_t x = Round(w[0] * 511.0f) & 0x3FF;
                Put32(out, Pack10(x, 511 - x, 0));
            }
        });
        break;
    default:
        break;
    }
    return SizeOrZero(type);
}

uint32_t RwD3D9InstanceBlendIndices(uint32_t type, void* destination, const uint8_t* source, const uint8_t* remap,
                                    uint32_t count, uint32_t stride) {
    auto* d = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; ++i, d += stride) {
        const uint8_t* s = source + 4 * i;
        // The table is applied before packing, so all four source indices are looked up even for
        // SHORT2, which stores two.
        const uint8_t b[4] = {remap[s[0]], remap[s[1]], remap[s[2]], remap[s[3]]};
        switch (type) {
        case D3DDECLTYPE_D3DCOLOR:
            // The first index goes to red, which a shader reads back as x, matching the order of
            // the UBYTE4 layout.
            PutColour(d, b[0], b[1], b[2], b[3]);
            break;
        case D3DDECLTYPE_UBYTE4:
            std::memcpy(d, b, 4);
            break;
        case D3DDECLTYPE_SHORT2:
        case D3DDECLTYPE_SHORT4:
            for (int k = 0; k < (type == D3DDECLTYPE_SHORT2 ? 2 : 4); ++k)
                Put16(d + 2 * k, b[k]);
            break;
        default:
            // No other type can hold indices, so the loop stops at the first vertex with nothing
            // written.
            return SizeOrZero(type);
        }
    }
    return SizeOrZero(type);
}

RwBool RwD3D9InstanceColors(void* destination, const RwRGBA* source, uint32_t count, uint32_t stride) {
    auto* d = static_cast<uint8_t*>(destination);
    uint8_t alphas = 0xFF;
    for (uint32_t i = 0; i < count; ++i, d += stride) {
        PutColour(d, source[i].red, source[i].green, source[i].blue, source[i].alpha);
        // The AND of all alphas stays 0xFF only if each one is 255; a single 128 clears bits for
        // good.
        alphas &= source[i].alpha;
    }
    return count > 0 && alphas != 0xFF;
}

void RwD3D9DecodeVector(uint32_t type, RwV3d* out, const void* element) {
    const auto* e = static_cast<const uint8_t*>(element);
    // The element may lie at any offset in a vertex, so the readers copy bytes instead of casting
    // the pointer.
    const auto f = [e](int k) {
        float v;
        std::memcpy(&v, e + 4 * k, 4);
        return v;
    };
    const auto s16 = [e](int k) {
        int16_t v;
        std::memcpy(&v, e + 2 * k, 2);
        return float(v);
    };
    const auto u16 = [e](int k) {
        uint16_t v;
        std::memcpy(&v, e + 2 * k, 2);
        return float(v);
    };
    // Read only for the two packed types, since other elements need not be looked at as one 32-bit
    // word.
    uint32_t packed = 0;
    if (type == D3DDECLTYPE_UDEC3 || type == D3DDECLTYPE_DEC3N)
        std::memcpy(&packed, e, 4);
    const auto field = [packed](int k) { return int32_t(packed >> (10 * k) & 0x3FF); };
    // Bit 9 is the sign of a 10-bit field: 0x201 is 513, less 1024 is -511, which decodes to -1.0.
    const auto signedField = [&](int k) { return float(field(k) & 0x200 ? field(k) - 0x400 : field(k)); };
    constexpr float ByteUnit = 1.0f / 255.0f, ShortUnit = 1.0f / 32767.0f, UShortUnit = 1.0f / 65535.0f,
                    DecUnit = 1.0f / 511.0f;
    switch (type) {
    case D3DDECLTYPE_FLOAT1: *out = {f(0), 0.0f, 0.0f}; break;
    case D3DDECLTYPE_FLOAT2: *out = {f(0), f(1), 0.0f}; break;
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_FLOAT4: *out = {f(0), f(1), f(2)}; break;
    // Blue comes first in memory, so x is the third byte. This mirrors PutColour.
    case D3DDECLTYPE_D3DCOLOR: *out = {e[2] * ByteUnit, e[1] * ByteUnit, e[0] * ByteUnit}; break;
    case D3DDECLTYPE_UBYTE4: *out = {float(e[0]), float(e[1]), float(e[2])}; break;
    case D3DDECLTYPE_SHORT2: *out = {s16(0), s16(1), 0.0f}; break;
    case D3DDECLTYPE_SHORT4: *out = {s16(0), s16(1), s16(2)}; break;
    case D3DDECLTYPE_UBYTE4N: *out = {e[0] * ByteUnit, e[1] * ByteUnit, e[2] * ByteUnit}; break;
    case D3DDECLTYPE_SHORT2N: *out = {s16(0) * ShortUnit, s16(1) * ShortUnit, 0.0f}; break;
    case D3DDECLTYPE_SHORT4N: *out = {s16(0) * ShortUnit, s16(1) * ShortUnit, s16(2) * ShortUnit}; break;
    case D3DDECLTYPE_USHORT2N: *out = {u16(0) * UShortUnit, u16(1) * UShortUnit, 0.0f}; break;
    case D3DDECLTYPE_USHORT4N: *out = {u16(0) * UShortUnit, u16(1) * UShortUnit, u16(2) * UShortUnit}; break;
    case D3DDECLTYPE_UDEC3: *out = {float(field(0)), float(field(1)), float(field(2))}; break;
    case D3DDECLTYPE_DEC3N:
        *out = {signedField(0) * DecUnit, signedField(1) * DecUnit, signedField(2) * DecUnit};
        break;
    // Half-float and unknown types decode to zero, so `out` is written whatever the type.
    default: *out = {0.0f, 0.0f, 0.0f}; break;
    }
}

void RwD3D9DecodeTexCoord(uint32_t type, RwV2d* out, const void* element) {
    RwV3d vector;
    RwD3D9DecodeVector(type, &vector, element);
    *out = {vector.x, type == D3DDECLTYPE_FLOAT1 ? 0.0f : vector.y};
}

// Needs at least one coordinate, because the first is read unconditionally to seed both results.
void RwD3D9TexCoordBounds(const RwV2d* coordinates, uint32_t count, RwV2d* smallest, RwV2d* largest) {
    *smallest = *largest = coordinates[0];
    for (uint32_t i = 1; i < count; ++i) {
        // fmin and fmax pass over a NaN operand when the other is a number, so a stray NaN does
        // not spread into the bounds.
        smallest->x = std::fmin(smallest->x, coordinates[i].x);
        smallest->y = std::fmin(smallest->y, coordinates[i].y);
        largest->x = std::fmax(largest->x, coordinates[i].x);
        largest->y = std::fmax(largest->y, coordinates[i].y);
    }
}

uint32_t RwD3D9FindTexCoordDeclType(const RwV2d* coordinates, uint32_t count) {
    // This test also keeps an empty set away from RwD3D9TexCoordBounds, which would read its first
    // entry.
    if (count == 0)
        return D3DDECLTYPE_FLOAT2;
    RwV2d smallest, largest;
    RwD3D9TexCoordBounds(coordinates, count, &smallest, &largest);
    const D3DCAPS9* caps = RwD3D9GetCaps();
    // Without capabilities no optional type is assumed, which leaves D3DCOLOR and FLOAT2; neither
    // has a capability bit.
    const DWORD types = caps ? caps->DeclTypes : 0;
    // Normalised types cannot hold more than 1.0, so one tiled coordinate such as 1.5 sends the
    // whole set to FLOAT2.
    if (largest.x <= 1.0f && largest.y <= 1.0f) {
        if (smallest.x >= 0.0f && smallest.y >= 0.0f) {
            if (types & D3DDTCAPS_USHORT2N)
                return D3DDECLTYPE_USHORT2N;
            return (types & D3DDTCAPS_DEC3N) ? D3DDECLTYPE_DEC3N : D3DDECLTYPE_D3DCOLOR;
        }
        // Negative values need a signed type. D3DCOLOR cannot hold them, so the last resort here
        // is FLOAT2.
        if (smallest.x >= -1.0f && smallest.y >= -1.0f) {
            if (types & D3DDTCAPS_SHORT2N)
                return D3DDECLTYPE_SHORT2N;
            return (types & D3DDTCAPS_DEC3N) ? D3DDECLTYPE_DEC3N : D3DDECLTYPE_FLOAT2;
        }
    }
    return D3DDECLTYPE_FLOAT2;
}
