/*
 * Gives each rule of the workbook a number and writes it under that number, then works out which
 * number applies along a row of cells. The two halves meet only in the numbering: write() counts
 * through the plans in order, and RowRuns rebuilds the same name from the row's `first` and the
 * plan's map from area to validation. A change to the order or the name pattern in one must be
 * made in the other, or cells name the wrong rule.
 */
#include "io/ods/OdsValidationWriter.h"

#include "io/ods/OdsValidations.h"
#include "io/ods/OdsXml.h"
#include "model/LumeraDocument.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <queue>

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
    // The first pass only counts, so a workbook without rules gets no empty element. Numbers then
    // run on across sheets: with two rules on the first sheet and three on the second, the
    // second's are val3 to val5, which RowRuns reaches from a `first` of 2.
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
            // The rule's first cell, from which relative references in its condition are read.
            // Rows count from 0 in the model and from 1 in the file, so startRow 4 is written as
            // 5.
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
            // Written even when there is no title or text, because this element carries the error
            // style.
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

RowRuns::RowRuns(const RowValidations& row) {
    // Columns where some rule starts or ends bound the runs; between two,
    // the first rule begun and not yet ended is the columns' own.
    std::vector<int> byStart(row.rules.cbegin(), row.rules.cend());
    const auto& rules = row.plan->validationAreas;
    std::stable_sort(byStart.begin(), byStart.end(),
                     [&](int a, int b) { return rules[a].startCol < rules[b].startCol; });
    // With rule 0 on columns 2 to 5 and rule 1 on columns 0 to 9 the edges are 0, 2, 6 and 10,
    // which gives rule 1, rule 0, rule 1 again, then no validation to the end.
    std::vector<int> edges;
    edges.reserve(byStart.size() * 2 + 1);
    edges.push_back(0);
    for (const int i : byStart) {
        edges.push_back(rules[i].startCol);
        edges.push_back(rules[i].endCol + 1);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::priority_queue<int, std::vector<int>, std::greater<>> open; // begun rules, first on top
    size_t next = 0;
    for (size_t e = 0; e < edges.size(); ++e) {
        const int col = edges[e];
        while (next < byStart.size() && rules[byStart[next]].startCol <= col)
            open.push(byStart[next++]);
        // Only an ended rule on top is removed; one buried under an earlier rule does no harm and
        // goes once it surfaces.
        while (!open.empty() && rules[open.top()].endCol < col)
            open.pop();
        const QString name =
            open.empty() ? QString()
                         : QStringLiteral("val%1").arg(row.first + row.plan->validationOfArea[open.top()] + 1);
        const int end = e + 1 < edges.size() ? edges[e + 1] : INT_MAX;
        // Neighbouring stretches can share a name, as when two areas belong to one validation, and
        // are joined into one run.
        if (!m_runs.empty() && m_runs.back().name == name)
            m_runs.back().end = end;
        else
            m_runs.push_back({end, name});
    }
}

const RowRuns::Run& RowRuns::at(int col) const {
    // Covers a default-constructed RowRuns, which has no runs at all.
    static const Run none{INT_MAX, {}};
    const auto it = std::upper_bound(m_runs.cbegin(), m_runs.cend(), col,
                                     [](int c, const Run& run) { return c < run.end; });
    return it == m_runs.cend() ? none : *it;
}

} // namespace OdsValidationWriter
