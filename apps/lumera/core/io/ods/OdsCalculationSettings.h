#pragma once

#include <QByteArray>
#include <QList>

class NotKept;
class OdsAttributes;
class Sheet;

// The calculation settings of an OpenDocument spreadsheet that decide what
// criteria and exact lookups (COUNTIF, SUMIF, MATCH, VLOOKUP ...) mean. A
// file that says nothing asks the format's default: criteria are regular
// expressions. Lumera's criteria are plain text, whole cell, without regard
// to case, and a two-digit year is one of the 1900s; its files say so.
class OdsCalculationSettings {
public:
    enum class Criteria { PlainText, Wildcards, RegularExpressions };

    // Reads the table:calculation-settings element.
    void read(const OdsAttributes& a);
    Criteria criteria() const { return m_criteria; }

    // The element that says what Lumera computes, with the null date of 1904
    // when the workbook counts from it.
    static void write(QByteArray& out, bool date1904);

    // Names the formulas whose criteria this file reads otherwise than
    // Lumera: a criteria or lookup function given a text (as a literal or in
    // a cell it names) that holds a character its wildcards or regular
    // expressions read as a pattern.
    void noteCriteria(const QList<Sheet>& sheets, NotKept& notKept) const;

private:
    Criteria m_criteria = Criteria::RegularExpressions;
};
