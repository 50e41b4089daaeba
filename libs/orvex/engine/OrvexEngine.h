#pragma once

#include "orvex/engine/DocumentModel.h"
#include "orvex/engine/OrvexResult.h"

#include <QString>
#include <optional>

namespace orvex {

// The front door of the rich-document engine: opens a file into a
// DocumentModel by its extension (any letter case). DOCX packages are read
// into a rich document; "txt", "rtf" and "csv" files come back as their UTF-8
// text, uninterpreted. Every other kind, saving and PDF export are reported as
// EngineError. One shared instance with no mutable state: safe from any thread.
class OrvexEngine {
public:
    static const OrvexEngine& shared();

    bool isLOKAvailable() const { return false; }
    QString version() const { return QStringLiteral("0.1.0"); }

    OrvexResult<DocumentModel> openDocument(const QString& path) const;
    // Always an error: nothing is written.
    OrvexError saveDocument(const DocumentModel& document, const QString& path) const;
    OrvexError exportToPDF(const DocumentModel& document, const QString& path) const;

    OrvexEngine(const OrvexEngine&) = delete;
    OrvexEngine& operator=(const OrvexEngine&) = delete;

private:
    OrvexEngine() = default;
};

} // namespace orvex
