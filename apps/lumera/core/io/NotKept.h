#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a reader met in a file and does not read, or cannot keep as the file
// has it (charts of a kind it does not draw, pictures, a damaged optional
// part), counted by kind: the words of the open's note and of the question
// before a save over that file. A reader fills one per thread; they merge in
// the file's order.
class NotKept {
public:
    // `count` things of one kind, named in the singular and the plural
    // ("chart", "charts"); a kind named again adds to its count.
    void add(const QString& one, const QString& many, qint64 count = 1);
    // Conditions of an auto filter of kinds Lumera's filter cannot hold (a
    // whole filter, or one column's condition): the rows they hid stay hidden.
    void addFilterConditions(qint64 count);
    // An optional part left out because it could not be read (damaged, or
    // named but missing from the file), and what it held ("a chart"); each
    // part is named once.
    void addDamaged(const QString& part, const QString& held);
    void addMissing(const QString& part, const QString& held);
    void merge(const NotKept& other);
    bool isEmpty() const { return m_kinds.isEmpty() && m_damaged.isEmpty(); }

    // "8 charts", "1 picture", "the damaged part xl/charts/chart2.xml (a
    // chart)": kinds in the order first met, then the parts not read.
    QStringList phrases() const;

private:
    struct Kind {
        QString one;
        QString many;
        qint64 count = 0;
    };
    QList<Kind> m_kinds;
    struct Part {
        QString path;
        QString held;
        bool missing = false;
    };
    void addPart(const Part& part);
    QList<Part> m_damaged;
};
