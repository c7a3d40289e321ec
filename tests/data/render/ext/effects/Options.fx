// Three techniques chosen by the option "NoPixelShader"; "Bloom" is named by
// no annotation.
bool EffectProperty_IsUnit = true;
bool EffectProperty_DoNotSaveStates = false;
string EffectProperty_FallbackEffect = "Plain";
int EffectProperty_Priority = 3;
float4x4 World : World;
float Luminance : Luminance = 1.0;

technique Shaded < string Option = "-NoPixelShader"; >
{
    pass P0
    {
        WorldTransform[0] = <World>;
        ZEnable = FALSE;
    }
}

technique FallbackFixed < string Option = "+NoPixelShader"; >
{
    pass P0
    {
        ZEnable = TRUE;
    }
}
