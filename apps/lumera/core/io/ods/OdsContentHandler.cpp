#include "io/ods/OdsContentHandler.h"

#include "io/ods/OdsReader.h"

#include "formatkit/HexColor.h"
#include "formatkit/NumberText.h"
#include "formatkit/OOXMLArchive.h"
#include "formatkit/XmlEventReader.h"
#include "formula/FormulaRuns.h"
#include "formula/functions/SerialDate.h"
#include "io/ImportLimits.h"
#include "io/InflateAhead.h"
#include "io/PieceReaders.h"
#include "io/TextCache.h"
#include "io/TextCells.h"
#include "io/XmlTagSearch.h"
#include "io/ods/OdsNumberStyle.h"
#include "io/ods/OdsProtection.h"
#include "io/ods/OdsRowSplitter.h"
#include "io/ods/OdsValidations.h"
#include "io/ods/OpenFormula.h"
#include "io/xlsx/XlsxStyles.h"
#include "model/SheetGeometry.h"
#include "platform/ParallelFor.h"

#include "io/ods/OdsXml.h"
#include <QHash>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

// An element's attributes with their names split once into prefix and local
// name, so that the many lookups of a cell cost a pass over a few entries.
// A lookup by local name finds the attribute written without a prefix first,
// then with each prefix the format uses, in a fixed order; other prefixes
// never match.
class OdsContentHandler::Attributes {
public:
    static constexpr int kOther = 100;

    explicit Attributes(const XmlEventReader::Attributes& attributes) : m_raw(attributes) {
        for (int i = 0, n = attributes.count(); i < n; ++i) {
            Entry e{{}, 0, attributes.valueAt(i)};
            e.rank = rankOf(attributes.nameAt(i), e.local);
            m_entries.append(e);
        }
    }

    // The rank of a qualified attribute name (0 without a prefix, then by the
    // prefix's place; kOther for any other prefix), and its local name.
    static int rankOf(std::string_view qualified, std::string_view& local) {
        static constexpr std::string_view prefixes[] = {"table", "office", "text",  "style",
                                                        "fo",    "of",     "number"};
        const size_t colon = qualified.rfind(':');
        if (colon == std::string_view::npos) {
            local = qualified;
            return 0;
        }
        local = qualified.substr(colon + 1);
        const std::string_view prefix = qualified.substr(0, colon);
        for (int p = 0; p < int(std::size(prefixes)); ++p)
            if (prefix == prefixes[p])
                return p + 1;
        return kOther;
    }

    std::optional<std::string_view> value(std::string_view local) const {
        const Entry* best = nullptr;
        for (const Entry& e : m_entries)
            if (e.rank != kOther && e.local == local && (!best || e.rank < best->rank))
                best = &e;
        return best ? std::optional(best->value) : std::nullopt;
    }

    const XmlEventReader::Attributes& raw() const { return m_raw; }
    int count() const { return int(m_entries.size()); }
    std::string_view localNameAt(int i) const { return m_entries[i].local; }
    std::string_view valueAt(int i) const { return m_entries[i].value; }

private:
    struct Entry {
        std::string_view local;
        int rank = 0; // 0 without a prefix, then by the prefix's place; kOther for any other
        std::string_view value;
    };
    const XmlEventReader::Attributes& m_raw;
    QVarLengthArray<Entry, 16> m_entries;
};

// The attributes of a table cell, picked by the rule of Attributes in one
// walk over them: a cell asks for many, and cells come by the million.
class OdsContentHandler::CellAttributes {
public:
    enum Name {
        Repeated,
        ColumnsSpanned,
        RowsSpanned,
        Validation,
        ValueType,
        Value,
        DateValue,
        TimeValue,
        BooleanValue,
        StringValue,
        Formula,
        MatrixColumns,
        MatrixRows,
        StyleName,
        kNames
    };

    explicit CellAttributes(const XmlEventReader::Attributes& attributes) {
        for (int i = 0, n = attributes.count(); i < n; ++i) {
            std::string_view local;
            const int rank = Attributes::rankOf(attributes.nameAt(i), local);
            if (rank == Attributes::kOther)
                continue;
            const int k = nameOf(local);
            if (k < 0)
                continue;
            if (!m_values[k] || rank < m_ranks[k]) {
                m_values[k] = attributes.valueAt(i);
                m_ranks[k] = rank;
            }
        }
    }

    std::optional<std::string_view> operator[](Name name) const { return m_values[name]; }

private:
    // The name a local name stands for, or -1; told apart by length first.
    static int nameOf(std::string_view local) {
        switch (local.size()) {
        case 5:
            return local == "value" ? Value : -1;
        case 7:
            return local == "formula" ? Formula : -1;
        case 10:
            return local == "value-type"   ? ValueType
                   : local == "style-name" ? StyleName
                   : local == "date-value" ? DateValue
                   : local == "time-value" ? TimeValue
                                           : -1;
        case 12:
            return local == "string-value" ? StringValue : -1;
        case 13:
            return local == "boolean-value" ? BooleanValue : -1;
        case 19:
            return local == "number-rows-spanned" ? RowsSpanned : -1;
        case 22:
            return local == "number-columns-spanned" ? ColumnsSpanned : -1;
        case 23:
            return local == "number-columns-repeated"   ? Repeated
                   : local == "content-validation-name" ? Validation
                                                        : -1;
        case 26:
            return local == "number-matrix-rows-spanned" ? MatrixRows : -1;
        case 29:
            return local == "number-matrix-columns-spanned" ? MatrixColumns : -1;
        default:
            return -1;
        }
    }

    std::optional<std::string_view> m_values[kNames];
    int m_ranks[kNames] = {};
};

