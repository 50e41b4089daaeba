#include "LedgerWorkbook.h"

#include <QCoreApplication>
#include <QTextStream>

// make-ledger-workbook OUT.xlsx|OUT.ods ROWS
//   the ledger workbook of the whole-process benchmarks
// make-ledger-workbook --texts OUT.xlsx ROWS
//   one sheet of ROWS rows by 20 columns of distinct inline texts
// make-ledger-workbook --descriptions OUT.xlsx|OUT.ods ROWS
//   ROWS rows whose descriptions repeat twelve long texts
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    const bool texts = args.removeAll(QStringLiteral("--texts")) > 0;
    const bool descriptions = args.removeAll(QStringLiteral("--descriptions")) > 0;
    QTextStream err(stderr);
    bool ok = false;
    const qint64 rows = args.size() == 3 ? args[2].toLongLong(&ok) : 0;
    if (!ok || rows < 1 || rows > 1048575) {
        err << "usage: make-ledger-workbook [--texts|--descriptions] OUT.xlsx|OUT.ods ROWS\n";
        return 2;
    }
    const QString out = args[1];
    const bool ods = out.endsWith(QLatin1String(".ods"));
    const bool written = texts          ? LedgerWorkbook::writeTextsXlsx(out, rows)
                         : descriptions ? (ods ? LedgerWorkbook::writeDescriptionsOds(out, rows)
                                               : LedgerWorkbook::writeDescriptionsXlsx(out, rows))
                         : ods          ? LedgerWorkbook::writeOds(out, rows)
                                        : LedgerWorkbook::writeXlsx(out, rows);
    if (!written) {
        err << "cannot write " << out << '\n';
        return 1;
    }
    return 0;
}
