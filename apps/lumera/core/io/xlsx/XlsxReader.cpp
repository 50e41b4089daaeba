#include "io/xlsx/XlsxReader.h"

#include "formatkit/OOXMLArchive.h"
#include "formatkit/XmlEventReader.h"
#include "formula/FormulaAdjuster.h"
#include "formula/FormulaParser.h"
#include "formula/FormulaTokenizer.h"
#include "io/ImportLimits.h"
#include "io/InflateAhead.h"
#include "io/NotKept.h"
#include "io/xlsx/XlsxCellMetadata.h"
#include "io/xlsx/XlsxChartReader.h"
#include "io/xlsx/XlsxExternalLinks.h"
#include "io/xlsx/XlsxFormulaText.h"
#include "io/xlsx/XlsxProtection.h"
#include "io/xlsx/XlsxRepair.h"
#include "io/xlsx/XlsxSharedStringsReader.h"
#include "io/xlsx/XlsxSheetReader.h"
#include "io/xlsx/XlsxStyles.h"
#include "io/xlsx/XlsxTables.h"
#include "io/xlsx/XlsxXml.h"
#include "model/RowFilter.h"
#include "model/SheetGeometry.h"
#include "platform/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace XlsxReader {

namespace {

using XlsxXml::localName;

struct SheetEntry {
    QString name;
    QString relationshipId;
    bool hidden = false;
    bool veryHidden = false;
};

struct DefinedName {
    QString name;
    std::optional<qint64> localSheetId;
    QString reference;
};

class WorkbookHandler : public XmlEventReader::Handler {
public:
    QList<SheetEntry> sheets;
    QList<DefinedName> names;
    QStringList externalLinks; // relationship ids, [1] first
    bool date1904 = false;
    XlsxProtection::WorkbookProtection protection;
    qint64 activeTab = 0; // the first view's, by position in the sheet list

    void startElement(std::string_view qname, const XmlEventReader::Attributes& a) override {
        const std::string_view name = localName(qname);
        // Only the first levels are tracked; anything deeper has no parent of note.
        const std::string_view parent =
            m_depth >= 1 && m_depth <= kTracked ? m_path[m_depth - 1] : std::string_view();
        if (m_depth < kTracked)
            m_path[m_depth] = name == "sheets"               ? "sheets"
                              : name == "definedNames"       ? "definedNames"
                              : name == "externalReferences" ? "externalReferences"
                                                             : "";
        ++m_depth;
        if (m_depth == 2 && name == "workbookProtection")
            protection = XlsxProtection::readWorkbook(a);
        if (m_depth == 2 && name == "workbookPr") {
            const std::string_view flag = a.valueOr("date1904", "");
            date1904 = flag == "1" || flag == "true";
        } else if (m_depth == 3 && parent == "sheets" && name == "sheet") {
            SheetEntry e;
            e.name = XlsxXml::attributeText(a, "name");
            // The relationship id is namespaced, under whatever prefix the file chose.
            for (int i = 0; i < a.count(); ++i)
                if (localName(a.nameAt(i)) == "id" && a.nameAt(i).find(':') != std::string_view::npos)
                    e.relationshipId = XlsxXml::text(a.valueAt(i));
            const std::string_view state = a.valueOr("state", "");
            e.veryHidden = state == "veryHidden";
            e.hidden = e.veryHidden || state == "hidden";
            sheets.append(e);
        } else if (m_depth == 3 && name == "workbookView" && !m_viewRead) {
            m_viewRead = true;
            activeTab = XlsxXml::wholeNumber(a.valueOr("activeTab", "")).value_or(0);
        } else if (m_depth == 3 && parent == "externalReferences" && name == "externalReference") {
            for (int i = 0; i < a.count(); ++i)
                if (localName(a.nameAt(i)) == "id" && a.nameAt(i).find(':') != std::string_view::npos)
                    externalLinks.append(XlsxXml::text(a.valueAt(i)));
        } else if (m_depth == 3 && parent == "definedNames" && name == "definedName") {
            DefinedName d;
            d.name = XlsxXml::attributeText(a, "name");
            if (const auto id = a.value("localSheetId"))
                d.localSheetId = XlsxXml::wholeNumber(*id);
            names.append(d);
            m_inName = true;
        }
    }