namespace {

using OdsXml::localName;
using Attributes = OdsContentHandler::Attributes;
using CellAttributes = OdsContentHandler::CellAttributes;

const QString kTooLarge = QStringLiteral("The sheet is larger than 1,048,576 rows by 16,384 columns.");
const QString kTooManyCells = QStringLiteral("The file holds more cells than a workbook can open.");
const QString kTooMuchText = ImportLimits::tooMuchText();

// Characters that text:s may add to all cell texts of one file together.
constexpr qint64 kMaxExpandedSpaces = 64 * 1024 * 1024;

// The UTF-16 units of well-formed UTF-8: a unit for each character, two for
// one past the basic plane.
qint64 utf16Units(std::string_view utf8) {
    qint64 units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

// The value of the attribute `name` (see Attributes).
std::optional<std::string_view> attr(const Attributes& attributes, std::string_view name) {
    return attributes.value(name);
}

QString attrText(const Attributes& attributes, std::string_view name) {
    const auto v = attr(attributes, name);
    return v ? QString::fromUtf8(v->data(), qsizetype(v->size())) : QString();
}

// A repeat or span count: a decimal integer with optional sign. Absent, not an
// integer, or negative: 1. Past the row limit: the row limit.
qint64 repeatCount(std::optional<std::string_view> v) {
    if (!v || v->empty())
        return 1;
    std::string_view s = *v;
    if (s.front() == '+')
        s.remove_prefix(1);
    qint64 n = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ptr != s.data() + s.size() || s.empty())
        return 1;
    if (ec == std::errc::result_out_of_range)
        return s.front() == '-' ? 1 : kMaxRows;
    if (ec != std::errc() || n < 0)
        return 1;
    return std::min<qint64>(n, kMaxRows);
}

qint64 countAttr(const Attributes& attributes, std::string_view name) {
    return repeatCount(attr(attributes, name));
}

std::optional<QString> colourAttr(const Attributes& attributes, std::string_view name) {
    const auto v = attr(attributes, name);
    if (!v)
        return std::nullopt;
    QString text = QString::fromUtf8(v->data(), qsizetype(v->size()));
    text.remove(u'#');
    return HexColor::normalized(text);
}

// A length such as "2.230cm" or "0.889in" in inches.
std::optional<double> inches(std::string_view length) {
    struct Unit {
        std::string_view name;
        double inches;
    };
    static constexpr Unit units[] = {{"cm", 1 / 2.54}, {"mm", 0.1 / 2.54}, {"in", 1.0},
                                     {"pt", 1 / 72.0}, {"pc", 1 / 6.0},    {"px", 1 / 96.0}};
    for (const Unit& unit : units) {
        if (length.size() <= unit.name.size() || !length.ends_with(unit.name))
            continue;
        const auto number = NumberText::parse(length.substr(0, length.size() - unit.name.size()));
        if (!number || *number <= 0 || *number > 1e4)
            return std::nullopt;
        return *number * unit.inches;
    }
    return std::nullopt;
}

// Hundredths: the precision sizes are written with comes back exactly.
double hundredths(double size) {
    return std::round(size * 100.0) / 100.0;
}

// A length as a column width in characters.
std::optional<double> columnWidth(std::string_view length) {
    const auto in = inches(length);
    if (!in)
        return std::nullopt;
    const double width = hundredths(SheetGeometry::charactersOfPixels(SheetGeometry::pixelsOfInches(*in)));
    return width > 0 ? std::optional(width) : std::nullopt;
}

// A length as a row height in points.
std::optional<double> rowHeight(std::string_view length) {
    const auto in = inches(length);
    if (!in)
        return std::nullopt;
    const double height = hundredths(*in * SheetGeometry::kPointsPerInch);
    return height > 0 ? std::optional(height) : std::nullopt;
}

// The built-in identifier of a format code, or the first custom one.
int builtInFormatId(const QString& code) {
    const QMap<int, QString>& builtIn = XlsxStyles::builtInNumberFormats();
    for (auto it = builtIn.cbegin(); it != builtIn.cend(); ++it)
        if (it.key() > 0 && *it == code)
            return it.key();
    return 164;
}

// A border side is drawn unless it says none; "thick" or a width of 2.5pt and
// more is the thick bottom line.
bool drawnBorder(std::string_view value) {
    return !value.empty() && value != "none" && value.find("hidden") == std::string_view::npos;
}

bool thickBorder(std::string_view value) {
    if (value.find("thick") != std::string_view::npos)
        return true;
    const size_t pt = value.find("pt");
    if (pt == std::string_view::npos)
        return false;
    size_t start = value.rfind(' ', pt);
    start = start == std::string_view::npos ? 0 : start + 1;
    const auto width = NumberText::parse(value.substr(start, pt - start));
    return width && *width >= 2.5;
}

// An ISO date or date-time ("2024-01-15", "2024-01-15T10:30:00.5") as a day serial.
std::optional<double> dateSerial(QStringView text) {
    const qsizetype t = text.indexOf(u'T');
    const QStringView date = t >= 0 ? text.left(t) : text;
    const QStringList parts = date.toString().split(u'-');
    if (parts.size() != 3)
        return std::nullopt;
    bool y = false, m = false, d = false;
    const auto day =
        SerialDate::fromParts(parts[0].toLongLong(&y), parts[1].toLongLong(&m), parts[2].toLongLong(&d));
    if (!y || !m || !d || !day)
        return std::nullopt;
    double serial = double(*day);
    if (t >= 0) {
        const QStringList clock = text.mid(t + 1).toString().split(u':');
        if (clock.size() != 3)
            return std::nullopt;
        const auto h = NumberText::parse(clock[0]), mi = NumberText::parse(clock[1]);
        QString secondText = clock[2];
        if (secondText.endsWith(u'Z'))
            secondText.chop(1);
        const auto sec = NumberText::parse(secondText);
        if (!h || !mi || !sec)
            return std::nullopt;
        serial += (*h * 3600 + *mi * 60 + *sec) / 86400.0;
    }
    return serial;
}

// An ISO duration ("PT10H30M00S", "-P1DT2H") as a fraction of a day.
std::optional<double> durationDays(QStringView text) {
    bool negative = false;
    if (text.startsWith(u'-')) {
        negative = true;
        text = text.mid(1);
    }
    if (!text.startsWith(u'P'))
        return std::nullopt;
    double seconds = 0;
    bool inTime = false;
    qsizetype start = 1;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'T') {
            inTime = true;
            start = i + 1;
            continue;
        }
        if (c.isDigit() || c == u'.')
            continue;
        const auto n = NumberText::parse(text.mid(start, i - start));
        if (!n)
            return std::nullopt;
        if (c == u'D' && !inTime)
            seconds += *n * 86400;
        else if (c == u'H' && inTime)
            seconds += *n * 3600;
        else if (c == u'M' && inTime)
            seconds += *n * 60;
        else if (c == u'S' && inTime)
            seconds += *n;
        else
            return std::nullopt;
        start = i + 1;
    }
    if (start != text.size())
        return std::nullopt;
    return (negative ? -seconds : seconds) / 86400.0;
}

} // namespace

inline CellFormat OdsContentHandler::CellStyle::format() const {
    CellFormat f;
    f.isBold = bold;
    f.isItalic = italic;
    f.isUnderline = underline;
    f.isStrikethrough = strike;
    f.fontName = fontName;
    f.fontSize = fontSize;
    f.fontColor = fontColor;
    f.fillColor = fillColor;
    f.wrapText = wrap;
    f.isLocked = !unlocked;
    f.borderTop = borderTop;
    f.borderBottom = borderBottom;
    f.borderLeft = borderLeft;
    f.borderRight = borderRight;
    f.borderThickBottom = borderThickBottom;
    if (numberFormat) {
        f.numberFormat = numberFormat;
        f.numberFormatId = builtInFormatId(*numberFormat);
    }
    if (alignment) {
        const QString& a = *alignment;
        if (a == u"start" || a == u"left")
            f.alignment = CellAlignment::Left;
        else if (a == u"center")
            f.alignment = CellAlignment::Center;
        else if (a == u"end" || a == u"right")
            f.alignment = CellAlignment::Right;
        else if (a == u"justify")
            f.alignment = CellAlignment::Justify;
    }
    return f;
}

OdsContentHandler OdsContentHandler::rowsReader(std::vector<ParsedRow>* out) const {
    OdsContentHandler copy(*this);
    copy.reader = nullptr;
    copy.m_grid = Sheet(); // pieces leave placing rows to this one

    copy.m_pieceRows = out;
    copy.m_pieceLevel = 0;
    copy.m_formulaRuns = FormulaRuns(); // a piece's runs of formulas are its own
    copy.m_texts = TextCells();
    return copy;
}

qint64 OdsContentHandler::rowsSpanned(const std::vector<ParsedRow>& rows) {
    qint64 span = 0;
    for (const ParsedRow& row : rows)
        span += row.repeat;
    return span;
}

