#pragma once

#include "OOXMLArchive.h"
#include "docx/XmlFragment.h"
#include "model/RichDocument.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// Opens written package bytes for the tests: the entry list and each part as
// text. Every XML part is checked to be a well-formed document on the way.
class WrittenPackage {
public:
    explicit WrittenPackage(const QByteArray& bytes) {
        auto archive = OOXMLArchive::fromData(bytes);
        if (!archive.ok()) {
            ADD_FAILURE() << "package does not reopen";
            return;
        }
        m_archive = archive.take();
    }

    bool ok() const { return m_archive != nullptr; }
    QStringList entries() const { return m_archive ? m_archive->listEntries() : QStringList(); }
    bool has(const QString& path) const { return m_archive && m_archive->hasPart(path); }

    QByteArray bytes(const QString& path) const {
        if (!m_archive)
            return {};
        auto part = m_archive->readPart(path);
        return part.ok() ? part.take() : QByteArray();
    }

    // The part's text without the declaration line.
    QString xml(const QString& path) const {
        const QString text = QString::fromUtf8(bytes(path));
        EXPECT_TRUE(orvex::XmlFragment::isWellFormedDocument(text)) << path.toStdString();
        const qsizetype body = text.indexOf(QLatin1String("?>\n"));
        return body < 0 ? text : text.mid(body + 3);
    }

    // Every entry that ends in ".xml" or ".rels" parses.
    void expectAllXmlWellFormed() const {
        for (const QString& entry : entries())
            if (entry.endsWith(QLatin1String(".xml")) || entry.endsWith(QLatin1String(".rels")))
                xml(entry);
    }

private:
    std::unique_ptr<OOXMLArchive> m_archive;
};

// The text of a paragraph's text runs, joined.
inline QString paragraphText(const orvex::Paragraph& paragraph) {
    QString text;
    for (const orvex::Run& run : paragraph.runs)
        if (const orvex::TextRun* t = run.as<orvex::TextRun>())
            text += t->text;
    return text;
}
