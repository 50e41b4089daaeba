#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>

// The floor for the converter's start-up: a bare QtCore program that reads a
// file and writes its bytes to another, as `lumera-convert IN OUT` does with
// a one-cell CSV.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: bare-convert IN OUT\n";
        return 2;
    }
    QFile in(args[1]);
    QFile out(args[2]);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return 1;
    return out.write(in.readAll()) < 0 ? 1 : 0;
}
