#pragma once

#include "online/ExtAlloc.h"
#include "online/PointerMap.h"

#include <cstddef>
#include <cstdint>

// A small text configuration of sections and key-value pairs (the online
// session's "config.ini"). Format, line by line:
//   "#" in the first column      a comment ("  #" is not one);
//   blanks, "[", name, "]"       a section header: the name up to the first
//                                "]", untrimmed; the rest of the line ignored;
//   key "=" value                the key before the first "=" as it stands,
//                                the value up to the line's end with its
//                                leading blanks kept, trailing blanks and tabs cut;
//   anything else                ignored.
// Names and keys compare exactly (case counts). Key-value lines before the
// first header or under an empty name are ignored. A header repeated later
// adds its keys to the section already read. A name or key over 127 bytes or
// a value over 1,023 bytes makes its line ignored (a header so long makes the
// keys under it ignored too); such lines are counted. Lines of any length are
// read whole. Every block comes from the library's allocation hooks; nothing
// throws and nothing is reported for a missing file or a malformed line.

// One value.
class clElement : public virtual ExtAlloc::OverrideAllocOperators {
public:
    explicit clElement(const char* value) : m_value(value) {}
    const ExtAlloc::string& GetValue() const { return m_value; }
    void SetValue(const char* value) { m_value = value; }

private:
    ExtAlloc::string m_value;
};

// The elements of one section by key.
class clSection : public clPointerMap<ExtAlloc::string, clElement*> {
public:
    static constexpr size_t MaxNameLength = 127;

    explicit clSection(const char* name);

    const char* GetName() const { return m_name; }
    // Copies the key's value, or `defaultValue` when the key is missing, into
    // `buffer`: at most `size` bytes, the last byte of the buffer always NUL.
    // Answers whether the key was found. Size 0 leaves the buffer untouched.
    bool GetString(const char* key, const char* defaultValue, char* buffer, size_t size) const;
    // `defaultValue` for a missing key or an empty value; else the value's
    // leading decimal number (after blanks, with an optional sign, held to
    // the int32 range), 0 when it has no digits.
    int32_t GetValue(const char* key, int32_t defaultValue) const;
    // Replaces the key's value or adds the key. False when out of memory.
    bool Add(const char* key, const char* value);

private:
    char m_name[MaxNameLength + 1] = {};
};

// The sections of one file by name.
class clConfigFile : public clPointerMap<ExtAlloc::string, clSection*> {
public:
    static constexpr size_t MaxKeyLength = 127;
    static constexpr size_t MaxValueLength = 1023;

    // Reads the file (in text mode) when `path` is not null; a file that
    // cannot be opened leaves the configuration empty.
    explicit clConfigFile(const char* path);

    // As clSection::GetString; a missing section copies the default and answers false.
    bool GetString(const char* section, const char* key, const char* defaultValue, char* buffer, size_t size) const;
    // As clSection::GetValue; a missing section answers the default.
    int32_t GetValue(const char* section, const char* key, int32_t defaultValue) const;
    // Adds to the named section, making it when it does not exist.
    bool AddElement(const char* section, const char* key, const char* value);
    // Lines ignored because a name, key or value was too long.
    int32_t GetOverlongLineCount() const { return m_overlongLines; }
    // Parses one line of the file (the line break, if any, included).
    void ParseLine(const char* line);

private:
    const clSection* FindSection(const char* name) const;

    ExtAlloc::string m_currentSection;
    int32_t m_overlongLines = 0;
};

// The one current configuration of the program.
// Replaces the current configuration by the file's; false only when out of
// memory (a missing file gives an empty configuration and true).
bool ConfigFileOpen(const char* path);
// False and the buffer untouched without a configuration; else clConfigFile::GetString.
bool ConfigFileGetString(const char* section, const char* key, const char* defaultValue, char* buffer, size_t size);
// 0 without a configuration (not the default); else clConfigFile::GetValue.
int32_t ConfigFileGetValue(const char* section, const char* key, int32_t defaultValue);
// Lines of the current configuration's file ignored for length; 0 without one.
int32_t ConfigFileGetOverlongLineCount();
// Destroys the current configuration.
void ConfigFileClose();
