#include "HonestWorkloads.h"
#include "io/DocumentIO.h"

#include <QCoreApplication>
#include <QTextStream>

// make-array-workbook SHAPE OUT.xlsx|OUT.ods DATAROWS FORMULAROWS
//   the conditional sums over arrays of the honest-work benchmark, written as
//   a file (formulas without cached results) to time against other programs:
//   sums                 FORMULAROWS rows of SUMPRODUCT, {=SUM(IF())}, SUMIF,
//                        COUNTIFS and SUMIFS by key over DATAROWS data rows
//   dashboard[-FORM]     FORMULAROWS products by 12 months of two-criteria
//                        totals over DATAROWS sales; FORM is one of
//                        array-product, array-if, names, sumifs, countifs,
//                        averageifs (none: SUMPRODUCT)
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    bool rowsOk = false, formulasOk = false;
    const qint64 dataRows = args.size() == 5 ? args[3].toLongLong(&rowsOk) : 0;
    const int formulaRows = args.size() == 5 ? args[4].toInt(&formulasOk) : 0;
    using HonestWorkloads::DashboardForm;
    const QList<std::pair<QString, DashboardForm>> forms = {
        {QStringLiteral("dashboard"), DashboardForm::SumProduct},
        {QStringLiteral("dashboard-array-product"), DashboardForm::ArrayProduct},
        {QStringLiteral("dashboard-array-if"), DashboardForm::ArrayIf},
        {QStringLiteral("dashboard-names"), DashboardForm::Names},
        {QStringLiteral("dashboard-sumifs"), DashboardForm::SumIfs},
        {QStringLiteral("dashboard-countifs"), DashboardForm::CountIfs},
        {QStringLiteral("dashboard-averageifs"), DashboardForm::AverageIfs},
    };
    std::optional<HonestWorkloads::Workload> workload;
    if (rowsOk && formulasOk && dataRows >= 1 && dataRows < 1048576 && formulaRows >= 1 && formulaRows < 1048576) {
        if (args[1] == u"sums")
            workload = HonestWorkloads::conditionalSums(dataRows, formulaRows);
        for (const auto& [name, form] : forms)
            if (args[1] == name)
                workload = HonestWorkloads::dashboard(dataRows, formulaRows, form);
    }
    const std::optional<DocumentType> type = args.size() == 5 ? DocumentIO::typeForFileName(args[2]) : std::nullopt;
    if (!workload || !type || (*type != DocumentType::Xlsx && *type != DocumentType::Ods)) {
        err << "usage: make-array-workbook sums|dashboard[-array-product|-array-if|-names|-sumifs|-countifs|"
               "-averageifs] OUT.xlsx|OUT.ods DATAROWS FORMULAROWS\n";
        return 2;
    }
    if (const std::optional<FileError> failed = DocumentIO::saveFile(workload->build(), args[2], *type)) {
        err << "cannot write " << args[2] << '\n';
        return 1;
    }
    return 0;
}
