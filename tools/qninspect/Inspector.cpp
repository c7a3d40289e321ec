#include "Inspector.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/Formatter.h"
#include "core/TypeHandler.h"

namespace QNInspect {

namespace {

constexpr uint16_t TagTypeDefinition = 0xFFFF;
constexpr uint16_t TagIDTable = 0xFEFF;
constexpr uint16_t TagEnd = 0xFDFF;
constexpr uint16_t TagNull = 0xFEFE;
constexpr int MaxDepth = 256;
constexpr uint32_t MaxShownBytes = 32;
constexpr uint32_t MaxShownIds = 20;
constexpr uint32_t StoredStdStringSize = 28;  // a text object in the stored 32-bit layout

[[noreturn]] void Damaged(const std::string& what) {
    throw std::runtime_error(what);
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", value);
    return text;
}

bool IsTextHandler(const QN::CFieldTypeHandler* handler) {
    return handler == &QN::StdStringFieldHandler || handler == &QN::StringFieldHandler ||
           handler == &QN::XmlStringFieldHandler;
}

// The bytes of one raw value of the core handlers; 0 for others.
uint32_t RawElementSize(const QN::CFieldTypeHandler* handler) {
    if (handler == &QN::BoolFieldHandler || handler == &QN::UCharFieldHandler) {
        return 1;
    }
    if (handler == &QN::IntFieldHandler || handler == &QN::UIntFieldHandler || handler == &QN::FloatFieldHandler ||
        handler == &QN::ClassIDFieldHandler || handler->GetIDManager) {
        return 4;
    }
    if (handler == &QN::Int64FieldHandler || handler == &QN::DoubleFieldHandler) {
        return 8;
    }
    return 0;
}

}  // namespace

CInspector::CInspector(std::vector<uint8_t> bytes, std::ostream& out, uint32_t referenceMode)
    : m_bytes(std::move(bytes)), m_out(&out), m_mode(referenceMode),
      m_end(static_cast<uint32_t>(m_bytes.size())) {}

bool CInspector::Run() {
    const bool good = Inspect();
    if (m_lineOpen) {
        *m_out << '\n';
    }
    return good;
}

bool CInspector::Inspect() {
    try {
        if (m_end >= 8 && PeekU32(0) == QN::IFormatter::BinaryFormatterId) {
            const uint32_t size = PeekU32(4);
            Line(0) << "chunk " << Hex(PeekU32(0)) << ", " << size << " bytes";
            const uint32_t end = size <= m_end - 8 ? 8 + size : m_end;
            if (end != 8 + size) {
                Line(0) << "the chunk claims more bytes than the file holds";
            }
            return InspectBlocks(8, end, 1) && end == 8 + size;
        }
        while (m_position < m_end) {
            InspectSegment(0);
        }
        return true;
    } catch (const std::exception& error) {
        Line(0) << "damaged at " << m_position << ": " << error.what();
        return false;
    }
}

bool CInspector::InspectBlocks(uint32_t start, uint32_t end, int indent) {
    uint32_t position = start;
    uint32_t dataStart = position;
    bool good = true;
    auto flushData = [&](uint32_t upTo) {
        if (upTo > dataStart) {
            std::ostream& line = Line(indent) << "data, " << (upTo - dataStart) << " bytes:";
            for (uint32_t i = dataStart; i < upTo && i < dataStart + MaxShownBytes; ++i) {
                char text[4];
                std::snprintf(text, sizeof(text), " %02X", m_bytes[i]);
                line << text;
            }
            if (upTo - dataStart > MaxShownBytes) {
                line << " ...";
            }
        }
    };
    while (position < end) {
        if (IsBlockAt(position, end)) {
            flushData(position);
            const uint32_t id = PeekU32(position);
            const uint32_t size = PeekU32(position + 4);
            Line(indent) << "block " << Hex(id) << ", version " << PeekU32(position + 8) << ", " << size
                         << " bytes, at " << position;
            good = InspectBlocks(position + 12, position + 8 + size - 4, indent + 1) && good;
            position += 8 + size;
            dataStart = position;
        } else if (IsSegmentAt(position, end)) {
            flushData(position);
            m_position = position;
            const uint32_t outerEnd = m_end;
            m_end = end;
            InspectSegment(indent);
            m_end = outerEnd;
            position = m_position;
            dataStart = position;
        } else {
            ++position;
        }
    }
    flushData(end);
    return good;
}

bool CInspector::IsBlockAt(uint32_t position, uint32_t end) const {
    if (end < 16 || position > end - 16) {
        return false;
    }
    const uint32_t size = PeekU32(position + 4);
    if (size < 8 || size > end - position - 8) {
        return false;
    }
    return PeekU32(position + 8 + size - 4) == ~PeekU32(position);
}

bool CInspector::IsSegmentAt(uint32_t position, uint32_t end) {
    if (end < 2 || position > end - 2 || PeekU16(position) != TagTypeDefinition) {
        return false;
    }
    // A trial read into nowhere: a segment is one that reads to its end tag.
    std::ostringstream discard;
    std::ostream* out = m_out;
    const bool lineOpen = m_lineOpen;
    const uint32_t savedPosition = m_position;
    const uint32_t savedEnd = m_end;
    m_out = &discard;
    m_position = position;
    m_end = end;
    bool segment = true;
    try {
        InspectSegment(0);
    } catch (const std::exception&) {
        segment = false;
    }
    m_out = out;
    m_lineOpen = lineOpen;
    m_position = savedPosition;
    m_end = savedEnd;
    return segment;
}

void CInspector::InspectSegment(int indent) {
    m_types.clear();
    m_idNames.clear();
    Line(indent) << "object stream segment at " << m_position;
    bool rootRead = false;
    for (;;) {
        const uint16_t tag = U16();
        if (tag == TagEnd) {
            Line(indent) << "end of segment at " << m_position;
            return;
        }
        if (tag == TagTypeDefinition) {
            ReadTypeDefinition(indent + 1);
        } else if (tag == TagIDTable) {
            ReadIDTable(indent + 1);
        } else if (tag == TagNull) {
            Damaged("null object outside a pointer");
        } else if (!rootRead || m_mode != 2) {
            const Type& type = FindType(tag);
            std::ostream& line = Line(indent + 1) << (rootRead ? "object" : "root object") << ", type " << tag;
            if (m_mode != 2) {
                line << ", key " << U32();
            }
            if (rootRead) {
                line << ", " << ClassText(type.classId);
            }
            const QN::CFieldInfo* table = rootRead ? QN::GetClassFactory()->GetMemberDescription(type.classId) : nullptr;
            PrintValues(type.members, table, indent + 2, 0);
            rootRead = true;
        } else {
            Damaged("a second object record in an inline segment");
        }
    }
}

void CInspector::ReadTypeDefinition(int indent) {
    const uint16_t number = U16();
    const uint32_t classId = U32();
    if (number >= TagEnd || m_types.count(number)) {
        Damaged("type " + std::to_string(number) + " is out of range or defined twice");
    }
    Line(indent) << "type " << number << ": " << (classId ? ClassText(classId) : std::string("the root (class id 0)"));
    Type type;
    type.classId = classId;
    ReadMembers(type.members, indent + 1, 0);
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
        member.kind = U8();
        member.offset = U32();
        member.size = U32();
        member.list = U8() != 0;
        member.subTable = U8() != 0;
        member.idManager = U16();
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
        if (member.kind == 3) {
            ReadMembers(member.nested, indent + 1, depth + 1);
        }
        members.push_back(std::move(member));
    }
}

