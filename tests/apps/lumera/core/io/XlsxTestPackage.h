/*
 * Turns the bytes of a written package into something a test can query by part path and element
 * path. TestPackage::read lists the archive, keeps the raw bytes of the parts it can read and runs
 * them through parseXmlTree, which builds an XmlNode tree from parser events. Problems end no test
 * here: they collect in parseErrors, which a test has to check itself. Lookups that find nothing
 * give an empty node or text, so chained queries need no null checks.
 */
#pragma once

#include "formatkit/OOXMLArchive.h"
#include "formatkit/XmlEventReader.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

// A written package read back for tests: its entries in order and every part
// parsed into a small tree (each XML part must parse, or the test fails).
struct XmlNode {
    QString name;
    QMap<QString, QString> attrs;
    QString text;
    QList<XmlNode> children;

    QString attr(const QString& n) const { return attrs.value(n); }
    bool has(const QString& n) const { return attrs.contains(n); }
    // Direct children by name.
    QList<const XmlNode*> all(const QString& n) const {
        // The pointers lead into children and hold only while that list is unchanged and this node
        // lives.
        QList<const XmlNode*> out;
        for (const XmlNode& c : children)
            if (c.name == n)
                out.append(&c);
        return out;
    }
    // The first node along a path of child names ("sheetData/row/c"); an
    // empty node when there is none.
    const XmlNode& at(const QString& path) const {
        static const XmlNode none;
        const XmlNode* node = this;
        // Only the first match is followed at each step, with no going back: for "row/c", when the
        // first row has no c, the result is the empty node even if a second row has one.
        for (const QString& step : path.split(u'/')) {
            const QList<const XmlNode*> found = node->all(step);
            if (found.isEmpty())
                return none;
            node = found.front();
        }
        return *node;
    }
    bool exists() const { return !name.isEmpty(); }
    QStringList childNames() const {
        QStringList out;
        for (const XmlNode& c : children)
            out << c.name;
        return out;
    }
};

inline bool parseXmlTree(const QByteArray& xml, XmlNode* root, QString* error) {
    class Builder : public XmlEventReader::Handler {
    public:
        XmlNode root;
        // The open elements, outermost first. Appending a child may move its siblings in memory,
        // but those are closed and already off the stack, so the pointers kept here stay good.
        QList<XmlNode*> stack;
        void startElement(std::string_view name, const XmlEventReader::Attributes& a) override {
            XmlNode node;
            node.name = QString::fromUtf8(name.data(), qsizetype(name.size()));
            for (int i = 0; i < a.count(); ++i)
                node.attrs.insert(QString::fromUtf8(a.nameAt(i).data(), qsizetype(a.nameAt(i).size())),
                                  QString::fromUtf8(a.valueAt(i).data(), qsizetype(a.valueAt(i).size())));
            if (stack.isEmpty()) {
                root = node;
                stack.append(&root);
            } else {
                stack.back()->children.append(node);
                stack.append(&stack.back()->children.back());
            }
        }
        void endElement(std::string_view) override { stack.removeLast(); }
        void text(std::string_view t) override {
            // Text outside the root is dropped. Pieces around child elements are joined: "a<b/>c"
            // gives "ac".
            if (!stack.isEmpty())
                stack.back()->text += QString::fromUtf8(t.data(), qsizetype(t.size()));
        }
    } builder;
    XmlEventReader reader(builder, 1000);
    const bool ok = reader.parse(xml);
    *root = builder.root;
    if (!ok && error)
        *error = reader.errorMessage();
    return ok;
}

struct TestPackage {
    QStringList entries;
    QMap<QString, QByteArray> bytes;
    QMap<QString, XmlNode> parts;
    QStringList parseErrors; // "path: message" for a part that is no XML

    static TestPackage read(const QByteArray& data) {
        TestPackage p;
        auto archive = OOXMLArchive::fromData(data);
        if (!archive) {
            p.parseErrors << QStringLiteral("not a package: ") + archive.error().description();
            return p;
        }
        for (const QString& e : archive.value()->listEntries()) {
            p.entries << e;
            auto part = archive.value()->readPart(e);
            if (!part) {
                p.parseErrors << e + QStringLiteral(": ") + part.error().description();
                continue;
            }
            // Stored before parsing, so text() also works for parts that are no XML.
            p.bytes.insert(e, part.value());
            XmlNode root;
            QString error;
            if (!parseXmlTree(part.value(), &root, &error))
                p.parseErrors << e + QStringLiteral(": ") + error;
            // Inserted even after a parse error, with whatever tree was built until then.
            p.parts.insert(e, root);
        }
        return p;
    }
    const XmlNode& xml(const QString& path) const {
        static const XmlNode none;
        auto it = parts.constFind(path);
        return it == parts.constEnd() ? none : *it;
    }
    QString text(const QString& path) const { return QString::fromUtf8(bytes.value(path)); }
};