void OdsContentHandler::shareFormulas(std::vector<ParsedRow>& rows, qint64 start) {
    qint64 position = start;
    for (ParsedRow& row : rows) {
        if (row.contentCells == 0) {
            position += row.repeat;
            continue;
        }
        if (row.repeat == 0)
            continue;
        if (position >= kMaxRows)
            return; // the table fails to open here
        const qint64 count = std::min(row.repeat, kMaxRows - position);
        if (count == 1) {
            shareFormulas(row.cells, position);
            row.sharedAt = position;
        }
        position += count;
    }
}

bool OdsContentHandler::betweenRows() const {
    return failure.isEmpty() && m_inTable && !m_inRow && m_ignoreDepth == 0 && m_numberStyleDepth == 0;
}

void OdsContentHandler::startElement(std::string_view name, const XmlEventReader::Attributes& raw) {
    if (m_pieceRows) {
        // A piece holds whole rows and nothing between them.
        if (m_pieceLevel++ == 1 && localName(name) != "table-row")
            return fail(QStringLiteral("Not a piece of rows."));
    }
    if (!failure.isEmpty())
        return;
    if (m_ignoreDepth > 0) {
        ++m_ignoreDepth;
        return;
    }
    const std::string_view local = localName(name);
    // A paragraph of a cell has no attribute read.
    if (local == "p" && m_validationMessage == ValidationMessage::None && m_numberStyleDepth == 0 &&
        m_inCell) {
        if (!m_inP)
            startParagraph();
        return;
    }
    // A table's cells come by the million: their attributes are picked in one walk.
    if (m_numberStyleDepth == 0 && (local == "table-cell" || local == "covered-table-cell")) {
        if (m_inRow && !m_inCell)
            startCell(CellAttributes(raw), local == "covered-table-cell");
        return;
    }
    const Attributes a(raw);
    if (m_numberStyleDepth > 0) {
        ++m_numberStyleDepth;
        // The style's elements, and the texts embedded in its numbers.
        if (m_numberStyleDepth == 2 || (m_numberStyleDepth == 3 && local == "embedded-text"))
            m_numberStyleParts.append(numberStylePart(local, a));
        return;
    }
    if (name.starts_with("number:") && local.ends_with("-style")) {
        m_numberStyleDepth = 1;
        m_numberStyleName = attrText(a, "name");
        m_numberStyleKind = QString::fromUtf8(local.data(), qsizetype(local.size()));
        m_numberStyleParts = {numberStylePart(local, a)};
        return;
    }
    // Paragraphs and rows come by the hundred thousand: they are told apart before the rest.
    if (local == "p" && m_validationMessage == ValidationMessage::None) {
        if (m_inCell && !m_inP)
            startParagraph();
    } else if (local == "table-row") {
        if (m_inTable)
            startRow(a);
    } else if (local == "style") {
        startStyle(a);
    } else if (local == "conditional-format") {
        ++conditionalFormats;
    } else if (local == "default-style") {
        m_inDefaultStyle = attr(a, "family") == "table-cell";
    } else if (local == "text-properties") {
        if (m_styleKind == StyleKind::Cell)
            readTextProperties(a);
        else if (m_inDefaultStyle)
            readDefaultFont(a);
    } else if (local == "table-cell-properties") {
        if (m_styleKind == StyleKind::Cell) {
            const auto bg = attr(a, "background-color");
            if (bg && *bg != "transparent")
                m_style.fillColor = colourAttr(a, "background-color");
            if (attr(a, "wrap-option") == "wrap")
                m_style.wrap = true;
            // "none", or formulas hidden without protection.
            if (const auto protect = attr(a, "cell-protect"))
                m_style.unlocked = protect->find("protected") == std::string_view::npos;
            readBorders(a);
        }
    } else if (local == "paragraph-properties") {
        if (m_styleKind == StyleKind::Cell) {
            if (attr(a, "text-align"))
                m_style.alignment = attrText(a, "text-align");
        }
    } else if (local == "table-properties") {
        if (m_styleKind == StyleKind::Table && attr(a, "display") == std::optional<std::string_view>("false"))
            m_hiddenTableStyles.insert(m_styleName);
    } else if (local == "table-column-properties") {
        if (m_styleKind == StyleKind::Column) {
            if (const auto w = attr(a, "column-width"))
                m_columnWidth = columnWidth(*w);
        }
    } else if (local == "table-row-properties") {
        // A height the program works out from the content is none of the row's own.
        const auto h = attr(a, "row-height");
        if (m_styleKind == StyleKind::Row && h && attr(a, "use-optimal-row-height") != "true")
            m_columnWidth = rowHeight(*h);
    } else if (local == "null-date") {
        // Another null date than these two is kept in the 1899 system.
        // The date is read as a date: "1904-1-1" is the same day.
        date1904 = dateSerial(attrText(a, "date-value")) == double(SerialDate::k1904Shift);
    } else if (local == "named-range" || local == "named-expression") {
        readName(local == "named-range", a);
    } else if (local == "content-validation") {
        startValidation(a);
    } else if (local == "error-message" || local == "help-message") {
        if (m_inValidation)
            readValidationMessage(local == "error-message", a);
    } else if (local == "p" && m_validationMessage != ValidationMessage::None) {
        appendValidationParagraph();
    } else if (local == "table") {
        if (m_inTable)
            m_ignoreDepth = 1; // a table inside a sheet is not a sheet
        else
            startTable(a);
    } else if (local == "table-protection") {
        if (m_inTable && !m_inRow)
            m_tableOptions = OdsProtection::readOptions(a.raw());
    } else if (local == "spreadsheet") {
        structureProtected = attr(a, "structure-protected") == std::optional<std::string_view>("true");
        if (structureProtected)
            structureKey = OdsProtection::readKey(a.raw());
    } else if (local == "table-column") {
        if (m_inTable && !m_inRow)
            readColumn(a);
    } else if (local == "annotation") {
        if (m_inCell && !m_inAnnotation) {
            m_inAnnotation = true;
            m_hasAnnotation = true;
        }
    } else if (m_inP) {
        if (local == "s")
            appendSpaces(countAttr(a, "c"));
        else if (local == "tab")
            appendText("\t");
        else if (local == "line-break")
            appendText("\n");
    }
}

void OdsContentHandler::endElement(std::string_view name) {
    if (m_pieceRows)
        --m_pieceLevel;
    if (!failure.isEmpty())
        return;
    if (m_ignoreDepth > 0) {
        --m_ignoreDepth;
        return;
    }
    const std::string_view local = localName(name);
    if (m_numberStyleDepth > 0) {
        if (--m_numberStyleDepth == 0 && !m_numberStyleName.isEmpty()) {
            if (const auto code = OdsNumberStyle::formatCode(m_numberStyleKind, m_numberStyleParts))
                m_numberStyles.insert(
                    m_numberStyleName,
                    OdsNumberStyle::withSections(*code, m_numberStyleParts,
                                                 [this](const QString& name) -> std::optional<QString> {
                                                     const auto it = m_numberStyles.constFind(name);
                                                     if (it == m_numberStyles.constEnd())
                                                         return std::nullopt;
                                                     return *it;
                                                 }));
        }
        return;
    }
    if (local == "p") {
        m_inP = false;
    } else if (local == "table-cell" || local == "covered-table-cell") {
        if (m_inCell)
            endCell();
    } else if (local == "table-row") {
        if (m_inRow)
            endRow();
    } else if (local == "default-style") {
        m_inDefaultStyle = false;
    } else if (local == "content-validation") {
        endValidation();
    } else if (local == "error-message" || local == "help-message") {
        m_validationMessage = ValidationMessage::None;
    } else if (local == "style") {
        endStyle();
    } else if (local == "annotation") {
        m_inAnnotation = false;
    } else if (local == "table") {
        if (m_inTable)
            endTable();
    }
}

