/*
 * Runs expat over a document fed in pieces and turns its C callbacks into Handler events. The
 * static callbacks get the reader back from the user pointer, gather character data in m_text and
 * deliver it just before the next tag event. The first failure is latched in m_failed: later
 * callbacks then do nothing, and feed() and finish() return false. Pieces go in through feed() in
 * document order, and finish() must follow, since only then is an incomplete document noticed.
 */
#include "formatkit/XmlEventReader.h"

#include <expat.h>

#include <algorithm>
#include <cstring>

std::optional<std::string_view> XmlEventReader::Attributes::value(std::string_view name) const {
    const size_t n = name.size();
    for (const char** p = m_pairs; *p; p += 2) {
        // Compares without measuring every attribute name first.
        const char* key = *p;
        // strncmp stops at the end of a shorter key, so key[n] is read only when the key has at
        // least n characters. Looking up "r" against the key "ref" matches one character, then
        // finds 'e' instead of the terminator and moves on.
        if (std::strncmp(key, name.data(), n) == 0 && key[n] == '\0')
            return std::string_view(p[1]);
    }
    return std::nullopt;
}

QString XmlEventReader::Attributes::text(std::string_view name) const {
    const auto v = value(name);
    return v ? QString::fromUtf8(v->data(), qsizetype(v->size())) : QString();
}

int XmlEventReader::Attributes::count() const {
    int n = 0;
    for (const char** p = m_pairs; *p; p += 2)
        ++n;
    return n;
}

void XmlEventReader::Handler::startElement(std::string_view, const Attributes&) {}
void XmlEventReader::Handler::endElement(std::string_view) {}
void XmlEventReader::Handler::text(std::string_view) {}
// Passing the name on as a string_view measures it here. A handler that overrides startTag() or
// endTag() no longer gets startElement() or endElement() unless it calls them itself.
void XmlEventReader::Handler::startTag(const char* name, const Attributes& attributes) {
    startElement(name, attributes);
}
void XmlEventReader::Handler::endTag(const char* name) {
    endElement(name);
}

XmlEventReader::XmlEventReader(Handler& handler, int maxDepth)
    : m_handler(handler), m_parser(XML_ParserCreate(nullptr)), m_maxDepth(maxDepth) {
    if (!m_parser) {
        // The reader then exists in the failed state, so feed() and finish() return before they
        // touch the null parser.
        fail(QStringLiteral("XML parser could not be created"));
        return;
    }
    // expat keeps this address and passes it to the callbacks as `self`, so the reader must stay
    // where it was built.
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, &XmlEventReader::onStart, &XmlEventReader::onEnd);
    XML_SetCharacterDataHandler(m_parser, &XmlEventReader::onText);
    XML_SetStartDoctypeDeclHandler(m_parser, &XmlEventReader::onDoctype);
    XML_SetEntityDeclHandler(m_parser, &XmlEventReader::onEntityDecl);
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlEventReader::~XmlEventReader() {
    if (m_parser)
        XML_ParserFree(m_parser);
}

bool XmlEventReader::feed(const char* data, qsizetype size) {
    // After a successful finish() further input is ignored and reported as success; after a
    // failure it is refused.
    if (m_failed || m_finished)
        return !m_failed;
    // expat takes int lengths: hand over large inputs in slices.
    constexpr qsizetype kSlice = qsizetype(64) << 20;
    do {
        const int n = int(std::min(size, kSlice));
        if (XML_Parse(m_parser, data, n, XML_FALSE) != XML_STATUS_OK) {
            takeParserError();
            return false;
        }
        m_fed += n;
        data += n;
        size -= n;
        // What the parser holds back is the start of a tag not yet whole
        // (character data is handed on as it comes).
        if (m_fed - qint64(XML_GetCurrentByteIndex(m_parser)) > kMaxTextBytes) {
            fail(QStringLiteral("A tag in the file is longer than %1 MB.").arg(kMaxTextBytes >> 20));
            return false;
        }
    } while (size > 0);
    return true;
}

bool XmlEventReader::finish() {
    if (m_failed)
        return false;
    if (m_finished)
        return true;
    // Set before the final call, so that a second finish() never hands expat another end of input;
    // it repeats the first result. No text needs flushing here: in a well-formed document
    // character data lies inside the root element, whose end tag has already delivered it.
    m_finished = true;
    if (XML_Parse(m_parser, nullptr, 0, XML_TRUE) != XML_STATUS_OK) {
        takeParserError();
        return false;
    }
    return true;
}

qint64 XmlEventReader::byteIndex() const {
    return m_parser ? qint64(XML_GetCurrentByteIndex(m_parser)) : -1;
}

void XmlEventReader::abort(const QString& message) {
    // The message is recorded before the parser stops, because XML_Parse then returns an error and
    // takeParserError() must find m_failed already set. expat may still make a callback after
    // being stopped, which is why the callbacks test m_failed first.
    fail(message);
    if (m_parser)
        XML_StopParser(m_parser, XML_FALSE);
}

