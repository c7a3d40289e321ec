#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QN {

class IIDManager;
class CIDManagerEx;

// One loaded set of texts. A key is a file's base name, "/" and a text's id
// inside the file ("NetworkBasics/MessageKickedByHost"), without regard to
// case. Texts are owned by the set and live until it is destroyed; a missing
// key or id answers null and the caller decides what to show.
class ITextSet {
public:
    virtual ~ITextSet() = default;
    virtual void Destroy() = 0;
    // The text stored under the id; null for id 0, an unknown id or no text.
    virtual const char* GetText(uint32_t id) const = 0;
    virtual const char* GetTextByKey(const char* key) const = 0;
    // Gives the target key a copy of the source key's text; nothing when the target is unknown.
    virtual void CopyText(const char* targetKey, const char* sourceKey) = 0;
    // Loads one text file and takes from it the keys this set has no text for.
    virtual void MergeFromFile(const char* path) = 0;
    virtual IIDManager* GetKeyTable() = 0;
};

// The text service: knows the language and loads sets from "text\<language>\<set>\".
// Texts missing in the language come from the fallback language: English,
// or German when the language is English. A listed file that cannot be
// opened or read throws QN::CFileException (kind 3 for a malformed file).
class IText {
public:
    virtual ~IText() = default;
    virtual void Destroy() = 0;
    // Keeps the first two characters lower-cased; null or empty gives "en".
    virtual void SetLanguage(const char* code) = 0;
    // A set made from the file named by the language code (empty when there is none).
    virtual ITextSet* CreateTextSet() = 0;
    // The named set in the language, filled from the fallback; null for a null or empty name.
    virtual ITextSet* LoadTextSet(const char* setName) = 0;
    // A set made from one file, filled from a second.
    virtual ITextSet* LoadTextSetFromFiles(const char* file, const char* fallbackFile) = 0;
};

// The text set: keys in an ID manager of its own, texts as heap copies by key id.
class CTextSet : public ITextSet {
public:
    // Longest key, in characters.
    static constexpr size_t MaxKeyLength = 1023;

    // A set of the named folder in the language; null language or name for a set made from a file.
    CTextSet(const char* language, const char* setName, const char* filePath);
    ~CTextSet() override;
    CTextSet(const CTextSet&) = delete;
    CTextSet& operator=(const CTextSet&) = delete;

    void Destroy() override;
    const char* GetText(uint32_t id) const override;
    const char* GetTextByKey(const char* key) const override;
    void CopyText(const char* targetKey, const char* sourceKey) override;
    void MergeFromFile(const char* path) override;
    IIDManager* GetKeyTable() override;

    // Reads the set's folder (or its one file). With `silentMiss` a missing
    // file leaves the set empty instead of throwing.
    void Load(bool silentMiss = false);
    // Takes every text of `other` whose key has no text here.
    void FillFrom(const CTextSet& other);

private:
    friend struct CTextFileReader;

    // Reads one text file, its keys prefixed with `prefix`.
    void ReadFile(const char* path, const char* prefix, uint32_t mode);
    // The slot for the text of an element: null to skip the element.
    char** SlotFor(const char* id, const char* value);
    uint32_t FindKey(const char* key) const;
    // The text slot of an id, made (null) when the list is shorter.
    char*& TextSlot(uint32_t id);

    char m_language[3] = {};
    char* m_setName = nullptr;   // lower-cased, owned
    char* m_filePath = nullptr;  // as given (paths outside the mounts keep their case), owned
    CIDManagerEx* m_keys;
    std::vector<char*> m_texts;  // owned heap texts by id; entry 0 unused
    const char* m_prefix = "";   // key prefix of the file being read
};

// The text service; starts in English.
class CText : public IText {
public:
    static CText* Create();

    void Destroy() override;
    void SetLanguage(const char* code) override;
    ITextSet* CreateTextSet() override;
    ITextSet* LoadTextSet(const char* setName) override;
    ITextSet* LoadTextSetFromFiles(const char* file, const char* fallbackFile) override;

    const char* GetLanguage() const { return m_language; }

private:
    CText() = default;

    char m_language[3] = {'e', 'n', '\0'};
};

}  // namespace QN
