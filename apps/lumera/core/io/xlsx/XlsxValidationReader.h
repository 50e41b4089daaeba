#pragma once

#include "formatkit/XmlEventReader.h"
#include "model/SheetRecords.h"

#include <QList>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

// Reads a worksheet's dataValidation elements into rules: the sheet's
// records pass it each element's start, its formula1 and formula2 texts,
// and its end. A rule whose range does not read is left out.
class XlsxValidationReader {
public:
    void start(const XmlEventReader::Attributes& a);
    // A formula1 (or with `second`, formula2) element of the rule begins.
    void startFormula(bool second);
    void text(std::string_view t);
    void end();

    QList<DataValidationRule> rules; // in file order

private:
    struct Validation {
        std::optional<QString> sqref;
        std::optional<QString> type;
        QString promptTitle;
        QString prompt;
        QString errorTitle;
        QString error;
        QString op;
        QString errorStyle;
        bool hideDropDown = false;
        bool allowBlank = false; // the format's default
        std::string list;   // formula1
        std::string second; // formula2
        bool inSecond = false;
        bool hasList = false;
    } m_validation;
};
