#pragma once

#include <cstdint>

// The values of the engine's blend, cull, shade, texture filter and texture
// address states (RwD3D9RenderState.h names the states).

enum RwBlendFunction : uint32_t {
    rwBLENDZERO = 1,
    rwBLENDONE = 2,
    rwBLENDSRCCOLOR = 3,
    rwBLENDINVSRCCOLOR = 4,
    rwBLENDSRCALPHA = 5,
    rwBLENDINVSRCALPHA = 6,
};

enum RwCullMode : uint32_t { rwCULLMODECULLNONE = 1, rwCULLMODECULLBACK = 2, rwCULLMODECULLFRONT = 3 };

enum RwShadeMode : uint32_t { rwSHADEMODEFLAT = 1, rwSHADEMODEGOURAUD = 2 };

enum RwTextureFilterMode : uint32_t {
    rwFILTERNEAREST = 1,
    rwFILTERLINEAR = 2,
    rwFILTERMIPNEAREST = 3,
    rwFILTERMIPLINEAR = 4,
    rwFILTERLINEARMIPNEAREST = 5,
    rwFILTERLINEARMIPLINEAR = 6,
};

enum RwTextureAddressMode : uint32_t {
    rwTEXTUREADDRESSWRAP = 1,
    rwTEXTUREADDRESSMIRROR = 2,
    rwTEXTUREADDRESSCLAMP = 3,
    rwTEXTUREADDRESSBORDER = 4,
};

// A texture's filter and addressing word (RwTexture::filterAddressing): the
// filter in byte 0, the addressing of u and v in the low and high nibble of byte 1.
constexpr uint32_t RwTextureFilterAddressing(RwTextureFilterMode filter, RwTextureAddressMode u,
                                             RwTextureAddressMode v) {
    return filter | (u | v << 4) << 8;
}
