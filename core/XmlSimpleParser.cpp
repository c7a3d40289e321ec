/*
 * Feeds a stream to Expat in chunks and turns its callbacks into calls on a stack of handlers, one
 * entry for each open element. Text gathers in m_text until the next start or end tag, then goes
 * to the handler below the top, the parent of the element it belongs to. Exceptions from handlers
 * are stored, stop the parser and are rethrown by ParseFrom once Expat has returned and the stack
 * is released.
 */
#include "core/XmlSimpleParser.h"

#include "core/Log.h"
#include "core/Stream.h"
#include "core/XmlMemory.h"

#include <expat.h>

#include <utility>

namespace QN {

namespace {

const XML_Memory_Handling_Suite MemorySuite = {
    XmlMemory::Allocate,
    XmlMemory::Reallocate,
    XmlMemory::Free,
};

}  // namespace

CQNLibXmlSimpleParser* CQNLibXmlSimpleParser::Create(IXmlSimpleHandler* root) {
    auto* parser = new CQNLibXmlSimpleParser(root);
    if (!parser->m_parser) {
        delete parser;
        return nullptr;
    }
    return parser;
}

CQNLibXmlSimpleParser::CQNLibXmlSimpleParser(IXmlSimpleHandler* root) : m_root(root) {
    m_stack.reserve(16);
    m_text.reserve(1024);
    m_parser = XML_ParserCreate_MM(nullptr, &MemorySuite, nullptr);
    if (!m_parser)
        return;
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, OnStartElement, OnEndElement);
    XML_SetCharacterDataHandler(m_parser, OnCharacters);
}

CQNLibXmlSimpleParser::~CQNLibXmlSimpleParser() {
    ReleaseStack();
    if (m_parser)
        XML_ParserFree(m_parser);
}

void CQNLibXmlSimpleParser::Release() {
    delete this;
}

bool CQNLibXmlSimpleParser::Parse(IStream* stream) {
    if (!stream)
        return false;
    return ParseFrom([stream](void* buffer, uint32_t count) { return stream->Read(buffer, count); },
                     stream->GetName());
}

bool CQNLibXmlSimpleParser::ParseFrom(const ReadFunction& read, const char* name) {
    bool ok = true;
    for (;;) {
        void* buffer = XML_GetBuffer(m_parser, ChunkSize);
        if (!buffer) {
            ok = false;
            break;
        }
        uint32_t count = read(buffer, ChunkSize);
        // A short read marks the end of the input, so `read` must fill the chunk while data
        // remains. Input of exactly two chunks takes a third read of 0 bytes, which ends the
        // document.
        bool last = count < ChunkSize;
        if (XML_ParseBuffer(m_parser, static_cast<int>(count), last) != XML_STATUS_OK) {
            ok = false;
            break;
        }
        if (last)
            break;
    }
    // Handlers still open after an error are released here, so none is left
    // holding a reference the caller does not expect.
    ReleaseStack();
    // A handler's exception goes to the caller in place of the log line and the false answer.
    if (m_handlerError)
        std::rethrow_exception(std::exchange(m_handlerError, nullptr));
    if (!ok) {
        // Expat itself would only report that parsing was aborted.
        const char* reason = m_tooDeep ? "elements nested too deeply" : XML_ErrorString(XML_GetErrorCode(m_parser));
        Log("XML error in \"%s\", line %lu: %s\n", name && *name ? name : "<unnamed>",
            static_cast<unsigned long>(XML_GetCurrentLineNumber(m_parser)), reason ? reason : "unknown error");
    }
    return ok;
}

void CQNLibXmlSimpleParser::OnStartElement(void* self, const char* name, const char** attributes) {
    auto* parser = static_cast<CQNLibXmlSimpleParser*>(self);
    // An exception must not unwind through Expat's C code, so it is caught in the callback.
    try {
        parser->StartElement(name, attributes);
    } catch (...) {
        parser->Abort(std::current_exception());
    }
}