    void endElement(std::string_view) override {
        --m_depth;
        m_inName = false;
    }

    void text(std::string_view t) override {
        if (!m_inName || m_depth != 3)
            return;
        // A name's formula is text the file holds, charged as it is read
        // (an array constant's items each as a string of its own).
        if (m_budget && !m_budget->charge(InputBudget::Kind::Characters, ImportLimits::itemCharacters(t))) {
            m_reader->abort(m_budget->refusalWithFigures(InputBudget::Kind::Characters));
            return;
        }
        names.last().reference += XlsxXml::text(t);
    }

    void attach(XmlEventReader* reader, InputBudget* budget) {
        m_reader = reader;
        m_budget = budget;
    }

private:
    XmlEventReader* m_reader = nullptr;
    InputBudget* m_budget = nullptr;
    static constexpr int kTracked = 3;
    std::string_view m_path[kTracked];
    int m_depth = 0;
    bool m_inName = false;
    bool m_viewRead = false;
};

// A sheet's comments, each charged to the file's budget as it is read (its
// text as it grows, and the comment as one of the file's parts).
class CommentsHandler : public XmlEventReader::Handler {
public:
    explicit CommentsHandler(InputBudget& budget) : m_budget(budget), m_text(&budget) {}
    QMap<QString, QString> comments; // cell key -> text
    std::optional<InputBudget::Kind> passed; // the budget the comments ran past
    void attach(XmlEventReader* reader) { m_reader = reader; }

    void startElement(std::string_view qname, const XmlEventReader::Attributes& a) override {
        const std::string_view name = localName(qname);
        if (m_textDepth > 0) {
            m_text.startElement(name);
        } else if (name == "comment") {
            if (!m_budget.charge(InputBudget::Kind::Elements, 1))
                return refuse(InputBudget::Kind::Elements);
            m_inComment = true;
            m_ref = XlsxXml::attributeText(a, "ref");
            m_text.clear();
        } else if (m_inComment && name == "text") {
            m_textDepth = m_depth;
        }
        ++m_depth;
    }

    void endElement(std::string_view qname) override {
        --m_depth;
        if (m_textDepth > 0 && m_depth > m_textDepth) {
            m_text.endElement();
            return;
        }
        if (m_depth == m_textDepth)
            m_textDepth = 0;
        if (m_inComment && localName(qname) == "comment") {
            m_inComment = false;
            if (m_text.passedBudget())
                return refuse(InputBudget::Kind::Characters);
            // A comment written only as rich-text runs keeps the runs' text.
            const QString& text = m_text.result();
            const auto at = LumeraDocument::parseCellRef(m_ref);
            if (at && !text.isEmpty())
                comments.insert(Sheet::commentKey(at->col, at->row), text);
        }
    }

    void text(std::string_view t) override {
        if (m_textDepth > 0)
            m_text.text(t);
    }

private:
    void refuse(InputBudget::Kind kind) {
        passed = kind;
        m_inComment = false;
        m_textDepth = 0;
        m_reader->abort(QString());
    }

