#pragma once

// A service entry the installer left empty keeps the null service's entry.
template <typename F>
void FillInMissing(F& call, F fallback) {
    if (!call)
        call = fallback;
}
