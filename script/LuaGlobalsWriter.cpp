/*
 * Saves a state's global variables to a byte buffer and restores them from it. The data is a run
 * of entries, each a type field, the value's fields and then the key, where a field is a four-byte
 * length followed by its bytes. Tables carry an index given in order of first meeting, so a shared
 * or cyclic table has its entries written once, and writer and reader must count tables the same
 * way. Both directions run inside lua_cpcall and keep depth, table count and index table in the
 * object, so one object does one walk at a time.
 */
#include "script/LuaGlobalsWriter.h"

#include "core/Log.h"
#include "script/LuaCompat.h"
#include "script/LuaFunctionEntry.h"
#include "script/LuaFunctionSource.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace EScr {

namespace {

static_assert(std::endian::native == std::endian::little, "fields are written in the machine's byte order");

// These must equal Lua's own type numbers, as WriteEntry stores the result of lua_type directly.
// Zero is the type of nil, which no table entry holds, so it is free to mark the end of a table.
constexpr uint32_t TypeBoolean = 1;
constexpr uint32_t TypeNumber = 3;
constexpr uint32_t TypeString = 4;
constexpr uint32_t TypeTable = 5;
constexpr uint32_t TypeFunction = 6;
// Longer keys are cut to this many bytes when written.
constexpr size_t MaxKeyLength = 100;
// Deeper nesting than this is not saved, nor accepted from a file; it keeps
// the walk within Lua's stack limit for native calls.
constexpr int MaxDepth = 2000;

// The key below the value as text, without converting the key in place (the
// walk needs it unchanged). False for keys that are neither strings nor numbers.
bool KeyText(lua_State* L, char* buffer, size_t size, size_t* length) {
    if (lua_type(L, -2) == LUA_TNUMBER) {
        // snprintf answers the length it wanted, so a result that did not fit is counted as size -
        // 1.
        int written = std::snprintf(buffer, size, LUA_NUMBER_FMT, lua_tonumber(L, -2));
        *length = written < 0 ? 0 : static_cast<size_t>(written) < size ? static_cast<size_t>(written) : size - 1;
        return true;
    }
    if (lua_type(L, -2) != LUA_TSTRING)
        return false;
    size_t full = 0;
    const char* text = lua_tolstring(L, -2, &full);
    *length = full < size - 1 ? full : size - 1;
    std::memcpy(buffer, text, *length);
    buffer[*length] = '\0';
    return true;
}

// A key of decimal digits only (the empty key too) that fits an int.
bool DigitKey(const char* key, uint32_t length, int* value) {
    int64_t number = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (key[i] < '0' || key[i] > '9')
            return false;
        // The number is at most INT32_MAX before this step, so 64 bits are enough however long the
        // key is; 2147483648 is refused at its last digit.
        number = number * 10 + (key[i] - '0');
        if (number > INT32_MAX)
            return false;
    }
    *value = static_cast<int>(number);
    return true;
}

}  // namespace

void CLuaGlobalsWriter::WriteTo(QN::IStream& stream) {
    stream.Write(GetBuffer(), GetSize());
}

void CLuaGlobalsWriter::ReadFrom(QN::IStream& stream) {
    AppendFromStream(stream, stream.GetSize());
}

// Runs inside a protected Lua call: an allocation failure must not leave as
// an exception.
void CLuaGlobalsWriter::AppendBytes(const void* bytes, size_t size) noexcept {
    // Compared by subtraction, because adding the two sizes could wrap around in 32 bits.
    if (size > UINT32_MAX - GetSize()) {
        m_failed = true;
        return;
    }
    try {
        Write(bytes, static_cast<uint32_t>(size));
    } catch (...) {
        m_failed = true;
    }
}

void CLuaGlobalsWriter::AppendField(const void* bytes, uint32_t size) noexcept {
    AppendBytes(&size, sizeof size);
    AppendBytes(bytes, size);
}

void CLuaGlobalsWriter::AppendU32Field(uint32_t value) noexcept {
    // Such a field takes eight bytes: the length 4, then the value.
    AppendField(&value, sizeof value);
}

