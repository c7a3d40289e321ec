/*
 * Looks up single values in INI-like text files, one per hive. A read resolves the folder, then
 * the hive's file, and scans it line by line, tracking whether the current section is the wanted
 * key. The first matching name followed by an equals sign is handed to the data parser, which
 * fills in the result. Nothing is cached, so each read sees the file as it is at that moment.
 */
#include "platform/os/win32/Registry.h"

#include "platform/os/win32/Environment.h"

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace Win32 {

namespace {

// Folds only A to Z, independent of the locale; other bytes, such as those of UTF-8 letters, must
// match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char ca = a[i], cb = b[i];
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
    }
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // The carriage return is dropped only at the end: the file is opened in binary mode, so CRLF
    // lines still carry it.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Reads a quoted string at the start of `text`; answers the rest after it.
bool ParseQuoted(std::string_view& text, std::string& out) {
    if (text.empty() || text.front() != '"')
        return false;
    out.clear();
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        // A backslash makes the next character literal, so "a\"b"=x yields a"b and leaves =x in
        // `text`. `text` moves on only when the closing quote is found; on failure `out` may hold
        // a partial string.
        if (c == '\\' && i + 1 < text.size()) {
            out += text[++i];
        } else if (c == '"') {
            text.remove_prefix(i + 1);
            return true;
        } else {
            out += c;
        }
    }
    return false;
}

bool ParseData(std::string_view data, RegistryValue& value) {
    data = Trim(data);
    if (data.size() > 6 && EqualsNoCase(data.substr(0, 6), "dword:")) {
        std::string digits(data.substr(6));
        // At most eight hex digits, so the number fits 32 bits: 00000514 gives 1300. The character
        // check matters because strtoul would also take signs, blanks and a 0x prefix.
        if (digits.empty() || digits.size() > 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        value.type = REG_DWORD;
        value.dword = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
        value.text.clear();
        return true;
    }
    std::string text;
    // Anything but blanks after the closing quote makes the data invalid. `value` is written only
    // once parsing has succeeded.
    if (!ParseQuoted(data, text) || !Trim(data).empty())
        return false;
    value.type = REG_SZ;
    value.dword = 0;
    value.text = std::move(text);
    return true;
}

}  // namespace

std::string RegistryFolder() {
    std::string folder = EnvironmentText("QN_REGISTRY_DIR");
    if (!folder.empty())
        return folder;
    std::string config = UserConfigFolder();
    return config.empty() ? "" : config + "/dorvainsashgrove";
}

std::string RegistryHiveFile(RegistryHive hive) {
    std::string folder = RegistryFolder();
    if (folder.empty())
        return "";
    return folder + (hive == RegistryHive::LocalMachine ? "/LocalMachine.reg" : "/CurrentUser.reg");
}

bool ReadRegistryValue(RegistryHive hive, const std::string& keyPath, const std::string& valueName,
                       RegistryValue& value) {
    std::string path = RegistryHiveFile(hive);
    if (path.empty())
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bool inKey = false;
    std::string line;
    while (std::getline(file, line)) {
        std::string_view text = Trim(line);
        if (text.empty() || text.front() == ';' || text.front() == '#')
            continue;
        if (text.front() == '[') {
            // The test for the closing bracket comes first, so a lone "[" never reaches the length
            // subtraction. A header that does not match ends the wanted section.
            inKey = text.back() == ']' && EqualsNoCase(text.substr(1, text.size() - 2), keyPath);
            continue;
        }
        std::string name;
        if (!inKey || !ParseQuoted(text, name) || !EqualsNoCase(name, valueName))
            continue;
        text = Trim(text);
        if (text.empty() || text.front() != '=')
            continue;
        // The first match decides: if its data is malformed the read fails, and later duplicates
        // are not tried.
        return ParseData(text.substr(1), value);
    }
    return false;
}

}  // namespace Win32