    InputBudget& m_budget;
    XmlEventReader* m_reader = nullptr;
    XlsxXml::RichTextItem m_text;
    QString m_ref;
    int m_depth = 0;
    int m_textDepth = 0; // depth of the open <text> element, 0 outside one
    bool m_inComment = false;
};

bool typeIs(const OOXMLArchive::Relationship& r, QLatin1String kind) {
    return r.type.endsWith(u'/' + QString(kind));
}

// The first relationship of a kind, resolved inside the package.
std::optional<QString> partOfType(const QHash<QString, OOXMLArchive::Relationship>& rels,
                                  const QString& source, QLatin1String kind) {
    for (const auto& r : rels)
        if (typeIs(r, kind))
            if (auto path = OOXMLArchive::resolveTarget(source, r))
                return path;
    return std::nullopt;
}

// A sheet's comments into `comments`; a comments part that cannot be read is
// left out and named in `notKept` (a damaged link to it is named by the
// chart reader). Comments past the file's budget fail the open.
std::optional<FileError> readComments(const OOXMLArchive& archive, const QString& sheetPath,
                                      const QString& sheetName, InputBudget& budget, NotKept& notKept,
                                      QMap<QString, QString>& comments) {
    const auto path = partOfType(archive.relationshipsOf(sheetPath), sheetPath, QLatin1String("comments"));
    if (!path)
        return std::nullopt;
    const QString held = QStringLiteral("the comments of sheet “%1”").arg(sheetName);
    if (!archive.hasPart(*path)) {
        notKept.addMissing(*path, held);
        return std::nullopt;
    }
    CommentsHandler handler(budget);
    XmlEventReader reader(handler);
    handler.attach(&reader);
    const auto failure = InflateAhead::readPart(
        archive, *path, [&](const char* data, qsizetype n) { return reader.feed(data, n); });
    if (handler.passed)
        return FileError::reader(budget.refusalWithFigures(*handler.passed));
    if (failure || !reader.finish()) {
        notKept.addDamaged(*path, held);
        return std::nullopt;
    }
    comments = std::move(handler.comments);
    return std::nullopt;
}

// A defined name: one absolute area ("Data!$A$1:$B$3", "$C$4") becomes a range name;
// anything else (a constant, an expression, several areas) is kept as the
// formula it is. Built-in names are dropped; a name of deleted cells stays
// the error it is, so formulas reading it say #REF! as in other programs.
std::optional<NamedRange> namedRange(const DefinedName& d, const QStringList& sheetNames) {
    const QString reference = d.reference.trimmed();
    if (d.name.startsWith(QLatin1String("_xlnm")) || reference.isEmpty())
        return std::nullopt;
    NamedRange range;
    range.name = d.name;
    if (d.localSheetId && *d.localSheetId >= 0 && *d.localSheetId < sheetNames.size())
        range.sheetName = sheetNames[qsizetype(*d.localSheetId)];
    if (reference.contains(QLatin1String("#REF!"))) {
        // An expression keeps its other parts ("#REF!*2", OFFSET(#REF!,..)),
        // as the name was before the save; a deleted area alone
        // ("Sheet1!#REF!") is the error.
        const QString formula = reference.startsWith(u'=') ? reference.mid(1) : reference;
        range.formula = FormulaParser::parseFormula(u'=' + formula).ok() ? formula : QStringLiteral("#REF!");
        return range;
    }
    // References without "$" are written from A1 and read relative to the
    // cell using the name; the name keeps them from the nearest cell where
    // they need not wrap around the sheet's edges ("XFC1" from A1 is "A1"
    // from C1).
    QString formula = reference.startsWith(u'=') ? reference.mid(1) : reference;
    if (QString spans = XlsxFormulaText::sheetSpansFromFile(formula); !spans.isNull())
        formula = std::move(spans);
    if (const FormulaAdjuster adjuster(formula); adjuster.hasRelativeParts()) {
        auto [base, text] = adjuster.unwrappedBase(NameBase{});
        range.formula = std::move(text);
        range.base = base;
        return range;
    }
    const QList<Token> tokens = FormulaTokenizer(formula).tokenize();
    const bool single = tokens.size() == 1 && tokens[0].isReference();
    const bool area = tokens.size() == 3 && tokens[0].isReference() && tokens[1].kind == Token::Kind::Colon &&
                      tokens[2].isReference();
    if (!single && !area) {
        range.formula = formula;
        return range;
    }
    const Token& first = tokens[0];
    const Token& last = tokens.last();
    // Cells across a range of sheets: only a formula says that.
    if (!first.lastSheet.isEmpty()) {
        range.formula = formula;
        return range;
    }
    if (first.kind == Token::Kind::SheetCellRef) {
        if (range.sheetName && range.sheetName->compare(first.text, Qt::CaseInsensitive) != 0) {
            // Scoped to one sheet, naming cells of another: only a formula says that.
            range.formula = reference;
            return range;
        }
        // A workbook name whose range lies on a sheet stays the workbook's.
        range.workbookScope = !range.sheetName;
        range.sheetName = first.text;
    }
    range.startCol = first.col;
    range.startRow = first.row;
    range.endCol = last.col;
    range.endRow = last.row;
    return range;
}

// Formulas naming a table's parts (Table1[Qty]) name the cells instead.
// Table names come from the file, set when the sheets are named: the names
// in the tables are the names the workbook lists.
void resolveTableReferences(QList<Sheet>& sheets, const QList<XlsxTables::Table>& list) {
    const XlsxTables::ByName tables = XlsxTables::byName(list);
    // A form many cells share is asked once whether it names a table.
    QHash<const SharedFormula*, bool> formsNaming;
    for (Sheet& sheet : sheets) {
        QList<std::pair<CellPosition, QString>> resolved;
        sheet.forEachStoredCell([&](int row, int col, const Cell& cell) {
            if (!cell.hasFormula())
                return;
            if (const SharedFormula* form = cell.sharedFormula()) {
                auto known = formsNaming.constFind(form);
                if (known == formsNaming.cend())
                    known = formsNaming.insert(
                        form, XlsxTables::resolve(cell.formula(), tables, sheet.name, row, col).has_value());
                if (!*known)
                    return;
            }
            const QString formula = cell.formula();
            if (const auto text = XlsxTables::resolve(formula, tables, sheet.name, row, col))
                resolved.append({CellPosition{col, row}, *text});
        });
        for (const auto& [at, text] : std::as_const(resolved))
            if (Cell* cell = sheet.cellPtr(at.row, at.col))
                cell->rewriteFormula(text);
    }
}

// `what`, a part the workbook needs, is not in the file.
FileError missingPart(const QString& what) {
    return FileError::reader(what + QStringLiteral(" is missing from the file."));
}

FileError missingSheetPart(const QString& sheet, const QString& path) {
    return missingPart(QStringLiteral("The part of sheet “%1” (%2)").arg(sheet, path));
}

} // namespace