bool CLuaGlobalsWriter::ReadField(const char** bytes, uint32_t* size) {
    uint32_t length = 0;
    uint32_t position = GetPosition();
    uint32_t left = GetSize() - position;
    if (left < sizeof length)
        return false;
    const uint8_t* data = GetBuffer() + position;
    std::memcpy(&length, data, sizeof length);
    // The check above keeps this subtraction from wrapping. With 10 bytes left and a length of 7,
    // 6 is less than 7 and the field is refused.
    if (left - sizeof length < length)
        return false;
    *bytes = reinterpret_cast<const char*>(data) + sizeof length;
    *size = length;
    // The position moves only when the whole field is present. The bytes handed out lie in the
    // buffer itself, so they must be used before the buffer changes.
    SetPosition(position + static_cast<uint32_t>(sizeof length) + length);
    return true;
}

bool CLuaGlobalsWriter::ReadU32Field(uint32_t* value) {
    const char* bytes = nullptr;
    uint32_t size = 0;
    if (!ReadField(&bytes, &size) || size != sizeof *value)
        return false;
    // The value can lie at an unaligned address, so it is copied and not read through a cast
    // pointer.
    std::memcpy(value, bytes, sizeof *value);
    return true;
}

// --- writing ---

void CLuaGlobalsWriter::WriteGlobals(CLuaState* L) {
    // Set anew for each save, because a Lua error jumps out of WriteTable past its decrement.
    m_depth = 0;
    int result = lua_cpcall(L, &WriteProtected, this);
    if (result != 0) {
        QN::Log("Saving script globals failed: %s\n", lua_isstring(L, -1) ? lua_tostring(L, -1) : "?");
        lua_pop(L, 1);
    }
    if (m_failed)
        QN::Log("Saving script globals ran out of memory\n");
    if (m_tooDeep)
        QN::Log("Script tables nested deeper than %d levels were not saved\n", MaxDepth);
}

int CLuaGlobalsWriter::WriteProtected(lua_State* L) {
    CLuaGlobalsWriter* self = static_cast<CLuaGlobalsWriter*>(lua_touserdata(L, 1));
    lua_newtable(L);  // table -> index of the tables written
    // Kept as an absolute index, since the walk pushes more values at each level.
    self->m_indexTable = lua_gettop(L);
    self->m_tableCount = 0;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    self->WriteTable(L);
    return 0;
}

// Writes the entries of the table on top of the stack.
void CLuaGlobalsWriter::WriteTable(lua_State* L) {
    ++m_depth;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        uint32_t start = GetPosition();
        // A refused entry may already have its type field in the buffer, so the buffer is cut back
        // to where the entry began. Once m_failed is set, the enclosing entries are cut back too
        // on the way out, which leaves whole entries written before the failure.
        if (!WriteEntry(L) || m_failed)
            SetSize(start);
        lua_pop(L, 1);
    }
    --m_depth;
}

bool CLuaGlobalsWriter::WriteEntry(lua_State* L) {
    char key[MaxKeyLength + 1];
    size_t keyLength = 0;
    if (!KeyText(L, key, sizeof key, &keyLength))
        return false;
    int type = lua_type(L, -1);
    AppendU32Field(static_cast<uint32_t>(type));
    if (!WriteValue(L, type, key))
        return false;
    AppendField(key, static_cast<uint32_t>(keyLength));
    return true;
}

bool CLuaGlobalsWriter::WriteValue(lua_State* L, int type, const char* key) {
    switch (type) {
    case LUA_TBOOLEAN:
        AppendU32Field(lua_toboolean(L, -1) ? 1 : 0);
        return true;
    case LUA_TNUMBER: {
        double value = lua_tonumber(L, -1);
        AppendField(&value, sizeof value);
        return true;
    }
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        if (length > UINT32_MAX)
            return false;
        AppendField(text, static_cast<uint32_t>(length));
        return true;
    }
    case LUA_TTABLE:
        return WriteTableValue(L, key);
    case LUA_TFUNCTION:
        return WriteFunction(L);
    // Userdata and threads have no saved form, so their entries are left out.
    default:
        return false;
    }
}

