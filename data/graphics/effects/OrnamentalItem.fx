// The plants and stones drawn in batches: each draw holds several copies of
// one model, each copy placed by its own four vertex-shader constants from
// register 13 (three rows of its world matrix, then its colour), chosen by
// the copy number each vertex carries. The states below frame that draw:
// the model's texture on stage 0 (bound by the batch), cut out by its alpha,
// both sides shown, as the landscape's light would show it from above.
#include "SharedParameters.fxh"

bool EffectProperty_IgnoreNormals = false;
int EffectProperty_Priority = 10;

technique OrnamentalItem
{
    pass P0
    {
        ViewTransform = <g_View>;
        ProjectionTransform = <g_Projection>;
        ColorOp[0] = MODULATE;
        ColorArg1[0] = TEXTURE;
        ColorArg2[0] = TFACTOR;
        AlphaOp[0] = SELECTARG1;
        AlphaArg1[0] = TEXTURE;
        ColorOp[1] = DISABLE;
        AlphaOp[1] = DISABLE;
        TextureFactor = <g_SkywardColorGlobalEx>;
        Lighting = FALSE;
        CullMode = NONE;
        AlphaTestEnable = TRUE;
        AlphaFunc = GREATER;
        AlphaRef = 128;
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
    }
}