void CInspector::ReadIDTable(int indent) {
    const uint16_t number = U16();
    if (m_idNames.count(number)) {
        Damaged("ID-name table " + std::to_string(number) + " given twice");
    }
    auto& names = m_idNames[number];
    std::string name;
    while (ReadName(name, true)) {
        names.emplace(U32(), name);
    }
    Line(indent) << "ID-name table " << number << ", " << names.size() << " names";
    uint32_t shown = 0;
    for (const auto& [id, text] : names) {
        if (shown++ == MaxShownIds) {
            Line(indent + 1) << "...";
            break;
        }
        Line(indent + 1) << id << " = " << text;
    }
}

bool CInspector::ReadName(std::string& name, bool skipZeros) {
    name.clear();
    uint8_t byte = U8();
    while (skipZeros && byte == 0) {
        byte = U8();
    }
    if (byte == 0xFF) {
        const uint8_t next = U8();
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
        byte = U8();
    }
    return true;
}

void CInspector::PrintValues(const std::vector<Member>& members, const QN::CFieldInfo* table, int indent,
                             int depth) {
    if (depth > MaxDepth) {
        Damaged("objects nested too deep");
    }
    for (const Member& member : members) {
        if ((member.kind == 2 || member.kind == 6) && member.subTable) {
            continue;
        }
        const QN::CFieldInfo* row = table ? QN::FindFieldInfo(table, member.name.c_str()) : nullptr;
        if (!member.list) {
            PrintSingle(member, row, indent, depth, false);
            continue;
        }
        const int32_t last = static_cast<int32_t>(U32());
        const int64_t count = static_cast<int64_t>(last) + 1;
        if (count < 0 || count > m_end - m_position + 1) {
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
        Line(indent) << member.name << " = " << ReadValue(member, row, element);
        break;
    case 3:
        if (!element) {
            Line(indent++) << member.name;
        }
        PrintValues(member.nested, row && row->Kind() == 3 ? row->subTable : nullptr, indent, depth + 1);
        break;
    case 6:
        if (m_mode != 2) {
            Line(indent) << member.name << " -> key " << U32();
        } else {
            PrintInlineObject(member.name, indent, depth + 1);
        }
        break;
    default:
        Damaged("member " + member.name + " of the unknown kind " + std::to_string(member.kind));
    }
}

void CInspector::PrintInlineObject(const std::string& label, int indent, int depth) {
    for (;;) {
        const uint16_t tag = U16();
        if (tag == TagTypeDefinition) {
            ReadTypeDefinition(indent);
            continue;
        }
        if (tag == TagIDTable) {
            ReadIDTable(indent);
            continue;
        }
        if (tag == TagNull) {
            Line(indent) << label << " -> null";
            return;
        }
        if (tag == TagEnd || tag == 0) {
            Damaged("no object where " + label + " points");
        }
        const Type& type = FindType(tag);
        Line(indent) << label << " -> type " << tag << ", " << ClassText(type.classId);
        PrintValues(type.members, QN::GetClassFactory()->GetMemberDescription(type.classId), indent + 1, depth);
        if (U16() != TagEnd) {
            Damaged("the object of " + label + " does not end with its end tag");
        }
        return;
    }
}

std::string CInspector::ReadValue(const Member& member, const QN::CFieldInfo* row, bool element) {
    if (member.idManager) {
        const uint32_t id = U32();
        std::string text = std::to_string(id);
        if (auto table = m_idNames.find(member.idManager); table != m_idNames.end()) {
            if (auto name = table->second.find(id); name != table->second.end()) {
                text += " (" + name->second + ")";
            }
        }
        return text;
    }
    const QN::CFieldTypeHandler* handler = row && row->Kind() == 2 ? row->typeHandler : nullptr;
    if (handler) {
        if (IsTextHandler(handler)) {
            return ReadText();
        }
        if (handler == &QN::U32VectorFieldHandler) {
            const uint32_t count = U32();
            if (count > (m_end - m_position) / 4) {
                Damaged("a vector longer than the data");
            }
            std::string text = std::to_string(count) + " numbers:";
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t value = U32();
                if (i < 8) {
                    text += ' ';
                    text += std::to_string(value);
                }
            }
            return count > 8 ? text + " ..." : text;
        }
        const uint32_t size = element ? RawElementSize(handler) : member.size;
        if (handler->rawCopyable && size) {
            return ReadRaw(size);
        }
        Damaged("member " + member.name + " has a value form this tool cannot size");
    }
    if (element) {
        Damaged("elements of " + member.name + " are of a size the stream does not give");
    }
    return member.size == StoredStdStringSize ? ReadText() : ReadRaw(member.size);
}