void CQNLibXmlSimpleParser::OnEndElement(void* self, const char*) {
    auto* parser = static_cast<CQNLibXmlSimpleParser*>(self);
    try {
        parser->EndElement();
    } catch (...) {
        parser->Abort(std::current_exception());
    }
}

void CQNLibXmlSimpleParser::OnCharacters(void* self, const char* text, int length) {
    auto* parser = static_cast<CQNLibXmlSimpleParser*>(self);
    // Expat may split one text over several calls, and the pieces are not zero-terminated;
    // DeliverText adds the zero.
    if (length > 0 && !parser->m_stopped)
        parser->m_text.insert(parser->m_text.end(), text, text + length);
}

void CQNLibXmlSimpleParser::StartElement(const char* name, const char** attributes) {
    if (m_stopped)
        return;
    DeliverText();
    // The root element gets m_root itself, without a StartElement call, so its name and attributes
    // are not passed on. AddRef matches the Release in PopHandler.
    if (m_stack.empty()) {
        SetTextCallback(false);
        m_stack.push_back(m_root);
        if (m_root)
            m_root->AddRef();
        return;
    }
    if (m_stack.size() >= MaxDepth) {
        m_tooDeep = true;
        Stop();
        return;
    }
    SetTextCallback(true);
    IXmlSimpleHandler* top = m_stack.back();
    // A null entry keeps the stack in step with the open elements while everything below an
    // ignored one is ignored too.
    if (!top) {
        m_stack.push_back(nullptr);
        return;
    }
    CXmlAttribute pairs[CXmlAttributeTable::MaxCount];
    CXmlAttributeTable table;
    table.pairs = pairs;
    for (; attributes && table.count < CXmlAttributeTable::MaxCount; attributes += 2) {
        if (!attributes[0] || !attributes[1])
            break;
        pairs[table.count++] = {attributes[0], attributes[1]};
    }
    m_stack.push_back(top->StartElement(name, table));
}

void CQNLibXmlSimpleParser::EndElement() {
    if (m_stopped)
        return;
    SetTextCallback(false);
    // Must precede PopHandler, because the receiver is found by its place in the stack.
    DeliverText();
    if (m_stack.empty())
        return;
    PopHandler();
    if (!m_stack.empty() && m_stack.back())
        m_stack.back()->EndElement();
}

// With the root and one child open, the child's text goes to the root's handler. The root's own
// text has no receiver and is dropped.
void CQNLibXmlSimpleParser::DeliverText() {
    if (m_text.empty())
        return;
    m_text.push_back('\0');
    if (m_stack.size() >= 2) {
        IXmlSimpleHandler* owner = m_stack[m_stack.size() - 2];
        if (owner)
            owner->Characters(m_text.data());
    }
    m_text.clear();
}

// Switched off after an end tag, so blanks between sibling elements are not gathered.
void CQNLibXmlSimpleParser::SetTextCallback(bool on) {
    XML_SetCharacterDataHandler(m_parser, on ? OnCharacters : nullptr);
}

void CQNLibXmlSimpleParser::Abort(std::exception_ptr error) {
    if (!m_handlerError)
        m_handlerError = std::move(error);
    Stop();
}

void CQNLibXmlSimpleParser::Stop() {
    // Expat may still deliver a callback or two after stopping; they are ignored.
    m_stopped = true;
    m_text.clear();
    // XML_FALSE makes the stop final: XML_ParseBuffer then reports an error, which ends the loop
    // in ParseFrom.
    XML_StopParser(m_parser, XML_FALSE);
}

void CQNLibXmlSimpleParser::PopHandler() {
    IXmlSimpleHandler* top = m_stack.back();
    m_stack.pop_back();
    if (top)
        top->Release();
}

// Releases from the innermost handler outwards; after a complete document the stack is already
// empty.
void CQNLibXmlSimpleParser::ReleaseStack() {
    while (!m_stack.empty())
        PopHandler();
    m_text.clear();
}

}  // namespace QN