void OdsContentHandler::text(std::string_view text) {
    if ((m_numberStyleDepth == 2 || m_numberStyleDepth == 3) && !m_numberStyleParts.isEmpty())
        m_numberStyleParts.last().text += QString::fromUtf8(text.data(), qsizetype(text.size()));
    if (m_inP)
        appendText(text);
    else if (m_validationMessage != ValidationMessage::None)
        (m_validationMessage == ValidationMessage::Error ? m_validationError : m_validationHelp) +=
            QString::fromUtf8(text.data(), qsizetype(text.size()));
}

inline void OdsContentHandler::fail(const QString& message) {
    if (failure.isEmpty())
        failure = message;
    reader->abort(message);
}

inline void OdsContentHandler::startStyle(const Attributes& a) {
    const auto family = attr(a, "family");
    m_styleName = attrText(a, "name");
    m_style = CellStyle();
    m_columnWidth.reset();
    if (attr(a, "data-style-name"))
        m_style.numberFormat = m_numberStyles.value(attrText(a, "data-style-name"));
    if (m_style.numberFormat && OdsNumberStyle::isGeneral(*m_style.numberFormat))
        m_style.numberFormat.reset();
    if (family == "table-cell")
        m_styleKind = StyleKind::Cell;
    else if (family == "table-column")
        m_styleKind = StyleKind::Column;
    else if (family == "table-row")
        m_styleKind = StyleKind::Row;
    else if (family == "table")
        m_styleKind = StyleKind::Table;
    else
        m_styleKind = StyleKind::None;
}

inline void OdsContentHandler::endStyle() {
    if (m_styleKind == StyleKind::Cell && !m_styleName.isEmpty()) {
        m_cellFormats.insert(m_styleName, CellFormat::intern(m_style.format()));
        m_lastStyleName.clear();
        m_lastStyleFormat = nullptr;
    } else if (m_styleKind == StyleKind::Column && !m_styleName.isEmpty() && m_columnWidth)
        m_columnWidths.insert(m_styleName, *m_columnWidth);
    else if (m_styleKind == StyleKind::Row && !m_styleName.isEmpty() && m_columnWidth)
        m_rowHeights.insert(m_styleName, *m_columnWidth);
    m_styleKind = StyleKind::None;
}

// The default cell style's font is the workbook's default font.
inline void OdsContentHandler::readDefaultFont(const Attributes& a) {
    if (attr(a, "font-family"))
        defaultFontName = attrText(a, "font-family");
    else if (attr(a, "font-name"))
        defaultFontName = attrText(a, "font-name");
    if (defaultFontName && defaultFontName->size() >= 2 && defaultFontName->startsWith(u'\'') &&
        defaultFontName->endsWith(u'\''))
        defaultFontName = defaultFontName->mid(1, defaultFontName->size() - 2);
    if (attr(a, "font-size")) {
        QString size = attrText(a, "font-size");
        size.remove(QStringLiteral("pt"));
        if (const auto points = NumberText::parse(size); points && *points > 0)
            defaultFontSize = points;
    }
}

inline void OdsContentHandler::readTextProperties(const Attributes& a) {
    if (attr(a, "font-weight") == "bold")
        m_style.bold = true;
    if (attr(a, "font-style") == "italic")
        m_style.italic = true;
    if (const auto u = attr(a, "text-underline-style"); u && *u != "none")
        m_style.underline = true;
    if (const auto s = attr(a, "text-line-through-style"); s && *s != "none")
        m_style.strike = true;
    if (attr(a, "font-family"))
        m_style.fontName = attrText(a, "font-family");
    if (attr(a, "font-size")) {
        QString size = attrText(a, "font-size");
        size.remove(QStringLiteral("pt"));
        m_style.fontSize = NumberText::parse(size);
    }
    if (attr(a, "color"))
        m_style.fontColor = colourAttr(a, "color");
}

inline OdsNumberStyle::Part OdsContentHandler::numberStylePart(std::string_view local, const Attributes& a) {
    OdsNumberStyle::Part part;
    part.element = QString::fromUtf8(local.data(), qsizetype(local.size()));
    for (int i = 0, n = a.count(); i < n; ++i) {
        const std::string_view attrName = a.localNameAt(i);
        const std::string_view value = a.valueAt(i);
        part.attributes.insert(QString::fromUtf8(attrName.data(), qsizetype(attrName.size())),
                               QString::fromUtf8(value.data(), qsizetype(value.size())));
    }
    return part;
}

inline void OdsContentHandler::readBorders(const Attributes& a) {
    if (const auto all = attr(a, "border"); all && drawnBorder(*all)) {
        m_style.borderTop = m_style.borderBottom = m_style.borderLeft = m_style.borderRight = true;
        if (thickBorder(*all)) {
            m_style.borderBottom = false;
            m_style.borderThickBottom = true;
        }
    }
    const std::pair<std::string_view, bool*> sides[] = {{"border-top", &m_style.borderTop},
                                                        {"border-left", &m_style.borderLeft},
                                                        {"border-right", &m_style.borderRight}};
    for (const auto& [side, flag] : sides)
        if (const auto v = attr(a, side))
            *flag = drawnBorder(*v);
    if (const auto bottom = attr(a, "border-bottom")) {
        const bool thick = drawnBorder(*bottom) && thickBorder(*bottom);
        m_style.borderThickBottom = thick;
        m_style.borderBottom = drawnBorder(*bottom) && !thick;
    }
}

// A named range ("$Sheet1.$A$1:.$B$5") or expression; one inside a table
// belongs to that table's sheet.
inline void OdsContentHandler::readName(bool range, const Attributes& a) {
    NamedRange n;
    n.name = attrText(a, "name");
    if (n.name.isEmpty())
        return;
    if (range) {
        const QString address = attrText(a, "cell-range-address");
        if (!readRangeAddress(address, n)) {
            n.formula = OpenFormula::toEngine(u'[' + address + u']');
            n.sheetName = m_inTable ? std::optional<QString>(m_sheetName) : std::nullopt;
        } else if (!m_inTable) {
            n.workbookScope = true; // the workbook's name, its range on a sheet
        } else if (n.sheetName->compare(m_sheetName, Qt::CaseInsensitive) != 0) {
            // A sheet's name for cells of another sheet: only a formula says that.
            n.formula = OpenFormula::toEngine(u'[' + address + u']');
            n.sheetName = m_sheetName;
        }
    } else {
        const QString expressionText = attrText(a, "expression");
        const QStringView expression(expressionText);
        QString text = expressionText;
        for (QStringView prefix : {u"of:=", u"of:", u"="}) {
            if (expression.startsWith(prefix)) {
                text = expression.mid(prefix.size()).toString();
                break;
            }
        }
        n.formula = OpenFormula::toEngine(text);
        if (m_inTable)
            n.sheetName = m_sheetName;
    }
    names.append(n);
}

