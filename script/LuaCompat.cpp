/*
 * Provides Lua 5.0 style calls on top of Lua 5.1. A state made by lua_open has a UserState behind
 * its allocator, holding the user slot and the memory count, and is recognised later by the
 * allocator's address. The text loaders pass through one wrapping reader that checks the first
 * byte, so they refuse binary chunks alike.
 */
#include "script/LuaCompat.h"

#include "core/Log.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The allocator's user data: the slot lua_qn_getuserstate answers.
struct UserState {
    void* slot = nullptr;
    size_t used = 0;   // bytes of the blocks Lua holds
    size_t limit = 0;  // 0: none
};

// With 1000 bytes used and a limit of 1150, growing a block from 100 to 300 would make 1200 and
// fails. The old block and the count then stay as they were, as Lua expects.
void* Allocate(void* data, void* block, size_t oldSize, size_t newSize) {
    UserState* user = static_cast<UserState*>(data);
    if (newSize == 0) {
        std::free(block);
        user->used -= oldSize;
        return nullptr;
    }
    // Only growth can fail: Lua counts on shrinking a block to work.
    if (user->limit && newSize > oldSize && user->used - oldSize + newSize > user->limit)
        return nullptr;
    void* grown = std::realloc(block, newSize);
    if (grown)
        user->used = user->used - oldSize + newSize;
    return grown;
}

// Lua 5.1 exits the process once this returns, so the message has to be logged here.
int Panic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    QN::Log("Unprotected script error: %s\n", message ? message : "(no message)");
    return 0;
}

bool IsOurState(lua_State* L, UserState** user) {
    void* data = nullptr;
    if (lua_getallocf(L, &data) != &Allocate)
        return false;
    *user = static_cast<UserState*>(data);
    return true;
}

// Reader that hands out the pieces of another reader but stops a binary chunk
// at its first byte.
struct TextGuard {
    lua_Reader reader;
    void* data;
    bool first = true;
    bool binary = false;
};

// Empty pieces are skipped because Lua takes a size of zero as the end of the chunk.
const char* GuardedRead(lua_State* L, void* data, size_t* size) {
    TextGuard* guard = static_cast<TextGuard*>(data);
    const char* piece;
    do {
        piece = guard->reader(L, guard->data, size);
    } while (piece && *size == 0);
    if (!piece) {
        *size = 0;
        return nullptr;
    }
    if (guard->first) {
        guard->first = false;
        // Lua 5.1 chooses its bytecode loader by this same byte; ending the input here keeps the
        // chunk from it.
        if (piece[0] == LUA_SIGNATURE[0]) {
            guard->binary = true;
            *size = 0;
            return nullptr;
        }
    }
    return piece;
}

struct Buffer {
    const char* text;
    size_t size;
};

const char* ReadBuffer(lua_State*, void* data, size_t* size) {
    Buffer* buffer = static_cast<Buffer*>(data);
    *size = buffer->size;
    // Makes the next call report the end.
    buffer->size = 0;
    return *size ? buffer->text : nullptr;
}

}  // namespace

lua_State* lua_open() {
    UserState* user = new (std::nothrow) UserState;
    if (!user)
        return nullptr;
    // The UserState has to exist first, as lua_newstate already allocates through it.
    lua_State* L = lua_newstate(&Allocate, user);
    if (!L) {
        delete user;
        return nullptr;
    }
    lua_atpanic(L, &Panic);
    return L;
}

void lua_qn_close(lua_State* L) {
    if (!L)
        return;
    UserState* user = nullptr;
    // Asked while the state is still open; the UserState is deleted last because lua_close frees
    // its blocks through it.
    bool ours = IsOurState(L, &user);
    lua_close(L);
    if (ours)
        delete user;
}

void** lua_qn_getuserstate(lua_State* L) {
    UserState* user = nullptr;
    if (!L || !IsOurState(L, &user))
        return nullptr;
    return &user->slot;
}

void lua_qn_setmemorylimit(lua_State* L, size_t bytes) {
    UserState* user = nullptr;
    if (L && IsOurState(L, &user))
        user->limit = bytes;
}

void lua_qn_openlib(lua_State* L, lua_CFunction open) {
    lua_pushcfunction(L, open);
    // Not a protected call: an error goes to the caller's protected call or, without one, to
    // Panic.
    lua_call(L, 0, 0);
}

const char* lua_qn_errorname(int code) {
    switch (code) {
    case 0:
        return "LUA_OK";
    case LUA_ERRRUN:
        return "LUA_ERRRUN";
    case LUA_ERRFILE:
        return "LUA_ERRFILE";
    case LUA_ERRSYNTAX:
        return "LUA_ERRSYNTAX";
    case LUA_ERRMEM:
        return "LUA_ERRMEM";
    case LUA_ERRERR:
        return "LUA_ERRERR";
    default:
        return "LUA_UNKNOWN";
    }
}

int lua_getgcthreshold(lua_State* L) {
    // 200 is 5.1's default pause: a cycle starts when use doubles.
    constexpr int Pause = 200;
    // A count of 1500 gives 3000.
    return lua_getgccount(L) * Pause / 100;
}

int lua_qn_loadreader(lua_State* L, lua_Reader reader, void* data, const char* name) {
    TextGuard guard{reader, data};
    int result = lua_load(L, &GuardedRead, &guard, name);
    if (guard.binary) {
        // One value goes and one comes, so a refusal leaves a single message like any other load
        // error.
        lua_pop(L, 1);  // the empty chunk or the error message
        lua_pushfstring(L, "%s: binary chunks are not accepted", name ? name : "?");
        return LUA_ERRSYNTAX;
    }
    return result;
}

int lua_qn_loadtext(lua_State* L, const char* buffer, size_t size, const char* name) {
    Buffer data{buffer, size};
    return lua_qn_loadreader(L, &ReadBuffer, &data, name);
}

int lua_dostring(lua_State* L, const char* text) {
    int result = lua_qn_loadtext(L, text, std::strlen(text), text);
    if (result == 0)
        result = lua_pcall(L, 0, LUA_MULTRET, 0);
    // As in 5.0 the error message does not stay on the stack.
    if (result != 0)
        lua_pop(L, 1);
    return result;
}
