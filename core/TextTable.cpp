/*
 * Loads sets of texts from XML files and finds them by key or numeric id. CText chooses the files
 * and builds a CTextSet, whose Load runs ReadFile; there the XML serializer calls back through
 * CTextFileReader into SlotFor to get the place for an element's text. The key manager turns
 * lower-cased keys into ids, and m_texts holds the heap copies at those ids. FillFrom closes the
 * gaps of one set with the texts of another, which is how fallbacks work.
 */
#include "core/ReleasePtr.h"
#include "core/TextTable.h"

#include "core/Exception.h"
#include "core/FieldTable.h"
#include "core/FileStreamEx.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/StreamOpenMode.h"
#include "core/TextFunctions.h"
#include "core/TypeHandler.h"
#include "core/ValueConversions.h"
#include "core/XmlSerializer.h"
#include "core/XmlSimpleHandler.h"

#include <cstring>
#include <memory>

namespace QN {

namespace {

char* LowerDup(const char* text) {
    if (!text)
        return nullptr;
    char* copy = StrDup(text);
    StrToLower(copy);
    return copy;
}

// Joins prefix and id into a lower-cased key, cut at MaxKeyLength. Storing from a file and
// searching both go through here, so keys are folded and cut alike on both sides.
void LowerKey(char (&key)[CTextSet::MaxKeyLength + 1], const char* prefix, const char* id) {
    StrCopy(key, sizeof key, prefix);
    StrAppend(key, sizeof key, id);
    StrToLower(key);
}

}  // namespace

// The one-row field table a text file is read through: every "string"
// element becomes the text slot of its key.
struct CTextFileReader {
    CTextSet* set;

    static void* AddElement(void*) { return nullptr; }
    static void* AddElementWithAttributes(void* container, const CXmlAttributeTable* attributes) {
        // The container is the reader that ReadFile passes to DeserializeStruct, and it leads back
        // to the set being filled.
        auto* reader = static_cast<CTextFileReader*>(container);
        return reader->set->SlotFor(FindValueByName(*attributes, "id"), FindValueByName(*attributes, "value"));
    }
    // The iteration callbacks present an empty list, so this table serves for reading only.
    static void* CreateIterator(void*) { return nullptr; }
    static bool Next(void*) { return false; }
    static void* Current(void*) { return nullptr; }
    static void DestroyIterator(void*) {}
    static uint32_t Size(const void*) { return 0; }