// "$'My Sheet'.$A$1:.$B$5" -> the sheet and corners; false for anything else.
// The second corner may leave out its table and dot ("$Sheet1.$A$1:$B$5").
inline bool OdsContentHandler::readRangeAddress(const QString& address, NamedRange& n) {
    QString sheet;
    const auto corner = [&](QStringView part, int& col, int& row) {
        const qsizetype dot = part.lastIndexOf(u'.');
        if (dot < 0 && sheet.isEmpty())
            return false;
        QStringView table = part.left(std::max<qsizetype>(dot, 0));
        if (table.startsWith(u'$'))
            table = table.mid(1);
        if (table.size() >= 2 && table.startsWith(u'\'') && table.endsWith(u'\''))
            sheet =
                table.mid(1, table.size() - 2).toString().replace(QStringLiteral("''"), QStringLiteral("'"));
        else if (table.contains(u' ') || table.contains(u'.') || table.contains(u'$'))
            return false; // a list of ranges, or no table name
        else if (!table.isEmpty())
            sheet = table.toString();
        QString ref = part.mid(dot + 1).toString();
        ref.remove(u'$');
        qsizetype digits = 0;
        while (digits < ref.size() && ref[digits].isLetter())
            ++digits;
        col = LumeraDocument::columnIndex(QStringView(ref).left(digits));
        bool ok = false;
        row = ref.mid(digits).toInt(&ok) - 1;
        return col >= 0 && ok && row >= 0 && row < kMaxRows;
    };
    // The colon between corners lies outside quotes.
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < address.size(); ++i) {
        if (address[i] == u'\'')
            quoted = !quoted;
        else if (address[i] == u':' && !quoted)
            colon = colon < 0 ? i : -2;
    }
    if (colon == -2)
        return false;
    const QStringView text(address);
    if (!corner(colon < 0 ? text : text.left(colon), n.startCol, n.startRow))
        return false;
    if (colon < 0) {
        n.endCol = n.startCol;
        n.endRow = n.startRow;
    } else if (!corner(text.mid(colon + 1), n.endCol, n.endRow)) {
        return false;
    }
    if (sheet.isEmpty())
        return false;
    n.sheetName = sheet;
    return true;
}

inline void OdsContentHandler::startValidation(const Attributes& a) {
    m_inValidation = true;
    m_validationName = attrText(a, "name");
    m_validationRule = DataValidationRule();
    m_validationError.clear();
    m_validationHelp.clear();
    const auto type = OdsValidations::typeOf(attrText(a, "condition"));
    m_validationKnown = type.has_value();
    if (type)
        m_validationRule.validationType = *type;
    m_validationRule.showDropdown = attr(a, "display-list") != std::optional<std::string_view>("none");
    m_validationRule.allowBlank = attr(a, "allow-empty-cell") != std::optional<std::string_view>("false");
}

inline void OdsContentHandler::readValidationMessage(bool error, const Attributes& a) {
    m_validationMessage = error ? ValidationMessage::Error : ValidationMessage::Help;
    if (error && attr(a, "display") == std::optional<std::string_view>("false"))
        return;
    const QString title = attrText(a, "title");
    if (error) {
        const auto type = attr(a, "message-type");
        m_validationRule.errorStyle = type == "warning"       ? ValidationErrorStyle::Warning
                                      : type == "information" ? ValidationErrorStyle::Information
                                                              : ValidationErrorStyle::Stop;
        if (!title.isEmpty())
            m_validationRule.errorTitle = title;
    } else if (!title.isEmpty()) {
        m_validationRule.inputTitle = title;
    }
}

// Paragraphs of a message are its lines.
inline void OdsContentHandler::appendValidationParagraph() {
    QString& message = m_validationMessage == ValidationMessage::Error ? m_validationError : m_validationHelp;
    if (!message.isEmpty())
        message += u'\n';
}

inline void OdsContentHandler::endValidation() {
    m_inValidation = false;
    if (!m_validationError.isEmpty())
        m_validationRule.errorMessage = m_validationError;
    if (!m_validationHelp.isEmpty())
        m_validationRule.inputMessage = m_validationHelp;
    if (m_validationKnown && !m_validationName.isEmpty())
        m_validations.define(m_validationName, m_validationRule);
}

inline void OdsContentHandler::startTable(const Attributes& a) {
    // Refused before the sheet is built: each one costs memory however empty.
    if (sheets.size() >= ImportLimits::kMaxSheets)
        return fail(ImportLimits::tooManySheets());
    m_inTable = true;
    m_sheetName = attr(a, "name") ? attrText(a, "name") : QStringLiteral("Sheet %1").arg(sheets.size() + 1);
    // A table whose style says it is not displayed is a hidden sheet.
    m_tableHidden = attr(a, "style-name") && m_hiddenTableStyles.contains(attrText(a, "style-name"));
    m_tableProtected = attr(a, "protected") == std::optional<std::string_view>("true");
    m_tableKey = m_tableProtected ? OdsProtection::readKey(a.raw()) : std::nullopt;
    m_tableOptions = SheetProtectionOptions();
    m_grid = Sheet(QString(), kMaxRows, kMaxColumns);
    m_placedRows = 0;
    m_distinctRows = 1;
    m_formulaRuns = FormulaRuns();
    m_pendingRows.clear();
    m_rowPosition = 0;
    m_columnRuns.clear();
    m_hiddenColumnRuns.clear();
    m_rowRuns.clear();
    m_columnFormats.clear();
    m_matrices.clear();
    m_columnPosition = 0;
    m_columnCount = 0;
    m_merges.clear();
    m_comments.clear();
    m_validations.takeRules();
}

inline void OdsContentHandler::readColumn(const Attributes& a) {
    const qint64 count = std::min(countAttr(a, "number-columns-repeated"), kMaxColumns - m_columnPosition);
    if (count <= 0)
        return;
    const auto style = attr(a, "style-name");
    if (style) {
        const auto it = m_columnWidths.constFind(QString::fromUtf8(style->data(), qsizetype(style->size())));
        if (it != m_columnWidths.constEnd())
            m_columnRuns.append({m_columnPosition, count, *it});
    }
    if (attr(a, "visibility") == "collapse")
        m_hiddenColumnRuns.append({m_columnPosition, count, 0});
    // Cells of the column without a style of their own take its default one.
    if (const auto cellStyle = attr(a, "default-cell-style-name")) {
        const auto it =
            m_cellFormats.constFind(QString::fromUtf8(cellStyle->data(), qsizetype(cellStyle->size())));
        if (it != m_cellFormats.constEnd() && *it != CellFormat::defaultFormat())
            m_columnFormats.append({m_columnPosition, count, *it});
    }
    m_columnPosition += count;
}

inline void OdsContentHandler::startRow(const Attributes& a) {
    m_inRow = true;
    m_rowRepeat = countAttr(a, "number-rows-repeated");
    m_rowHeight = NAN;
    if (const auto style = attr(a, "style-name"))
        m_rowHeight = m_rowHeights.value(QString::fromUtf8(style->data(), qsizetype(style->size())), NAN);
    m_rowHidden = attr(a, "visibility") == "collapse";
    // Room for the usual width, so that padding at the end rarely moves the row.
    m_row = CellRow();
    m_row.reserve(std::clamp<qint64>(m_columnCount, 26, 256));
    m_pendingCells.clear();
    m_cellPosition = 0;
    m_rowContentCells = 0;
    m_rowStyledCells = 0;
    m_rowMerges.clear();
    m_rowComments.clear();
    m_rowValidations.clear();
    m_rowMatrices.clear();
    m_rowSpaces = 0;
    m_rowCellElements = 0;
    m_rowText = 0;
}

