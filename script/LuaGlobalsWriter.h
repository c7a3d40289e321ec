#pragma once

#include "core/MemoryStream.h"
#include "script/LuaFunctionSource.h"
#include "script/ScriptTypes.h"

#include <cstdint>
#include <string>

namespace EScr {

// Saves and loads a state's globals ("LuaState.bin"): booleans, numbers,
// strings, tables (shared and cyclic ones stay so) and script functions
// without upvalues, walked from the global table. The system's own tables,
// native functions and userdata are not saved.
//
// The file is a run of fields, each a 32-bit little-endian length and that
// many bytes; an entry is a type field (4 bytes: 1 boolean, 3 number,
// 4 string, 5 table, 6 function), the value and the key as text (at most 100
// characters). A table is its index (4 bytes), its entries when the index is
// new, and an end field (4 bytes, 0). A function is three fields: its chunk
// name, its first line (4 bytes) and its source "return function(...) ...
// end". Functions travel as source because saves are shared and Lua 5.1
// does not check binary chunks; binary chunks are refused on loading.
//
// The file is held in the memory stream this object is. One object serves
// one save or one load.
class CLuaGlobalsWriter : public QN::CMemoryStream {
public:
    // Writes the state's globals at the position. The stack is left as it was.
    void WriteGlobals(CLuaState* L);
    // Reads the globals from the start into the state. False, logged, when
    // the data is damaged; what was read before the damage stays set. An
    // empty stream loads nothing.
    bool ReadGlobals(CLuaState* L);

    // Writes the whole content to a stream in one write.
    void WriteTo(QN::IStream& stream);
    // Appends the whole content of a stream.
    void ReadFrom(QN::IStream& stream);

private:
    static int WriteProtected(lua_State* L);
    static int ReadProtected(lua_State* L);

    void WriteTable(lua_State* L);
    bool WriteEntry(lua_State* L);
    bool WriteValue(lua_State* L, int type, const char* key);
    bool WriteTableValue(lua_State* L, const char* key);
    bool WriteFunction(lua_State* L);
    bool ReadTable(lua_State* L, int table);
    bool PushValue(lua_State* L, uint32_t type, bool* skip);
    bool PushTableValue(lua_State* L);
    bool PushFunctionValue(lua_State* L, bool* skip);
    void StoreValue(lua_State* L, int table);

    void AppendBytes(const void* bytes, size_t size) noexcept;
    void AppendField(const void* bytes, uint32_t size) noexcept;
    void AppendU32Field(uint32_t value) noexcept;
    bool ReadField(const char** bytes, uint32_t* size);
    bool ReadU32Field(uint32_t* value);

    int m_depth = 0;
    int m_indexTable = 0;   // stack slot of the table index <-> table map of the walk
    int32_t m_tableCount = 0;
    bool m_failed = false;  // out of memory while writing
    bool m_tooDeep = false;
    bool m_readOk = false;
    char m_key[512] = "";
    uint32_t m_keyLength = 0;
    CLuaFunctionSourceIndex m_sources;
};

}  // namespace EScr
