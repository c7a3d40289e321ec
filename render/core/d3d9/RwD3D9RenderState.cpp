/*
 * Translates engine codes into Direct3D 9 render and sampler states for the caches, and cached
 * values back for reads. Codes that need more than a copy have their own cases; the others go
 * through one mapping shared by set and get. Sampler states set here are those of sampler 0. Plain
 * values are stored as given, and out-of-range ones are replaced only when read. Fog is written
 * and read through the same capability test, so both sides must keep using it to agree on which
 * state holds the mode.
 */
#include "render/core/d3d9/RwD3D9RenderState.h"

#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9StateCache.h"

#include <cstring>
#include <iterator>

using namespace D3D9;

namespace {

// The 32-bit value a set passes in the pointer's low bits.
uint32_t Word(void* value) {
    return uint32_t(reinterpret_cast<uintptr_t>(value));
}

// Writes exactly four bytes. Copying them puts no alignment or type demand on the caller's
// storage, but out must point to real memory.
void Answer(void* out, uint32_t value) {
    std::memcpy(out, &value, sizeof(value));
}

// Codes that map one to one on a cached render state.
uint32_t PlainRenderState(int32_t code) {
    switch (code) {
    case rwRENDERSTATEZTESTENABLE: return D3DRS_ZENABLE;
    case rwRENDERSTATESHADEMODE: return D3DRS_SHADEMODE;
    case rwRENDERSTATEZWRITEENABLE: return D3DRS_ZWRITEENABLE;
    case rwRENDERSTATESRCBLEND: return D3DRS_SRCBLEND;
    case rwRENDERSTATEDESTBLEND: return D3DRS_DESTBLEND;
    case rwRENDERSTATEFOGENABLE: return D3DRS_FOGENABLE;
    case rwRENDERSTATEFOGCOLOR: return D3DRS_FOGCOLOR;
    case rwRENDERSTATECULLMODE: return D3DRS_CULLMODE;
    case rwRENDERSTATESTENCILENABLE: return D3DRS_STENCILENABLE;
    case rwRENDERSTATESTENCILFAIL: return D3DRS_STENCILFAIL;
    case rwRENDERSTATESTENCILZFAIL: return D3DRS_STENCILZFAIL;
    case rwRENDERSTATESTENCILPASS: return D3DRS_STENCILPASS;
    case rwRENDERSTATESTENCILFUNCTION: return D3DRS_STENCILFUNC;
    case rwRENDERSTATESTENCILFUNCTIONREF: return D3DRS_STENCILREF;
    case rwRENDERSTATESTENCILFUNCTIONMASK: return D3DRS_STENCILMASK;
    case rwRENDERSTATESTENCILFUNCTIONWRITEMASK: return D3DRS_STENCILWRITEMASK;
    case rwRENDERSTATEALPHATESTFUNCTION: return D3DRS_ALPHAFUNC;
    case rwRENDERSTATEALPHATESTFUNCTIONREF: return D3DRS_ALPHAREF;
    // 0 can mean "not a plain code" because no Direct3D 9 render state has that number.
    default: return 0;
    }
}

// What a get answers for a cached value above the code's range.
uint32_t Bounded(int32_t code, uint32_t value) {
    struct Limit {
        int32_t code;
        uint32_t highest;
        uint32_t fallback;
    };
    static constexpr Limit Limits[] = {
        {rwRENDERSTATESHADEMODE, 2, 2},         {rwRENDERSTATESRCBLEND, 11, 5},
        {rwRENDERSTATEDESTBLEND, 11, 6},        {rwRENDERSTATECULLMODE, 3, 1},
        {rwRENDERSTATESTENCILFAIL, 8, 1},       {rwRENDERSTATESTENCILZFAIL, 8, 1},
        {rwRENDERSTATESTENCILPASS, 8, 1},       {rwRENDERSTATESTENCILFUNCTION, 8, 8},
        {rwRENDERSTATEALPHATESTFUNCTION, 8, 8},
    };
    // A cached source blend of 13 is above 11 and reads as 5, while 11 reads as 11. There is no
    // lower bound, so 0 passes through, as do values of codes without a row.
    for (const Limit& limit : Limits) {
        if (limit.code == code)
            return value > limit.highest ? limit.fallback : value;
    }
    return value;
}

// Both capabilities are required; with one missing, or no caps at all, fog falls to the vertex
// mode.
bool TableFog() {
    const D3DCAPS9* caps = RwD3D9GetCaps();
    const uint32_t wanted = D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG;
    return caps && (caps->RasterCaps & wanted) == wanted;
}

// The engine and Direct3D number the modes differently: linear is type 1 but D3DFOG_LINEAR is 3.
// Types past the table turn fog off.
uint32_t FogModeOf(uint32_t type) {
    static constexpr uint32_t Modes[] = {D3DFOG_NONE, D3DFOG_LINEAR, D3DFOG_EXP, D3DFOG_EXP2};
    return type < std::size(Modes) ? Modes[type] : D3DFOG_NONE;
}

// Inverse of FogModeOf, indexed by the Direct3D number, so the order of the entries matters: mode
// 3 gives back rwFOGTYPELINEAR.
uint32_t FogTypeOf(uint32_t mode) {
    static constexpr uint32_t Types[] = {rwFOGTYPENA, rwFOGTYPEEXPONENTIAL, rwFOGTYPEEXPONENTIAL2, rwFOGTYPELINEAR};
    return mode < std::size(Types) ? Types[mode] : rwFOGTYPENA;
}

void SetFogType(uint32_t type) {
    const uint32_t mode = FogModeOf(type);
    const bool table = TableFog();
    // Exactly one of the two states gets the mode and the other is set to none, so table and
    // vertex fog are not both active.
    RwD3D9SetRenderStateCached(D3DRS_FOGTABLEMODE, table ? mode : D3DFOG_NONE);
    RwD3D9SetRenderStateCached(D3DRS_FOGVERTEXMODE, table ? D3DFOG_NONE : mode);
}

void SetTextureFilter(uint32_t mode) {
    RwD3D9SetSamplerStateCached(0, D3DSAMP_MAXANISOTROPY, 1);
    RwD3D9SetSamplerStateCached(0, D3DSAMP_MINFILTER, RwD3D9FilterMinMag(mode));
    RwD3D9SetSamplerStateCached(0, D3DSAMP_MAGFILTER, RwD3D9FilterMinMag(mode));
    RwD3D9SetSamplerStateCached(0, D3DSAMP_MIPFILTER, RwD3D9FilterMip(mode));
}

}  // namespace

