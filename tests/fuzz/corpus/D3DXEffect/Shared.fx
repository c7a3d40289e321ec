shared float4x4 View : VIEW;
float4 Bones[58] : Bones;
texture Tex;
technique T < string Option = "-NoPixelShader"; > { pass P { ViewTransform = <View>;
Texture[0] = <Tex>; ColorOp[0] = MODULATE; ColorArg2[0] = DIFFUSE | ALPHAREPLICATE;
LightType[0] = DIRECTIONAL; LightEnable[0] = TRUE; MaterialPower = 4; FogStart = 1e-3; } }
