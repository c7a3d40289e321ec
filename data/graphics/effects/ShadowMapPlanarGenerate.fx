// Draws the shadow casters into the shadow texture: the device's transforms
// are the shadow camera's (its projection already sheared along the light),
// so every caster lands where its shadow falls on the ground. The texture is
// cleared to white; the casters darken it with the texture factor.
#include "SharedParameters.fxh"

float4x4 g_ShadowMapViewProjection;
float4x4 g_ShadowMapTransform;
// World x and y onto the unit square of the area in view.
float4x4 g_ShadowMapTexTrans;

technique ShadowMapPlanarGenerate
{
    pass P0
    {
        Lighting = FALSE;
        CullMode = NONE;
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        FogEnable = FALSE;
        AlphaBlendEnable = FALSE;
        TextureFactor = 0xFF6E6E6E;
        ColorOp[0] = SELECTARG1;
        ColorArg1[0] = TFACTOR;
        AlphaOp[0] = SELECTARG1;
        AlphaArg1[0] = TFACTOR;
        ColorOp[1] = DISABLE;
        AlphaOp[1] = DISABLE;
    }
}
