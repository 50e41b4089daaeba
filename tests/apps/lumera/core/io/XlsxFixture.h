/*
 * Turns a set of plain fields into the bytes of a zipped workbook. A test fills the fields,
 * directly or through sheet(), and build() then wraps each text in its root element, links the
 * parts through relationships and returns the package. A sheet's position in the list ties its
 * parts together, since the same number goes into its id, its relationship and its part names.
 * Apart from sheet names, texts go in as markup without escaping, so the caller supplies
 * well-formed XML, or deliberately broken XML, and build() checks none of it.
 */
#pragma once

#include "formatkit/OOXMLArchiveWriter.h"
#include "formatkit/XmlText.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// Builds XLSX packages for the tests from XML texts, as other spreadsheet
// programs lay them out: content types, package and workbook relationships,
// the workbook, its worksheets and the optional shared strings, styles and
// comments parts.
struct XlsxFixture {
    // Describes one sheet with the parts that hang off it. The optional members tell "no such
    // part" from "a part with nothing in it", which an empty QString could not do.
    struct SheetPart {
        QString name; // empty: the sheet element has no name attribute
        QString body; // the worksheet's children (sheetData etc.)
        QString state;
        std::optional<QString> comments; // children of commentList
        // When set, body is ignored, but comments, drawing and tables are still written and
        // linked. The text must bring its own root element and namespaces.
        std::optional<QString> whole;    // the whole part, in place of the worksheet element
        QString drawing;                 // children of xdr:wsDr; chart k is its relationship "rIdk"
        // Used only when drawing is not empty; otherwise no chart part is written.
        QStringList charts;              // children of c:chartSpace, one per chart
        // With 0 the drawing part is written but the sheet has no link to it; with 2 the ids rIdD0
        // and rIdD1 both lead to the same part.
        int drawingRelationships = 1;    // how often the sheet names its drawing
        QStringList tables = {};         // the table parts, whole
        QString kind = QStringLiteral("worksheet"); // the relationship's kind ("chartsheet"); empty: r:id="", none
    };
    QList<SheetPart> sheets;
    // Without a value the part is left out, yet the workbook still names it in its relationships.
    // An empty string gives an sst element with no entries. The same goes for styles.
    std::optional<QString> sharedStrings; // children of sst
    std::optional<QString> styles;        // children of styleSheet
    QString definedNames;                 // children of definedNames
    QString workbookDeclaration;          // put before the workbook element instead of the default
    QString workbookPr;                   // a workbookPr element, before the sheets
    std::optional<QString> metadata;      // children of metadata, the cells' "cm" records

    // Returns the fixture itself so that calls can be chained. Two calls that leave out the name
    // give two sheets both called Sheet1.
    XlsxFixture& sheet(const QString& body, const QString& name = QStringLiteral("Sheet1")) {
        // The values are matched to SheetPart's members by position, so a new member belongs at
        // the end with a default, as tables and kind have.
        sheets.append({name, body, {}, std::nullopt, std::nullopt, {}, {}, 1});
        return *this;
    }

