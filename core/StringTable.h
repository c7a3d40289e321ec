#pragma once

// The GUI's string tables: the text of a key ("NetworkVexlink/ErrorUnknown")
// in the current language, for the GUI and the other subsystems. The GUI
// engine makes the access first of its parts (CStringTableAccess) and hands
// it over; tests may hand over their own. Without an access every key
// answers null and IsStringTableLoaded false. Texts belong to the tables;
// callers copy them.
namespace QN {
class ITextSet;
}

namespace EGUIX {

class IStringTableAccess {
public:
    // The key's text, or null for an unknown key.
    virtual const char* GetText(const char* key) = 0;

protected:
    ~IStringTableAccess() = default;
};

// The engine's access: the text group "InGame" of the language ("en" when
// none is given), read while the process's current folder is the data path.
// A group that cannot be read is logged once; the access then holds nothing
// and every key answers null. Made and destroyed by the engine; installs
// itself while it lives (unless another access is installed).
class CStringTableAccess final : public IStringTableAccess {
public:
    // Null while none exists.
    static CStringTableAccess* GetInstance();
    // Nothing when one exists.
    static void Create(const char* dataPath, const char* language);
    static void Destroy();

    const char* GetText(const char* key) override;

private:
    CStringTableAccess(const char* dataPath, const char* language);
    ~CStringTableAccess();
    CStringTableAccess(const CStringTableAccess&) = delete;
    CStringTableAccess& operator=(const CStringTableAccess&) = delete;

    QN::ITextSet* m_texts = nullptr;
};

// The tables' owner hands them over (null takes them back); not owned here.
void SetStringTableAccess(IStringTableAccess* access);
// The key's text; null for a null or unknown key or without tables.
const char* GetStringTableText(const char* key);
bool IsStringTableLoaded();

}  // namespace EGUIX