inline void OdsContentHandler::endRow() {
    m_inRow = false;
    // Trailing empty cells: every cell of a styled run, so borders and
    // fills on empty cells stay; one copy of a plain run, or of a styled
    // one that runs to the sheet's last column (the look of the rest of
    // the row, which the grid does not hold cell by cell). A plain run
    // before a styled one keeps its width.
    qsizetype lastStyled = -1;
    for (qsizetype i = 0; i < m_pendingCells.size(); ++i)
        if (styled(m_pendingCells[i].cell))
            lastStyled = i;
    for (qsizetype i = 0; i < m_pendingCells.size(); ++i) {
        const CellRun& run = m_pendingCells[i];
        const qint64 start = m_row.size();
        if (run.count <= 0 || start >= kMaxColumns)
            continue;
        const qint64 end = start + run.count;
        const bool every = i < lastStyled || (styled(run.cell) && !reachesRowEnd(end, i == lastStyled));
        appendEmpty(run.cell, every ? std::min(run.count, kMaxColumns - start) : 1);
    }
    m_pendingCells.clear();
    ParsedRow row{std::exchange(m_row, CellRow()),
                  m_rowRepeat,
                  m_rowContentCells,
                  m_rowStyledCells,
                  m_rowSpaces,
                  m_rowCellElements,
                  std::exchange(m_rowMerges, {}),
                  std::exchange(m_rowComments, {}),
                  std::exchange(m_rowValidations, {}),
                  std::exchange(m_rowMatrices, {}),
                  m_rowText};
    row.height = m_rowHeight;
    row.hidden = m_rowHidden;
    if (m_pieceRows) {
        m_expandedSpaces += row.expandedSpaces;
        m_pieceRows->push_back(std::move(row));
        return;
    }
    acceptRow(std::move(row));
}

bool OdsContentHandler::acceptRow(ParsedRow&& parsed) {
    if (!failure.isEmpty())
        return false;
    m_expandedSpaces += parsed.expandedSpaces;
    m_textChars += parsed.text;
    if (m_expandedSpaces > kMaxExpandedSpaces || m_textChars > textLimit) {
        fail(kTooMuchText);
        return false;
    }
    m_cellElements += parsed.cellElements;
    const qint64 repeat = parsed.repeat;
    if (parsed.hidden || !std::isnan(parsed.height))
        m_rowRuns.append({m_rowPosition, repeat, parsed.height, parsed.hidden});
    CellRow& cells = parsed.cells;
    for (const auto& [name, col, count] : std::as_const(parsed.validations))
        m_validations.cover(name, m_rowPosition, repeat, col, count);
    for (const MatrixStart& m : std::as_const(parsed.matrices))
        m_matrices.append({m_rowPosition, m.col, m_rowPosition + m.rows - 1, m.col + m.columns - 1});
    if (!m_matrices.isEmpty()) {
        // Values inside a matrix formula's area are the cached values of its result, spilled from it.
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const Cell& cell = cells.at(c);
            if (!cell.hasFormula() && !cell.content().isEmpty() && insideMatrix(m_rowPosition, c)) {
                Cell& spilled = cells[c];
                const CellValue value = spilled.content();
                spilled.clearValue();
                spilled.setResult(value);
                spilled.setSpillResult(true);
            }
        }
    }
    m_columnCount = std::max<qint64>(m_columnCount, cells.size());

    if (parsed.contentCells == 0) {
        // Rows of default cells are kept as empty lists and share one row
        // of the sheet's width in the end.
        const bool plain = std::all_of(cells.cbegin(), cells.cend(), [](const Cell& c) {
            return c.formatPointer() == CellFormat::defaultFormat() && !c.hasComputedValue();
        });
        if (plain)
            cells.clear();
        if (plain && !m_pendingRows.isEmpty() && m_pendingRows.last().cells.isEmpty())
            m_pendingRows.last().count += repeat;
        else
            m_pendingRows.append({cells, repeat, plain ? 0 : parsed.styledCells});
        m_rowPosition += repeat;
        return true;
    }
    if (repeat == 0)
        return true;
    const qint64 start = m_rowPosition;
    if (start >= kMaxRows) {
        fail(kTooLarge);
        return false;
    }
    const qint64 count = std::min(repeat, kMaxRows - start);
    // Styled empty cells count as the cells a file of the other format
    // would hold for them.
    if (!charge((parsed.contentCells + parsed.styledCells) * count))
        return false;
    // Empty rows before content keep their height.
    for (const RowRun& run : std::as_const(m_pendingRows)) {
        if (!charge(run.styledCells * run.count))
            return false;
        placeRows(run.cells, run.count);
    }
    m_pendingRows.clear();
    if (count == 1) {
        if (parsed.sharedAt < 0) {
            shareFormulas(cells, start);
        } else if (parsed.sharedAt != start) {
            Q_ASSERT(false);
            m_misplaced = true;
            return false;
        }
        // Read once: its cells move into the grid.
        ++m_distinctRows;
        m_grid.takeRow(int(start), cells);
        ++m_placedRows;
    } else {
        placeRows(cells, count);
    }
    for (qint64 r = start; r < start + count; ++r) {
        for (const RowMerge& m : std::as_const(parsed.merges)) {
            const qint64 endRow = std::min<qint64>(r + m.rowSpan - 1, kMaxRows - 1);
            const qint64 endCol = std::min<qint64>(m.col + m.colSpan - 1, kMaxColumns - 1);
            m_merges.append({int(m.col), int(r), int(endCol), int(endRow)});
        }
        for (const auto& [col, text] : std::as_const(parsed.comments))
            m_comments.insert(Sheet::commentKey(int(col), int(r)), text);
    }
    m_rowPosition = start + count;
    return true;
}

