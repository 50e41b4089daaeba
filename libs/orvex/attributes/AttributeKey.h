#pragma once

#include <QHashFunctions>
#include <QString>

namespace orvex {

// The name of a text attribute a rich-text editor attaches to a range of text
// for the model's properties that plain character formats lack (paragraph
// borders and shading, list kind, revisions, floating drawings). A key is its
// text: a key made at run time from the same text equals the constant. The
// constants are made once, on first use, and are safe to read from any thread.
class AttributeKey {
public:
    explicit AttributeKey(QString text) : m_text(std::move(text)) {}
    const QString& text() const { return m_text; }
    bool operator==(const AttributeKey&) const = default;

    static const AttributeKey& orvexParagraphBg();          // ParagraphStyle::backgroundColor
    static const AttributeKey& orvexTopBorder();            // ParagraphStyle top border colour and size
    static const AttributeKey& orvexLeftBorder();           // ParagraphStyle left border colour and size
    static const AttributeKey& orvexBottomBorder();         // ParagraphStyle bottom border colour and size
    static const AttributeKey& orvexListType();             // ParagraphStyle::listType
    static const AttributeKey& orvexCodeLanguage();         // ParagraphStyle::codeLanguage
    static const AttributeKey& orvexTaskListState();        // editor only
    static const AttributeKey& orvexBlockquoteLevel();      // editor only
    static const AttributeKey& orvexFloatingObject();       // an OrvexFloatingObject
    static const AttributeKey& orvexRevisionType();         // TrackedRevision::type
    static const AttributeKey& orvexRevisionAuthor();       // TrackedRevision::author
    static const AttributeKey& orvexRevisionDate();         // TrackedRevision::date
    static const AttributeKey& orvexRevisionID();           // TrackedRevision::id
    static const AttributeKey& orvexRunFormatRevision();    // CharacterStyle::formatRevision
    static const AttributeKey& orvexRunPreviousStyleXML();  // CharacterStyle::previousStyleXML
    static const AttributeKey& orvexParaFormatRevision();   // ParagraphStyle::formatRevision
    static const AttributeKey& orvexParaPreviousStyleXML(); // ParagraphStyle::previousStyleXML

private:
    QString m_text;
};

inline size_t qHash(const AttributeKey& key, size_t seed = 0) { return qHash(key.text(), seed); }

} // namespace orvex
