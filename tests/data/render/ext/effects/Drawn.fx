// Changes render, stage and sampler states, textures, the view and the
// projection: all must be as before once the effect ends.
float4x4 View;
float4x4 Projection;
float Scale : Luminance = 1.0;
texture Tex;

technique Draw
{
    pass P0
    {
        ViewTransform = <View>;
        ProjectionTransform = <Projection>;
        ZEnable = FALSE;
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
        CullMode = NONE;
        ColorOp[0] = MODULATE;
        ColorArg1[0] = TEXTURE;
        AlphaOp[1] = SELECTARG1;
        MinFilter[0] = LINEAR;
        MagFilter[0] = LINEAR;
        AddressU[1] = CLAMP;
        Texture[0] = <Tex>;
        TextureTransform[1] = <View>;
        MaterialPower = 4.0;
    }
    pass P1
    {
        ZEnable = TRUE;
        FogEnable = TRUE;
        Lighting = TRUE;
    }
}
