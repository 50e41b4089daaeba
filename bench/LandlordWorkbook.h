#pragma once

#include "model/LumeraDocument.h"

#include <QString>
#include <QStringList>

// A landlord's workbook, small in rows but read through whole columns, as
// people build them from the web's recipes:
//
// "Units", a header and 170 rows: A the unit (U1 .. U57, each in up to three
// buildings), B the building, C the rent, D the tenant, E the deposit
// (=C*2), F the year the tenant came.
// "Payments", a header and 200 rows: A the unit, B the building, C the month,
// D the amount, E the tenant found by both keys over whole columns,
// =INDEX(Units!D:D,MATCH(1,(Units!A:A=A2)*(Units!B:B=B2),0)); every 50th
// payment names a unit no building has (U99), whose tenant is #N/A.
// "Summary": per building the payments (SUMIF over Payments' whole columns),
// the rent roll and the units (over Units'), a Total row, and the tenant of
// the first payment read across sheets.
//
// The figures are worked out here without the engine, so each benchmark
// checks what the workbook shows before its time counts.
namespace LandlordWorkbook {

inline constexpr int kUnits = 170;
inline constexpr int kPayments = 200;
inline const QStringList kBuildings{QStringLiteral("Harbour"), QStringLiteral("Mill"), QStringLiteral("Orchard")};

inline QString unitOf(int k) {
    return QStringLiteral("U%1").arg(k / 3 + 1);
}
inline QString buildingOf(int k) {
    return kBuildings[k % 3];
}
inline double rentOf(int k) {
    return 450 + (k * 37) % 400;
}
inline QString tenantOf(int k) {
    return QStringLiteral("Tenant %1").arg(k + 1);
}
// The unit (row of Units, 0-based under the header) payment p is for; -1 for
// the payments naming a unit no building has.
inline int unitOfPayment(int p) {
    return p % 50 == 49 ? -1 : (p * 37) % kUnits;
}
inline QString lookupFormula(int row) {
    return QStringLiteral("INDEX(Units!D:D,MATCH(1,(Units!A:A=A%1)*(Units!B:B=B%1),0))").arg(row);
}

inline LumeraDocument workbook() {
    Sheet units(QStringLiteral("Units"), kUnits + 1, 6);
    const QStringList unitHeader{QStringLiteral("Unit"), QStringLiteral("Building"), QStringLiteral("Rent"),
                                 QStringLiteral("Tenant"), QStringLiteral("Deposit"), QStringLiteral("Since")};
    for (int c = 0; c < unitHeader.size(); ++c)
        units.cellPtr(0, c)->setValue(unitHeader[c]);
    for (int k = 0; k < kUnits; ++k) {
        const int r = k + 1;
        units.cellPtr(r, 0)->setValue(unitOf(k));
        units.cellPtr(r, 1)->setValue(buildingOf(k));
        units.cellPtr(r, 2)->setNumber(rentOf(k));
        units.cellPtr(r, 3)->setValue(tenantOf(k));
        units.cellPtr(r, 4)->setFormula(QStringLiteral("C%1*2").arg(r + 1));
        units.cellPtr(r, 5)->setNumber(2010 + k % 15);
    }

    Sheet payments(QStringLiteral("Payments"), kPayments + 1, 5);
    const QStringList paymentHeader{QStringLiteral("Unit"), QStringLiteral("Building"), QStringLiteral("Month"),
                                    QStringLiteral("Amount"), QStringLiteral("Tenant")};
    for (int c = 0; c < paymentHeader.size(); ++c)
        payments.cellPtr(0, c)->setValue(paymentHeader[c]);
    for (int p = 0; p < kPayments; ++p) {
        const int r = p + 1, k = unitOfPayment(p);
        payments.cellPtr(r, 0)->setValue(k < 0 ? QStringLiteral("U99") : unitOf(k));
        payments.cellPtr(r, 1)->setValue(kBuildings[p % 3]);
        if (k >= 0)
            payments.cellPtr(r, 1)->setValue(buildingOf(k));
        payments.cellPtr(r, 2)->setNumber(p % 12 + 1);
        payments.cellPtr(r, 3)->setNumber(k < 0 ? 100 : rentOf(k));
        payments.cellPtr(r, 4)->setFormula(lookupFormula(r + 1));
    }

    Sheet summary(QStringLiteral("Summary"), 6, 4);
    const QStringList summaryHeader{QStringLiteral("Building"), QStringLiteral("Paid"), QStringLiteral("Rent roll"),
                                    QStringLiteral("Units")};
    for (int c = 0; c < summaryHeader.size(); ++c)
        summary.cellPtr(0, c)->setValue(summaryHeader[c]);
    for (int b = 0; b < kBuildings.size(); ++b) {
        const int r = b + 2;
        summary.cellPtr(b + 1, 0)->setValue(kBuildings[b]);
        summary.cellPtr(b + 1, 1)->setFormula(QStringLiteral("SUMIF(Payments!B:B,A%1,Payments!D:D)").arg(r));
        summary.cellPtr(b + 1, 2)->setFormula(QStringLiteral("SUMIF(Units!B:B,A%1,Units!C:C)").arg(r));
        summary.cellPtr(b + 1, 3)->setFormula(QStringLiteral("COUNTIF(Units!B:B,A%1)").arg(r));
    }
    summary.cellPtr(4, 0)->setValue(QStringLiteral("Total"));
    for (int c = 1; c < 4; ++c) {
        const QString col = QChar(u'A' + c);
        summary.cellPtr(4, c)->setFormula(QStringLiteral("SUM(%1:%2)").arg(col + u'2', col + u'4'));
    }
    summary.cellPtr(5, 0)->setValue(QStringLiteral("First tenant"));
    summary.cellPtr(5, 1)->setFormula(QStringLiteral("Payments!E2"));
    return LumeraDocument({units, payments, summary});
}

// What the tenant column of Payments shows, row by row under the header.
inline QStringList tenants() {
    QStringList out;
    for (int p = 0; p < kPayments; ++p) {
        const int k = unitOfPayment(p);
        out.append(k < 0 ? QStringLiteral("#N/A") : tenantOf(k));
    }
    return out;
}

struct Totals {
    double paid = 0, rentRoll = 0, units = 0;
};
// Summary's Total row.
inline Totals totals() {
    Totals t;
    for (int p = 0; p < kPayments; ++p) {
        const int k = unitOfPayment(p);
        // The U99 payments name a building too and count there.
        t.paid += k < 0 ? 100 : rentOf(k);
    }
    for (int k = 0; k < kUnits; ++k) {
        t.rentRoll += rentOf(k);
        t.units += 1;
    }
    return t;
}

} // namespace LandlordWorkbook
