// The parameters every effect shares through the effect pool. "Default"
// declares them all; the game sets them once a frame and sends a value only
// when it changed.
shared float g_FogEnd : FogEnd = 10000.0;
shared float g_FogStart : FogStart = 5000.0;
shared float4x4 g_View : View;
shared float4x4 g_ViewInverse : ViewInverse;
shared float4x4 g_Projection : Projection;
shared float4x4 g_ViewProjection : ViewProjection;
shared float4 g_LightAmbient : LIGHT_AMBIENT = {0.5, 0.5, 0.5, 1.0};
shared float4 g_LightDirectDiffuse0 : LIGHT_DIRECT_DIFFUSE_0 = {0.5, 0.5, 0.5, 1.0};
shared float4 g_LightDirectDir0 : LIGHT_DIRECT_DIR_0 = {0.0, 0.0, -1.0, 0.0};
// The light as seen from above: the direct light's share on an upward face,
// and that plus the ambient light (also packed as a colour number).
shared float4 g_SkywardColorDiffuse = {0.5, 0.5, 0.5, 1.0};
shared float4 g_SkywardColorGlobal = {1.0, 1.0, 1.0, 1.0};
shared int g_SkywardColorGlobalEx = 0xFFFFFFFF;
// Weather from 0 (none) to 1 (full), the game time in seconds, depth biases.
shared float g_IceStatus = 0.0;
shared float g_SnowStatus = 0.0;
shared float g_Time : Time = 0.0;
shared float g_DepthBias = 0.0;
shared float g_DepthBiasEx = 0.0;
shared float g_SlopeScaleDepthBias = 0.0;
shared float g_SlopeScaleDepthBiasEx = 0.0;