Result<LumeraDocument> read(const QByteArray& package) {
    const QByteArray bytes = XlsxRepair::repaired(package);
    auto opened = OOXMLArchive::fromData(bytes);
    if (!opened)
        return FileError::reader(opened.error().description());
    const OOXMLArchive& archive = *opened.value();

    // The relationships name the workbook and its sheets: damaged, they are named.
    const auto damagedRelationships = [](const QString& what, const QString& path, const FormatKitError& e) {
        return FileError::reader(
            QStringLiteral("%1 relationships part (%2) is damaged: %3").arg(what, path, e.description()));
    };
    if (const auto& failure = archive.relationshipsFailure())
        return damagedRelationships(QStringLiteral("The package’s"), OOXMLArchive::relationshipsPath(QString()),
                                    *failure);
    const QString workbookPath =
        partOfType(archive.relationships(), QString(), QLatin1String("officeDocument"))
            .value_or(QStringLiteral("xl/workbook.xml"));
    const auto readWorkbookRels = archive.readRelationships(workbookPath);
    if (!readWorkbookRels)
        return damagedRelationships(QStringLiteral("The workbook’s"), OOXMLArchive::relationshipsPath(workbookPath),
                                    readWorkbookRels.error());
    const auto& workbookRels = readWorkbookRels.value();

    // What the workbook's sheets may build; its text is bounded by the file's size.
    XlsxImportBudget budget(package.size());

    // Shared strings: a package may have none; one that is there must read.
    std::optional<QStringList> sharedStrings;
    const QString sstPath = partOfType(workbookRels, workbookPath, QLatin1String("sharedStrings"))
                                .value_or(QStringLiteral("xl/sharedStrings.xml"));
    if (archive.hasPart(sstPath)) {
        auto table = XlsxSharedStringsReader::read(archive, sstPath, budget.input);
        if (!table && table.error().kind == FormatKitError::Kind::EntryTooLarge)
            return FileError::reader(
                budget.input.passed(InputBudget::Kind::Characters)
                    ? QStringLiteral("The shared strings hold more text than a workbook can open: ") +
                          budget.input.figures(InputBudget::Kind::Characters) + u'.'
                    : QStringLiteral(
                          "The shared strings hold more than %L1 items, more than a workbook can open.")
                          .arg(XlsxSharedStringsReader::kMaxItems));
        if (!table)
            return FileError::reader(QStringLiteral("The sharedStrings part is damaged: ") +
                                     table.error().description());
        sharedStrings = table.take();
    }

    XlsxStyles styles;
    const QString stylesPath = partOfType(workbookRels, workbookPath, QLatin1String("styles"))
                                   .value_or(QStringLiteral("xl/styles.xml"));
    // Styles that are missing leave the cells plain; damaged ones are named,
    // as opening without them would lose every cell's look unannounced.
    if (auto stylesXml = archive.readPart(stylesPath)) {
        styles = XlsxStyles::parse(stylesXml.value(), &budget.input);
        if (budget.input.passed(InputBudget::Kind::Elements))
            return FileError::reader(InputBudget::refusal(InputBudget::Kind::Elements));
    } else if (stylesXml.error().kind == FormatKitError::Kind::DamagedEntry)
        return FileError::reader(QStringLiteral("The styles part (%1) is damaged: ").arg(stylesPath) +
                                 stylesXml.error().description());

    if (!archive.hasPart(workbookPath))
        return missingPart(QStringLiteral("The workbook part (%1)").arg(workbookPath));
    const QString damagedWorkbook = QStringLiteral("The workbook part (%1) is damaged: ").arg(workbookPath);
    WorkbookHandler workbook;
    {
        // Streamed: the part is held a chunk at a time, its names' formulas
        // charged as they are read.
        XmlEventReader reader(workbook);
        workbook.attach(&reader, &budget.input);
        const auto failure = archive.readPart(
            workbookPath, [&](const char* data, qsizetype size) { return reader.feed(data, size); });
        if (budget.input.passed(InputBudget::Kind::Characters))
            return FileError::reader(budget.input.refusalWithFigures(InputBudget::Kind::Characters));
        if (reader.failed())
            return FileError::reader(damagedWorkbook + reader.errorMessage());
        if (failure)
            return FileError::reader(
                (failure->kind == FormatKitError::Kind::EntryTooLarge ? QString() : damagedWorkbook) +
                failure->description());
        if (!reader.finish())
            return FileError::reader(damagedWorkbook + reader.errorMessage());
    }
    if (workbook.sheets.isEmpty())
        return FileError::reader(QStringLiteral("The workbook part (%1) lists no sheets.").arg(workbookPath));

    if (workbook.sheets.size() > ImportLimits::kMaxSheets)
        return FileError::reader(ImportLimits::tooManySheets());
    // The parts of the worksheets, in the workbook's order; chart sheets and
    // the like hold no cells: they are named in the note, not read.
    NotKept otherSheets;
    struct SheetJob {
        QString path;
        qsizetype entry = 0;
        qint64 size = 0; // of the part, inflated
        Sheet sheet;
        std::optional<FileError> failure;
        QList<Scenario> scenarios;
        NotKept notKept;
        QList<XlsxTables::Table> tables;
        qint64 filterConditionsNotKept = 0;
    };
    std::vector<SheetJob> jobs;
    for (qsizetype i = 0; i < workbook.sheets.size(); ++i) {
        const auto rel = workbookRels.constFind(workbook.sheets[i].relationshipId);
        // Older programs list their macro modules as very hidden sheets
        // without a part: there is nothing to read, and the others open.
        if (rel == workbookRels.cend() && workbook.sheets[i].veryHidden) {
            const QString& name = workbook.sheets[i].name;
            otherSheets.add(QStringLiteral("very hidden sheet “%1” listed without its part (left out)").arg(name),
                            QStringLiteral("very hidden sheets “%1” listed without their parts (left out)").arg(name));
            continue;
        }
        if (rel == workbookRels.cend())
            return FileError::reader(QStringLiteral("The workbook lists sheet “%1” without naming its part.")
                                         .arg(workbook.sheets[i].name));
        if (typeIs(*rel, QLatin1String("chartsheet"))) {
            otherSheets.add(QStringLiteral("chart sheet"), QStringLiteral("chart sheets"));
            continue;
        }
        if (!typeIs(*rel, QLatin1String("worksheet"))) {
            // Dialog and macro sheets of older programs.
            otherSheets.add(QStringLiteral("sheet of a kind Lumera cannot read"),
                            QStringLiteral("sheets of a kind Lumera cannot read"));
            continue;
        }
        const auto path = OOXMLArchive::resolveTarget(workbookPath, *rel);
        if (!path || !archive.hasPart(*path))
            return missingSheetPart(workbook.sheets[i].name, path.value_or(rel->target));
        jobs.push_back(SheetJob{*path, i, 0, {}, {}, {}, {}, {}, 0});
    }

    // Worksheets are independent: they are read in parallel, each thread from
    // an archive of its own (one is not safe for concurrent use). The first
    // failure in the workbook's order is the one reported, as a serial read
    // would report it.
    XlsxSheetReader sheetReader(styles, sharedStrings ? &*sharedStrings : nullptr, budget);
    // Which array formulas spill: a damaged record leaves them arrays of their ranges.
    XlsxCellMetadata metadata;
    if (const auto path = partOfType(workbookRels, workbookPath, QLatin1String("sheetMetadata"))) {
        if (auto xml = archive.readPart(*path))
            metadata = XlsxCellMetadata::parse(xml.value());
        else if (xml.error().kind == FormatKitError::Kind::DamagedEntry)
            otherSheets.addDamaged(*path, QStringLiteral("which array formulas spill"));
    }
    sheetReader.setCellMetadata(&metadata);
    // The digit the widths count, measured here once rather than on the threads.
    const double digit = SheetGeometry::pixelsPerCharacter(styles.defaultFontName(), styles.defaultFontSize());
    // Sheets after a failed one need not be read.
    std::atomic<qsizetype> firstFailed = qsizetype(jobs.size());
    // The cores are shared among the sheets by the size of their parts: a
    // large sheet beside small ones parses its rows on nearly all of them.
    qint64 totalSize = 0;
    for (SheetJob& job : jobs)
        totalSize +=
            (job.size = std::clamp<qint64>(archive.partSize(job.path).value_or(1), 1, qint64(1) << 40));
    const auto threadsFor = [&](const SheetJob& job) {
        const double share = double(job.size) / double(totalSize);
        return std::max(1, int(double(ParallelFor::threadCount()) * share + 0.5));
    };
    ParallelFor::run(qsizetype(jobs.size()), 1, [&](qsizetype begin, qsizetype end) {
        auto own = OOXMLArchive::fromData(bytes);
        for (qsizetype j = begin; j < end && j < firstFailed; ++j) {
            SheetJob& job = jobs[size_t(j)];
            if (!own)
                job.failure = FileError::reader(own.error().description());
            else if (!(job.failure = sheetReader.read(*own.value(), job.path, job.sheet, threadsFor(job),
                                                      &job.scenarios, &job.filterConditionsNotKept))) {
                const QString& name = workbook.sheets[job.entry].name;
                job.failure = readComments(*own.value(), job.path, name, budget.input, job.notKept,
                                           job.sheet.cellComments);
            }
            if (!job.failure) {
                const QString& name = workbook.sheets[job.entry].name;
                job.sheet.charts = XlsxChartReader::read(*own.value(), job.path, job.sheet, digit, name, job.notKept);
                job.tables = XlsxTables::read(*own.value(), job.path, name, job.notKept);
                // The rows the auto filter hid are its own; those of conditions
                // it cannot hold stay hidden.
                RowFilter::adoptFileFilter(job.sheet, workbook.date1904);
                job.notKept.addFilterConditions(job.filterConditionsNotKept);
            }
            if (job.failure) {
                qsizetype seen = firstFailed;
                while (j < seen && !firstFailed.compare_exchange_weak(seen, j)) {
                }
            }
        }
    });
    if (firstFailed < qsizetype(jobs.size()))
        return *jobs[size_t(firstFailed.load())].failure;

    QList<Sheet> sheets;
    NotKept notKept = otherSheets;
    for (const SheetJob& j : jobs)
        notKept.merge(j.notKept);
    QList<XlsxTables::Table> tables;
    for (const SheetJob& j : jobs)
        tables += j.tables;
    QList<Scenario> scenarios; // the workbook's, sheet by sheet
    QStringList finalNames;    // by position in the workbook's list, for sheet-local names
    int activeSheet = 0;
    auto job = jobs.begin();
    for (qsizetype i = 0; i < workbook.sheets.size(); ++i) {
        const SheetEntry& entry = workbook.sheets[i];
        if (job == jobs.end() || job->entry != i) {
            finalNames.append(entry.name);
            continue;
        }
        Sheet sheet = std::move(job->sheet);
        for (Scenario& scenario : job->scenarios) {
            scenario.sheetId = sheet.id;
            scenarios.append(std::move(scenario));
        }
        ++job;
        sheet.name = entry.name.isEmpty() ? QStringLiteral("Sheet %1").arg(sheets.size() + 1) : entry.name;
        sheet.isHidden = entry.hidden;
        finalNames.append(sheet.name);
        if (i == workbook.activeTab && !sheet.isHidden)
            activeSheet = int(sheets.size());
        sheets.append(std::move(sheet));
    }

    if (!tables.isEmpty()) {
        // The tables' cells are kept as plain cells, their structured
        // references as the cells they mean.
        notKept.add(QStringLiteral("table (kept as plain cells)"), QStringLiteral("tables (kept as plain cells)"),
                    tables.size());
        resolveTableReferences(sheets, tables);
    }
    // A macro-enabled workbook's macros are neither run nor kept.
    if (partOfType(workbookRels, workbookPath, QLatin1String("vbaProject")))
        notKept.add(QStringLiteral("macro project"), QStringLiteral("macro projects"));
    Result<QList<ExternalBook>> books =
        XlsxExternalLinks::read(archive, workbookPath, workbookRels, workbook.externalLinks, budget.input, notKept);
    if (!books)
        return books.error();
    LumeraDocument document(std::move(sheets));
    document.externalBooks = books.take();
    document.defaultFontName = styles.defaultFontName();
    document.defaultFontSize = styles.defaultFontSize();
    document.scenarios = std::move(scenarios);
    document.date1904 = workbook.date1904;
    document.activeSheet = activeSheet;
    document.notKept = notKept.phrases();
    document.isWorkbookProtected = workbook.protection.lockStructure;
    if (document.isWorkbookProtected)
        document.workbookPassword = workbook.protection.verifier;
    // List rules reading names hold the names' items as their own.
    QHash<QString, QList<const DefinedName*>> namesByKey;
    for (const DefinedName& d : std::as_const(workbook.names))
        namesByKey[d.name.toCaseFolded()].append(&d);
    const auto formulaOf = [&](const QString& name, const QString& sheet) -> const QString* {
        const DefinedName* found = nullptr;
        for (const DefinedName* d : namesByKey.value(name.toCaseFolded())) {
            const bool local = d->localSheetId && *d->localSheetId >= 0 && *d->localSheetId < finalNames.size();
            if (local && finalNames[qsizetype(*d->localSheetId)] == sheet)
                return &d->reference;
            if (!local)
                found = d;
        }
        return found ? &found->reference : nullptr;
    };
    if (!ImportLimits::chargeListsThroughNames(document.sheets, formulaOf, budget.input))
        return FileError::reader(budget.input.refusalWithFigures(InputBudget::Kind::Characters));
    const XlsxTables::ByName tablesByName = XlsxTables::byName(tables);
    for (DefinedName d : workbook.names) {
        // A name reads a table's parts as a cell does, from no sheet of its
        // own ("this row" from the first row, relative to the cell using it).
        if (std::optional<QString> cells = XlsxTables::resolve(d.reference, tablesByName, QString(), 0))
            d.reference = std::move(*cells);
        if (auto range = namedRange(d, finalNames))
            document.namedRanges.append(*range);
    }
    document.inputCells = InputBudget::allowance(InputBudget::Kind::Cells, budget.input.inputBytes()) -
                          budget.input.left(InputBudget::Kind::Cells);
    document.changeCount = 0;
    return document;
}

} // namespace XlsxReader
