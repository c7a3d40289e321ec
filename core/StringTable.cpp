/*
 * Holds the GUI's installed text access and the engine's own implementation of it. Creating the
 * engine's access loads one text group and installs the object if the place is free; key lookups
 * then go through whichever access is installed. The two globals are separate: g_tables owns the
 * engine's object, g_access only borrows.
 */
#include "core/StringTable.h"

#include "core/Exception.h"
#include "core/Log.h"
#include "core/PlatformUtils.h"
#include "core/TextTable.h"

namespace EGUIX {

namespace {

IStringTableAccess* g_access = nullptr;
CStringTableAccess* g_tables = nullptr;

constexpr const char* TextGroup = "InGame";

// Switches the current folder for the lifetime of the object.
class CCurrentFolder {
public:
    explicit CCurrentFolder(const char* path) {
        // Saved before the switch, since the destructor restores this folder even when no path was
        // given.
        QN::GetCurrentDir(m_saved, sizeof m_saved);
        if (path && path[0])
            QN::SetCurrentDir(path);
    }
    ~CCurrentFolder() { QN::SetCurrentDir(m_saved); }
    CCurrentFolder(const CCurrentFolder&) = delete;
    CCurrentFolder& operator=(const CCurrentFolder&) = delete;

private:
    char m_saved[4096] = {};
};

}  // namespace

void SetStringTableAccess(IStringTableAccess* access) {
    g_access = access;
}

const char* GetStringTableText(const char* key) {
    return g_access && key ? g_access->GetText(key) : nullptr;
}

bool IsStringTableLoaded() {
    return g_access != nullptr;
}

CStringTableAccess* CStringTableAccess::GetInstance() {
    return g_tables;
}

void CStringTableAccess::Create(const char* dataPath, const char* language) {
    if (!g_tables)
        g_tables = new CStringTableAccess(dataPath, language);
}

void CStringTableAccess::Destroy() {
    delete g_tables;
    g_tables = nullptr;
}

CStringTableAccess::CStringTableAccess(const char* dataPath, const char* language) {
    QN::CText* text = QN::CText::Create();
    text->SetLanguage(language && language[0] ? language : "en");
    try {
        // Lives only inside the try block, so the old folder is back before the handler logs, as
        // well as after a successful load.
        CCurrentFolder folder(dataPath);
        m_texts = text->LoadTextSet(TextGroup);
    } catch (const QN::CException& exception) {
        char message[512] = {};
        exception.GetMessage(message, sizeof message);
        QN::Log("The GUI's texts \"%s\" could not be loaded: %s\n", TextGroup, message);
    }
    text->Destroy();
    // Reached after a failed load too, so IsStringTableLoaded can be true while each key answers
    // null.
    if (!g_access)
        g_access = this;
}

CStringTableAccess::~CStringTableAccess() {
    // Another access may have been installed meanwhile; that one must stay.
    if (g_access == this)
        g_access = nullptr;
    if (m_texts)
        m_texts->Destroy();
}

const char* CStringTableAccess::GetText(const char* key) {
    return m_texts && key ? m_texts->GetTextByKey(key) : nullptr;
}

}  // namespace EGUIX
