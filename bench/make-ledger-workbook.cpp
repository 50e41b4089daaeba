#include "LedgerWorkbook.h"

#include <QCoreApplication>
#include <QTextStream>

// make-ledger-workbook OUT.xlsx|OUT.ods ROWS
//   the ledger workbook of the whole-process benchmarks
// make-ledger-workbook --stale OUT.xlsx|OUT.ods ROWS
//   the same with wrong cached results, as the benchmarks that recalculate it write it
// make-ledger-workbook --texts OUT.xlsx ROWS
//   one sheet of ROWS rows by 20 columns of distinct inline texts
// make-ledger-workbook --descriptions OUT.xlsx|OUT.ods ROWS
//   ROWS rows whose descriptions repeat twelve long texts
// make-ledger-workbook --tickets [--shared] OUT.xlsx|OUT.ods ROWS
//   ROWS rows of long texts of one template, each its own (with --shared,
//   the XLSX holds them in its shared strings rather than inline)
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    const bool texts = args.removeAll(QStringLiteral("--texts")) > 0;
    const bool descriptions = args.removeAll(QStringLiteral("--descriptions")) > 0;
    const bool tickets = args.removeAll(QStringLiteral("--tickets")) > 0;
    const bool shared = args.removeAll(QStringLiteral("--shared")) > 0;
    const auto cached = args.removeAll(QStringLiteral("--stale")) > 0 ? LedgerWorkbook::Cached::Wrong
                                                                      : LedgerWorkbook::Cached::Right;
    QTextStream err(stderr);
    bool ok = false;
    const qint64 rows = args.size() == 3 ? args[2].toLongLong(&ok) : 0;
    if (!ok || rows < 1 || rows > 1048575) {
        err << "usage: make-ledger-workbook [--stale|--texts|--descriptions|--tickets [--shared]] OUT.xlsx|OUT.ods "
               "ROWS\n";
        return 2;
    }
    const QString out = args[1];
    const bool ods = out.endsWith(QLatin1String(".ods"));
    using LedgerWorkbook::Texts;
    const Texts kind = tickets ? Texts::Tickets : Texts::Repeated;
    const auto holding = shared ? LedgerWorkbook::XlsxTexts::Shared : LedgerWorkbook::XlsxTexts::Inline;
    const bool written = texts ? LedgerWorkbook::writeTextsXlsx(out, rows)
                         : descriptions || tickets
                             ? (ods ? LedgerWorkbook::writeDescriptionsOds(out, rows, kind)
                                    : LedgerWorkbook::writeDescriptionsXlsx(out, rows, kind, holding))
                         : ods ? LedgerWorkbook::writeOds(out, rows, cached)
                               : LedgerWorkbook::writeXlsx(out, rows, cached);
    if (!written) {
        err << "cannot write " << out << '\n';
        return 1;
    }
    return 0;
}
