/*
 * Turns a stream of length-prefixed fields into a tree of entries with printable values.
 * ReadEntries reads a type and hands it to ReadValue, which goes through ReadTable back into
 * ReadEntries for a nested table. All of them advance the same reader, so calls must follow the
 * stored order: type, value, then key. Data that breaks the form ends the whole read through
 * Damaged.
 */
#include "ScriptGlobals.h"

#include <cstdio>
#include <cstring>

#include "ValueText.h"

namespace QNInspect {

namespace {

// Lua's type numbers as the file stores them; 0 ends a table.
constexpr uint32_t TypeEnd = 0;
constexpr uint32_t TypeBoolean = 1;
constexpr uint32_t TypeNumber = 3;
constexpr uint32_t TypeString = 4;
constexpr uint32_t TypeTable = 5;
constexpr uint32_t TypeFunction = 6;
// As the game's reader: keys shorter than 512 bytes, tables nested at most 2000 deep.
constexpr uint32_t MaxKeyLength = 511;
constexpr int MaxDepth = 2000;

// One instance must read the whole data, because table indices count on across all nesting levels.
class CGlobalsReader {
public:
    explicit CGlobalsReader(CByteReader& reader) : m_reader(reader) {}

    // Entries up to the table's end field, or for the globals up to the end of the data.
    void ReadEntries(std::vector<SScriptGlobal>& entries, int depth) {
        // The globals are depth 0 and their tables depth 1, so a table at depth 2000 is still read
        // and one at 2001 is refused. This bounds the recursion.
        if (depth > MaxDepth) {
            Damaged("script tables nested too deep");
        }
        const bool globals = depth == 0;
        while (m_reader.Left() > 0) {
            const uint32_t type = U32Field("type");
            if (type == TypeEnd) {
                if (globals) {
                    Damaged("a table's end among the globals");
                }
                return;
            }
            SScriptGlobal entry;
            // A table's nested entries are all consumed here, before its own key, which is stored
            // behind them.
            entry.value = ReadValue(type, entry.entries, depth);
            const uint32_t length = FieldLength();
            if (length > MaxKeyLength) {
                Damaged("a key of " + std::to_string(length) + " bytes");
            }
            entry.key = QuotedText(m_reader.Take(length), length);
            entries.push_back(std::move(entry));
        }
        // The loop ends when the data runs out: the normal end for the globals, but a table must
        // have returned at its end field.
        if (!globals) {
            Damaged("a table without its end");
        }
    }

private:
    std::string ReadValue(uint32_t type, std::vector<SScriptGlobal>& entries, int depth) {
        switch (type) {
        case TypeBoolean:
            return U32Field("boolean") ? "true" : "false";
        case TypeNumber: {
            double number = 0.0;
            // Copied rather than cast, as the field's bytes need not be aligned for a double.
            std::memcpy(&number, Field(8, "number"), 8);
            char text[64];
            // 17 significant digits tell any two doubles apart; 0.1 shows as 0.10000000000000001.
            std::snprintf(text, sizeof(text), "%.17g", number);
            return text;
        }
        case TypeString: {
            const uint32_t length = FieldLength();
            return QuotedText(m_reader.Take(length), length);
        }
        case TypeTable:
            return ReadTable(entries, depth);
        case TypeFunction: {
            const uint32_t nameLength = FieldLength();
            const std::string name = QuotedText(m_reader.Take(nameLength), nameLength);
            const uint32_t line = U32Field("first line");
            const uint32_t sourceLength = FieldLength();
            // The source is not shown, but must be taken so that the next field starts at the
            // right place.
            m_reader.Take(sourceLength);
            return "function of chunk " + name + ", line " + std::to_string(line) + ", " +
                   std::to_string(sourceLength) + " bytes of source";
        }
        default:
            Damaged("an entry of the unknown type " + std::to_string(type));
        }
    }

    // A table's index; the first time it is met, its entries follow.
    std::string ReadTable(std::vector<SScriptGlobal>& entries, int depth) {
        const uint32_t index = U32Field("table index");
        const std::string text = "table " + std::to_string(index);
        // Tables are numbered in the order they are first met. With two tables known (0 and 1),
        // index 2 is a new table, 0 or 1 is a repeat and 3 is damage.
        if (index > m_tableCount) {
            Damaged(text + " before table " + std::to_string(m_tableCount));
        }
        if (index < m_tableCount) {
            // A repeated table still carries an end field, which has to be consumed before the
            // key.
            if (U32Field("table end") != TypeEnd) {
                Damaged("a table met again holds entries");
            }
            return text + " (again)";
        }
        // Counted before its entries are read, so that nested tables get the following numbers and
        // a table holding itself is seen as a repeat instead of recursing.
        ++m_tableCount;
        ReadEntries(entries, depth + 1);
        return text;
    }

    // Checks the length against what is left; the caller must then take exactly that many bytes.
    uint32_t FieldLength() {
        const uint32_t length = m_reader.U32();
        if (length > m_reader.Left()) {
            Damaged("a field longer than the data");
        }
        return length;
    }

    const uint8_t* Field(uint32_t size, const char* what) {
        if (FieldLength() != size) {
            Damaged(std::string("a ") + what + " field of another size than " + std::to_string(size));
        }
        return m_reader.Take(size);
    }

    // Takes eight bytes in all: a length that must be 4, then the value.
    uint32_t U32Field(const char* what) {
        uint32_t value = 0;
        std::memcpy(&value, Field(4, what), 4);
        return value;
    }

    CByteReader& m_reader;
    // Tables met so far, which is also the index the next new table must have.
    uint32_t m_tableCount = 0;
};

}  // namespace

std::vector<SScriptGlobal> ReadScriptGlobals(CByteReader& reader) {
    std::vector<SScriptGlobal> globals;
    CGlobalsReader(reader).ReadEntries(globals, 0);
    return globals;
}

}  // namespace QNInspect
