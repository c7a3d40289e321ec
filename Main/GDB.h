#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/FieldTable.h"
#include "core/Object.h"

// The options database: the user's settings as a tree of named entries
// addressed by backslash paths ("Config\Display\Resolution"). Entries are
// values (32-bit floats), texts and nested lists; names within a list are
// unique and ordered byte-wise. A list owns its entries.
//
// Nothing here throws or logs. A missing entry, or one of another class,
// reads as 0.0, an empty text or null; setting through a name that holds an
// entry of another class replaces that entry.
namespace GDB {

class CValue : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x93BCC6F3;

    CValue() = default;
    explicit CValue(float value) : m_value(value) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    float Get() const { return m_value; }
    void Set(float value) { m_value = value; }

private:
    float m_value = 0.0f;
};

class CString : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0xAA9646F3;

    CString() = default;
    explicit CString(std::string text) : m_text(std::move(text)) {}
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    const std::string& Get() const { return m_text; }
    void Set(std::string text) { m_text = std::move(text); }

private:
    std::string m_text;
};

// One entry of a list as its field table describes it: {name, object}.
struct CListElement {
    CListElement() = default;
    CListElement(std::string elementName, QN::IObject* elementObject)
        : name(std::move(elementName)), object(elementObject) {}
    CListElement(CListElement&& other) noexcept;
    CListElement& operator=(CListElement&& other) noexcept;
    ~CListElement();

    std::string name;
    QN::IObject* object = nullptr;  // owned
};

class CList : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x5070AAC3;
    using Entries = std::map<std::string, CListElement>;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();
    // The table of "GDB.bin": the whole root list as one structure named "Data".
    static const QN::CFieldInfo* GetFileRootTable();

    bool HasEntry(const std::string& name) const;
    // The entry object; null when there is none.
    QN::IObject* GetEntry(const std::string& name) const;
    float GetValue(const std::string& name) const;
    std::string GetString(const std::string& name) const;
    // The nested list; null for a missing entry or one of another class.
    CList* GetList(const std::string& name) const;
    void SetValue(const std::string& name, float value);
    void SetString(const std::string& name, const std::string& text);
    // A new empty list stored under the name, replacing what was there.
    CList* AddList(const std::string& name);
    // Removes every entry.
    void Clear();
    // Takes over the other list's entries under names this list does not hold;
    // the others stay in the other list.
    void TakeMissing(CList& other);

    // True when every list on the path exists and the last holds an entry of the last name.
    bool ExistsByPath(const char* path) const;
    float GetValueByPath(const char* path) const;
    std::string GetStringByPath(const char* path) const;
    // Create every missing list on the way.
    void SetValueByPath(const char* path, float value);
    void SetStringByPath(const char* path, const std::string& text);

    const Entries& GetEntries() const { return m_data.entries; }

    // The stored list member: the entries and the element being read.
    struct CListData {
        Entries entries;
        std::unique_ptr<CListElement> pending;
    };

private:
    // The list that holds the path's last name and that name; null when a list on the way is missing.
    const CList* FindParent(const char* path, std::string& last) const;
    CList* MakeParent(const char* path, std::string& last);
    void Store(const std::string& name, QN::IObject* object);

    CListData m_data;
};

}  // namespace GDB
