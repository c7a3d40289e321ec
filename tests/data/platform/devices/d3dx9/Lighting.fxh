// The light colour the fixture's techniques read.
float4 LightColour : LIGHT_DIRECT_DIFFUSE_0 = {0.5, 0.5, 0.5, 1.0};
