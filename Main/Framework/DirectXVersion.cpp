/*
 * Works out the DirectX version and gives it as a packed number and as text. The short
 * GetDirectXVersion plugs the two queries of this code into the long one, which asks the
 * diagnostics first and the file versions only when that fails. Both queries write their results
 * only on success, so a failed first one leaves nothing behind for the second. GetFileVersion
 * answers a failure for any path, so the result rests on the diagnostics properties.
 */
#include "Main/Framework/DirectXVersion.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "platform/devices/d3d9/DiagnosticsProvider.h"

namespace Framework {
namespace {

constexpr uint64_t MakeVersion(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return (uint64_t{a} << 48) | (uint64_t{b} << 32) | (uint64_t{c} << 16) | d;
}

// Each library at or above its threshold marks the version beside it. The
// rows run in the order the libraries are read; a later row wins.
struct FileVersionMark {
    const char* library;
    uint64_t threshold;
    uint32_t major;
    uint32_t minor;
    char letter;
};

constexpr FileVersionMark FileVersionMarks[] = {
    {"\\ddraw.dll", MakeVersion(4, 2, 0, 95), 1, 0, 0},      {"\\ddraw.dll", MakeVersion(4, 3, 0, 1096), 2, 0, 0},
    {"\\ddraw.dll", MakeVersion(4, 4, 0, 68), 3, 0, 0},      {"\\d3drg8x.dll", MakeVersion(4, 4, 0, 70), 3, 0, 'a'},
    {"\\ddraw.dll", MakeVersion(4, 5, 0, 155), 5, 0, 0},     {"\\ddraw.dll", MakeVersion(4, 6, 0, 318), 6, 0, 0},
    {"\\ddraw.dll", MakeVersion(4, 6, 0, 436), 6, 1, 0},     {"\\dplayx.dll", MakeVersion(4, 6, 3, 518), 6, 1, 'a'},
    {"\\ddraw.dll", MakeVersion(4, 7, 0, 700), 7, 0, 0},     {"\\dinput.dll", MakeVersion(4, 7, 0, 716), 7, 0, 'a'},
    {"\\ddraw.dll", MakeVersion(4, 8, 0, 400), 8, 0, 0},     {"\\d3d8.dll", MakeVersion(4, 8, 1, 881), 8, 1, 0},
    {"\\d3d8.dll", MakeVersion(4, 8, 1, 901), 8, 1, 'a'},   {"\\mpg2splt.ax", MakeVersion(6, 3, 1, 893), 8, 1, 'b'},
    {"\\dpnet.dll", MakeVersion(4, 9, 0, 134), 8, 2, 0},     {"\\d3d9.dll", MakeVersion(0, 0, 0, 0), 9, 0, 0},
    {"\\d3d9.dll", MakeVersion(4, 9, 0, 901), 9, 0, 'a'},   {"\\d3d9.dll", MakeVersion(4, 9, 0, 902), 9, 0, 'b'},
    {"\\d3d9.dll", MakeVersion(4, 9, 0, 904), 9, 0, 'c'},
};

// The folder the rendering system's libraries would lie in; this system has none.
constexpr const char* SystemFolder = "";

// A property of another type leaves `value` as it was.
bool ReadNumber(const char* name, uint32_t& value) {
    const D3D9::DiagProperty property = D3D9::GetSystemInfoProperty(name);
    if (property.type != D3D9::DiagProperty::Type::UInt32)
        return false;
    value = property.number;
    return true;
}

void WriteText(char* text, int textSize, uint32_t major, uint32_t minor, char letter) {
    if (text == nullptr || textSize <= 0)
        return;
    const size_t size = static_cast<size_t>(textSize);
    // A letter of 0 needs its own format, as "%c" would write a terminator into the text as a
    // character. The results look like "9.0c" and "8.1".
    if (letter != 0)
        std::snprintf(text, size, "%d.%d%c", static_cast<int>(major), static_cast<int>(minor), letter);
    else
        std::snprintf(text, size, "%d.%d", static_cast<int>(major), static_cast<int>(minor));
}

}  // namespace

bool GetDirectXVersion(uint32_t* version, char* text, int textSize) {
    return GetDirectXVersion(version, text, textSize, GetDirectXVersionViaDxDiag, GetDirectXVersionViaFileVersions);
}

bool GetDirectXVersion(uint32_t* version, char* text, int textSize, DirectXVersionQuery viaDxDiag,
                       DirectXVersionQuery viaFileVersions) {
    // The outputs are cleared before the queries run, so a failure leaves 0 and an empty text.
    // Either output may be null, but both queries are called unchecked.
    if (version != nullptr)
        *version = 0;
    if (text != nullptr && textSize > 0)
        text[0] = 0;
    uint32_t major = 0;
    uint32_t minor = 0;
    char letter = 0;
    // A negative HRESULT is a failure, and && keeps the second query from running once the first
    // has succeeded.
    if (viaDxDiag(&major, &minor, &letter) < 0 && viaFileVersions(&major, &minor, &letter) < 0)
        return false;
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    // Only "a" to "z" count as a letter.
    const uint32_t letterNumber = letter >= 'a' && letter <= 'z' ? static_cast<uint32_t>(letter - 'a' + 1) : 0;
    if (letterNumber == 0)
        letter = 0;
    // Version 9.0c becomes 0x00090003 and 8.1b 0x00080102, so a later version is the larger
    // number. The mask keeps a large minor out of the major's bits; the text shows the minor
    // unmasked.
    if (version != nullptr)
        *version = (major << 16) | ((minor & 0xFF) << 8) | letterNumber;
    WriteText(text, textSize, major, minor, letter);
    return true;
}

HRESULT GetDirectXVersionViaDxDiag(uint32_t* major, uint32_t* minor, char* letter) {
    uint32_t readMajor = 0;
    uint32_t readMinor = 0;
    const D3D9::DiagProperty letterProperty = D3D9::GetSystemInfoProperty("szDirectXVersionLetter");
    // All three properties must be there with the right type before any output is written. A
    // missing letter property is a failure, while an empty one or a space means a version without
    // a letter.
    if (!ReadNumber("dwDirectXVersionMajor", readMajor) || !ReadNumber("dwDirectXVersionMinor", readMinor) ||
        letterProperty.type != D3D9::DiagProperty::Type::Text)
        return E_FAIL;
    if (major != nullptr)
        *major = readMajor;
    if (minor != nullptr)
        *minor = readMinor;
    if (letter != nullptr)
        *letter = letterProperty.text.empty() || letterProperty.text[0] == ' ' ? 0 : letterProperty.text[0];
    return S_OK;
}

HRESULT GetDirectXVersionViaFileVersions(uint32_t* major, uint32_t* minor, char* letter) {
    bool found = false;
    uint32_t foundMajor = 0;
    uint32_t foundMinor = 0;
    char foundLetter = 0;
    for (const FileVersionMark& mark : FileVersionMarks) {
        uint64_t version = 0;
        const std::string path = std::string(SystemFolder) + mark.library;
        // A library that cannot be read or is too old leaves an earlier match standing. The loop
        // has no early exit, because a later row may still replace it.
        if (GetFileVersion(path.c_str(), &version) < 0 || CompareFileVersions(version, mark.threshold) < 0)
            continue;
        found = true;
        foundMajor = mark.major;
        foundMinor = mark.minor;
        foundLetter = mark.letter;
    }
    if (!found)
        return E_FAIL;
    if (major != nullptr)
        *major = foundMajor;
    if (minor != nullptr)
        *minor = foundMinor;
    if (letter != nullptr)
        *letter = foundLetter;
    return S_OK;
}

HRESULT GetFileVersion(const char* path, uint64_t* version) {
    // This code is negative like E_FAIL, so a caller that tests for < 0 treats both alike.
    // `version` is not written in either case.
    if (path == nullptr || version == nullptr)
        return E_INVALIDARG;
    // Files here carry no fixed version information.
    return E_FAIL;
}

int CompareFileVersions(uint64_t a, uint64_t b) {
    const uint32_t highA = static_cast<uint32_t>(a >> 32);
    const uint32_t highB = static_cast<uint32_t>(b >> 32);
    if (highA != highB)
        return highA > highB ? 1 : -1;
    const uint32_t lowA = static_cast<uint32_t>(a);
    const uint32_t lowB = static_cast<uint32_t>(b);
    if (lowA != lowB)
        return lowA > lowB ? 1 : -1;
    return 0;
}

}  // namespace Framework
