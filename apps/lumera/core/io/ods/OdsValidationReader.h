#pragma once

#include "io/ods/OdsAttributes.h"
#include "io/ods/OdsValidations.h"
#include "model/SheetRecords.h"

#include <QString>
#include <string_view>

// Reads the table:content-validation elements of an OpenDocument
// spreadsheet, their condition and messages, into rules the tables' cells
// name (see OdsValidations::Collector).
class OdsValidationReader {
public:
    // Inside a validation's help or error message, whose paragraphs are its lines.
    bool inMessage() const { return m_message != Message::None; }

    // Reads the element when it belongs to a validation; false for any other.
    bool start(std::string_view local, const OdsAttributes& a);
    // Ends a validation's element; a validation the model has a kind for
    // is defined in `rules`.
    void end(std::string_view local, OdsValidations::Collector& rules);
    // A paragraph of the message being read.
    void paragraph();
    void text(std::string_view text);

private:
    enum class Message { None, Error, Help };

    void startValidation(const OdsAttributes& a);
    void readMessage(bool error, const OdsAttributes& a);

    bool m_inValidation = false;
    bool m_known = false;
    QString m_name;
    std::optional<CellPosition> m_base; // where the condition's relative references are written from
    DataValidationRule m_rule;
    Message m_message = Message::None;
    QString m_error;
    QString m_help;
};