inline void OdsContentHandler::endTable() {
    m_inTable = false;
    // Trailing empty rows: every row of a run with styled cells, unless it
    // runs to the sheet's last row (the look of the rest of the sheet);
    // one copy of any other run after the last styled one.
    qsizetype lastStyled = -1;
    for (qsizetype i = 0; i < m_pendingRows.size(); ++i)
        if (m_pendingRows[i].styledCells > 0)
            lastStyled = i;
    for (qsizetype i = 0; i < m_pendingRows.size(); ++i) {
        const RowRun& run = m_pendingRows[i];
        if (run.count <= 0 || m_placedRows >= kMaxRows)
            continue;
        const bool every = i < lastStyled || (run.styledCells > 0 &&
                                              !reachesTableEnd(m_placedRows + run.count, i == lastStyled));
        if (every && !charge(run.styledCells * run.count))
            return;
        placeRows(run.cells, every ? run.count : 1);
    }
    m_pendingRows.clear();
    const qint64 rowTotal = m_placedRows;

    qint64 columns = std::max<qint64>(m_columnCount, 26);
    qint64 rows = std::max<qint64>(rowTotal, 500);
    for (const MergedRegion& m : std::as_const(m_merges)) {
        columns = std::max<qint64>(columns, m.endCol + 1);
        rows = std::max<qint64>(rows, m.endRow + 1);
    }
    // Each distinct row is stored once; its copies share it.
    m_gridCells += m_distinctRows * columns;
    if (m_gridCells > OdsReader::kMaxCells)
        return fail(kTooManyCells);

    // The rows were placed as they were read.
    Sheet sheet(m_sheetName, int(rows), int(columns));
    sheet.swapCells(m_grid);
    sheet.resize(int(rows), int(columns));
    m_grid = Sheet();
    for (const ColumnRun& run : std::as_const(m_columnRuns))
        for (qint64 c = run.start; c < std::min(run.start + run.count, columns); ++c)
            sheet.columnWidths.insert(int(c), run.width);
    for (const ColumnFormat& run : std::as_const(m_columnFormats))
        for (qint64 c = run.start; c < std::min(run.start + run.count, columns); ++c)
            sheet.columnFormats.insert(int(c), *run.format);
    for (const ColumnRun& run : std::as_const(m_hiddenColumnRuns))
        for (qint64 c = run.start; c < std::min(run.start + run.count, columns); ++c)
            sheet.hiddenColumns.insert(int(c));
    for (const RowLookRun& run : std::as_const(m_rowRuns)) {
        for (qint64 r = run.start; r < std::min(run.start + run.count, rows); ++r) {
            if (!std::isnan(run.height))
                sheet.rowHeights.insert(int(r), run.height);
            if (run.hidden)
                sheet.hiddenRows.insert(int(r));
        }
    }
    sheet.mergedRegions = m_merges;
    sheet.cellComments = m_comments;
    sheet.isHidden = m_tableHidden;
    sheet.isProtected = m_tableProtected;
    sheet.protectionPassword = m_tableKey;
    sheet.protectionOptions = m_tableOptions;
    sheet.dataValidations = m_validations.takeRules();
    sheets.append(std::move(sheet));
}

// Counts cells against the workbook's cap; false (and failed) past it.
inline bool OdsContentHandler::charge(qint64 cells) {
    m_contentCells += cells;
    if (m_contentCells <= OdsReader::kMaxCells)
        return true;
    fail(kTooManyCells);
    return false;
}

// Where a run of empty cells ending at `end` reaches the end of the row:
// the grid's last column, or, for the row's last run, the last column of
// the smaller grids other programs write (256 or 1,024 columns).
inline bool OdsContentHandler::reachesRowEnd(qint64 end, bool last) {
    return end >= kMaxColumns || (last && (end == 256 || end == 1024));
}

// Appends `count` copies of an empty cell to the row being read.
inline void OdsContentHandler::appendEmpty(const Cell& cell, qint64 count) {
    for (qint64 i = 0; i < count; ++i)
        m_row.append(cell);
    if (styled(cell))
        m_rowStyledCells += count;
}

// Writes `count` copies of a row into the table's grid below the rows
// placed before.
inline void OdsContentHandler::placeRows(const CellRow& cells, qint64 count) {
    if (!cells.isEmpty()) {
        ++m_distinctRows;
        for (qint64 r = m_placedRows; r < std::min<qint64>(m_placedRows + count, kMaxRows); ++r)
            m_grid.setRow(int(r), cells);
    }
    m_placedRows += count;
}

// Formulas down a column that differ only by where they stand share one
// parsed form (see FormulaRuns); only a row read once has a place to read them at.
inline void OdsContentHandler::shareFormulas(CellRow& cells, qint64 row) {
    for (qsizetype c = 0; c < cells.size(); ++c) {
        const Cell& cell = cells.at(c);
        if (!cell.hasFormula() || cell.isArrayFormula() || cell.sharedFormula())
            continue;
        if (SharedFormulaRef form = m_formulaRuns.formFor(cell.formula(), int(row), int(c)))
            cells[c].setSharedFormula(std::move(form), int(row), int(c));
    }
}

inline void OdsContentHandler::startCell(const CellAttributes& a, bool covered) {
    using A = CellAttributes;
    m_inCell = true;
    ++m_rowCellElements;
    m_cell = Cell();
    m_text.clear();
    m_textUnits = 0;
    m_paragraphs = 0;
    m_annotation.clear();
    m_annotationUnits = 0;
    m_annotationParagraphs = 0;
    m_hasAnnotation = false;
    m_inAnnotation = false;
    m_cellRepeat = repeatCount(a[A::Repeated]);
    m_cellValidation.clear();
    if (const auto validation = a[A::Validation])
        m_cellValidation = QString::fromUtf8(validation->data(), qsizetype(validation->size()));
    m_colSpan = covered ? 1 : repeatCount(a[A::ColumnsSpanned]);
    m_rowSpan = covered ? 1 : repeatCount(a[A::RowsSpanned]);

    m_typedValue.reset();
    m_stringValue.reset();
    m_defaultFormatId = 0;
    const auto type = a[A::ValueType];
    m_stringType = type == "string";
    const auto decoded = [](std::optional<std::string_view> v) {
        return v ? QString::fromUtf8(v->data(), qsizetype(v->size())) : QString();
    };
    if (type == "float" || type == "currency" || type == "percentage") {
        // The text is kept only where it is not the number's own form.
        if (const auto text = a[A::Value])
            if (const auto n = NumberText::parse(*text))
                m_typedValue =
                    CellValue::number(*n, NumberText::isCanonical(*text, *n)
                                              ? QString()
                                              : QString::fromUtf8(text->data(), qsizetype(text->size())));
    } else if (type == "date") {
        // A date is its day serial, shown as a date.
        if (auto serial = dateSerial(decoded(a[A::DateValue]))) {
            if (date1904)
                *serial -= double(SerialDate::k1904Shift);
            m_typedValue = CellValue::number(*serial);
            m_defaultFormatId = *serial == std::floor(*serial) ? 14 : 22;
        }
    } else if (type == "time") {
        if (const auto days = durationDays(decoded(a[A::TimeValue]))) {
            m_typedValue = CellValue::number(*days);
            m_defaultFormatId = 21;
        }
    } else if (type == "boolean") {
        const auto b = a[A::BooleanValue];
        if (b == "true" || b == "1")
            m_typedValue = CellValue::boolean(true);
        else if (b == "false" || b == "0")
            m_typedValue = CellValue::boolean(false);
    } else if (type == "string" && a[A::StringValue]) {
        m_stringValue = std::string(*a[A::StringValue]);
    }
    if (const auto f = a[A::Formula]) {
        std::string_view formula = *f;
        // Older files name their formulas' syntax "oooc": its references
        // are written as OpenFormula's.
        for (std::string_view prefix : {"of:=", "of:", "oooc:=", "oooc:", "="}) {
            if (formula.starts_with(prefix)) {
                formula.remove_prefix(prefix.size());
                break;
            }
        }
        m_cell.setFormula(
            OpenFormula::toEngine(QString::fromUtf8(formula.data(), qsizetype(formula.size()))));
        const qint64 matrixColumns = repeatCount(a[A::MatrixColumns]);
        const qint64 matrixRows = repeatCount(a[A::MatrixRows]);
        // A matrix formula computes element by element over its area.
        m_cell.setArrayFormula(a[A::MatrixColumns] || a[A::MatrixRows]);
        if (matrixColumns > 1 || matrixRows > 1)
            m_rowMatrices.append({m_cellPosition, matrixRows, matrixColumns});
    }
    m_cellOwnStyle = bool(a[A::StyleName]);
    if (const auto style = a[A::StyleName]) {
        if (const CellFormat* format = cellFormatNamed(*style))
            m_cell.setFormatPointer(format);
    } else {
        m_cell.setFormatPointer(columnFormat(m_cellPosition));
    }
    // A date or time whose style shows no date still shows as one.
    if (m_defaultFormatId != 0 &&
        !OdsNumberStyle::isDateCode(m_cell.format().numberFormat.value_or(QString())) &&
        (m_cell.format().numberFormatId < 14 || m_cell.format().numberFormatId > 22)) {
        const int id = m_defaultFormatId;
        m_cell.editFormat([id](CellFormat& f) {
            f.numberFormatId = id;
            f.numberFormat = XlsxStyles::builtInNumberFormats().value(id);
        });
    }
}