std::string CInspector::ReadText() {
    const uint32_t length = U32();
    if (length > m_end - m_position) {
        Damaged("a text longer than the data");
    }
    std::string text = "\"";
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t byte = U8();
        if (i + 1 == length && byte == 0) {
            break;
        }
        if (byte >= 32 && byte < 127 && byte != '"' && byte != '\\') {
            text.push_back(static_cast<char>(byte));
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
            text += escaped;
        }
    }
    return length ? text + "\"" : "null";
}

std::string CInspector::ReadRaw(uint32_t size) {
    if (size > m_end - m_position) {
        Damaged("a value longer than the data");
    }
    const uint8_t* bytes = m_bytes.data() + m_position;
    m_position += size;
    char text[96];
    if (size == 1) {
        std::snprintf(text, sizeof(text), "%u", bytes[0]);
    } else if (size == 4) {
        int32_t number;
        float real;
        std::memcpy(&number, bytes, 4);
        std::memcpy(&real, bytes, 4);
        std::snprintf(text, sizeof(text), "%d (float %g)", number, static_cast<double>(real));
    } else if (size == 8) {
        int64_t number;
        double real;
        std::memcpy(&number, bytes, 8);
        std::memcpy(&real, bytes, 8);
        std::snprintf(text, sizeof(text), "%lld (double %g)", static_cast<long long>(number), real);
    } else {
        std::string hex = std::to_string(size) + " bytes:";
        for (uint32_t i = 0; i < size && i < MaxShownBytes; ++i) {
            std::snprintf(text, sizeof(text), " %02X", bytes[i]);
            hex += text;
        }
        return size > MaxShownBytes ? hex + " ..." : hex;
    }
    return text;
}

std::string CInspector::ClassText(uint32_t classId) const {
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

uint8_t CInspector::U8() {
    if (m_position >= m_end) {
        Damaged("the data ends early");
    }
    return m_bytes[m_position++];
}

uint16_t CInspector::U16() {
    if (m_end - m_position < 2 || m_position > m_end) {
        Damaged("the data ends early");
    }
    const uint16_t value = PeekU16(m_position);
    m_position += 2;
    return value;
}

uint32_t CInspector::U32() {
    if (m_end - m_position < 4 || m_position > m_end) {
        Damaged("the data ends early");
    }
    const uint32_t value = PeekU32(m_position);
    m_position += 4;
    return value;
}

uint16_t CInspector::PeekU16(uint32_t position) const {
    uint16_t value = 0;
    std::memcpy(&value, m_bytes.data() + position, 2);
    return value;
}

uint32_t CInspector::PeekU32(uint32_t position) const {
    uint32_t value = 0;
    std::memcpy(&value, m_bytes.data() + position, 4);
    return value;
}

std::ostream& CInspector::Line(int indent) {
    if (m_lineOpen) {
        *m_out << '\n';
    }
    m_lineOpen = true;
    *m_out << std::string(static_cast<size_t>(indent) * 2, ' ');
    return *m_out;
}

}  // namespace QNInspect
