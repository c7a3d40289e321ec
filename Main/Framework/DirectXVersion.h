#pragma once

#include <cstdint>

// The installed version of the rendering system, which the display start-up
// asks for when the rendering engine cannot be opened. The number packs
// major << 16 | minor << 8 | letter (1 for "a" up to 26 for "z", 0 without
// one): 9.0c is 0x00090003. The text is "9.0c", or "9.0" without a letter.
// Nothing here throws.
namespace Framework {

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

constexpr uint32_t DirectX90c = 0x00090003;

// The two ways of finding the version; each answers a negative result on
// failure, and fills major, minor and the letter (0 when none) on success.
using DirectXVersionQuery = HRESULT (*)(uint32_t* major, uint32_t* minor, char* letter);

// True when a version was found. Either output may be null; both are cleared
// first. The text is cut to `textSize` bytes and zero-terminated; a size of 0
// leaves it untouched. Tries the diagnostics query, then the file versions.
bool GetDirectXVersion(uint32_t* version, char* text, int textSize);
// The same with the two queries given.
bool GetDirectXVersion(uint32_t* version, char* text, int textSize, DirectXVersionQuery viaDxDiag,
                       DirectXVersionQuery viaFileVersions);

// The system information of the rendering layer's diagnostics provider.
HRESULT GetDirectXVersionViaDxDiag(uint32_t* major, uint32_t* minor, char* letter);
// The versions of the system libraries the rendering system installs. This
// system keeps no such libraries, so it fails.
HRESULT GetDirectXVersionViaFileVersions(uint32_t* major, uint32_t* minor, char* letter);

// A file's 64-bit version {most significant half, least significant half}:
// E_INVALIDARG for a null path or output, E_FAIL when the file carries no
// version information (no file here does), 0 on success.
HRESULT GetFileVersion(const char* path, uint64_t* version);
// 1, 0 or -1 as `a` is newer than, equal to or older than `b`.
int CompareFileVersions(uint64_t a, uint64_t b);

}  // namespace Framework
