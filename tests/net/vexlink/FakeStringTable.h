#pragma once

#include "core/StringTable.h"

#include <map>
#include <string>

namespace VexlinkTest {

// String tables of a test, handed to the GUI's access while the object lives.
class CFakeStringTable final : public EGUIX::IStringTableAccess {
public:
    explicit CFakeStringTable(std::map<std::string, std::string> texts = {}) : m_texts(std::move(texts)) {
        EGUIX::SetStringTableAccess(this);
    }
    ~CFakeStringTable() { EGUIX::SetStringTableAccess(nullptr); }
    CFakeStringTable(const CFakeStringTable&) = delete;
    CFakeStringTable& operator=(const CFakeStringTable&) = delete;

    const char* GetText(const char* key) override {
        const auto it = m_texts.find(key);
        return it == m_texts.end() ? nullptr : it->second.c_str();
    }

private:
    std::map<std::string, std::string> m_texts;
};

}  // namespace VexlinkTest
