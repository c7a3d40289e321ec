#pragma once

#include "online/ExtAlloc.h"

#include <cstddef>
#include <cstdint>

class clDataList;

// The answer to one ladder request: named columns (with an attribute text
// each) and rows of value texts, from which the game reads the fields of the
// selected row by column name. Every operation answers one of the codes.
class CLadderResults : public clExtalloc_Override_Baseclass {
public:
    enum Code : int32_t {
        kDone = 0,
        kMissing = 1,        // the answer lacks a required element (or exceeds the maxima)
        kDuplicateColumn = 2,
        kRowWidth = 3,       // a row has not as many values as there are columns
        kNotANumber = 4,
        kNoRow = 5,          // no row selected, or the index is not below the rows
        kNoColumn = 6,
        kFormat = 7,         // the answer's format number is not 1
    };
    static constexpr uint32_t kNameSize = 128;
    static constexpr uint32_t kAttributeSize = 32;
    static constexpr uint32_t kValueSize = 128;
    // Bounds of an answer read from the wire: the answer's own capacity.
    static constexpr uint32_t kMaxRows = 256;
    static constexpr uint32_t kMaxColumns = 256;

    // One row: column name -> value text.
    class CLadderEntry : public clExtalloc_Override_Baseclass {
    public:
        ExtAlloc::map<ExtAlloc::string, ExtAlloc::string> values;
    };

    CLadderResults(uint32_t first, uint32_t second);
    CLadderResults(const CLadderResults&) = delete;
    CLadderResults& operator=(const CLadderResults&) = delete;
    ~CLadderResults() override;

    int32_t AddColumn(const char* name, const char* attribute);
    // One value per column, in column order; leaves no row selected.
    int32_t AddRow(const ExtAlloc::vector<ExtAlloc::string>& values);
    int32_t SelectRow(uint32_t index);
    // The field as a whole base-10 text fitting 32 signed bits.
    int32_t GetLong(const char* column, int32_t& number) const;
    int32_t GetString(const char* column, const char*& text) const;

    uint32_t First() const { return m_first; }
    uint32_t Second() const { return m_second; }
    size_t RowCount() const { return m_rows.size(); }
    const ExtAlloc::vector<ExtAlloc::string>& ColumnOrder() const { return m_order; }
    // The column's attribute text, null when there is no such column.
    const char* Attribute(const char* column) const;

private:
    // The selected row's value of the column, or a code.
    int32_t Field(const char* column, const ExtAlloc::string*& value) const;

    static constexpr size_t kNone = static_cast<size_t>(-1);

    uint32_t m_first;
    uint32_t m_second;
    ExtAlloc::map<ExtAlloc::string, ExtAlloc::string> m_columns;
    ExtAlloc::vector<CLadderEntry*> m_rows;
    ExtAlloc::vector<ExtAlloc::string> m_order;
    size_t m_selected = kNone;
};

// Reads an answer [format, [first, second, [[name, attribute]...], [[value...]...]]]
// into new results (handed out only with code 0; nothing is left otherwise).
// At most kMaxRows rows and kMaxColumns columns and values a row: more ends
// the read with kMissing.
int32_t ReadLadderResults(const clDataList& answer, CLadderResults*& results);
