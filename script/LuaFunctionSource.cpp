/*
 * Recovers the source text of a live script function so that it can be saved, and turns such text
 * back into a function. Find first asks the registry for the form a function was loaded from;
 * failing that, it compiles the definitions in the chunk texts kept by the state's record and
 * compares their dumps with the function's own. PushFromPieces does the compiling for both
 * directions. A CLuaFunctionSource holds borrowed pointers into Lua strings, the record's texts or
 * the constant heads.
 */
#include "script/LuaFunctionSource.h"

#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "script/LuaTextScanner.h"

#include <array>
#include <cctype>
#include <cstring>
#include <string>

namespace EScr {

namespace {

const char HeadPlain[] = "return function(";
const char HeadMethod[] = "return function(self";
const char HeadMethodWithArguments[] = "return function(self, ";

constexpr std::array<char, 4096> MakeLineBreaks() {
    std::array<char, 4096> block{};
    for (char& c : block)
        c = '\n';
    return block;
}

constexpr std::array<char, 4096> LineBreaks = MakeLineBreaks();

// Feeds lua_load with line breaks, then the head, then the body.
struct PieceReader {
    int32_t lineBreaks;
    const char* pieces[2];
    size_t lengths[2];
    int next = 0;
};

const char* ReadPieces(lua_State*, void* data, size_t* size) {
    PieceReader* reader = static_cast<PieceReader*>(data);
    if (reader->lineBreaks > 0) {
        size_t count = static_cast<size_t>(reader->lineBreaks);
        // With 5000 breaks to give, one call returns 4096 and the next 904, so a high line number
        // needs no large buffer.
        if (count > LineBreaks.size())
            count = LineBreaks.size();
        reader->lineBreaks -= static_cast<int32_t>(count);
        *size = count;
        return LineBreaks.data();
    }
    while (reader->next < 2) {
        int i = reader->next++;
        // lua_load takes a zero size as the end of the text, so an empty head must be passed over
        // and not returned.
        if (reader->lengths[i] > 0) {
            *size = reader->lengths[i];
            return reader->pieces[i];
        }
    }
    *size = 0;
    return nullptr;
}

void BudgetHook(lua_State* L, lua_Debug*) {
    // The error jumps back to the lua_pcall in PushFromPieces, which drops the message.
    luaL_error(L, "a saved function's source did more than define the function");
}

// The registry's table from each function made from a saved source form to
// that form {chunk name, first line, text}; its keys are weak.
void PushLoadedSources(lua_State* L) {
    static const char key = 0;
    // The address of the static serves as the key, so no string or number key in the registry can
    // clash with it.
    lua_pushlightuserdata(L, const_cast<char*>(&key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    // A form holds two strings and a number and no link back to its function, so the weak key lets
    // the entry go once the function is collected.
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, const_cast<char*>(&key));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// The source form of a function made by PushFunctionFromSource. Its texts
// live in the registry as long as the function does.
bool FindLoadedSource(lua_State* L, int index, CLuaFunctionSource* source) {
    // Made absolute first, because the pushes below would shift a relative index: -1 with five
    // values on the stack becomes 5.
    int function = index < 0 ? lua_gettop(L) + index + 1 : index;
    PushLoadedSources(L);
    lua_pushvalue(L, function);
    lua_rawget(L, -2);
    bool found = lua_istable(L, -1);
    if (found) {
        lua_rawgeti(L, -1, 1);
        lua_rawgeti(L, -2, 2);
        lua_rawgeti(L, -3, 3);
        size_t length = 0;
        // The pointers stay valid after the pops, since the form table in the registry still holds
        // both strings.
        source->chunkName = lua_tostring(L, -3);
        source->firstLine = static_cast<int32_t>(lua_tointeger(L, -2));
        // The stored text already begins with its own head.
        source->head = "";
        source->body = lua_tolstring(L, -1, &length);
        source->bodyLength = length;
        found = source->chunkName && source->body;
        lua_pop(L, 3);
    }
    lua_pop(L, 2);
    return found;
}

bool HasUpvalues(lua_State* L, int index) {
    if (!lua_getupvalue(L, index, 1))
        return false;
    lua_pop(L, 1);
    return true;
}

// Compiles the pieces and runs them with no globals and a two-instruction
// budget; pushes the function they return.
bool PushFromPieces(lua_State* L, const char* chunkName, int32_t firstLine, const char* head, const char* body,
                    size_t bodyLength) {
    // The breaks put the function back on its old line. A dump holds line numbers and the chunk
    // name, so both must agree before two dumps can be equal.
    PieceReader reader{firstLine - 1, {head, body}, {std::strlen(head), bodyLength}};
    if (lua_qn_loadreader(L, &ReadPieces, &reader, chunkName) != 0) {
        lua_pop(L, 1);
        return false;
    }
    // With an empty environment the chunk finds no globals while it runs.
    lua_newtable(L);
    lua_setfenv(L, -2);
    lua_Hook oldHook = lua_gethook(L);
    int oldMask = lua_gethookmask(L);
    int oldCount = lua_gethookcount(L);
    // Making a closure and returning it takes two instructions; the count hook fires ahead of the
    // third.
    lua_sethook(L, &BudgetHook, LUA_MASKCOUNT, 3);
    int result = lua_pcall(L, 0, 1, 0);
    // Reached on success and failure alike, because lua_pcall catches the hook's error; the state
    // gets its former hook back.
    lua_sethook(L, oldHook, oldMask, oldCount);
    if (result != 0) {
        lua_pop(L, 1);
        return false;
    }
    // A function with upvalues is refused here because Find would refuse it at the next save.
    if (!lua_isfunction(L, -1) || lua_iscfunction(L, -1) || HasUpvalues(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    // The function inherited the chunk's empty environment and needs the real globals before it is
    // called.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_setfenv(L, -2);
    return true;
}

int AppendDump(lua_State*, const void* piece, size_t size, void* data) {
    try {
        static_cast<std::string*>(data)->append(static_cast<const char*>(piece), size);
        return 0;
    } catch (...) {
        // An exception must not pass through Lua's frames; a nonzero answer stops lua_dump and
        // becomes its result.
        return 1;
    }
}

// The function's compiled form; false when it cannot be had.
bool Dump(lua_State* L, int index, std::string& out) {
    out.clear();
    lua_pushvalue(L, index);
    int result = lua_dump(L, &AppendDump, &out);
    lua_pop(L, 1);
    return result == 0;
}

bool IsWordChar(char c) {
    // The cast matters: isalnum is undefined for the negative values a plain char can have.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

void SkipBlanks(const std::string& text, size_t& offset, size_t end) {
    while (offset < end && (text[offset] == ' ' || text[offset] == '\t'))
        ++offset;
}

// Passes over a function name "a.b.c" or "a.b:c" (then `method` is set) and
// the blanks after it; false when no name starts at p.
bool SkipFunctionName(const std::string& text, size_t& p, size_t lineEnd, bool& method) {
    for (;;) {
        if (p >= lineEnd || !(std::isalpha(static_cast<unsigned char>(text[p])) || text[p] == '_'))
            return false;
        while (p < lineEnd && IsWordChar(text[p]))
            ++p;
        SkipBlanks(text, p, lineEnd);
        // After a colon no further separator is taken. So a.b:c ends after c with method set,
        // while a:b.c stops at the dot, where ParseHeader finds no parenthesis and refuses it.
        if (p < lineEnd && text[p] == '.' && !method) {
            ++p;
        } else if (p < lineEnd && text[p] == ':' && !method) {
            method = true;
            ++p;
        } else {
            return true;
        }
        SkipBlanks(text, p, lineEnd);
    }
}

// After the word "function" at offset: the head to use and where the body
// (what follows the opening parenthesis) starts. Reads an optional name
// "a.b.c" or "a.b:c" on the same line.
bool ParseHeader(const std::string& text, size_t offset, const char** head, size_t* bodyStart) {
    size_t lineEnd = text.find('\n', offset);
    if (lineEnd == std::string::npos)
        lineEnd = text.size();
    size_t p = offset + std::strlen("function");
    SkipBlanks(text, p, lineEnd);
    bool method = false;
    if (p < lineEnd && text[p] != '(' && !SkipFunctionName(text, p, lineEnd, method))
        return false;
    if (p >= lineEnd || text[p] != '(')
        return false;
    *bodyStart = p + 1;
    if (!method) {
        *head = HeadPlain;
        return true;
    }
    // A colon definition has a hidden self parameter that must be spelled out. A body starting
    // "x)" gets "self, " before it, while an empty list gets self without the comma.
    size_t q = p + 1;
    while (q < text.size() && std::isspace(static_cast<unsigned char>(text[q])))
        ++q;
    *head = q < text.size() && text[q] == ')' ? HeadMethod : HeadMethodWithArguments;
    return true;
}

}  // namespace

bool CLuaFunctionSourceIndex::Find(CLuaState* L, int index, CLuaFunctionSource* source) {
    if (!lua_isfunction(L, index) || lua_iscfunction(L, index) || HasUpvalues(L, index))
        return false;
    if (FindLoadedSource(L, index, source))
        return true;
    CLuaStateRecord* record = GetLuaStateRecord(L);
    if (!record)
        return false;
    lua_Debug info;
    lua_pushvalue(L, index);
    // The ">" form pops the copy pushed above. The test for "Lua" leaves out main chunks, which
    // have no definition to cut from a text.
    if (!lua_getinfo(L, ">S", &info) || std::strcmp(info.what, "Lua") != 0 || info.linedefined < 1 ||
        info.linedefined > MaxFunctionLine)
        return false;
    const std::vector<std::string>* texts = record->ChunkSources(info.source);
    if (!texts || !Dump(L, index, m_original))
        return false;
    // A chunk name can have several texts, so equal code decides which one the function came from.
    for (const std::string& text : *texts) {
        Definitions* definitions = nullptr;
        bool fresh = false;
        try {
            // The key is the text's address, so the record's texts must stay in place while this
            // object is in use. Insertion, not an empty map, tells that indexing is due, since a
            // text may yield no definitions.
            auto [it, inserted] = m_texts.try_emplace(&text);
            definitions = &it->second;
            fresh = inserted;
        } catch (...) {
            return false;
        }
        if (fresh)
            Index(L, info.source, text, *definitions);
        // Index overwrites m_candidate as it goes, which is why the wanted dump is kept apart in
        // m_original.
        auto found = definitions->find(m_original);
        if (found != definitions->end()) {
            const Definition& d = found->second;
            *source = {info.source, d.line, d.head, d.body, d.bodyLength};
            return true;
        }
    }
    return false;
}

// Compiles every function definition of the text once, keyed by its code.
void CLuaFunctionSourceIndex::Index(CLuaState* L, const char* chunkName, const std::string& text,
                                    Definitions& definitions) {
    CLuaTextScanner scanner(text, 0, 1);
    size_t start = 0;
    size_t length = 0;
    int line = 0;
    // The scanner is not moved past a definition's end, so functions nested in a body are
    // considered too.
    while (scanner.NextWord(&start, &length, &line)) {
        if (text.compare(start, length, "function") != 0 || line > MaxFunctionLine)
            continue;
        const char* head = nullptr;
        size_t bodyStart = 0;
        if (!ParseHeader(text, start, &head, &bodyStart))
            continue;
        size_t end = CLuaTextScanner::FindBlockEnd(text, bodyStart);
        if (end == std::string::npos)
            continue;
        Definition definition{line, head, text.data() + bodyStart, end - bodyStart};
        if (!PushFromPieces(L, chunkName, line, head, definition.body, definition.bodyLength))
            continue;
        bool dumped = Dump(L, -1, m_candidate);
        lua_pop(L, 1);
        if (!dumped)
            continue;
        try {
            // Of two equal dumps the first is kept; they agree in line and code, so either text
            // serves.
            definitions.emplace(m_candidate, definition);
        } catch (...) {
            return;
        }
    }
}

bool PushFunctionFromSource(CLuaState* L, const char* chunkName, int32_t firstLine, const char* text, size_t length) {
    // Bounds the line breaks to be fed and keeps firstLine - 1 from falling below zero.
    if (firstLine < 1 || firstLine > MaxFunctionLine)
        return false;
    if (!PushFromPieces(L, chunkName, firstLine, "", text, length))
        return false;
    // Remember the source form, so that the function can be saved again.
    PushLoadedSources(L);
    // The stack holds the function and the sources table; the function again becomes the key and
    // the form its value. After the rawset and the pop just the function is left.
    lua_pushvalue(L, -2);
    lua_createtable(L, 3, 0);
    lua_pushstring(L, chunkName);
    lua_rawseti(L, -2, 1);
    lua_pushinteger(L, firstLine);
    lua_rawseti(L, -2, 2);
    // Lua copies the text, so the caller's buffer need not outlive this call.
    lua_pushlstring(L, text, length);
    lua_rawseti(L, -2, 3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return true;
}

}  // namespace EScr