bool CLuaGlobalsWriter::WriteTableValue(lua_State* L, const char* key) {
    // Depth 1 is the global table itself. A table of the same name deeper inside a script's own
    // table is still saved.
    if (m_depth == 1 && lua_type(L, -2) == LUA_TSTRING && IsSystemGlobalName(key))
        return false;
    lua_pushvalue(L, -1);
    lua_rawget(L, m_indexTable);
    bool known = lua_isnumber(L, -1) != 0;
    int32_t index = known ? static_cast<int32_t>(lua_tointeger(L, -1)) : m_tableCount;
    lua_pop(L, 1);
    // Refused before an index is given out, so the numbers in the data have no gaps. The entry is
    // dropped and the walk goes on with the next one.
    if (!known && (m_depth >= MaxDepth || !lua_checkstack(L, 8))) {
        m_tooDeep = true;
        return false;
    }
    AppendU32Field(static_cast<uint32_t>(index));
    if (!known) {
        // Listed before its entries are written, so that cycles end. If the first table t has t.me
        // = t, it gets index 0, and the inner entry writes just index 0 and an end field.
        lua_pushvalue(L, -1);
        lua_pushinteger(L, index);
        lua_rawset(L, m_indexTable);
        ++m_tableCount;
        WriteTable(L);
    }
    // Written after a repeated reference too, where PushTableValue expects it.
    AppendU32Field(0);
    return true;
}

bool CLuaGlobalsWriter::WriteFunction(lua_State* L) {
    CLuaFunctionSource source;
    if (!m_sources.Find(L, -1, &source))
        return false;
    size_t headLength = std::strlen(source.head);
    // Keeps the joined length below from wrapping around in 32 bits.
    if (source.bodyLength > UINT32_MAX - headLength)
        return false;
    AppendField(source.chunkName, static_cast<uint32_t>(std::strlen(source.chunkName)));
    AppendU32Field(static_cast<uint32_t>(source.firstLine));
    uint32_t length = static_cast<uint32_t>(headLength + source.bodyLength);
    // Head and body go out as one field under a common length: a 16-byte head and a 30-byte body
    // give 46.
    AppendBytes(&length, sizeof length);
    AppendBytes(source.head, headLength);
    AppendBytes(source.body, source.bodyLength);
    return true;
}

// --- reading ---

bool CLuaGlobalsWriter::ReadGlobals(CLuaState* L) {
    // No data counts as success and leaves the globals as they are.
    if (GetSize() == 0)
        return true;
    SetPosition(0);
    m_depth = 0;
    m_readOk = false;
    int top = lua_gettop(L);
    int result = lua_cpcall(L, &ReadProtected, this);
    bool ok = result == 0 && m_readOk;
    if (result != 0)
        QN::Log("Loading script globals failed: %s\n", lua_isstring(L, -1) ? lua_tostring(L, -1) : "?");
    else if (!ok)
        QN::Log("Script globals are damaged at byte %u of %u\n", GetPosition(), GetSize());
    // Drops the error message, if there is one.
    lua_settop(L, top);
    return ok;
}

int CLuaGlobalsWriter::ReadProtected(lua_State* L) {
    CLuaGlobalsWriter* self = static_cast<CLuaGlobalsWriter*>(lua_touserdata(L, 1));
    lua_newtable(L);  // index -> table of the tables read
    self->m_indexTable = lua_gettop(L);
    self->m_tableCount = 0;
    // Entries go straight into the live globals, so those read before a damaged spot stay even
    // when the result is false.
    self->m_readOk = self->ReadTable(L, LUA_GLOBALSINDEX);
    return 0;
}

// Reads entries into the table at the given (absolute or pseudo) index up
// to its end field, or to the end of the data for the globals.
bool CLuaGlobalsWriter::ReadTable(lua_State* L, int table) {
    // The counter is not lowered on failure, because a false answer ends the whole read and
    // ReadGlobals starts again from 0.
    if (++m_depth > MaxDepth || !lua_checkstack(L, 8))
        return false;
    while (GetPosition() < GetSize()) {
        uint32_t type = 0;
        if (!ReadU32Field(&type))
            return false;
        if (type == 0) {
            --m_depth;
            // A nested table must end with this field and the globals with the end of the data;
            // the other way round counts as damage.
            return table != LUA_GLOBALSINDEX;
        }
        bool skip = false;
        if (!PushValue(L, type, &skip))
            return false;
        const char* key = nullptr;
        // Nested tables use the same m_key. As the key follows the value in the data, they are
        // finished with it by the time it is filled here.
        if (!ReadField(&key, &m_keyLength) || m_keyLength >= sizeof m_key)
            return false;
        std::memcpy(m_key, key, m_keyLength);
        m_key[m_keyLength] = '\0';
        // The key is read even for a value left out, so that the position reaches the next entry.
        if (skip)
            lua_pop(L, 1);
        else
            StoreValue(L, table);
    }
    --m_depth;
    return table == LUA_GLOBALSINDEX;
}