    QByteArray build() const {
        const QString mainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
        // Serves both as the namespace of the r: prefix and as the stem of the relationship types,
        // such as relNs + "/styles".
        const QString relNs =
            QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
        OOXMLArchiveWriter w;
        // The one declared type is the same for worksheets, styles and the rest, so a reader must
        // tell the parts apart by their relationship types.
        w.addXMLPart(
            "[Content_Types].xml",
            QStringLiteral("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                           "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"));
        w.addXMLPart("_rels/.rels",
                     QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                    "relationships\"><Relationship Id=\"rId1\" Type=\"%1/officeDocument\" "
                                    "Target=\"xl/workbook.xml\"/></Relationships>")
                         .arg(relNs));
        QString sheetList;
        QString rels;
        for (int i = 0; i < sheets.size(); ++i) {
            const SheetPart& s = sheets[i];
            // The name attribute is dropped only for a null QString; a string that is empty but
            // not null gives name="". The sheet number fills both %2 places, so sheets[1] gets
            // sheetId 2 and rId2.
            sheetList +=
                QString::fromLatin1(s.kind.isEmpty() ? "<sheet%1 sheetId=\"%2\"%3 r:id=\"\"/>"
                                                : "<sheet%1 sheetId=\"%2\"%3 r:id=\"rId%2\"/>")
                    .arg(s.name.isNull()
                             ? QString()
                             : QStringLiteral(" name=\"%1\"").arg(XmlText::escapeAttribute(s.name)))
                    .arg(i + 1)
                    .arg(s.state.isEmpty() ? QString() : QStringLiteral(" state=\"%1\"").arg(s.state));
            // A sheet of empty kind gets no relationship, though its part is still written further
            // down. A chartsheet also keeps the worksheets/sheetN.xml target, as only the type
            // changes.
            if (!s.kind.isEmpty())
                rels += QStringLiteral(
                            "<Relationship Id=\"rId%1\" Type=\"%2/%3\" Target=\"worksheets/sheet%1.xml\"/>")
                            .arg(i + 1)
                            .arg(relNs, s.kind);
        }
        // Written whether or not the two parts exist. One target is relative to xl/ and the other
        // starts at the package root, so a reader has to resolve both forms. The lettered ids
        // cannot clash with the sheets' rId1, rId2 and so on.
        rels += QStringLiteral(
                    "<Relationship Id=\"rIdS\" Type=\"%1/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                    "<Relationship Id=\"rIdT\" Type=\"%1/styles\" Target=\"/xl/styles.xml\"/>")
                    .arg(relNs);
        if (metadata) {
            rels += QStringLiteral("<Relationship Id=\"rIdM\" Type=\"%1/sheetMetadata\" Target=\"metadata.xml\"/>")
                        .arg(relNs);
            w.addXMLPart("xl/metadata.xml",
                         QStringLiteral("<metadata xmlns=\"%1\" xmlns:xda=\"http://schemas.microsoft.com/office/"
                                        "spreadsheetml/2017/dynamicarray\">%2</metadata>")
                             .arg(mainNs, *metadata));
        }
        const QString workbook =
            QStringLiteral("<workbook xmlns=\"%1\" xmlns:r=\"%2\">%5<sheets>%3</sheets>%4</workbook>")
                .arg(mainNs, relNs, sheetList,
                     definedNames.isEmpty()
                         ? QString()
                         : QStringLiteral("<definedNames>%1</definedNames>").arg(definedNames),
                     workbookPr);
        // A custom declaration goes through addPart as raw bytes. They are UTF-8 whatever encoding
        // the declaration names.
        if (workbookDeclaration.isEmpty())
            w.addXMLPart("xl/workbook.xml", workbook);
        else
            w.addPart("xl/workbook.xml", (workbookDeclaration + workbook).toUtf8());
        w.addXMLPart("xl/_rels/workbook.xml.rels",
                     QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                    "relationships\">%1</Relationships>")
                         .arg(rels));
        // Numbers the parts as the first loop did, so the targets written there match these names.
        for (int i = 0; i < sheets.size(); ++i) {
            const SheetPart& s = sheets[i];
            w.addXMLPart(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                         s.whole ? *s.whole
                                 : QStringLiteral("<worksheet xmlns=\"%1\" xmlns:r=\"%2\">%3</worksheet>")
                                       .arg(mainNs, relNs, s.body));
            QString sheetRels;
            if (s.comments) {
                sheetRels += QStringLiteral("<Relationship Id=\"rId1\" Type=\"%1/comments\" "
                                            "Target=\"../comments%2.xml\"/>")
                                 .arg(relNs)
                                 .arg(i + 1);
                // There is a single author, so comments can refer only to authorId 0.
                w.addXMLPart(QStringLiteral("xl/comments%1.xml").arg(i + 1),
                             QStringLiteral("<comments xmlns=\"%1\"><authors><author>A</author></authors>"
                                            "<commentList>%2</commentList></comments>")
                                 .arg(mainNs, *s.comments));
            }
            if (!s.drawing.isEmpty()) {
                // Only the relationships are made here; a drawing element in the worksheet has to
                // come from body or whole and use an id such as rIdD0.
                for (int r = 0; r < s.drawingRelationships; ++r)
                    sheetRels += QStringLiteral("<Relationship Id=\"rIdD%3\" Type=\"%1/drawing\" "
                                                "Target=\"../drawings/drawing%2.xml\"/>")
                                     .arg(relNs)
                                     .arg(i + 1)
                                     .arg(r);
                w.addXMLPart(QStringLiteral("xl/drawings/drawing%1.xml").arg(i + 1),
                             QStringLiteral("<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/"
                                            "2006/spreadsheetDrawing\" xmlns:a=\"http://schemas.openxmlformats.org/"
                                            "drawingml/2006/main\" xmlns:r=\"%1\" xmlns:c=\"http://schemas."
                                            "openxmlformats.org/drawingml/2006/chart\">%2</xdr:wsDr>")
                                 .arg(relNs, s.drawing));
                QString chartRels;
                for (int k = 0; k < s.charts.size(); ++k) {
                    // The sheet number keeps chart names unique across the package: the first
                    // chart of the second sheet is chart2_1.xml, while its id within the drawing
                    // is rId1.
                    const QString part = QStringLiteral("chart%1_%2.xml").arg(i + 1).arg(k + 1);
                    chartRels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/chart\" "
                                                "Target=\"../charts/%3\"/>")
                                     .arg(k + 1)
                                     .arg(relNs, part);
                    w.addXMLPart("xl/charts/" + part,
                                 QStringLiteral("<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/"
                                                "drawingml/2006/chart\" xmlns:a=\"http://schemas.openxmlformats."
                                                "org/drawingml/2006/main\">%1</c:chartSpace>")
                                     .arg(s.charts[k]));
                }
                // Written even without charts, then with an empty list.
                w.addXMLPart(QStringLiteral("xl/drawings/_rels/drawing%1.xml.rels").arg(i + 1),
                             QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
                                            "2006/relationships\">%1</Relationships>")
                                 .arg(chartRels));
            }
            for (int t = 0; t < s.tables.size(); ++t) {
                const QString part = QStringLiteral("table%1_%2.xml").arg(i + 1).arg(t + 1);
                // The ids start at rIdT1, and their prefix keeps them apart from the comments'
                // rId1 and the drawing's rIdD0 in the same list.
                sheetRels += QStringLiteral("<Relationship Id=\"rIdT%1\" Type=\"%2/table\" "
                                            "Target=\"../tables/%3\"/>")
                                 .arg(t + 1)
                                 .arg(relNs, part);
                w.addXMLPart("xl/tables/" + part, s.tables[t]);
            }
            // A sheet that links to nothing gets no relationships part at all.
            if (!sheetRels.isEmpty())
                w.addXMLPart(
                    QStringLiteral("xl/worksheets/_rels/sheet%1.xml.rels").arg(i + 1),
                    QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                   "relationships\">%1</Relationships>")
                        .arg(sheetRels));
        }
        if (sharedStrings)
            w.addXMLPart("xl/sharedStrings.xml",
                         QStringLiteral("<sst xmlns=\"%1\">%2</sst>").arg(mainNs, *sharedStrings));
        if (styles)
            w.addXMLPart("xl/styles.xml",
                         QStringLiteral("<styleSheet xmlns=\"%1\">%2</styleSheet>").arg(mainNs, *styles));
        // The writer is local to build(), so each call packs the fields as they are at that
        // moment, and a fixture can be changed and built again.
        return w.writeToData().value();
    }
};