void XmlEventReader::fail(const QString& message) {
    if (m_failed)
        return;
    m_failed = true;
    m_error = message;
}

namespace {

// Whether the bytes start with a sequence that is not UTF-8 (or is cut short).
bool startsWithInvalidUtf8(const char* p, qsizetype n) {
    if (n <= 0)
        return false;
    const auto lead = static_cast<unsigned char>(p[0]);
    if (lead < 0x80)
        return false;
    // 0x80 to 0xC1 and anything above 0xF4 cannot lead a sequence and give length 0. The bytes E2
    // 82 at the end of the input need length 3 but have only 2, so they count as cut short.
    const qsizetype length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    return length == 0 || n < length || !QByteArrayView(p, length).isValidUtf8();
}

} // namespace

void XmlEventReader::takeParserError() {
    if (m_failed)
        return; // a handler's own failure stopped the parser: keep its message
    const XML_Error code = XML_GetErrorCode(m_parser);
    QString what = QString::fromUtf8(XML_ErrorString(code));
    // Bytes that are not UTF-8 read as a token the parser does not know: say what they are.
    int offset = 0;
    int size = 0;
    if (code == XML_ERROR_INVALID_TOKEN || code == XML_ERROR_PARTIAL_CHAR) {
        // `offset` is the place of the error within the returned buffer, so only the bytes from
        // there on are judged. Without a context the parser's own wording stays.
        if (const char* context = XML_GetInputContext(m_parser, &offset, &size);
            context && startsWithInvalidUtf8(context + offset, size - offset))
            what = QStringLiteral("text that is not valid UTF-8");
    }
    // expat counts lines from 1 but columns from 0, hence the added 1.
    fail(QStringLiteral("XML parse error at line %1, column %2: %3")
             .arg(XML_GetCurrentLineNumber(m_parser))
             .arg(XML_GetCurrentColumnNumber(m_parser) + 1)
             .arg(what));
}

// Hands the text held (never empty) to the handler; false once the handler stopped the parse.
bool XmlEventReader::flushText() {
    // The handler may call abort() from text(); the result then tells the caller not to deliver
    // the tag that follows.
    m_handler.text(m_text);
    m_text.clear();
    return !m_failed;
}

// The failures are kept out of the callbacks, which run for every tag.
void XmlEventReader::failTooDeep() {
    abort(QStringLiteral("XML elements nested deeper than %1 levels").arg(m_maxDepth));
}

void XmlEventReader::failTextTooLong() {
    abort(QStringLiteral("A text in the file is longer than %1 MB.").arg(kMaxTextBytes >> 20));
}

void XmlEventReader::onStart(void* self, const char* name, const char** atts) {
    auto* r = static_cast<XmlEventReader*>(self);
    if (r->m_failed)
        return;
    // The element being opened counts itself: with a cap of 256 the 256th level passes and the
    // 257th stops the parse. Depth changes before pending text is flushed, so text() sees the
    // depth belonging to the tag after it.
    if (++r->m_depth > r->m_maxDepth) {
        r->failTooDeep();
        return;
    }
    if (!r->m_text.empty() && !r->flushText())
        return;
    r->m_handler.startTag(name, Attributes(atts));
}

void XmlEventReader::onEnd(void* self, const char* name) {
    auto* r = static_cast<XmlEventReader*>(self);
    if (r->m_failed)
        return;
    // endTag() therefore sees the depth of the parent: 0 for the root element, whose startTag()
    // saw 1.
    --r->m_depth;
    if (!r->m_text.empty() && !r->flushText())
        return;
    r->m_handler.endTag(name);
}

void XmlEventReader::onText(void* self, const char* s, int len) {
    auto* r = static_cast<XmlEventReader*>(self);
    if (r->m_failed)
        return;
    // expat may split one text into several calls, for instance around "&amp;", so the pieces are
    // joined here. Testing before the append keeps m_text from ever growing past the cap.
    if (qsizetype(r->m_text.size()) + len > kMaxTextBytes) {
        r->failTextTooLong();
        return;
    }
    r->m_text.append(s, size_t(len));
}

void XmlEventReader::onDoctype(void* self, const char*, const char*, const char*, int hasInternalSubset) {
    auto* reader = static_cast<XmlEventReader*>(self);
    // expat reports the doctype before the declarations inside it, so an internal subset is
    // refused before any entity in it is defined.
    if (reader->m_doctypeWithoutDeclarations && !hasInternalSubset)
        return;
    reader->abort(QStringLiteral("XML document type declarations are not allowed"));
}

void XmlEventReader::onEntityDecl(void* self, const char*, int, const char*, int, const char*, const char*,
                                  const char*, const char*) {
    static_cast<XmlEventReader*>(self)->abort(QStringLiteral("XML entity declarations are not allowed"));
}
