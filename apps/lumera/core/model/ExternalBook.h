#pragma once

#include "model/Sheet.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <optional>

// A workbook that formulas of this one read: where its file said it lies
// and the values it kept of that workbook's cells. A formula names the
// workbook by its number in the list, from 1 ("[1]Sheet1!A1", held as a
// reference to the sheet "[1]Sheet1"). Links are never followed and no path
// is opened: formulas read the kept values.
struct ExternalBook {
    // The link's target as the file wrote it (a path or a URL); only written back.
    QString target;
    // The kept values, one grid per sheet of that workbook, named as there
    // (a sheet of which nothing was kept is an empty grid: some programs
    // write every link so, others when told not to keep link values).
    QList<Sheet> sheets;
    // The sheets (by index in `sheets`) whose values the file says its last
    // update could not read; only written back.
    QSet<qsizetype> refreshFailed;
    // The names of that workbook the file lists ("[1]!Rate" reads one): what
    // each refers to there and the sheet (index) it belongs to, if any; only
    // written back.
    struct Name {
        QString name;
        QString refersTo;
        int sheet = -1;
    };
    QList<Name> names;

    // "[2]Data" as the number 2 and the name "Data"; none for a sheet name
    // of this workbook.
    struct Qualified {
        int book = 0; // from 1
        QStringView sheet;
    };
    static std::optional<Qualified> split(QStringView qualifiedSheet);
    // "[2]Data" for book 2's sheet "Data".
    static QString qualified(int book, const QString& sheet);
    // The kept values of the sheet "[n]Name" (any case), or null when the
    // file kept none of its cells: a formula reading it keeps its own value.
    static const Sheet* find(const QList<ExternalBook>& books, QStringView qualifiedSheet);
    // Whether a formula's text names a sheet of another workbook.
    static bool isRead(QStringView formula);
};