RwBool RwD3D9RenderStateSet(int32_t code, void* value) {
    const uint32_t word = Word(value);
    switch (code) {
    case rwRENDERSTATETEXTURERASTER:
        return RwD3D9SetRaster(static_cast<RwRaster*>(value), 0);
    case rwRENDERSTATETEXTUREADDRESS:
        RwD3D9SetSamplerStateCached(0, D3DSAMP_ADDRESSU, RwD3D9AddressMode(word));
        RwD3D9SetSamplerStateCached(0, D3DSAMP_ADDRESSV, RwD3D9AddressMode(word));
        return 1;
    case rwRENDERSTATETEXTUREADDRESSU:
        RwD3D9SetSamplerStateCached(0, D3DSAMP_ADDRESSU, RwD3D9AddressMode(word));
        return 1;
    case rwRENDERSTATETEXTUREADDRESSV:
        RwD3D9SetSamplerStateCached(0, D3DSAMP_ADDRESSV, RwD3D9AddressMode(word));
        return 1;
    // Nothing is stored; the answer only tells whether the value was nonzero.
    case rwRENDERSTATETEXTUREPERSPECTIVE:
        return word != 0;
    case rwRENDERSTATETEXTUREFILTER:
        SetTextureFilter(word);
        return 1;
    // Accepted without effect. The matching get reports the driver's alpha blend state, not what
    // was passed here.
    case rwRENDERSTATEVERTEXALPHAENABLE:
        return 1;
    case rwRENDERSTATEBORDERCOLOR:
        RwD3D9SetSamplerStateCached(0, D3DSAMP_BORDERCOLOR, word);
        return 1;
    case rwRENDERSTATEFOGTYPE:
        SetFogType(word);
        return 1;
    // The one code whose value points to a float. Direct3D wants the float's bits in a 32-bit
    // word, not a converted integer: 0.5 is passed as 0x3F000000. A null pointer is refused and
    // the cache stays unchanged.
    case rwRENDERSTATEFOGDENSITY: {
        if (!value)
            return 0;
        uint32_t bits;
        std::memcpy(&bits, value, sizeof(bits));
        RwD3D9SetRenderStateCached(D3DRS_FOGDENSITY, bits);
        return 1;
    }
    case rwRENDERSTATEALPHATESTFUNCTION:
        RwD3D9SetRenderStateCached(D3DRS_ALPHAFUNC, word);
        // A test that always passes is the same as none, so it is switched off; any other function
        // switches it on. This second state is why the code cannot go the plain way on a set.
        RwD3D9SetRenderStateCached(D3DRS_ALPHATESTENABLE, word == D3DCMP_ALWAYS ? 0 : 1);
        return 1;
    default:
        break;
    }
    const uint32_t state = PlainRenderState(code);
    if (state == 0)
        return 0;
    RwD3D9SetRenderStateCached(state, word);
    return 1;
}