bool CLuaGlobalsWriter::PushValue(lua_State* L, uint32_t type, bool* skip) {
    const char* bytes = nullptr;
    uint32_t size = 0;
    switch (type) {
    case TypeBoolean: {
        uint32_t value = 0;
        if (!ReadU32Field(&value))
            return false;
        lua_pushboolean(L, value != 0);
        return true;
    }
    case TypeNumber: {
        double value = 0;
        // The size is checked before the copy, so a field of another length cannot overrun the
        // double.
        if (!ReadField(&bytes, &size) || size != sizeof value)
            return false;
        std::memcpy(&value, bytes, sizeof value);
        lua_pushnumber(L, value);
        return true;
    }
    case TypeString:
        if (!ReadField(&bytes, &size))
            return false;
        lua_pushlstring(L, bytes, size);
        return true;
    case TypeTable:
        return PushTableValue(L);
    case TypeFunction:
        return PushFunctionValue(L, skip);
    default:
        return false;
    }
}

bool CLuaGlobalsWriter::PushFunctionValue(lua_State* L, bool* skip) {
    const char* name = nullptr;
    uint32_t nameLength = 0;
    uint32_t firstLine = 0;
    const char* source = nullptr;
    uint32_t sourceLength = 0;
    if (!ReadField(&name, &nameLength) || !ReadU32Field(&firstLine) || !ReadField(&source, &sourceLength))
        return false;
    lua_pushlstring(L, name, nameLength);  // terminated copy of the chunk name
    // On failure the name stays on the stack as the one value ReadTable pops for a skipped entry.
    // A first line beyond the int32_t range turns negative in the cast and fails the range check.
    bool made =
        PushFunctionFromSource(L, lua_tostring(L, -1), static_cast<int32_t>(firstLine), source, sourceLength);
    if (made)
        lua_remove(L, -2);
    // A function that does not compile is left out; the rest still loads.
    *skip = !made;
    return true;
}

bool CLuaGlobalsWriter::PushTableValue(lua_State* L) {
    uint32_t index = 0;
    // With two tables read so far, 0 and 1 repeat a table, 2 starts a new one and 3 is refused.
    if (!ReadU32Field(&index) || index > static_cast<uint32_t>(m_tableCount))
        return false;
    if (index < static_cast<uint32_t>(m_tableCount)) {
        lua_rawgeti(L, m_indexTable, static_cast<int>(index));
        uint32_t end = 1;
        return ReadU32Field(&end) && end == 0;
    }
    lua_newtable(L);
    lua_pushvalue(L, -1);
    // Listed before its entries are read, so that they can refer back to it.
    lua_rawseti(L, m_indexTable, static_cast<int>(index));
    ++m_tableCount;
    // Passed as an absolute index, since the values pushed for the entries would shift a relative
    // one.
    return ReadTable(L, lua_gettop(L));
}

// Stores the value on top under the key just read, and pops it.
void CLuaGlobalsWriter::StoreValue(lua_State* L, int table) {
    int number = 0;
    // The data does not tell number keys from text keys, so the digits decide: 12 and "12" both
    // come back as the number 12, while 1.5 comes back as text.
    if (DigitKey(m_key, m_keyLength, &number)) {
        lua_rawseti(L, table, number);
        return;
    }
    lua_pushlstring(L, m_key, m_keyLength);
    // lua_rawset wants the key below the value. Being raw, the store runs no __newindex handler
    // set on the table.
    lua_insert(L, -2);
    lua_rawset(L, table);
}

}  // namespace EScr
