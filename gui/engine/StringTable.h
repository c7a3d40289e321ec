#pragma once

// The GUI's string tables as the other subsystems reach them: the text of a
// key ("NetworkVexlink/ErrorUnknown") in the current language. Until the GUI
// engine hands its tables over, there are none: every key answers null and
// IsStringTableLoaded false. Texts belong to the tables; callers copy them.
namespace EGUIX {

class IStringTableAccess {
public:
    // The key's text, or null for an unknown key.
    virtual const char* GetText(const char* key) = 0;

protected:
    ~IStringTableAccess() = default;
};

// The tables' owner hands them over (null takes them back); not owned here.
void SetStringTableAccess(IStringTableAccess* access);
// The key's text; null for a null or unknown key or without tables.
const char* GetStringTableText(const char* key);
bool IsStringTableLoaded();

}  // namespace EGUIX
