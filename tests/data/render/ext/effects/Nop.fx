// Loads, but the "nop" technique ends every search.
technique nop
{
    pass P0
    {
    }
}

technique Real
{
    pass P0
    {
        ZEnable = FALSE;
    }
}
