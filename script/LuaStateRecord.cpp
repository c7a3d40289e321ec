/*
 * Backs one script state's record with ordered maps, a list and a set: descriptions by key, the
 * references bound to the state, chunk texts by name, and messages already reported. The
 * description and reference methods can throw when memory runs out. AddChunkSource and
 * FirstErrorReport catch that and go on with less remembered.
 */
#include "script/LuaStateRecord.h"

#include <algorithm>
#include <cstdio>

namespace EScr {

namespace {

constexpr size_t KeySize = 1024;

}  // namespace

void CLuaStateRecord::SetDescription(const char* table, const char* name, const char* description) {
    if (!description || description[0] == '\0')
        return;
    // The key is cut at 1023 characters, so longer ones that differ only after that share an
    // entry. Table "Unit" and name "Move" give "Unit::Move".
    char key[KeySize];
    if (table && table[0] != '\0')
        std::snprintf(key, sizeof key, "%s::%s", table, name ? name : "");
    else
        std::snprintf(key, sizeof key, "%s", name ? name : "");
    // Only the pointer is kept: the description text must outlive the record. A second description
    // for the same key replaces the first.
    m_descriptions[key] = description;
}

const char* CLuaStateRecord::GetDescription(const char* key) const {
    if (!key || key[0] == '\0')
        return nullptr;
    auto it = m_descriptions.find(key);
    return it == m_descriptions.end() ? nullptr : it->second;
}

void CLuaStateRecord::AddFunctionRef(CLuaFuncRef* ref) {
    if (std::find(m_functionRefs.begin(), m_functionRefs.end(), ref) == m_functionRefs.end())
        m_functionRefs.push_back(ref);
}

void CLuaStateRecord::RemoveFunctionRef(CLuaFuncRef* ref) {
    // Removing a reference that isn't listed changes nothing. Erasing shifts the vector, so a loop
    // that detaches references must walk a copy, as CloseLuaState does.
    m_functionRefs.erase(std::remove(m_functionRefs.begin(), m_functionRefs.end(), ref), m_functionRefs.end());
}

void CLuaStateRecord::AddChunkSource(const char* name, const char* text, size_t size) noexcept {
    if (!name || !text || size == 0)
        return;
    // Only a chunk that defines functions is worth keeping.
    std::string_view candidate(text, size);
    if (candidate.find("function") == std::string_view::npos)
        return;
    try {
        std::vector<std::string>& texts = m_chunkSources[name];
        if (std::find(texts.begin(), texts.end(), candidate) == texts.end())
            texts.emplace_back(candidate);
    } catch (...) {
        // Out of memory: the chunk's functions are not saved, nothing else is lost.
    }
}

const std::vector<std::string>* CLuaStateRecord::ChunkSources(std::string_view name) const {
    auto it = m_chunkSources.find(name);
    return it == m_chunkSources.end() ? nullptr : &it->second;
}

bool CLuaStateRecord::FirstErrorReport(std::string_view message) noexcept {
    // The transparent comparator lets the lookup run on the view without building a string, so
    // nothing is allocated outside the try block.
    if (m_reportedErrors.find(message) != m_reportedErrors.end())
        return false;
    try {
        if (m_reportedErrors.size() < MaxRememberedErrors)
            m_reportedErrors.emplace(message);
    } catch (...) {
        // Out of memory: the message is logged again next time.
    }
    return true;
}

}  // namespace EScr
