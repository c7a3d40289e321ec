// The XML reader: every element is taken, with its attributes and text, as deep as it goes.
#include "core/Exception.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/XmlSimpleHandler.h"
#include "core/XmlSimpleParser.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <cstring>

namespace {

// Takes every child, reading each attribute and text, and counts what it got.
class CTakeAll : public QN::IXmlSimpleHandler {
public:
    explicit CTakeAll(size_t* seen) : m_seen(seen) {}
    QN::IXmlSimpleHandler* StartElement(const char* name, const QN::CXmlAttributeTable& attributes) override {
        *m_seen += std::strlen(name);
        for (uint32_t i = 0; i < attributes.count; ++i) {
            *m_seen += std::strlen(attributes.pairs[i].name) + std::strlen(attributes.pairs[i].value);
        }
        QN::FindValueByName(attributes, "id");
        return new CTakeAll(m_seen);
    }
    void Characters(const char* text) override { *m_seen += std::strlen(text); }

private:
    size_t* m_seen;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QN::CMemoryStream stream;
    QnFuzz::Fill(stream, data, size);
    size_t seen = 0;
    CTakeAll root(&seen);
    QN::TReleasePtr<QN::CQNLibXmlSimpleParser> parser(QN::CQNLibXmlSimpleParser::Create(&root));
    try {
        parser->Parse(&stream);
    } catch (const QN::CException&) {
    }
    return 0;
}
