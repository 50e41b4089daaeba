#pragma once

#include "model/CellFormat.h"
#include "model/Sheet.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The styles part of an XLSX package: the cell formats of every cell (each
// distinct format once, in order of first use after the default at 0), their
// fonts, fills, borders and custom number formats, de-duplicated; and the
// differential formats that conditional-format rules point at.
// Colours are written only when they are valid six-digit texts.
class XlsxStyleTable {
public:
    // Cells without a font name or size of their own take the workbook's
    // default font, which is also the table's first font.
    explicit XlsxStyleTable(const QList<Sheet>& sheets,
                            const QString& defaultFontName = QStringLiteral("Calibri"),
                            double defaultFontSize = 11);

    // The "s" index of a cell's format; 0 for the default look.
    int xfIndex(const CellFormat* format) const { return m_xfOfFormat.value(format, 0); }
    // The "dxfId" of a conditional format, or -1 when it sets nothing writable.
    int dxfIndex(const ConditionalFormat& format) const;
    // Whether rules of this kind carry a differential format (colour scales
    // and data bars bring their own colours).
    static bool usesFormat(ConditionalRuleType::Kind kind);

    qsizetype xfCount() const { return m_xfs.size(); }

    // The text of "xl/styles.xml".
    QByteArray xml() const;

    // The standard code of a built-in number format identifier, if known.
    static std::optional<QString> builtInFormatCode(int id);

private:
    QString m_defaultFontName;
    double m_defaultFontSize = 11;
    struct FontKey {
        bool bold = false, italic = false, underline = false, strike = false;
        QString name;
        double size = 11;
        QString color;
        bool operator==(const FontKey&) const = default;
    };
    struct BorderKey {
        bool top = false, bottom = false, left = false, right = false, thickBottom = false;
        bool operator==(const BorderKey&) const = default;
    };
    struct XfKey {
        int numFmtId = 0, fontId = 0, fillId = 0, borderId = 0;
        CellAlignment alignment = CellAlignment::General;
        bool wrap = false;
        bool locked = true;
        bool operator==(const XfKey&) const = default;
    };
    struct DxfKey {
        bool bold = false, italic = false;
        QString fontColor, fillColor;
        bool operator==(const DxfKey&) const = default;
        bool isEmpty() const { return !bold && !italic && fontColor.isEmpty() && fillColor.isEmpty(); }
    };
    friend size_t qHash(const FontKey& k, size_t seed);
    friend size_t qHash(const BorderKey& k, size_t seed);
    friend size_t qHash(const XfKey& k, size_t seed);
    friend size_t qHash(const DxfKey& k, size_t seed);

    void addFormat(const CellFormat* format);
    int numberFormatId(const CellFormat& format);
    static DxfKey dxfKey(const ConditionalFormat& format);

    QHash<const CellFormat*, int> m_xfOfFormat;
    QList<XfKey> m_xfs;
    QHash<XfKey, int> m_xfIndex;
    QList<FontKey> m_fonts;
    QHash<FontKey, int> m_fontIndex;
    QStringList m_fills; // solid fill colours, fills 2 and up
    QHash<QString, int> m_fillIndex;
    QList<BorderKey> m_borders;
    QHash<BorderKey, int> m_borderIndex;
    QList<std::pair<int, QString>> m_numFmts; // custom codes in order of registration
    QHash<QString, int> m_numFmtOfCode;
    QHash<int, QString> m_codeOfNumFmt;
    int m_nextNumFmt = 164;
    QList<DxfKey> m_dxfs;
    QHash<DxfKey, int> m_dxfIndex;
};
