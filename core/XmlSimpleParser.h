#pragma once

#include "core/XmlSimpleHandler.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

struct XML_ParserStruct;

namespace QN {

class IStream;

// Reads one XML document from a stream and hands its elements to a stack of
// handlers (see IXmlSimpleHandler). The root element's own name and
// attributes reach no handler; each element's text goes to the handler that
// received the element. A malformed or truncated document, or one nested
// deeper than MaxDepth, is logged once with the stream's name and line and
// Parse answers false; the handlers keep what they received before the error.
class IXmlSimpleParser {
public:
    virtual ~IXmlSimpleParser() = default;
    // Destroys the parser.
    virtual void Release() = 0;
    // Parses the whole stream; false when the document is not well-formed.
    // Exceptions of the stream and of the handlers pass to the caller.
    virtual bool Parse(IStream* stream) = 0;
    // Parses what `read` delivers until it answers fewer bytes than asked;
    // false when the document is not well-formed. `name` names the source in
    // the error message. Exceptions of the source and of the handlers pass to
    // the caller.
    using ReadFunction = std::function<uint32_t(void* buffer, uint32_t count)>;
    virtual bool ParseFrom(const ReadFunction& read, const char* name) = 0;
};

// The XML reader over Expat, fed in chunks.
class CQNLibXmlSimpleParser : public IXmlSimpleParser {
public:
    // Bytes handed to Expat per step.
    static constexpr uint32_t ChunkSize = 0x600000;
    // Deepest element nesting accepted.
    static constexpr uint32_t MaxDepth = 256;

    // A parser for one document; the root handler is the caller's and gets a
    // reference only while the root element is open. Null when Expat cannot be had.
    static CQNLibXmlSimpleParser* Create(IXmlSimpleHandler* root);

    ~CQNLibXmlSimpleParser() override;
    void Release() override;
    bool Parse(IStream* stream) override;
    bool ParseFrom(const ReadFunction& read, const char* name) override;

private:
    explicit CQNLibXmlSimpleParser(IXmlSimpleHandler* root);

    static void OnStartElement(void* self, const char* name, const char** attributes);
    static void OnEndElement(void* self, const char* name);
    static void OnCharacters(void* self, const char* text, int length);

    void StartElement(const char* name, const char** attributes);
    void EndElement();
    void DeliverText();
    void SetTextCallback(bool on);
    void Abort(std::exception_ptr error);
    void Stop();
    // Releases the handler on top of the stack and removes it.
    void PopHandler();
    void ReleaseStack();

    XML_ParserStruct* m_parser = nullptr;
    std::vector<IXmlSimpleHandler*> m_stack;  // null entries stand for ignored elements
    std::vector<char> m_text;
    IXmlSimpleHandler* m_root;
    std::exception_ptr m_handlerError;  // thrown by a handler; rethrown after Expat returns
    bool m_tooDeep = false;
    bool m_stopped = false;
};

}  // namespace QN
