#include "HonestWorkloads.h"
#include "io/DocumentIO.h"

#include <QCoreApplication>
#include <QTextStream>

// make-honest-workbook SHAPE ROWS OUT.xlsx|OUT.ods
//   one workbook of the honest sweep as a file, its formulas without kept
//   results, so that the other programs and lumera-convert --recalc compute
//   it side by side. SHAPE: shrinking (SUM(A2:A$n) filled down), sliding
//   (SUM(A{(r+1)/2}:A{r}) and a 30-row AVERAGE), keyed (an order list with
//   COUNTIF($B$2:B2,B2), SUMIF and the IFS forms per customer, one customer
//   for every 20 rows), keyed-array (the same running figures per customer as
//   array formulas and SUMPRODUCT).
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    bool ok = false;
    const int rows = args.size() == 4 ? args[2].toInt(&ok) : 0;
    const QString shape = args.value(1);
    if (!ok || rows < 40 || rows > 1048575 ||
        !QStringList{QStringLiteral("shrinking"), QStringLiteral("sliding"), QStringLiteral("keyed"),
                     QStringLiteral("keyed-array")}
             .contains(shape)) {
        err << "usage: make-honest-workbook shrinking|sliding|keyed|keyed-array ROWS OUT.xlsx|OUT.ods\n";
        return 2;
    }
    const HonestWorkloads::Workload w =
        shape == QLatin1String("shrinking") ? HonestWorkloads::shrinkingTotals(rows)
        : shape == QLatin1String("sliding") ? HonestWorkloads::slidingWindows(rows)
        : shape == QLatin1String("keyed")   ? HonestWorkloads::keyedRunning(rows, rows / 20)
                                            : HonestWorkloads::keyedArrayForms(rows, rows / 20);
    const QString out = args[3];
    const std::optional<DocumentType> type = DocumentIO::typeForFileName(out);
    if (!type) {
        err << "the output must end in .xlsx or .ods\n";
        return 2;
    }
    if (const std::optional<FileError> failed = DocumentIO::saveFile(w.build(), out, *type)) {
        err << "cannot write " << out << '\n';
        return 1;
    }
    return 0;
}
