#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "ScriptGlobals.h"

namespace QN {
struct CFieldInfo;
}

namespace QNInspect {

// Prints the structure of a block-format file, of binary object stream
// segments or of a saved game's script globals: blocks with their ids,
// versions and sizes; type definitions with class ids, class names and member
// tables; objects with their member values. Values are sized by the stored
// member tables, helped by the tables of the classes this program knows; a
// value without one (the root's) is a number when it has 1, 2, 4 or 8 stored
// bytes, else a text. Every read is bounded by the bytes given.
class CInspector {
public:
    // `referenceMode` is the object streams' mode (0, 1 or 2); without one each
    // segment is read inline, or else keyed. The layout must be self-describing.
    CInspector(std::vector<uint8_t> bytes, std::ostream& out, std::optional<uint32_t> referenceMode);

    // Prints the whole file; false when part of it could not be made out (the reason is printed).
    bool Run();

private:
    struct Member {
        std::string name;
        uint8_t kind = 0;
        uint32_t offset = 0;
        uint32_t size = 0;
        bool list = false;
        bool subTable = false;
        uint16_t idManager = 0;
        std::vector<Member> nested;
    };
    struct Type {
        uint32_t classId = 0;
        std::vector<Member> members;
    };

    bool Inspect();
    bool InspectChunk();
    bool InspectBlocks(uint32_t start, uint32_t end, int indent);
    void PrintData(uint32_t start, uint32_t end, int indent);
    bool IsBlockAt(uint32_t position, uint32_t end) const;
    bool IsSegmentAt(uint32_t position, uint32_t end);
    uint32_t ReadSegmentAt(uint32_t position, uint32_t end, int indent);
    void InspectSegment(int indent);
    void InspectSegmentIn(uint32_t mode, int indent);
    void PrintScriptGlobals();
    void PrintGlobals(const std::vector<SScriptGlobal>& entries, int indent);
    void PrintObjectRecord(uint16_t tag, bool root, int indent);
    void ReadTypeDefinition(int indent);
    void ReadMembers(std::vector<Member>& members, int indent, int depth);
    void ReadIDTable(int indent);
    bool ReadName(std::string& name, bool skipZeros);
    void PrintValues(const std::vector<Member>& members, const QN::CFieldInfo* table, int indent, int depth);
    void PrintSingle(const Member& member, const QN::CFieldInfo* row, int indent, int depth, bool element);
    void PrintInlineObject(const std::string& label, int indent, int depth);
    std::string ReadValue(const Member& member, const QN::CFieldInfo* row, bool element);
    std::string ReadID(uint16_t idManager);
    std::string ReadNumberList();
    std::string ReadText();
    std::string ReadRaw(uint32_t size);
    std::string ClassText(uint32_t classId) const;
    const Type& FindType(uint16_t number) const;
    std::ostream& Line(int indent);

    std::vector<uint8_t> m_bytes;
    CByteReader m_reader;
    std::ostream* m_out;
    std::optional<uint32_t> m_forcedMode;
    uint32_t m_mode = 0;  // the current segment's
    bool m_lineOpen = false;
    std::map<uint16_t, Type> m_types;
    std::map<uint16_t, std::map<uint32_t, std::string>> m_idNames;
};

}  // namespace QNInspect