    static const CFieldInfo* Table() {
        static const CFieldListHandler list = {
            AddElement, AddElementWithAttributes, CreateIterator, Next, Current, DestroyIterator, nullptr, Size,
        };
        static const CFieldInfo table[] = {
            CFieldInfo::Member("string", 0, sizeof(char*), &StringFieldHandler, &list),
            CFieldInfo::End(),
        };
        return table;
    }
};

CTextSet::CTextSet(const char* language, const char* setName, const char* filePath)
    : m_setName(LowerDup(setName)), m_filePath(StrDup(filePath)), m_keys(CIDManagerEx::Create()) {
    StrCopy(m_language, sizeof m_language, language);
    StrToLower(m_language);
}

CTextSet::~CTextSet() {
    for (char* text : m_texts)
        Free(text);
    m_keys->Release();
    Free(m_setName);
    Free(m_filePath);
}

void CTextSet::Destroy() {
    delete this;
}

// Id 0 needs no test of its own: SlotFor, CopyText and FillFrom all skip it, so entry 0 stays
// null.
const char* CTextSet::GetText(uint32_t id) const {
    return id < m_texts.size() ? m_texts[id] : nullptr;
}

const char* CTextSet::GetTextByKey(const char* key) const {
    return GetText(FindKey(key));
}

uint32_t CTextSet::FindKey(const char* key) const {
    char lower[MaxKeyLength + 1];
    LowerKey(lower, "", key);
    return m_keys->GetIDByName(lower);
}

void CTextSet::CopyText(const char* targetKey, const char* sourceKey) {
    uint32_t target = FindKey(targetKey);
    if (target == 0)
        return;
    // The copy is made before the old text is freed, since both keys may name the same text. A
    // source without a text gives a null copy, which clears the target.
    char* copy = StrDup(GetTextByKey(sourceKey));
    char*& slot = TextSlot(target);
    Free(slot);
    slot = copy;
}

void CTextSet::MergeFromFile(const char* path) {
    // The file goes into a set of its own first, so texts already here win and a load that throws
    // leaves this set unchanged. With a null path Load returns at once and nothing is added.
    auto other = std::make_unique<CTextSet>(nullptr, nullptr, path);
    other->Load();
    FillFrom(*other);
}

IIDManager* CTextSet::GetKeyTable() {
    return m_keys;
}

void CTextSet::Load(bool silentMiss) {
    // A file path takes precedence over a folder, and its keys get no prefix.
    if (m_filePath) {
        ReadFile(m_filePath, "", silentMiss ? OpenMode::ReadExistingSilent : OpenMode::ReadExisting);
        return;
    }
    if (!m_setName)
        return;
    char folder[512];
    StrFormat(folder, sizeof folder, "text\\%s\\%s\\", m_language, m_setName);
    FileNameSet names;
    CFileSystemMgr::CreateInstance()->FindFiles(names, folder, IFileSystem::FindNoFolders);
    for (const std::string& name : names) {
        // A bare ".xml" is passed over, and more than 4 characters also keep the subtraction from
        // wrapping.
        if (name.size() <= 4 || !StrEqualNoCase(name.c_str() + name.size() - 4, ".xml"))
            continue;
        char prefix[MaxKeyLength + 1];
        // "NetworkBasics.xml" has 17 characters; the first 13 and the "/" give the prefix
        // "networkbasics/".
        StrCopy(prefix, sizeof prefix, name.c_str(), name.size() - 4);
        StrAppend(prefix, sizeof prefix, "/");
        StrToLower(prefix);
        char path[1024];
        StrFormat(path, sizeof path, "%s%s", folder, name.c_str());
        ReadFile(path, prefix, OpenMode::ReadExisting);
    }
}

void CTextSet::ReadFile(const char* path, const char* prefix, uint32_t mode) {
    CFileStreamEx stream;
    if (!stream.Open(path, mode))
        return;
    // SlotFor reads this while the serializer runs below. The pointer is borrowed, for folders
    // from a buffer local to Load, so it is set back to "" on success and on an exception alike.
    m_prefix = prefix;
    CTextFileReader reader{this};
    TReleasePtr<IXmlSerializer> serializer(CXmlSerializer::Create(false));
    bool ok = false;
    try {
        ok = serializer->DeserializeStruct(&stream, &reader, CTextFileReader::Table());
    } catch (...) {
        m_prefix = "";
        throw;
    }
    m_prefix = "";
    // Texts taken before the failure are not removed here; the loading methods of CText drop the
    // whole set when this throws.
    if (!ok)
        throw CFileException(CFileException::KindInvalid, path);
}

char** CTextSet::SlotFor(const char* id, const char* value) {
    if (!id || !*id)
        return nullptr;
    char key[MaxKeyLength + 1];
    LowerKey(key, m_prefix, id);
    // Stays 0 for an element without a value attribute, the same number FillFrom passes to AddID.
    uint32_t number = 0;
    if (value)
        FromText(value, number);
    uint32_t slot = 0;
    try {
        slot = m_keys->AddID(key, number);
    } catch (const CInvalidIDException&) {
        Log("Text table: \"%s\" cannot take the value %u (taken or out of range), text skipped\n", key, number);
        return nullptr;
    }
    if (slot == 0)
        return nullptr;
    // Points into m_texts, so it holds only until TextSlot next grows the list; the text must be
    // stored before another element asks for a slot.
    return &TextSlot(slot);
}

char*& CTextSet::TextSlot(uint32_t id) {
    // Ids may leave gaps: with 3 entries, id 7 grows the list to 8, and entries 3 to 7 start as
    // null.
    if (id >= m_texts.size())
        m_texts.resize(id + 1, nullptr);
    return m_texts[id];
}

void CTextSet::FillFrom(const CTextSet& other) {
    for (uint32_t id = 1; id < other.m_texts.size(); ++id) {
        const char* text = other.m_texts[id];
        if (!text)
            continue;
        // The same key can have different ids in the two sets, so the name links them: a text at
        // id 5 there may belong in slot 2 here. Keys without a text there were skipped above and
        // are not added.
        uint32_t mine = m_keys->AddID(other.m_keys->GetNameByID(id), 0);
        if (mine == 0)
            continue;
        char*& slot = TextSlot(mine);
        if (!slot)
            slot = StrDup(text);
    }
}

CText* CText::Create() {
    return new CText();
}

void CText::Destroy() {
    delete this;
}

void CText::SetLanguage(const char* code) {
    if (!code || !*code)
        code = "en";
    // The 3-byte buffer does the shortening: "German" becomes "Ge" here and "ge" below.
    StrCopy(m_language, sizeof m_language, code);
    StrToLower(m_language);
}

ITextSet* CText::CreateTextSet() {
    // The language code itself is the file path here, for instance "en".
    auto set = std::make_unique<CTextSet>(nullptr, nullptr, m_language);
    set->Load(true);
    return set.release();
}

ITextSet* CText::LoadTextSet(const char* setName) {
    if (!setName || !*setName)
        return nullptr;
    const char* fallback = StrEqualNoCase(m_language, "en") ? "de" : "en";
    // The set's own language is loaded first, because FillFrom writes only into empty slots. Until
    // release() the unique_ptr frees the set if a load throws.
    auto set = std::make_unique<CTextSet>(m_language, setName, nullptr);
    set->Load();
    auto other = std::make_unique<CTextSet>(fallback, setName, nullptr);
    other->Load();
    set->FillFrom(*other);
    return set.release();
}

ITextSet* CText::LoadTextSetFromFiles(const char* file, const char* fallbackFile) {
    auto set = std::make_unique<CTextSet>(nullptr, nullptr, file);
    set->Load();
    set->MergeFromFile(fallbackFile);
    return set.release();
}

}  // namespace QN
