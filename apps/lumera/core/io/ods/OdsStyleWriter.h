#pragma once

#include "io/ods/OdsSheetPlan.h"
#include "model/CellFormat.h"
#include "model/Sheet.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

// The automatic styles of an OpenDocument spreadsheet's content as written:
// cell styles ("ce1", ... by first appearance over every cell of every grid),
// the number styles they name, and column ("co") and row ("ro") styles of
// the sizes the sheets use.
class OdsStyleWriter {
public:
    // Column widths in characters are `digit` pixels each: the widest digit
    // of the workbook's default font.
    explicit OdsStyleWriter(double digit) : m_digit(digit) {}
    double digit() const { return m_digit; }

    // Numbers the styles of the sheets' cells, columns and rows.
    void collect(const QList<Sheet>& sheets, const QList<OdsSheetPlan>& plans);
    // Writes the styles, inside office:automatic-styles.
    void write(QByteArray& out) const;
    // The number styles the cell styles name, whole elements for the styles part.
    QList<QByteArray> numberStyles() const {
        QList<QByteArray> out;
        for (const auto& [code, xml] : m_numberStyles)
            out.append(xml);
        return out;
    }

    // 0 for a plain format, else the number of its "ce" style. Over a
    // column of a look of its own, a look of the cell's own (plain too) has
    // a style stating every property: some readers lay a cell's style over
    // its column's and keep what the cell's leaves unsaid.
    int cellStyle(const CellFormat* format, bool overStyledColumn = false);
    // The style of a validated cell of the cell style `style`.
    static QByteArray validatedStyleName(int style, const QString& validation);
    // The number of the "co" style of a column width in characters (0: none).
    int columnStyle(double width) const;
    // The number of the "ro" style of a row height in points (0: none): a
    // height of the row's own, or (optimal) the one other programs work out
    // from the row's content, which rows of no height of their own have.
    int rowStyle(double height, bool optimal = false) const;
    // The height of a sheet's rows of no height of their own, and whether
    // they are hidden (a sheet whose rows are hidden unless they have one).
    static double defaultRowHeight(const Sheet& sheet);
    static bool rowsHidden(const Sheet& sheet);

    // The code a format shows with: its own, else its built-in identifier's;
    // empty for general.
    static QString formatCode(const CellFormat& f);

private:
    // The formatting the writer carries, compared as a whole.
    struct StyleKey {
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strike = false;
        QString fontName;
        double fontSize = 0;
        QString fontColor;
        QString fillColor;
        CellAlignment alignment = CellAlignment::General;
        QString numberFormat; // the code the cell shows with; empty for general
        bool wrap = false;
        quint8 borders = 0; // top, bottom, left, right, thick bottom
        bool unlocked = false;
        bool stated = false; // every property written, plain ones too

        bool operator==(const StyleKey&) const = default;
        bool isPlain() const { return *this == StyleKey(); }
        static StyleKey of(const CellFormat& f);
        void appendProperties(QByteArray& out) const;
    };
    friend size_t qHash(const StyleKey& k, size_t seed);

    // A column width in characters, and a row height in points, as lengths.
    static std::optional<QByteArray> lengthText(double inches);
    std::optional<QByteArray> widthText(double width) const;
    static std::optional<QByteArray> heightText(double height);
    static constexpr const char* kOptimal = " optimal";
    static std::optional<QByteArray> rowKey(double height, bool optimal);
    static void addSize(QHash<QByteArray, int>& index, QList<QByteArray>& sizes,
                        const std::optional<QByteArray>& size);

    void addNumberStyle(const QString& code);

    double m_digit;
    QSet<std::pair<int, int>> m_validatedStyles; // cell style, validation number
    QHash<const CellFormat*, int> m_formatIndex;
    QHash<const CellFormat*, int> m_statedFormatIndex;
    QHash<StyleKey, int> m_keyIndex;
    QList<StyleKey> m_keys;
    QList<std::pair<QString, QByteArray>> m_numberStyles; // code, element
    QHash<QString, QByteArray> m_numberStyleOf;           // code -> style name (empty: none)
    QHash<QByteArray, int> m_columnStyleIndex;
    QList<QByteArray> m_columnStyleWidths;
    QHash<QByteArray, int> m_rowStyleIndex;
    QList<QByteArray> m_rowStyleHeights;
};
