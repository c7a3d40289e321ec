#pragma once

#include "core/XmlSimpleParser.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace QNTest {

// Records every event it sees as one line, for itself and the handlers it makes.
class RecordingHandler : public QN::IXmlSimpleHandler {
public:
    RecordingHandler(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}

    QN::IXmlSimpleHandler* StartElement(const char* name, const QN::CXmlAttributeTable& attributes) override {
        std::string line = m_name + ".Start(" + name;
        for (uint32_t i = 0; i < attributes.count; ++i)
            line += std::string(" ") + attributes.pairs[i].name + "=" + attributes.pairs[i].value;
        m_log->push_back(line + ")");
        if (std::strncmp(name, "skip", 4) == 0)
            return nullptr;
        return new RecordingHandler(m_log, name);
    }
    void EndElement() override { m_log->push_back(m_name + ".End"); }
    void Characters(const char* text) override { m_log->push_back(m_name + ".Chars(" + text + ")"); }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

// A read function over a text, delivering at most what the reader asks for.
inline QN::IXmlSimpleParser::ReadFunction ReadFromText(const std::string& text, size_t* position) {
    return [&text, position](void* buffer, uint32_t count) -> uint32_t {
        size_t n = std::min<size_t>(count, text.size() - *position);
        std::memcpy(buffer, text.data() + *position, n);
        *position += n;
        return static_cast<uint32_t>(n);
    };
}

// Parses a text with the given root handler; answers the parser's result.
inline bool ParseText(const std::string& text, QN::IXmlSimpleHandler* root) {
    QN::CQNLibXmlSimpleParser* parser = QN::CQNLibXmlSimpleParser::Create(root);
    size_t position = 0;
    bool ok = false;
    try {
        ok = parser->ParseFrom(ReadFromText(text, &position), "test.xml");
    } catch (...) {
        parser->Release();
        throw;
    }
    parser->Release();
    return ok;
}

}  // namespace QNTest
