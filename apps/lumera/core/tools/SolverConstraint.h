#pragma once

#include <QString>
#include <QUuid>

// One constraint row of the solver, as typed: the constrained cell, the
// operator ("<=", ">=", "=", "int", "bin") and the limit ("int" and "bin"
// have none). Rows are told apart by id.
struct SolverConstraint {
    QUuid id = QUuid::createUuid();
    QString cellRef;
    QString op = QStringLiteral("<=");
    QString value;
    bool operator==(const SolverConstraint&) const = default;
};
