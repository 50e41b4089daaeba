#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct XML_ParserStruct;

// The one XML reader of Lumera's file formats: an event adapter over expat.
// Names are qualified names as written (no namespace processing), all texts
// are UTF-8 with character and entity references decoded. Input is untrusted:
// a document type declaration (and with it every entity definition) is
// refused, external entities are never loaded, and elements nested deeper than
// the depth cap or character data longer than the text cap between two tags
// stop the parse with an error.
class XmlEventReader {
public:
    static constexpr int kDefaultMaxDepth = 256;
    // Bytes of character data between two tags, and of one tag: far more
    // than any text or tag a document part holds, little enough that a part
    // that inflates to a gigabyte of one text is refused before it is held.
    static constexpr qsizetype kMaxTextBytes = qsizetype(16) << 20;

    // The attributes of one start tag, valid during the startElement call.
    class Attributes {
    public:
        explicit Attributes(const char** pairs) : m_pairs(pairs) {}
        // With the length of each name and value, in the order of `pairs`,
        // for a caller that knows them: nameAt() and valueAt() measure nothing.
        Attributes(const char** pairs, const std::uint32_t* sizes) : m_pairs(pairs), m_sizes(sizes) {}
        std::optional<std::string_view> value(std::string_view name) const;
        // The value, or `fallback` when the attribute is absent.
        std::string_view valueOr(std::string_view name, std::string_view fallback) const {
            return value(name).value_or(fallback);
        }
        QString text(std::string_view name) const; // decoded; empty when absent
        int count() const;
        std::string_view nameAt(int i) const { return at(2 * i); }
        std::string_view valueAt(int i) const { return at(2 * i + 1); }
        // Names and values as the parser holds them, NUL-terminated, in
        // pairs up to a null name: for a handler that reads millions of tags.
        const char* const* pairs() const { return m_pairs; }

    private:
        std::string_view at(int k) const {
            return m_sizes ? std::string_view(m_pairs[k], m_sizes[k]) : std::string_view(m_pairs[k]);
        }

        const char** m_pairs;
        const std::uint32_t* m_sizes = nullptr;
    };

    class Handler {
    public:
        virtual ~Handler() = default;
        virtual void startElement(std::string_view name, const Attributes& attributes);
        virtual void endElement(std::string_view name);
        // The character data between two tags, delivered whole (CDATA
        // included) just before the next start or end tag. Never empty.
        virtual void text(std::string_view text);
        // The two tag events with the name as the parser hands it over,
        // NUL-terminated and not yet measured: a handler that meets millions
        // of tags tells them apart by their first bytes. By default they
        // measure the name and call the two above.
        virtual void startTag(const char* name, const Attributes& attributes);
        virtual void endTag(const char* name);
    };

    explicit XmlEventReader(Handler& handler, int maxDepth = kDefaultMaxDepth);
    ~XmlEventReader();
    XmlEventReader(const XmlEventReader&) = delete;
    XmlEventReader& operator=(const XmlEventReader&) = delete;

    // Parses the next piece of the document; false once the parse has failed.
    bool feed(const char* data, qsizetype size);
    bool feed(const QByteArray& data) { return feed(data.constData(), data.size()); }
    // Ends the document; false when it is incomplete or the parse had failed.
    bool finish();
    // A whole document at once.
    bool parse(const QByteArray& document) { return feed(document) && finish(); }

    // Lets a document type declaration pass when it declares nothing (no
    // internal subset: a name and an external identifier that is never
    // loaded), as older packages' manifests carry one.
    void allowDoctypeWithoutDeclarations() { m_doctypeWithoutDeclarations = true; }

    // Called from a handler to stop the parse with a failure of its own.
    void abort(const QString& message);

    bool failed() const { return m_failed; }
    // What went wrong, naming XML and the line; empty while nothing failed.
    const QString& errorMessage() const { return m_error; }
    int depth() const { return m_depth; }
    // Called from a handler: the offset in the input of the tag being
    // reported (its "<"); -1 outside a parse.
    qint64 byteIndex() const;

private:
    static void onStart(void* self, const char* name, const char** atts);
    static void onEnd(void* self, const char* name);
    static void onText(void* self, const char* s, int len);
    static void onDoctype(void* self, const char*, const char*, const char*, int);
    static void onEntityDecl(void* self, const char*, int, const char*, int, const char*, const char*,
                             const char*, const char*);
    bool flushText();
    [[gnu::cold, gnu::noinline]] void failTooDeep();
    [[gnu::cold, gnu::noinline]] void failTextTooLong();
    void fail(const QString& message);
    void takeParserError();

    Handler& m_handler;
    XML_ParserStruct* m_parser;
    std::string m_text;
    qint64 m_fed = 0; // bytes handed to the parser
    int m_depth = 0;
    int m_maxDepth;
    bool m_failed = false;
    bool m_finished = false;
    bool m_doctypeWithoutDeclarations = false;
    QString m_error;
};
