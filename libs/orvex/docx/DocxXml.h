#pragma once

#include "formatkit/XmlEventReader.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <string_view>

class InputBudget;

namespace orvex {

// The attributes of one WordprocessingML start tag. An attribute is looked up
// under its bare name first and then under the given prefix ("val", then
// "w:val"); an empty prefix looks up the bare name only. A present attribute
// with an empty value counts as present.
class DocxAttributes {
public:
    explicit DocxAttributes(const XmlEventReader::Attributes& raw) : m_raw(raw) {}

    std::optional<std::string_view> get(std::string_view bare, std::string_view prefix = "w") const;
    std::optional<QString> text(std::string_view bare, std::string_view prefix = "w") const;
    // The attributes without a prefix or with `prefix`, keyed "prefix:name".
    QHash<QString, QString> prefixedMap(std::string_view prefix = "w") const;

private:
    const XmlEventReader::Attributes& m_raw;
};

// A reader of one DOCX part: receives element events with local names (the
// text after the last ":"), whatever prefix the file uses, and character data
// as UTF-8. Run it with `run`.
class DocxXmlHandler : public XmlEventReader::Handler {
public:
    // Parses the whole part; on failure, the XML reader's message (the reader
    // keeps what it collected up to that point).
    std::optional<QString> run(const QByteArray& xml);
    // The package's budget every part's reader charges what it makes to
    // (paragraphs, runs, cells, fields, notes, comments); past it the run
    // stops with the budget's refusal. Without one nothing is charged.
    void setBudget(InputBudget* budget) { m_budget = budget; }

protected:
    virtual void start(std::string_view name, const DocxAttributes& attributes) = 0;
    // Charges one element made; false, with the run stopped, past the budget.
    bool charge();
    // Stops the run under way, which fails with `message`.
    void stop(const QString& message) {
        if (m_reader)
            m_reader->abort(message);
    }
    virtual void end(std::string_view name) { Q_UNUSED(name); }
    virtual void characters(std::string_view text) { Q_UNUSED(text); }

private:
    void startElement(std::string_view name, const XmlEventReader::Attributes& attributes) final;
    void endElement(std::string_view name) final;
    void text(std::string_view text) final;

    XmlEventReader* m_reader = nullptr; // while a run is under way
    InputBudget* m_budget = nullptr;
};

namespace DocxXml {

std::string_view localName(std::string_view name);
inline QString toQString(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

// A WordprocessingML on/off value: on when absent or "1", "true", "on"; off
// for "0", "false", "off"; none for anything else.
std::optional<bool> onOff(std::optional<std::string_view> value);

} // namespace DocxXml

} // namespace orvex
