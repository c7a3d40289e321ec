/*
 * Prints a readable dump of serialized data, choosing by the first bytes between a chunk of nested
 * blocks, a run of object stream segments, and script globals. Within a segment, type definitions
 * and ID-name tables are remembered as they are met, and later records are read against them, so
 * the stream has to be followed strictly in order. Reading goes through the shared m_reader and
 * printing through Line to m_out; the trial reads redirect or copy both and put them back. Damage
 * travels as an exception up to Inspect, which prints it with the position reached.
 */
#include "Inspector.h"

#include <cstring>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "ScriptGlobals.h"
#include "ValueText.h"
#include "core/BinarySerializer.h"
#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/Formatter.h"
#include "core/MemoryStream.h"
#include "core/TypeHandler.h"

namespace QNInspect {

namespace {

// The stream's record tags, as the game's reader knows them.
constexpr uint16_t TagTypeDefinition = QN::CBinarySerializer::TagTypeDefinition;
constexpr uint16_t TagIDTable = QN::CBinarySerializer::TagIDTable;
constexpr uint16_t TagEnd = QN::CBinarySerializer::TagEnd;
constexpr uint16_t TagNull = QN::CBinarySerializer::TagNull;
constexpr uint32_t InlineMode = QN::IBinarySerializer::ReferenceInline;
constexpr uint32_t KeyedMode = QN::IBinarySerializer::ReferenceNumbered;
// Bounds the recursion, so that deeply nested damaged input ends in an error message and not in an
// exhausted stack.
constexpr int MaxDepth = 256;
constexpr uint32_t MaxShownIds = 20;
constexpr uint32_t MaxShownNumbers = 8;

// How a value lies in the stream.
struct SValueForm {
    // Text is a u32 length and that many bytes; Numbers is a u32 count and that many u32 values.
    // Unknown makes ReadValue give up.
    enum EKind { Unknown, Fixed, Text, Numbers } kind = Unknown;
    uint32_t size = 0;  // Fixed: its bytes
};

bool IsTextHandler(const QN::CFieldTypeHandler* handler) {
    return handler == &QN::StdStringFieldHandler || handler == &QN::StringFieldHandler ||
           handler == &QN::XmlStringFieldHandler;
}

// A handler's form, told by what it writes for its zero value: a fixed number
// of bytes, or a u32 length and that many bytes.
SValueForm HandlerForm(const QN::CFieldTypeHandler& handler, uint32_t memorySize) {
    // Known handlers are recognised by address before the probing below. An empty vector that
    // writes just a zero count would otherwise pass for an empty text.
    if (IsTextHandler(&handler)) {
        return {SValueForm::Text};
    }
    if (&handler == &QN::U32VectorFieldHandler) {
        return {SValueForm::Numbers};
    }
    if (!handler.Write || !handler.zeroValue) {
        return {};
    }
    QN::CMemoryStream stream;
    handler.Write(&stream, handler.zeroValue);
    const uint32_t written = stream.GetSize();
    // Raw values, and those that write as many bytes as they take up in memory, count as fixed.
    if (handler.rawCopyable || written == memorySize) {
        return {SValueForm::Fixed, written};
    }
    uint32_t length = 0;
    if (written >= 4) {
        std::memcpy(&length, stream.GetBuffer(), 4);
    }
    // An empty text writes four zero bytes: the length 0 equals 4 - 4. Anything that does not fit
    // this pattern stays Unknown.
    return written >= 4 && length == written - 4 ? SValueForm{SValueForm::Text} : SValueForm{};
}

// The form of a value whose handler is not known: numbers are 1, 2, 4 or 8
// bytes; a member of another size is a text.
SValueForm StoredForm(uint32_t storedSize) {
    if (storedSize == 1 || storedSize == 2 || storedSize == 4 || storedSize == 8) {
        return {SValueForm::Fixed, storedSize};
    }
    return {SValueForm::Text};
}

}  // namespace

// The reader keeps a pointer to m_bytes, so it is built from the member and not from the parameter
// that was moved from, and m_bytes must be initialised first. Without a reference mode,
// InspectSegment tries both.
CInspector::CInspector(std::vector<uint8_t> bytes, std::ostream& out, std::optional<uint32_t> referenceMode)
    : m_bytes(std::move(bytes)), m_reader(m_bytes), m_out(&out), m_forcedMode(referenceMode) {}

bool CInspector::Run() {
    const bool good = Inspect();
    // Line puts the line break in front of the next line, so the last line has to be closed here.
    if (m_lineOpen) {
        *m_out << '\n';
    }
    return good;
}

bool CInspector::Inspect() {
    try {
        if (m_reader.end == 0) {
            Line(0) << "empty file";
            return true;
        }
        // Peeks are not bounds-checked, hence the length tests in front of them here and below.
        if (m_reader.end >= 8 && m_reader.PeekU32(0) == QN::IFormatter::BinaryFormatterId) {
            return InspectChunk();
        }
        if (m_reader.end < 2 || m_reader.PeekU16(0) != TagTypeDefinition) {
            PrintScriptGlobals();
            return true;
        }
        // Several segments may follow one another; reading stops at the first that is damaged.
        while (m_reader.Left() > 0) {
            InspectSegment(0);
        }
        return true;
    } catch (const std::exception& error) {
        // What was printed up to the damage stays in the output, and the error follows on a line
        // of its own.
        Line(0) << "damaged at " << m_reader.position << ": " << error.what();
        return false;
    }
}

// A block-format file: one chunk header, then blocks and object stream
// segments between stretches of plain data.
bool CInspector::InspectChunk() {
    const uint32_t size = m_reader.PeekU32(4);
    Line(0) << "chunk " << Hex(m_reader.PeekU32(0)) << ", " << size << " bytes";
    // The size does not count the 8 header bytes. Inspect has made sure there are at least 8, so
    // the subtraction cannot wrap.
    const bool complete = size <= m_reader.end - 8;
    if (!complete) {
        Line(0) << "the chunk claims more bytes than the file holds";
    }
    // A chunk that claims too much is still shown up to the end of the file, but the answer is
    // then false.
    return InspectBlocks(8, complete ? 8 + size : m_reader.end, 1) && complete;
}

// Scans byte by byte for something recognisable. `dataStart` marks the beginning of the bytes not
// yet shown; they are printed as plain data as soon as a block, a segment or the end is reached.
bool CInspector::InspectBlocks(uint32_t start, uint32_t end, int indent) {
    uint32_t position = start;
    uint32_t dataStart = position;
    bool good = true;
    while (position < end) {
        if (IsBlockAt(position, end)) {
            PrintData(dataStart, position, indent);
            const uint32_t size = m_reader.PeekU32(position + 4);
            Line(indent) << "block " << Hex(m_reader.PeekU32(position)) << ", version "
                         << m_reader.PeekU32(position + 8) << ", " << size << " bytes, at " << position;
            // The inner range leaves out the id, size and version words in front and the check
            // word behind. A block at 0 with size 20 spans 28 bytes: its content runs from 12 to
            // 24, and the check word fills 24 to 28.
            good = InspectBlocks(position + 12, position + 8 + size - 4, indent + 1) && good;
            position += 8 + size;
            dataStart = position;
        } else if (IsSegmentAt(position, end)) {
            PrintData(dataStart, position, indent);
            // IsSegmentAt has only tried the segment out; this second read prints it.
            position = ReadSegmentAt(position, end, indent);
            dataStart = position;
        } else {
            // Nothing starts here, so the byte joins the current run of data.
            ++position;
        }
    }
    PrintData(dataStart, end, indent);
    return good;
}

void CInspector::PrintData(uint32_t start, uint32_t end, int indent) {
    if (end > start) {
        Line(indent) << "data, " << ByteList(m_reader.At(start), end - start);
    }
}

bool CInspector::IsBlockAt(uint32_t position, uint32_t end) const {
    // The smallest block is 16 bytes: id, size, version and check word. Testing `end` first keeps
    // end - 16 from wrapping.
    if (end < 16 || position > end - 16) {
        return false;
    }
    const uint32_t size = m_reader.PeekU32(position + 4);
    // The size covers at least the version and the check word, 8 bytes, and must stay within the
    // enclosing range.
    if (size < 8 || size > end - position - 8) {
        return false;
    }
    // A block closes with the bitwise complement of its id: id 0x00000001 needs 0xFFFFFFFE. This
    // keeps plain data from being mistaken for a block in most cases.
    return m_reader.PeekU32(position + 8 + size - 4) == ~m_reader.PeekU32(position);
}

bool CInspector::IsSegmentAt(uint32_t position, uint32_t end) {
    if (end < 2 || position > end - 2 || m_reader.PeekU16(position) != TagTypeDefinition) {
        return false;
    }
    // A trial read into nowhere: a segment is one that reads to its end tag.
    std::ostringstream discard;
    std::ostream* out = std::exchange(m_out, &discard);
    const bool lineOpen = m_lineOpen;
    // The copy also saves the end position, which ReadSegmentAt leaves narrowed when the read
    // throws.
    const CByteReader reader = m_reader;
    bool segment = true;
    try {
        ReadSegmentAt(position, end, 0);
    } catch (const std::exception&) {
        segment = false;
    }
    // Restored whether the trial succeeded or not. The mode, types and ID names are left as the
    // trial set them, because InspectSegmentIn resets them at the start of a segment.
    m_out = out;
    m_lineOpen = lineOpen;
    m_reader = reader;
    return segment;
}

// Reads the segment at `position` with reads bounded by `end`; answers where it ends.
uint32_t CInspector::ReadSegmentAt(uint32_t position, uint32_t end, int indent) {
    // The narrower end keeps a damaged segment from reading on into the data behind its block. It
    // is put back only after a successful read; after a throw, IsSegmentAt restores it from its
    // copy.
    const uint32_t outerEnd = m_reader.end;
    m_reader.position = position;
    m_reader.end = end;
    InspectSegment(indent);
    m_reader.end = outerEnd;
    return m_reader.position;
}

// A segment in the mode given, else in the mode it reads in: inline, or else
// keyed. When it reads in neither, the attempt that got further is shown.
void CInspector::InspectSegment(int indent) {
    // A forced mode needs no trial, so the text goes straight to the output.
    if (m_forcedMode) {
        InspectSegmentIn(*m_forcedMode, indent);
        return;
    }
    const CByteReader start = m_reader;
    const bool lineOpen = m_lineOpen;
    std::ostream* out = m_out;
    // What one trial leaves behind: its text, where it stopped, its line state and its error,
    // which is empty when the segment read to its end.
    struct Attempt {
        explicit Attempt(const CByteReader& at) : reader(at) {}
        std::ostringstream text;
        CByteReader reader;
        bool lineOpen = false;
        std::string error;
    };
    Attempt attempts[2]{Attempt(start), Attempt(start)};
    const uint32_t modes[2] = {InlineMode, KeyedMode};
    for (int i = 0; i < 2; ++i) {
        Attempt& attempt = attempts[i];
        // Both attempts begin from the same position and line state and write to their own buffer,
        // so a rejected one leaves no trace in the output.
        m_reader = start;
        m_lineOpen = lineOpen;
        m_out = &attempt.text;
        try {
            InspectSegmentIn(modes[i], indent);
        } catch (const std::exception& error) {
            attempt.error = error.what();
        }
        attempt.reader = m_reader;
        attempt.lineOpen = m_lineOpen;
        if (attempt.error.empty()) {
            break;
        }
    }
    const bool inlineReads = attempts[0].error.empty();
    // If inline fails at 120 and keyed at 80, inline is shown; on a tie it is inline too. If only
    // keyed succeeds, keyed is shown however far inline got.
    const bool firstShown =
        inlineReads || (!attempts[1].error.empty() && attempts[0].reader.position >= attempts[1].reader.position);
    const Attempt& shown = attempts[firstShown ? 0 : 1];
    m_out = out;
    *m_out << shown.text.str();
    // Continues from the attempt shown, so the next segment starts behind it, or the error message
    // names the place where it stopped.
    m_reader = shown.reader;
    m_lineOpen = shown.lineOpen;
    if (!shown.error.empty()) {
        // Thrown again only after the text is out, so the part that could be read is still
        // visible.
        Damaged(shown.error);
    }
}

void CInspector::InspectSegmentIn(uint32_t mode, int indent) {
    m_mode = mode;
    // Type numbers and ID tables hold for one segment only. Without clearing, a second segment
    // reusing a number would be reported as defining it twice.
    m_types.clear();
    m_idNames.clear();
    Line(indent) << "object stream segment at " << m_reader.position
                 << (mode == InlineMode ? ", objects inline" : ", objects keyed");
    bool rootRead = false;
    // Left only at the end tag or by an exception; running out of bytes makes U16 throw.
    for (;;) {
        const uint16_t tag = m_reader.U16();
        if (tag == TagEnd) {
            Line(indent) << "end of segment at " << m_reader.position;
            return;
        }
        if (tag == TagTypeDefinition) {
            ReadTypeDefinition(indent + 1);
        } else if (tag == TagIDTable) {
            ReadIDTable(indent + 1);
        } else if (tag == TagNull) {
            Damaged("null object outside a pointer");
        } else if (!rootRead || m_mode != InlineMode) {
            // The first record is the root. In inline mode it is also the only one, as the other
            // objects lie inside the pointer members; in keyed mode more records follow, which
            // pointers name by key.
            PrintObjectRecord(tag, !rootRead, indent + 1);
            rootRead = true;
        } else {
            Damaged("a second object record in an inline segment");
        }
    }
}

// A saved game's script globals: each entry as its key and value, a table's entries below it.
void CInspector::PrintScriptGlobals() {
    const std::vector<SScriptGlobal> globals = ReadScriptGlobals(m_reader);
    Line(0) << "script globals, " << globals.size() << " entries";
    PrintGlobals(globals, 1);
}

void CInspector::PrintGlobals(const std::vector<SScriptGlobal>& entries, int indent) {
    for (const SScriptGlobal& entry : entries) {
        Line(indent) << entry.key << " = " << entry.value;
        // Recurses into a table's entries; for a plain value the list is empty and nothing is
        // printed.
        PrintGlobals(entry.entries, indent + 1);
    }
}

// An object record of a segment; the root's values are sized by the stream alone.
void CInspector::PrintObjectRecord(uint16_t tag, bool root, int indent) {
    const Type& type = FindType(tag);
    // The line stays open, so key and class are appended to it until Line is called again.
    std::ostream& line = Line(indent) << (root ? "root object" : "object") << ", type " << tag;
    if (m_mode != InlineMode) {
        line << ", key " << m_reader.U32();
    }
    if (!root) {
        line << ", " << ClassText(type.classId);
    }
    const QN::CFieldInfo* table = root ? nullptr : QN::GetClassFactory()->GetMemberDescription(type.classId);
    PrintValues(type.members, table, indent + 1, 0);
}

void CInspector::ReadTypeDefinition(int indent) {
    const uint16_t number = m_reader.U16();
    const uint32_t classId = m_reader.U32();
    // A type number later serves as a record tag, where a value equal to TagEnd would close the
    // segment, so numbers from there on are refused.
    if (number >= TagEnd || m_types.count(number)) {
        Damaged("type " + std::to_string(number) + " is out of range or defined twice");
    }
    Line(indent) << "type " << number << ": " << (classId ? ClassText(classId) : std::string("the root (class id 0)"));
    Type type;
    type.classId = classId;
    ReadMembers(type.members, indent + 1, 0);
    // Entered only when its member list has been read in full.
    m_types.emplace(number, std::move(type));
}

void CInspector::ReadMembers(std::vector<Member>& members, int indent, int depth) {
    if (depth > MaxDepth) {
        Damaged("member tables nested too deep");
    }
    std::string name;
    while (ReadName(name, false)) {
        Member member;
        member.name = name;
        // Behind the name stand 13 bytes in this fixed order: kind (1), offset (4), size (4),
        // container flag (1), sub-table flag (1) and ID table number (2). Reordering these reads
        // would misread the rest of the definition.
        member.kind = m_reader.U8();
        member.offset = m_reader.U32();
        member.size = m_reader.U32();
        member.list = m_reader.U8() != 0;
        member.subTable = m_reader.U8() != 0;
        member.idManager = m_reader.U16();
        std::ostream& line = Line(indent) << member.name << ": kind " << int(member.kind) << ", offset "
                                          << member.offset << ", size " << member.size;
        if (member.list) {
            line << ", container";
        }
        if (member.subTable) {
            line << ", sub-table";
        }
        if (member.idManager) {
            line << ", ids of table " << member.idManager;
        }
        // The nested member list follows directly and has its own end mark.
        if (member.kind == 3) {
            ReadMembers(member.nested, indent + 1, depth + 1);
        }
        members.push_back(std::move(member));
    }
}

void CInspector::ReadIDTable(int indent) {
    const uint16_t number = m_reader.U16();
    if (m_idNames.count(number)) {
        Damaged("ID-name table " + std::to_string(number) + " given twice");
    }
    auto& names = m_idNames[number];
    std::string name;
    while (ReadName(name, true)) {
        names.emplace(m_reader.U32(), name);
    }
    Line(indent) << "ID-name table " << number << ", " << names.size() << " names";
    uint32_t shown = 0;
    for (const auto& [id, text] : names) {
        // The post-increment lets 20 names through; the dots appear only when there is a 21st.
        if (shown++ == MaxShownIds) {
            Line(indent + 1) << "...";
            break;
        }
        Line(indent + 1) << id << " = " << text;
    }
}

// A zero-ended name; false at the 0xFF 0xFF that ends a list of names.
bool CInspector::ReadName(std::string& name, bool skipZeros) {
    name.clear();
    uint8_t byte = m_reader.U8();
    // With `skipZeros`, zero bytes ahead of a name are passed over; without it a leading zero
    // gives an empty name.
    while (skipZeros && byte == 0) {
        byte = m_reader.U8();
    }
    // A single 0xFF belongs to the name: 0xFF 0x41 0x00 is a name of two characters, while 0xFF
    // 0xFF ends the list.
    if (byte == 0xFF) {
        const uint8_t next = m_reader.U8();
        if (next == 0xFF) {
            return false;
        }
        name.push_back(static_cast<char>(byte));
        byte = next;
    }
    while (byte != 0) {
        if (name.size() >= 99) {
            Damaged("a name longer than 99 characters");
        }
        name.push_back(static_cast<char>(byte));
        byte = m_reader.U8();
    }
    return true;
}

// Values carry no tags of their own: they follow one another in the order of the definition. One
// value read with the wrong size would shift everything after it.
void CInspector::PrintValues(const std::vector<Member>& members, const QN::CFieldInfo* table, int indent,
                             int depth) {
    if (depth > MaxDepth) {
        Damaged("objects nested too deep");
    }
    for (const Member& member : members) {
        // These members have no value in the stream, so nothing may be read for them.
        if ((member.kind == 2 || member.kind == 6) && member.subTable) {
            continue;
        }
        // Matched by name, so a field this program does not know has no row and is sized from the
        // stream.
        const QN::CFieldInfo* row = table ? QN::FindFieldInfo(table, member.name.c_str()) : nullptr;
        if (!member.list) {
            PrintSingle(member, row, indent, depth, false);
            continue;
        }
        // The stream holds the count minus one: 0xFFFFFFFF means an empty container, 2 means three
        // elements. In 64 bits the addition cannot overflow.
        const int64_t count = static_cast<int64_t>(static_cast<int32_t>(m_reader.U32())) + 1;
        // Refuses a damaged count before the loop could print an enormous number of elements.
        if (count < 0 || count > static_cast<int64_t>(m_reader.Left()) + 1) {
            Damaged("container " + member.name + " of " + std::to_string(count) + " elements");
        }
        Line(indent) << member.name << ": container of " << count;
        for (int64_t index = 0; index < count; ++index) {
            Line(indent + 1) << "[" << index << "]";
            PrintSingle(member, row, indent + 2, depth, true);
        }
    }
}

void CInspector::PrintSingle(const Member& member, const QN::CFieldInfo* row, int indent, int depth, bool element) {
    switch (member.kind) {
    case 2:
        // From C++17 on, the operands of << are evaluated left to right, so if ReadValue throws,
        // the member's name already stands in the output.
        Line(indent) << member.name << " = " << ReadValue(member, row, element);
        break;
    case 3:
        // A single member gets a label with its content one level deeper; an element already has
        // its index line.
        if (!element) {
            Line(indent++) << member.name;
        }
        // The nested table is used only if this program also has a nested member under that name;
        // otherwise the values below are sized from the stream.
        PrintValues(member.nested, row && row->Kind() == 3 ? row->subTable : nullptr, indent, depth + 1);
        break;
    case 6:
        // A keyed pointer is just a number here; the object it names has a record of its own in
        // the segment.
        if (m_mode != InlineMode) {
            Line(indent) << member.name << " -> key " << m_reader.U32();
        } else {
            PrintInlineObject(member.name, indent, depth + 1);
        }
        break;
    default:
        Damaged("member " + member.name + " of the unknown kind " + std::to_string(member.kind));
    }
}

// The object a pointer member holds inline, after the definitions that come before it.
void CInspector::PrintInlineObject(const std::string& label, int indent, int depth) {
    uint16_t tag = m_reader.U16();
    // Definitions met here go into the tables of the whole segment, so later objects can use them
    // too.
    for (; tag == TagTypeDefinition || tag == TagIDTable; tag = m_reader.U16()) {
        if (tag == TagTypeDefinition) {
            ReadTypeDefinition(indent);
        } else {
            ReadIDTable(indent);
        }
    }
    if (tag == TagNull) {
        Line(indent) << label << " -> null";
        return;
    }
    // Zero and the end tag cannot be type numbers here, and naming the member makes a clearer
    // message than FindType would give.
    if (tag == TagEnd || tag == 0) {
        Damaged("no object where " + label + " points");
    }
    // The reference is held while the values are printed, and those may bring further type
    // definitions into m_types. The container must therefore not move its elements when it grows.
    const Type& type = FindType(tag);
    Line(indent) << label << " -> type " << tag << ", " << ClassText(type.classId);
    PrintValues(type.members, QN::GetClassFactory()->GetMemberDescription(type.classId), indent + 1, depth);
    // An inline object closes with its own end tag. A member read with the wrong size usually
    // shows up here, close to its cause.
    if (m_reader.U16() != TagEnd) {
        Damaged("the object of " + label + " does not end with its end tag");
    }
}

// A value member, sized by this program's table row when it has one, else by the stored size.
std::string CInspector::ReadValue(const Member& member, const QN::CFieldInfo* row, bool element) {
    // Comes before the choice by handler, because an id is read as a u32 whatever the row or the
    // stored size says.
    if (member.idManager) {
        return ReadID(member.idManager);
    }
    // A row of another kind has changed its meaning since the data was written, so it is ignored
    // in favour of the stored size.
    const QN::CFieldTypeHandler* handler = row && row->Kind() == 2 ? row->typeHandler : nullptr;
    const SValueForm form = handler ? HandlerForm(*handler, row->size) : StoredForm(member.size);
    switch (form.kind) {
    case SValueForm::Text:
        return ReadText();
    case SValueForm::Numbers:
        return ReadNumberList();
    // In a container the form's own size applies to an element. Without a handler the two sizes
    // are the same number.
    case SValueForm::Fixed:
        // A single value is stepped over at its stored size, as the game's reader does.
        return ReadRaw(element ? form.size : member.size);
    // Guessing is no option: with a wrong length, the start of the next member would be lost.
    default:
        Damaged("member " + member.name + " has a value form this tool cannot size");
    }
}

// An id with its name from the segment's ID-name table, when it has one.
std::string CInspector::ReadID(uint16_t idManager) {
    const uint32_t id = m_reader.U32();
    std::string text = std::to_string(id);
    if (auto table = m_idNames.find(idManager); table != m_idNames.end()) {
        if (auto name = table->second.find(id); name != table->second.end()) {
            text += " (" + name->second + ")";
        }
    }
    return text;
}

std::string CInspector::ReadNumberList() {
    const uint32_t count = m_reader.U32();
    // Divides the bytes left instead of multiplying the count, which could wrap: 0x40000001 * 4 is
    // 4 in 32 bits.
    if (count > m_reader.Left() / 4) {
        Damaged("a vector longer than the data");
    }
    std::string text = std::to_string(count) + " numbers:";
    for (uint32_t i = 0; i < count; ++i) {
        // Numbers beyond the first eight are read as well, though not shown, so the position ends
        // up behind the vector.
        const uint32_t value = m_reader.U32();
        if (i < MaxShownNumbers) {
            text += ' ' + std::to_string(value);
        }
    }
    return count > MaxShownNumbers ? text + " ..." : text;
}

std::string CInspector::ReadText() {
    const uint32_t length = m_reader.U32();
    // Take checks the length against the bytes left before anything is quoted.
    return QuotedText(m_reader.Take(length, "a text longer than the data"), length);
}

std::string CInspector::ReadRaw(uint32_t size) {
    return RawValueText(m_reader.Take(size, "a value longer than the data"), size);
}

std::string CInspector::ClassText(uint32_t classId) const {
    // The factory may not know the class; the id is printed in either case.
    const char* name = QN::GetClassFactory()->GetClassName(classId);
    return std::string(name ? name : "unknown class") + " (" + Hex(classId) + ")";
}

const CInspector::Type& CInspector::FindType(uint16_t number) const {
    const auto found = m_types.find(number);
    if (found == m_types.end()) {
        Damaged("type " + std::to_string(number) + " is not defined");
    }
    return found->second;
}

// Ends the line before and not the one it starts, so a caller can go on appending to the returned
// stream until the next call. A level of indent is two spaces.
std::ostream& CInspector::Line(int indent) {
    if (m_lineOpen) {
        *m_out << '\n';
    }
    m_lineOpen = true;
    *m_out << std::string(static_cast<size_t>(indent) * 2, ' ');
    return *m_out;
}

}  // namespace QNInspect
