#include "io/ods/OdsValidationWriter.h"

#include "io/ods/OdsValidations.h"
#include "io/ods/OdsXml.h"
#include "model/LumeraDocument.h"

namespace OdsValidationWriter {

using OdsXml::appendAttribute;
using OdsXml::appendParagraphs;
using OdsXml::quotedTable;

void write(QByteArray& out, const QList<OdsSheetPlan>& plans, const QStringList& tableNames) {
    int number = 0;
    for (qsizetype i = 0; i < plans.size(); ++i)
        number += int(plans[i].validations.size());
    if (number == 0)
        return;
    number = 0;
    out += "<table:content-validations>";
    for (qsizetype i = 0; i < plans.size(); ++i) {
        for (const DataValidationRule& v : plans[i].validations) {
            out += "<table:content-validation";
            appendAttribute(out, "table:name", QStringLiteral("val%1").arg(++number));
            // Any value has no condition: only its messages are written.
            if (v.validationType.kind != ValidationType::Kind::Any)
                appendAttribute(out, "table:condition", OdsValidations::conditionOf(v.validationType));
            out += v.allowBlank ? R"( table:allow-empty-cell="true")" : R"( table:allow-empty-cell="false")";
            if (v.validationType.kind == ValidationType::Kind::List)
                out += v.showDropdown ? R"( table:display-list="unsorted")"
                                      : R"( table:display-list="none")";
            appendAttribute(out, "table:base-cell-address",
                            quotedTable(tableNames[i]) + u'.' +
                                LumeraDocument::columnLetter(v.startCol) +
                                QString::number(v.startRow + 1));
            out += '>';
            if (v.inputTitle || v.inputMessage) {
                out += R"(<table:help-message table:display="true")";
                if (v.inputTitle)
                    appendAttribute(out, "table:title", *v.inputTitle);
                out += '>';
                appendParagraphs(out, v.inputMessage.value_or(QString()));
                out += "</table:help-message>";
            }
            out += R"(<table:error-message table:display="true" table:message-type=")";
            out += v.errorStyle == ValidationErrorStyle::Warning       ? "warning"
                   : v.errorStyle == ValidationErrorStyle::Information ? "information"
                                                                       : "stop";
            out += '"';
            if (v.errorTitle)
                appendAttribute(out, "table:title", *v.errorTitle);
            out += '>';
            if (v.errorMessage)
                appendParagraphs(out, *v.errorMessage);
            out += "</table:error-message></table:content-validation>";
        }
    }
    out += "</table:content-validations>";
}

} // namespace OdsValidationWriter
