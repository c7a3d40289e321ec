/*
 * Parses a text of sections and key-value lines into two nested maps and answers lookups from one
 * configuration held for the whole program. The constructor feeds the file line by line to
 * ParseLine, which remembers the last header so that the pairs after it land in that section
 * through AddElement. Lookups go the same way down, section first and then key, and fall back to
 * the caller's default. The free functions work on the shared object, so ConfigFileOpen has to
 * come before lookups that should find anything.
 */
#include "online/ConfigFile.h"

#include "platform/os/files/File.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

constexpr size_t FirstLineBuffer = 256;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A line read whole, with its line break, in a block of the hooks; null at the
// end of the file or when out of memory. The buffer starts at 256 bytes and
// doubles, so a long line costs linear work.
char* ReadLine(std::FILE* file) {
    size_t capacity = FirstLineBuffer;
    char* line = static_cast<char*>(ENetworkVexlink::SdkAlloc(capacity));
    if (!line)
        return nullptr;
    size_t length = 0;
    int c = 0;
    while ((c = std::getc(file)) != EOF) {
        // One byte stays free for the terminator: with 256 bytes the block grows once 255
        // characters are held.
        if (length + 1 >= capacity) {
            // The result goes into its own pointer because the failure path still needs the old
            // block to free it.
            char* grown = static_cast<char*>(ENetworkVexlink::SdkRealloc(line, capacity * 2));
            if (!grown) {
                ENetworkVexlink::SdkFree(line);
                return nullptr;
            }
            line = grown;
            capacity *= 2;
        }
        line[length++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    // Only a read that got no character ends the file; a last line without a line break has a
    // length and is returned.
    if (length == 0) {
        ENetworkVexlink::SdkFree(line);
        return nullptr;
    }
    line[length] = '\0';
    return line;
}

// The header's name when the line is a header ("[" after blanks, a "]" later).
bool ParseHeader(std::string_view line, std::string_view& name) {
    size_t at = 0;
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    if (at == line.size() || line[at] != '[')
        return false;
    const size_t close = line.find(']', at + 1);
    if (close == std::string_view::npos)
        return false;
    // For "  [net] x" the bracket is at 2 and the close at 6, so the name is the 3 characters from
    // 3, "net". "[]" gives an empty name and still counts as a header.
    name = line.substr(at + 1, close - at - 1);
    return true;
}

// Key and value when the line holds "=": the value ends at a line feed or a
// carriage return and loses its trailing blanks and tabs.
bool ParseKeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    // Only the first "=" splits, so "a=b=c" gives the key "a" and the value "b=c".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    key = line.substr(0, equals);
    value = line.substr(equals + 1);
    // The line break must go before the blanks are trimmed, otherwise it would be the last
    // character and stop the trimming.
    const size_t end = value.find_first_of("\r\n");
    if (end != std::string_view::npos)
        value = value.substr(0, end);
    while (!value.empty() && IsBlank(value.back()))
        value.remove_suffix(1);
    return true;
}

// Text of `size` bytes or more is cut to size - 1, shorter text is padded with zeros to the end of
// the buffer, and null copies as empty text.
void CopyBounded(const char* text, char* buffer, size_t size) {
    if (size == 0)
        return;
    std::strncpy(buffer, text ? text : "", size);
    buffer[size - 1] = '\0';
}

clConfigFile* g_configFile = nullptr;

}  // namespace

clSection::clSection(const char* name) {
    CopyBounded(name, m_name, sizeof m_name);
}

bool clSection::GetString(const char* key, const char* defaultValue, char* buffer, size_t size) const {
    const auto it = find(ExtAlloc::string(key ? key : ""));
    // A key whose slot holds a null pointer counts as missing.
    const bool found = it != end() && it->second;
    CopyBounded(found ? it->second->GetValue().c_str() : defaultValue, buffer, size);
    return found;
}

int32_t clSection::GetValue(const char* key, int32_t defaultValue) const {
    const auto it = find(ExtAlloc::string(key ? key : ""));
    if (it == end() || !it->second || it->second->GetValue().empty())
        return defaultValue;
    const char* text = it->second->GetValue().c_str();
    while (IsBlank(*text))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    int64_t number = 0;
    // One above the largest int32, 2147483648, which is exactly the magnitude of the smallest
    // int32.
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; *text >= '0' && *text <= '9'; ++text) {
        number = number * 10 + (*text - '0');
        // Clamping after each digit keeps the 64-bit product from overflowing however many digits
        // follow.
        if (number > limit)
            number = limit;
    }
    if (negative)
        return static_cast<int32_t>(-number);
    // "3000000000" is held at 2147483648 and comes back as 2147483647, while "-3000000000" gives
    // -2147483648 above.
    return static_cast<int32_t>(number < limit ? number : limit - 1);
}

