#include "DocumentIO.h"

#include <QCoreApplication>
#include <QTextStream>

// Until the application window lands: open the named file through the
// document layer and report its sheets.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumera"));
    QTextStream out(stdout);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        const LumeraDocument doc;
        out << "New workbook: " << doc.sheets.size() << " sheet(s)\n";
        return 0;
    }
    Result<LumeraDocument> doc = DocumentIO::openFile(args.at(1));
    if (!doc) {
        QTextStream(stderr) << doc.error().userMessage() << '\n';
        return 1;
    }
    for (const Sheet& sheet : doc.value().sheets)
        out << sheet.name << ": " << sheet.rowCount << " rows, " << sheet.columnCount << " columns\n";
    return 0;
}