// The format of the cell style `name`; cells of a run mostly name the
// style of the cell before them, which is looked up once.
inline const CellFormat* OdsContentHandler::cellFormatNamed(std::string_view name) {
    if (name != std::string_view(m_lastStyleName.constData(), size_t(m_lastStyleName.size()))) {
        m_lastStyleName = QByteArray(name.data(), qsizetype(name.size()));
        m_lastStyleFormat = m_cellFormats.value(QString::fromUtf8(m_lastStyleName), nullptr);
    }
    return m_lastStyleFormat;
}

inline void OdsContentHandler::startParagraph() {
    m_inP = true;
    if ((m_inAnnotation ? m_annotationParagraphs : m_paragraphs) > 0) {
        m_rowText += kLineWeight;
        if (m_textChars + m_rowText > textLimit)
            return fail(kTooMuchText);
    }
    if (m_inAnnotation) {
        if (m_annotationParagraphs++ > 0)
            appendText("\n");
    } else if (m_paragraphs++ > 0) {
        appendText("\n");
    }
}

// A cell's text and note grow piece by piece (paragraphs, spans): one
// that passes what a text may hold is refused as it grows.
// Texts are gathered as UTF-8 and decoded only where a cell keeps them
// (a number's displayed text is only counted); their lengths count UTF-16
// units, as the decoded texts have.
inline void OdsContentHandler::appendText(std::string_view utf8) {
    std::string& to = m_inAnnotation ? m_annotation : m_text;
    qint64& units = m_inAnnotation ? m_annotationUnits : m_textUnits;
    const qint64 added = utf16Units(utf8);
    if (units + added > XmlEventReader::kMaxTextBytes)
        return fail(QStringLiteral("A text in the file is longer than %1 MB.")
                        .arg(XmlEventReader::kMaxTextBytes >> 20));
    to += utf8;
    units += added;
}

inline void OdsContentHandler::appendSpaces(qint64 count) {
    m_rowSpaces += count;
    if (m_expandedSpaces + m_rowSpaces > kMaxExpandedSpaces)
        return fail(kTooMuchText);
    appendText(std::string(size_t(count), ' '));
}

inline void OdsContentHandler::endCell() {
    m_inCell = false;
    if (!m_cellValidation.isEmpty() && m_validations.isDefined(m_cellValidation))
        m_rowValidations.append({m_cellValidation, m_cellPosition, m_cellRepeat});
    m_inP = false;
    m_inAnnotation = false;
    // A formula's cached result is its computed text; the typed value wins
    // over the displayed text, which may be formatted.
    // A string is a text whatever it looks like.
    const std::string& bytes = m_stringValue && m_text.empty() ? *m_stringValue : m_text;
    m_rowText +=
        (&bytes == &m_text ? m_textUnits : utf16Units(bytes)) + (m_hasAnnotation ? m_annotationUnits : 0);
    if (m_cell.hasFormula()) {
        const QString text = m_typedValue ? QString() : TextCache::fromUtf8(bytes);
        if (m_typedValue)
            m_cell.setResult(*m_typedValue);
        else if (const std::optional<QString> error = OpenFormula::standardErrorOf(text))
            m_cell.setResult(CellValue::error(*error));
        else if (m_stringType && !text.isEmpty())
            m_cell.setResult(CellValue::fromText(text)); // "001" stays a text
        else if (!text.isEmpty())
            m_cell.setComputedValue(text);
    } else if (m_typedValue) {
        m_cell.setContent(*m_typedValue);
    } else if (!bytes.empty()) {
        m_cell.copyContentFrom(m_texts.cell(bytes));
    }
    const bool merges = m_colSpan > 1 || m_rowSpan > 1;
    const QString annotation = m_hasAnnotation ? TextCache::fromUtf8(m_annotation) : QString();
    const bool content = !m_cell.content().isEmpty() || m_cell.hasFormula() || m_hasAnnotation || merges ||
                         m_cell.isSpillResult();
    if (!content) {
        pendEmptyCells();
        return;
    }
    if (m_cellRepeat == 0)
        return;
    const qint64 start = m_cellPosition;
    if (start >= kMaxColumns)
        return fail(kTooLarge);
    const qint64 count = std::min(m_cellRepeat, kMaxColumns - start);
    // Empty cells before content keep their width.
    for (const CellRun& run : std::as_const(m_pendingCells))
        appendEmpty(run.cell, run.count);
    m_pendingCells.clear();
    for (qint64 i = 0; i < count; ++i) {
        m_row.append(m_cell);
        if (merges)
            m_rowMerges.append({start + i, m_colSpan, m_rowSpan});
        if (m_hasAnnotation)
            m_rowComments.append({start + i, annotation});
    }
    m_rowContentCells += count;
    m_cellPosition = start + count;
}

// The format the cells of column `col` take that name no style of their own.
inline const CellFormat* OdsContentHandler::columnFormat(qint64 col) const {
    for (const ColumnFormat& column : m_columnFormats)
        if (col >= column.start && col < column.start + column.count)
            return column.format;
    return CellFormat::defaultFormat();
}

// One past the last column from `col` on whose cells take the same column format.
inline qint64 OdsContentHandler::columnFormatEnd(qint64 col) const {
    qint64 end = kMaxColumns;
    for (const ColumnFormat& column : m_columnFormats) {
        if (col >= column.start && col < column.start + column.count)
            return column.start + column.count;
        if (column.start > col)
            end = std::min(end, column.start);
    }
    return end;
}

// Empty cells wait until the row tells whether content follows them. Where
// a run of them has the look of the columns it crosses, that look is the
// columns' (kept with the sheet), not its cells': they are plain cells
// here, so that a padding run to the sheet's end costs nothing.
inline void OdsContentHandler::pendEmptyCells() {
    const CellFormat* own = m_cellOwnStyle ? m_cell.formatPointer() : nullptr;
    qint64 position = m_cellPosition;
    const qint64 end = std::min<qint64>(m_cellPosition + m_cellRepeat, kMaxColumns);
    while (position < end) {
        const qint64 next = std::min(end, columnFormatEnd(position));
        const CellFormat* column = columnFormat(position);
        Cell cell = m_cell;
        cell.setFormatPointer(!own || own == column ? CellFormat::defaultFormat() : own);
        m_pendingCells.append({cell, next - position});
        position = next;
    }
    m_cellPosition += m_cellRepeat;
}

inline bool OdsContentHandler::insideMatrix(qint64 row, qint64 col) const {
    for (const Matrix& m : m_matrices)
        if (row >= m.top && row <= m.bottom && col >= m.left && col <= m.right &&
            (row != m.top || col != m.left))
            return true;
    return false;
}
