#pragma once

#include "script/ScriptTypes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace EScr {

// The source form of a script function, for saved globals: the text
// "return function(...) ... end" that, compiled under the chunk name with
// firstLine - 1 line breaks before it, yields the very function again.
struct CLuaFunctionSource {
    const char* chunkName = nullptr;  // the function's chunk name
    int32_t firstLine = 0;            // the line the function starts on
    const char* head = nullptr;       // "return function(", with "self" for a method
    const char* body = nullptr;       // the rest of the definition, in the chunk's text
    size_t bodyLength = 0;
};

// Finds the source form of script functions: the form a function was
// loaded from, or its definition among the chunk texts the state's record
// kept. A definition counts only when it compiles to the very code of the
// function. Each text is indexed on first need, once per object; one object
// serves one save. Runs inside protected Lua calls and throws nothing.
class CLuaFunctionSourceIndex {
public:
    // False for native functions, functions with upvalues and functions whose
    // text is not known. Leaves the stack as it is. The texts the source
    // points into live as long as the function and the state's record.
    bool Find(CLuaState* L, int index, CLuaFunctionSource* source);

private:
    struct Definition {
        int32_t line;
        const char* head;
        const char* body;
        size_t bodyLength;
    };
    // Compiled form -> definition.
    using Definitions = std::map<std::string, Definition>;

    void Index(CLuaState* L, const char* chunkName, const std::string& text, Definitions& definitions);

    std::map<const std::string*, Definitions> m_texts;
    std::string m_original;
    std::string m_candidate;
};

// Compiles a function's source form (text only, binary chunks refused) and
// pushes the function, with the globals as its environment. The text runs
// with no globals and a budget of two instructions, enough to make the
// function and nothing more. The function keeps its source form for a later
// save. False (nothing pushed) when that fails.
bool PushFunctionFromSource(CLuaState* L, const char* chunkName, int32_t firstLine, const char* text, size_t length);

// The most lines before a function that a saved source form may claim.
constexpr int32_t MaxFunctionLine = 1 << 20;

}  // namespace EScr
