/*
 * Stores events as bytes and rebuilds them by walking the field table of their class. WriteCommand
 * reserves an eight-byte header, appends the fields and then fills the header in; ReadCommand
 * checks header, size and class before it creates an object and copies the fields into it. The
 * bytes carry no field names, so both walks must visit the rows in the same order. On failure the
 * writer restores the vector's length and the reader leaves the position where it was.
 */
#include "Main/CommandQueueFormat.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/Log.h"
#include "core/TypeHandler.h"

#include <cstring>

namespace Framework {

namespace {

bool WriteFields(std::vector<uint8_t>& out, const QN::CFieldInfo* table, const uint8_t* object) {
    for (const QN::CFieldInfo* row = table; !row->IsEnd(); ++row) {
        if (row->listHandler)
            return false;
        const uint8_t* member = object + row->offset;
        if (row->Kind() == QN::FieldKindValue) {
            // Only types marked as raw-copyable may go out byte by byte; a value that owns memory
            // would leave a bare pointer in the queue.
            if (!row->typeHandler || !row->typeHandler->rawCopyable)
                return false;
            out.insert(out.end(), member, member + row->size);
        } else if (row->Kind() == QN::FieldKindEmbedded) {
            // Offsets in a sub-table count from the embedded part, so the member's address becomes
            // the object of the nested walk.
            if (!row->subTable || !WriteFields(out, row->subTable, member))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Reads the fields from [*data, end); false when the bytes run out.
bool ReadFields(const uint8_t*& data, const uint8_t* end, const QN::CFieldInfo* table, uint8_t* object) {
    for (const QN::CFieldInfo* row = table; !row->IsEnd(); ++row) {
        uint8_t* member = object + row->offset;
        if (row->Kind() == QN::FieldKindValue) {
            if (static_cast<size_t>(end - data) < row->size)
                return false;
            std::memcpy(member, data, row->size);
            data += row->size;
        } else if (row->Kind() == QN::FieldKindEmbedded && row->subTable) {
            if (!ReadFields(data, end, row->subTable, member))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Whether the table describes QN::CEvent or a class derived from it.
bool IsEventTable(const QN::CFieldInfo* table) {
    while (table) {
        if (table == QN::CEvent::GetFieldTable())
            return true;
        // Follows the first row only: an unnamed embedded part there is taken as the base class,
        // and the walk climbs until it meets the table of CEvent.
        if (table->IsEnd() || table->Kind() != QN::FieldKindEmbedded || table->name)
            return false;
        table = table->subTable;
    }
    return false;
}

// Lowest byte first: 0x00000102 is stored as 02 01 00 00.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetU32(const uint8_t* data) {
    // The top byte is widened to unsigned first, since shifting it as an int could reach the sign
    // bit.
    return data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
}

}  // namespace

bool WriteCommand(std::vector<uint8_t>& bytes, const QN::CEvent& event) {
    const uint32_t classId = event.GetClassIdentifier();
    const QN::CFieldInfo* table = QN::GetClassFactory()->GetMemberDescription(classId);
    // Kept as an offset because appending fields may move the vector's storage.
    const size_t start = bytes.size();
    bytes.resize(start + 8);
    if (!table || !WriteFields(bytes, table, reinterpret_cast<const uint8_t*>(&event))) {
        // Drops the header together with any fields written before the failing one.
        bytes.resize(start);
        QN::Log("Command of class 0x%08X cannot be queued.\n", classId);
        return false;
    }
    PutU32(bytes, start, classId);
    PutU32(bytes, start + 4, static_cast<uint32_t>(bytes.size() - start - 8));
    return true;
}

std::unique_ptr<QN::CEvent> ReadCommand(const std::vector<uint8_t>& bytes, size_t& position) {
    // The first test keeps the unsigned subtraction in the second from wrapping.
    if (position > bytes.size() || bytes.size() - position < 8) {
        QN::Log("Queued command is truncated.\n");
        return nullptr;
    }
    const uint8_t* data = bytes.data() + position;
    const uint32_t classId = GetU32(data);
    const uint32_t size = GetU32(data + 4);
    if (size > bytes.size() - position - 8) {
        QN::Log("Queued command of class 0x%08X is truncated.\n", classId);
        return nullptr;
    }
    QN::IClassFactory* factory = QN::GetClassFactory();
    const QN::CFieldInfo* table = factory->GetMemberDescription(classId);
    if (!IsEventTable(table)) {
        QN::Log("Queued command of class 0x%08X is no event.\n", classId);
        return nullptr;
    }
    std::unique_ptr<QN::IObject> object(factory->CreateObject(classId));
    if (!object)
        return nullptr;
    const uint8_t* fields = data + 8;
    const uint8_t* end = fields + size;
    // Leftover bytes are refused as well as missing ones, so the stored size must match the table
    // exactly.
    if (!ReadFields(fields, end, table, reinterpret_cast<uint8_t*>(object.get())) || fields != end) {
        QN::Log("Queued command of class 0x%08X does not match its fields.\n", classId);
        return nullptr;
    }
    // With 20 bytes of fields the position advances by 28, to the next header.
    position += 8 + size;
    return std::unique_ptr<QN::CEvent>(static_cast<QN::CEvent*>(object.release()));
}

}  // namespace Framework
