#pragma once

#include "online/ExtAlloc.h"

#include <cstdint>

// Kinds of the elements of a value list (the type number of clData).
enum clDataType : uint32_t {
    CLDATA_STR = 1,     // clDataStr: a text, owned
    CLDATA_BIN = 2,     // clDataBin: a byte vector, owned
    CLDATA_LIST = 3,    // clDataList: nested elements, owned
    CLDATA_LONG = 4,    // clDataLong: a received 32-bit integer
    CLDATA_STRREF = 5,  // clDataStrRef: a text kept elsewhere
    CLDATA_REF = 6,     // clDataRef: an element kept elsewhere
};

// An element of a value list (online/DataList.h). The debug texts append to
// `text` or write to the standard output; `Size` is the text length without
// its NUL, the byte count, 4 for an integer, or a list's sum.
class clData : public virtual ExtAlloc::OverrideAllocOperators {
public:
    explicit clData(uint32_t type) : m_type(type) {}
    virtual ~clData() = default;

    virtual void AppendIndented(ExtAlloc::string& text, uint32_t indent) const = 0;
    virtual void AppendIndentedTree(ExtAlloc::string& text, uint32_t indent) const = 0;
    // The compact text of the element.
    virtual void AppendText(ExtAlloc::string& text) const = 0;
    // The compact text on the standard output.
    virtual void Print() const = 0;
    virtual uint32_t Size() const = 0;

    uint32_t GetType() const { return m_type; }

protected:
    clData(const clData&) = default;
    clData& operator=(const clData&) = default;

private:
    uint32_t m_type;
};

// A text (kind 1).
class clDataStr : public clData {
public:
    clDataStr() : clData(CLDATA_STR) {}
    explicit clDataStr(const char* text) : clData(CLDATA_STR), m_text(text ? text : "") {}

    void AppendIndented(ExtAlloc::string& text, uint32_t indent) const override;
    void AppendIndentedTree(ExtAlloc::string& text, uint32_t indent) const override;
    void AppendText(ExtAlloc::string& text) const override;
    void Print() const override;
    uint32_t Size() const override;

    const ExtAlloc::string& Text() const { return m_text; }
    ExtAlloc::string& Text() { return m_text; }

private:
    ExtAlloc::string m_text;
};

// A byte vector (kind 2).
class clDataBin : public clData {
public:
    clDataBin() : clData(CLDATA_BIN) {}

    void AppendIndented(ExtAlloc::string& text, uint32_t indent) const override;
    void AppendIndentedTree(ExtAlloc::string& text, uint32_t indent) const override;
    void AppendText(ExtAlloc::string& text) const override;
    void Print() const override;
    uint32_t Size() const override;
    // Copies the bytes when `size` holds at least all of them; `size` is set
    // to the byte count either way, and a too small buffer answers false.
    virtual bool CopyOut(void* buffer, uint32_t& size) const;
    // Replaces the contents by a copy of the bytes.
    virtual void Assign(const void* bytes, uint32_t size);

    const ExtAlloc::vector<uint8_t>& Bytes() const { return m_bytes; }
    ExtAlloc::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    ExtAlloc::vector<uint8_t> m_bytes;
};

// A received 32-bit integer (kind 4): its bytes in network order and its value.
class clDataLong : public clData {
public:
    // From the four bytes as they arrived.
    explicit clDataLong(const uint8_t* bytes);

    void AppendIndented(ExtAlloc::string& text, uint32_t indent) const override;
    void AppendIndentedTree(ExtAlloc::string& text, uint32_t indent) const override;
    void AppendText(ExtAlloc::string& text) const override;
    void Print() const override;
    uint32_t Size() const override;

    const uint8_t* Raw() const { return m_raw; }
    int32_t Value() const { return m_value; }

private:
    uint8_t m_raw[4];
    int32_t m_value;
};

// A text kept elsewhere (kind 5); the caller keeps it alive.
class clDataStrRef : public clData {
public:
    explicit clDataStrRef(const char* text) : clData(CLDATA_STRREF), m_text(text) {}

    void AppendIndented(ExtAlloc::string& text, uint32_t indent) const override;
    void AppendIndentedTree(ExtAlloc::string& text, uint32_t indent) const override;
    void AppendText(ExtAlloc::string& text) const override;
    void Print() const override;
    uint32_t Size() const override;

    const char* Text() const { return m_text; }

private:
    const char* m_text;
};

// An element kept elsewhere (kind 6); every operation but the destructor goes
// to the target. The caller keeps the target alive.
class clDataRef : public clData {
public:
    explicit clDataRef(clData* target) : clData(CLDATA_REF), m_target(target) {}

    void AppendIndented(ExtAlloc::string& text, uint32_t indent) const override;
    void AppendIndentedTree(ExtAlloc::string& text, uint32_t indent) const override;
    void AppendText(ExtAlloc::string& text) const override;
    void Print() const override;
    uint32_t Size() const override;

    clData* Target() const { return m_target; }

private:
    clData* m_target;
};