bool clSection::Add(const char* key, const char* value) {
    const ExtAlloc::string name(key ? key : "");
    const auto it = find(name);
    if (it != end() && it->second) {
        it->second->SetValue(value ? value : "");
        return true;
    }
    clElement* element = new clElement(value ? value : "");
    if (!element)
        return false;
    // A key already present with a null element gets the new one in its slot instead of a second
    // insertion.
    if (it != end())
        it->second = element;
    else
        emplace(name, element);
    return true;
}

clConfigFile::clConfigFile(const char* path) {
    if (!path)
        return;
    std::FILE* file = std::fopen(Files::ResolvePath(path).c_str(), "r");
    if (!file)
        return;
    // Running out of memory also ends the loop; the lines parsed before it are kept.
    while (char* line = ReadLine(file)) {
        ParseLine(line);
        ENetworkVexlink::SdkFree(line);
    }
    std::fclose(file);
}

void clConfigFile::ParseLine(const char* text) {
    if (!text || text[0] == '#')
        return;
    const std::string_view line(text);
    std::string_view name;
    // Headers are tried before pairs, so "[a=b]" opens a section named "a=b" and adds no key.
    if (ParseHeader(line, name)) {
        if (name.size() > clSection::MaxNameLength) {
            ++m_overlongLines;
            // Without a current section the following pairs are dropped until the next header,
            // rather than joining the section before.
            m_currentSection.clear();
            return;
        }
        m_currentSection.assign(name.data(), name.size());
        const auto it = find(m_currentSection);
        if (it != end() && it->second)
            return;  // a repeated header goes on filling the section read before
        // If this gives null, the slot stays null and AddElement tries again at the section's
        // first pair.
        clSection* section = new clSection(m_currentSection.c_str());
        if (it != end())
            it->second = section;
        else
            emplace(m_currentSection, section);
        return;
    }
    std::string_view key;
    std::string_view value;
    if (!ParseKeyValue(line, key, value) || m_currentSection.empty())
        return;
    if (key.size() > MaxKeyLength || value.size() > MaxValueLength) {
        ++m_overlongLines;
        return;
    }
    // The views point into the line and are not terminated, so they are copied before being passed
    // as C strings.
    const ExtAlloc::string keyText(key.data(), key.size());
    const ExtAlloc::string valueText(value.data(), value.size());
    AddElement(m_currentSection.c_str(), keyText.c_str(), valueText.c_str());
}

const clSection* clConfigFile::FindSection(const char* name) const {
    const auto it = find(ExtAlloc::string(name ? name : ""));
    return it == end() ? nullptr : it->second;
}

bool clConfigFile::GetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                             size_t size) const {
    if (const clSection* found = FindSection(section))
        return found->GetString(key, defaultValue, buffer, size);
    CopyBounded(defaultValue, buffer, size);
    return false;
}

int32_t clConfigFile::GetValue(const char* section, const char* key, int32_t defaultValue) const {
    const clSection* found = FindSection(section);
    return found ? found->GetValue(key, defaultValue) : defaultValue;
}

// Null names become empty ones. The length limits and the rule against an empty section are
// applied in ParseLine, not here.
bool clConfigFile::AddElement(const char* section, const char* key, const char* value) {
    const ExtAlloc::string name(section ? section : "");
    auto it = find(name);
    if (it == end() || !it->second) {
        clSection* created = new clSection(name.c_str());
        if (!created)
            return false;
        if (it == end())
            it = emplace(name, created).first;
        else
            it->second = created;
    }
    return it->second->Add(key, value);
}

bool ConfigFileOpen(const char* path) {
    // The old configuration goes first, so it is lost even when the new one cannot be allocated.
    ConfigFileClose();
    g_configFile = new clConfigFile(path);
    return g_configFile != nullptr;
}

bool ConfigFileGetString(const char* section, const char* key, const char* defaultValue, char* buffer, size_t size) {
    return g_configFile && g_configFile->GetString(section, key, defaultValue, buffer, size);
}

int32_t ConfigFileGetValue(const char* section, const char* key, int32_t defaultValue) {
    return g_configFile ? g_configFile->GetValue(section, key, defaultValue) : 0;
}

int32_t ConfigFileGetOverlongLineCount() {
    return g_configFile ? g_configFile->GetOverlongLineCount() : 0;
}

void ConfigFileClose() {
    delete g_configFile;
    // Clearing the pointer lets a second close do nothing and makes later lookups see no
    // configuration.
    g_configFile = nullptr;
}