RwBool RwD3D9RenderStateGet(int32_t code, void* value) {
    uint32_t cached = 0;
    switch (code) {
    // Writes a whole pointer, so the caller's storage must be pointer-sized, not just 32 bits.
    case rwRENDERSTATETEXTURERASTER: {
        RwRaster* raster = RwD3D9GetRaster(0);
        std::memcpy(value, &raster, sizeof(raster));
        return 1;
    }
    // Stores 0 but also returns 0, so the caller should not take the stored value for the current
    // address mode.
    case rwRENDERSTATETEXTUREADDRESS:
    case rwRENDERSTATETEXTUREADDRESSU:
    case rwRENDERSTATETEXTUREADDRESSV:
        Answer(value, 0);
        return 0;
    // Unlike the address codes, this leaves the caller's storage untouched.
    case rwRENDERSTATETEXTUREPERSPECTIVE:
        return 0;
    case rwRENDERSTATETEXTUREFILTER:
        Answer(value, 0);
        return 1;
    case rwRENDERSTATEVERTEXALPHAENABLE:
        Answer(value, RwD3D9GetAlphaBlendEnable());
        return 1;
    case rwRENDERSTATEBORDERCOLOR:
        RwD3D9GetSamplerStateCached(0, D3DSAMP_BORDERCOLOR, &cached);
        Answer(value, cached);
        return 1;
    case rwRENDERSTATEFOGTYPE:
        // Reads the state that SetFogType gave the mode; the other one would always read as none.
        RwD3D9GetRenderStateCached(TableFog() ? D3DRS_FOGTABLEMODE : D3DRS_FOGVERTEXMODE, &cached);
        Answer(value, FogTypeOf(cached));
        return 1;
    case rwRENDERSTATEFOGDENSITY:
        RwD3D9GetRenderStateCached(D3DRS_FOGDENSITY, &cached);
        // The float's raw bits go out, so the caller should receive them in a float.
        Answer(value, cached);
        return 1;
    default:
        break;
    }
    const uint32_t state = PlainRenderState(code);
    if (state == 0)
        return 0;
    RwD3D9GetRenderStateCached(state, &cached);
    // Only the answer is bounded; the cached value itself stays as it was set.
    Answer(value, Bounded(code, cached));
    return 1;
}
