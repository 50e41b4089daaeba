/*
 * Carries out the commands of the sheet tabs: selecting, renaming, colouring, adding, duplicating,
 * hiding, deleting and reordering sheets. A command that edits the sheet list checks its
 * conditions, then hands a lambda to change(), which takes a snapshot, modifies the document,
 * settles the active sheet and pushes one undo step. A drag works differently: tabs move at once
 * without undo, and its end pushes a single step for the whole way. A rename or drag under way is
 * held by sheet id, since indexes shift with the list, and is published to the editor state as an
 * index.
 */
#include "editor/SheetTabsController.h"

#include "model/SheetName.h"

#include "editor/DocumentBinding.h"
#include "editor/EditorContext.h"
#include "editor/EditorLog.h"
#include "editor/EditorState.h"
#include "editor/EditorUndo.h"
#include "editor/PointingCommands.h"
#include "editor/SheetSwitch.h"
#include "editor/ValueCommands.h"
#include "formula/FormulaAdjuster.h"
#include "formula/FormulaParser.h"
#include "formula/FormulaTokenizer.h"
#include "formula/RecordFormulas.h"
#include "formula/ValidationFormulas.h"
#include "model/SheetName.h"

#include <QCoreApplication>
#include <QSet>

namespace {

// A sheet added by the user starts with 100 rows and 26 columns, A to Z.
constexpr int kAddedRows = 100;
constexpr int kAddedColumns = 26;

// Hiding and deleting ask this first, so that neither takes away the last visible sheet.
int visibleCount(const QList<Sheet>& sheets) {
    return int(std::count_if(sheets.begin(), sheets.end(), [](const Sheet& s) { return !s.isHidden; }));
}

} // namespace

// Colours are six hex digits without a leading "#", the form in which setTabColor stores them on
// the sheet.
const QList<SheetTabsController::TabColor>& SheetTabsController::tabColors() {
    static const QList<TabColor> colors{
        {QStringLiteral("Red"), QStringLiteral("FF3B30")},    {QStringLiteral("Orange"), QStringLiteral("FF9500")},
        {QStringLiteral("Yellow"), QStringLiteral("FFCC00")}, {QStringLiteral("Green"), QStringLiteral("34C759")},
        {QStringLiteral("Blue"), QStringLiteral("007AFF")},   {QStringLiteral("Purple"), QStringLiteral("AF52DE")},
        {QStringLiteral("Pink"), QStringLiteral("FF2D55")},
    };
    return colors;
}

SheetTabsController::SheetTabsController(const std::shared_ptr<EditorContext>& context) : m_context(context) {}

// change() does not test the lock, so a command that adds, removes, renames, hides or moves sheets
// has to ask here before calling it.
bool SheetTabsController::structureLocked() const {
    return m_context->binding.document().isWorkbookProtected;
}

// Gives -1 for an id that is no longer in the workbook. The index holds only until the sheet list
// changes, so look it up again after an edit.
int SheetTabsController::indexOf(const QUuid& id) const {
    const QList<Sheet>& sheets = m_context->binding.document().sheets;
    for (qsizetype i = 0; i < sheets.size(); ++i)
        if (sheets[i].id == id)
            return int(i);
    return -1;
}

int SheetTabsController::activeIndex() const {
    return m_context->state.selection.activeSheetIndex();
}

// Null when the active index lies outside the list; SheetSwitch::show then files no selection for
// the sheet left.
QUuid SheetTabsController::activeId() const {
    const QList<Sheet>& sheets = m_context->binding.document().sheets;
    const int i = activeIndex();
    return i >= 0 && i < sheets.size() ? sheets[i].id : QUuid();
}

// Has to follow each change of the sheet list or of m_renaming and m_dragged, because the state
// holds indexes: with the sheet at index 2 being renamed, a sheet inserted at 1 makes the
// published index 3. `place` takes the id by reference, so an id whose sheet is gone is cleared in
// the member itself, which ends that rename or drag.
void SheetTabsController::publishTabState() {
    SheetTabState& tabs = m_context->state.tabs;
    const auto place = [this](std::optional<QUuid>& id) -> std::optional<int> {
        if (!id)
            return std::nullopt;
        const int i = indexOf(*id);
        if (i < 0)
            id.reset();
        return i < 0 ? std::nullopt : std::optional<int>(i);
    };
    tabs.renamingSheetIndex = place(m_renaming);
    tabs.draggedSheetIndex = place(m_dragged);
}

// The order matters here. The id of the sheet left and the `before` snapshot are read while the
// old list stands, and the `after` snapshot is taken once the active sheet is settled, so that
// redo gets the right active index. `activate` names the sheet to show afterwards; without it the
// active sheet stays active.
void SheetTabsController::change(const QString& actionName, const std::function<void(LumeraDocument&)>& edit,
                                 std::optional<QUuid> activate) {
    EditorContext& ctx = *m_context;
    const QUuid left = activeId();
    const QUuid keep = activate.value_or(left);
    SheetListSnapshot before = SheetListSnapshot::of(ctx.binding.document(), activeIndex());
    auto action = ctx.state.action();
    ctx.binding.modify([&](LumeraDocument& doc) {
        edit(doc);
        ++doc.changeCount;
    });
    // Looked up again because the edit may have moved it: when the sheet at index 1 of three is
    // deleted and the one at 2 takes over, that one is now found at 1.
    if (const int i = indexOf(keep); i >= 0)
        SheetSwitch::show(ctx, i, left);
    publishTabState();
    if (ctx.undo)
        ctx.undo->push(std::make_unique<SheetListStep>(
            m_context, actionName, std::move(before), SheetListSnapshot::of(ctx.binding.document(), activeIndex())));
}

bool SheetTabsController::selectSheet(const QUuid& id, std::optional<int> caret) {
    const int i = indexOf(id);
    if (i < 0)
        return false;
    EditorState& state = m_context->state;
    auto action = state.action();
    EditingState& editing = state.editing;
    // A formula being typed points at the other sheet, and so does one edited
    // by hand at a caret after an operator; any other edit ends with its
    // commit on its own sheet first.
    const FormulaEntryMode mode = editing.formulaMode();
    // pointAtCaret is reached only in Edit mode and with a caret given; in Enter and Point mode
    // the formula points at other sheets anyway.
    const bool points = mode == FormulaEntryMode::Enter || mode == FormulaEntryMode::Point ||
                        (mode == FormulaEntryMode::Edit && caret && PointingCommands(m_context).pointAtCaret(*caret));
    // When the entry cannot be ended, the user stays on its sheet and the switch does not happen.
    if (!points && !ValueCommands(m_context).endEntry())
        return false;
    SheetSwitch::show(*m_context, i);
    return true;
}

// Only opens the name for editing: the document is untouched until commitRenaming. The entry in a
// cell is ended first, and a locked workbook is answered with a message instead of an editable
// name.
void SheetTabsController::beginRenaming(const QUuid& id) {
    const int i = indexOf(id);
    if (i < 0 || !ValueCommands(m_context).endEntry())
        return;
    if (structureLocked()) {
        refuseLocked(QCoreApplication::translate("SheetTabsController", "Sheets cannot be renamed."));
        return;
    }
    auto action = m_context->state.action();
    // Set before publishTabState(), which derives the published index from it.
    m_renaming = id;
    m_context->state.tabs.renameText = m_context->binding.document().sheets[i].name;
    publishTabState();
}

std::optional<QUuid> SheetTabsController::renamingSheet() const {
    // An undo or a deletion may have ended the rename under way.
    if (!m_context->state.tabs.renamingSheetIndex())
        return std::nullopt;
    return m_renaming;
}

// Rename mode ends whatever the outcome: a refused name leaves its message in the state and the
// sheet as it was. The result is also false when the name was not changed or the sheet is gone.
bool SheetTabsController::commitRenaming() {
    const std::optional<QUuid> id = renamingSheet();
    auto action = m_context->state.action();
    const bool renamed = id && renameSheet(*id, m_context->state.tabs.renameText());
    m_renaming.reset();
    publishTabState();
    return renamed;
}

void SheetTabsController::cancelRenaming() {
    auto action = m_context->state.action();
    m_renaming.reset();
    publishTabState();
}

// Returns the text to show the user, or nothing when the name can be used. `except` is the sheet
// being renamed, so it does not clash with itself and "sales" can become "Sales".
std::optional<QString> SheetTabsController::nameProblem(const QList<Sheet>& sheets, const QString& name,
                                                        const QUuid& except) {
    // A name made only of blanks is reported as an empty one.
    if (name.trimmed().isEmpty())
        return SheetName::problem(QString());
    if (std::optional<QString> problem = SheetName::problem(name))
        return problem;
    const bool taken = std::any_of(sheets.begin(), sheets.end(), [&](const Sheet& s) {
        return s.id != except && s.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (taken)
        return QCoreApplication::translate("SheetTabsController", "Another sheet is named \u201C%1\u201D.").arg(name);
    return std::nullopt;
}

// A missing sheet, a locked workbook and an unchanged name give false without a message; a name
// that cannot be used also puts its problem in the state.
bool SheetTabsController::renameSheet(const QUuid& id, const QString& name) {
    const int i = indexOf(id);
    if (i < 0 || structureLocked())
        return false;
    const LumeraDocument& doc = m_context->binding.document();
    // A copy, not a reference: the edit overwrites the sheet's name first and still needs the old
    // one to find the references to it.
    const QString old = doc.sheets[i].name;
    if (name == old)
        return false;
    if (const std::optional<QString> problem = nameProblem(doc.sheets, name, id)) {
        auto action = m_context->state.action();
        m_context->state.dialogs.commandRefusal = *problem;
        return false;
    }
    change(QStringLiteral("Rename Sheet"), [&](LumeraDocument& d) {
        d.sheets[i].name = name;
        FormulaAdjuster::renameSheetReferences(old, name, d.sheets);
        // A defined name can mention the sheet in its sheetName, in its formula or in both, so
        // each is checked by itself. Sheet names match without regard to case, as in nameProblem.
        for (NamedRange& range : d.namedRanges) {
            if (range.sheetName && range.sheetName->compare(old, Qt::CaseInsensitive) == 0)
                range.sheetName = name;
            if (range.formula) {
                if (std::optional<QString> renamed = FormulaAdjuster(*range.formula).withSheetRenamed(old, name))
                    range.formula = *renamed;
            }
        }
        // What read either name reads the sheet by its new one, or reads a
        // sheet of the old one no more.
        m_context->calculators.sheetsChanged(d, {old, name});
    });
    return true;
}

void SheetTabsController::recalculateReadersOf(LumeraDocument& document, int sheetIndex) {
    // The new sheet's formulas, then every formula that named a sheet of its
    // name before there was one, and their readers on any sheet; and ranges
    // of sheets it now stands inside.
    m_context->calculators.recalculate(document, sheetIndex, {});
    m_context->calculators.sheetsReordered(document);
}

// An empty `hex` leaves the tab without a colour. Setting the colour it already has returns early,
// so no undo step is pushed for it.
void SheetTabsController::setTabColor(const QUuid& id, const std::optional<QString>& hex) {
    const int i = indexOf(id);
    if (i < 0 || m_context->binding.document().sheets[i].tabColorHex == hex)
        return;
    change(QStringLiteral("Tab Color"), [&](LumeraDocument& d) { d.sheets[i].tabColorHex = hex; });
}

// Counting starts one past the number of sheets: with three sheets "Sheet 4" is tried first, and
// "Sheet 5" if that one is taken.
QString SheetTabsController::addedSheetName(const QList<Sheet>& sheets) {
    for (qsizetype n = sheets.size() + 1;; ++n) {
        const QString name = QStringLiteral("Sheet ") + QString::number(n);
        if (isNameFree(sheets, name))
            return name;
    }
}

// "Budget" gives "Budget Copy", then "Budget Copy 2", "Budget Copy 3" and so on. The name is cut
// anew for each suffix, since a longer number leaves less room within kMaxLength.
QString SheetTabsController::copyName(const QList<Sheet>& sheets, const QString& name) {
    const auto named = [&](const QString& suffix) {
        return SheetName::cut(name, SheetName::kMaxLength - suffix.size()) + suffix;
    };
    const QString base = named(QStringLiteral(" Copy"));
    if (isNameFree(sheets, base))
        return base;
    for (int n = 2;; ++n) {
        const QString numbered = named(QStringLiteral(" Copy ") + QString::number(n));
        if (isNameFree(sheets, numbered))
            return numbered;
    }
}

// `what` is a whole translated sentence saying what cannot be done; the reason and the way out are
// added after it.
void SheetTabsController::refuseLocked(const QString& what) {
    auto action = m_context->state.action();
    m_context->state.dialogs.commandRefusal =
        what + u' ' +
        QCoreApplication::translate("SheetTabsController",
                                    "The workbook's structure is protected: unprotect it with Data > Workbook Protection… "
                                    "to change its sheets.");
}

std::optional<QUuid> SheetTabsController::addNewSheet() {
    if (!ValueCommands(m_context).endEntry())
        return std::nullopt;
    if (structureLocked()) {
        refuseLocked(QCoreApplication::translate("SheetTabsController", "No sheet can be added."));
        return std::nullopt;
    }
    Sheet sheet = LumeraDocument::newSheet(addedSheetName(m_context->binding.document().sheets), kAddedRows,
                                           kAddedColumns);
    // Read now, because the edit moves `sheet` into the document.
    const QUuid id = sheet.id;
    change(
        QStringLiteral("Add Sheet"),
        [&](LumeraDocument& d) {
            // Moving from the captured sheet makes this edit good for a single run. The sheet has
            // to be in the list before the recalculation, which finds it by its index.
            d.sheets.append(std::move(sheet));
            recalculateReadersOf(d, int(d.sheets.size()) - 1);
        },
        id);
    return id;
}

std::optional<QUuid> SheetTabsController::duplicateSheet(const QUuid& id) {
    if (!ValueCommands(m_context).endEntry())
        return std::nullopt;
    const int i = indexOf(id);
    if (i < 0 || structureLocked())
        return std::nullopt;
    const LumeraDocument& doc = m_context->binding.document();
    const QString source = doc.sheets[i].name;
    // The copy holds all its source holds (cells shared until written): looks,
    // sizes, merges, comments, rules, filter, panes, charts and protection,
    // each record under an id of its own; the source's own names come along.
    Sheet copy = doc.sheets[i];
    // Lookups such as indexOf stop at the first match, so a copy that kept its source's id would
    // never be found.
    copy.id = freshRecordId();
    copy.name = copyName(doc.sheets, source);
    // The copy becomes the active sheet, so it is shown even when its source is hidden.
    copy.isHidden = false;
    const auto renew = [](auto& records) {
        for (auto& record : records)
            record.id = freshRecordId();
    };
    renew(copy.conditionalFormats);
    renew(copy.dataValidations);
    renew(copy.charts);
    renew(copy.sparklines);
    renew(copy.pivotTables);
    renew(copy.outlineGroups);
    // What named the source in its rules and names names the copy there; a
    // range of sheets keeps its ends.
    const auto toCopy = [&](const QString& formula) -> std::optional<QString> {
        bool moved = false;
        const QString out = FormulaAdjuster(formula).rewritten([&](const FormulaAdjuster::Reference& ref) {
            FormulaAdjuster::Reference next = ref;
            // Only a reference that names the source alone is redirected: copying "Budget" turns
            // its rules' references to Budget into references to Budget Copy. One without a sheet
            // name already means the sheet it stands on, and one with a lastSheet is a range of
            // sheets. If nothing matched, the result is empty and the caller keeps its text.
            if (ref.lastSheet.isEmpty() && !ref.sheet.isEmpty() && ref.sheet.compare(source, Qt::CaseInsensitive) == 0) {
                next.sheet = copy.name;
                moved = true;
            }
            return std::optional(next);
        });
        return moved ? std::optional(out) : std::nullopt;
    };
    // i + 1 is the place the copy takes in the list, right after its source.
    RecordFormulas::rewriteRules(copy, i + 1,
                                 [&](const QString& formula, const RecordFormulas::Site&) { return toCopy(formula); });
    QList<NamedRange> names;
    for (const NamedRange& name : doc.namedRanges) {
        // Names of workbook scope stay single and go on meaning the source; only those bound to
        // the source sheet itself are doubled for the copy.
        if (name.workbookScope || !name.sheetName || name.sheetName->compare(source, Qt::CaseInsensitive) != 0)
            continue;
        NamedRange own = name;
        own.id = freshRecordId();
        own.sheetName = copy.name;
        if (own.formula)
            if (std::optional<QString> moved = toCopy(*own.formula))
                own.formula = *moved;
        names.append(std::move(own));
    }
    const QUuid copyId = copy.id;
    change(
        QStringLiteral("Duplicate Sheet"),
        [&](LumeraDocument& d) {
            d.sheets.insert(i + 1, std::move(copy));
            // The names go in before the recalculation, so that formulas on the copy can be
            // evaluated with them.
            d.namedRanges.append(names);
            recalculateReadersOf(d, i + 1);
        },
        copyId);
    return copyId;
}

bool SheetTabsController::hideSheet(const QUuid& id) {
    if (!ValueCommands(m_context).endEntry())
        return false;
    const int i = indexOf(id);
    const QList<Sheet>& sheets = m_context->binding.document().sheets;
    if (i < 0 || structureLocked() || sheets[i].isHidden || visibleCount(sheets) <= 1)
        return false;
    std::optional<QUuid> activate;
    // Hiding the active sheet shows the first visible one from the left, not a neighbour as
    // deleteSheet does: with A, B and C, hiding C shows A. One exists, as the check above asked
    // for more than one visible sheet. For another sheet `activate` stays empty and the active one
    // is kept.
    if (i == activeIndex()) {
        for (qsizetype j = 0; j < sheets.size() && !activate; ++j)
            if (j != i && !sheets[j].isHidden)
                activate = sheets[j].id;
    }
    change(QStringLiteral("Hide Sheet"), [&](LumeraDocument& d) { d.sheets[i].isHidden = true; }, activate);
    return true;
}

// The sheet comes back among the tabs without becoming active.
bool SheetTabsController::unhideSheet(const QUuid& id) {
    if (!ValueCommands(m_context).endEntry())
        return false;
    const int i = indexOf(id);
    if (i < 0 || structureLocked() || !m_context->binding.document().sheets[i].isHidden)
        return false;
    change(QStringLiteral("Unhide Sheet"), [&](LumeraDocument& d) { d.sheets[i].isHidden = false; });
    return true;
}

bool SheetTabsController::deleteSheet(const QUuid& id) {
    if (!ValueCommands(m_context).endEntry())
        return false;
    const int i = indexOf(id);
    const QList<Sheet>& sheets = m_context->binding.document().sheets;
    // A hidden sheet does not count towards the visible ones: with one visible and one hidden
    // sheet, the hidden one can be deleted and the visible one cannot.
    if (i < 0 || structureLocked() || sheets.size() < 2 || (!sheets[i].isHidden && visibleCount(sheets) <= 1))
        return false;
    // The active sheet keeps its id; when it is the one deleted, the next
    // visible sheet takes over, else the previous one.
    std::optional<QUuid> activate;
    if (i == activeIndex()) {
        for (qsizetype j = i + 1; j < sheets.size() && !activate; ++j)
            if (!sheets[j].isHidden)
                activate = sheets[j].id;
        for (qsizetype j = i - 1; j >= 0 && !activate; --j)
            if (!sheets[j].isHidden)
                activate = sheets[j].id;
    }
    // Copied, since the edit removes the sheet it is read from and uses the name afterwards.
    const QString name = sheets[i].name;
    change(
        QStringLiteral("Delete Sheet"),
        [&](LumeraDocument& d) {
            // The rewriting of formulas and of defined names both take the order the sheets had
            // with the deleted one still among them, so the list is kept before removeAt.
            const QList<Sheet> before = d.sheets;
            d.sheets.removeAt(i);
            FormulaAdjuster::cleanupReferencesToDeletedSheet(name, d.sheets, before);
            // The sheet's own names go with it (the undo gives them back), so
            // a sheet added later under its name does not take them up.
            d.namedRanges.removeIf([&](const NamedRange& range) {
                const std::optional<QString> scope = range.scope();
                return scope && scope->compare(name, Qt::CaseInsensitive) == 0;
            });
            // Names of its cells refer to "#REF!", as a formula's references
            // do, so a sheet added later under its name does not take them.
            QStringList order;
            for (const Sheet& sheet : before)
                order.append(sheet.name);
            // A name whose text did not parse ("Summary!$A$1#") read no sheet
            // its readers could be found by; rewritten it may parse.
            bool unparsedNameChanged = false;
            for (NamedRange& range : d.namedRanges) {
                if (range.formula) {
                    if (std::optional<QString> cut = FormulaAdjuster(*range.formula).withoutSheet(name, order)) {
                        // The old text is the one to test, so this has to come before the
                        // assignment below overwrites it.
                        unparsedNameChanged = unparsedNameChanged || !FormulaParser::parseFormula(*range.formula).ok();
                        range.formula = *cut;
                    }
                } else if (range.sheetName && range.sheetName->compare(name, Qt::CaseInsensitive) == 0) {
                    // A name without a formula refers to its cells through sheetName. Once it has
                    // this formula, the formula is what counts, as in whatReads, which looks at
                    // sheetName only when there is none.
                    range.formula = QStringLiteral("#REF!");
                }
            }
            // Formulas that read it (rewritten, or through names) read #REF! now.
            if (unparsedNameChanged)
                m_context->calculators.recalculateAll(d);
            else
                m_context->calculators.sheetsChanged(d, {name});
        },
        activate);
    return true;
}

// Finds the other sheets that read this one, and by what: cell formulas, list sources, other
// validations or conditional formats. Each formula is tested for a direct reference first, then
// for a defined name that leads to the sheet. The sheet's own formulas are left out, and an
// unknown id gives an empty result.
SheetTabsController::Readers SheetTabsController::whatReads(const QUuid& id) const {
    const int i = indexOf(id);
    if (i < 0)
        return {};
    const QList<Sheet>& sheets = m_context->binding.document().sheets;
    const QString name = sheets[i].name;
    const auto names = [&](const QString& formula) {
        // Asks whether taking the sheet away would change the formula, the same rewriting
        // deleteSheet applies to names. A reference to a named sheet has a "!", so a formula
        // without one skips the costly part.
        return formula.contains(u'!') && FormulaAdjuster(formula).withoutSheet(name).has_value();
    };
    // Defined names of its cells: a formula using one reads the sheet too.
    QStringList viaNames, shownNames;
    for (const NamedRange& n : m_context->binding.document().namedRanges) {
        if (n.formula ? names(*n.formula)
                      : n.sheetName && n.sheetName->compare(name, Qt::CaseInsensitive) == 0) {
            // The two lists run in parallel: the upper-case form is compared with tokens, the
            // other is shown to the user, and namesUsed holds the index common to both.
            viaNames.append(n.name.toUpper());
            shownNames.append(n.name);
        }
    }
    Readers out;
    QSet<int> namesUsed;
    const auto readsIt = [&](const QString& formula) {
        if (names(formula))
            return true;
        // A quick filter before tokenizing. It can let too much through, as "TaxRate" contains
        // "Tax", so the tokens below decide.
        if (std::none_of(viaNames.cbegin(), viaNames.cend(),
                         [&](const QString& n) { return formula.contains(n, Qt::CaseInsensitive); }))
            return false;
        QStringView text(formula);
        // The same view goes to the tokenizer and is indexed by t.end, so the offsets agree with
        // the "=" taken off.
        if (text.startsWith(u'='))
            text = text.mid(1);
        bool reads = false;
        for (const Token& t : FormulaTokenizer(text).tokenize()) {
            // A defined name arrives as a FunctionName token, and the character after it tells the
            // two apart: in "Tax*2" it is a name, in "Tax(2)" a function call.
            if (t.kind == Token::Kind::FunctionName && (t.end >= text.size() || text[t.end] != u'(')) {
                if (const qsizetype n = viaNames.indexOf(t.text); n >= 0) {
                    namesUsed.insert(int(n));
                    reads = true;
                }
            }
        }
        return reads;
    };
    for (qsizetype s = 0; s < sheets.size(); ++s) {
        if (s == i)
            continue;
        const Sheet& sheet = sheets[s];
        Reader reader{sheet.name};
        for (const DataValidationRule& rule : sheet.dataValidations) {
            const bool list = ValidationFormulas::listSource(rule.validationType).has_value();
            for (const QString& formula : RecordFormulas::of(rule))
                if (readsIt(formula))
                    (list ? reader.lists : reader.validations) = true;
        }
        for (const ConditionalFormatRule& rule : sheet.conditionalFormats)
            for (const QString& formula : RecordFormulas::of(rule))
                if (readsIt(formula))
                    reader.conditionalFormats = true;
        // Cells that share a parsed form name the same sheets: each form is read once.
        QHash<const SharedFormula*, bool> forms;
        sheet.forEachStoredCell([&](int, int, const Cell& cell) {
            // One reading formula settles the sheet; the walk goes on, but the cells left return
            // at once.
            if (reader.formulas || !cell.hasFormula())
                return;
            const SharedFormula* form = cell.sharedFormula();
            if (!form) {
                reader.formulas = readsIt(cell.formula());
                return;
            }
            auto known = forms.constFind(form);
            if (known == forms.cend())
                known = forms.insert(form, readsIt(cell.formula()));
            reader.formulas = *known;
        });
        if (reader.formulas || reader.lists || reader.validations || reader.conditionalFormats)
            out.sheets.append(reader);
    }
    // Walks the names in the workbook's order, as a QSet has no order of its own to rely on.
    for (qsizetype n = 0; n < shownNames.size(); ++n)
        if (namesUsed.contains(int(n)))
            out.names.append(shownNames[n]);
    return out;
}

QStringList SheetTabsController::readersOf(const QUuid& id) const {
    QStringList readers;
    for (const Reader& r : whatReads(id).sheets)
        readers.append(r.sheet);
    return readers;
}

// One move within a drag; endDrag pushes the undo step. The active sheet stays the same and only
// its index changes, so the index is set directly and the selection is left alone: with sheet 0
// active, moving the tab at 2 to 0 makes the active index 1.
void SheetTabsController::moveWithoutUndo(int from, int to) {
    EditorContext& ctx = *m_context;
    const QUuid keep = activeId();
    auto action = ctx.state.action();
    ctx.binding.modify([&](LumeraDocument& doc) {
        doc.sheets.move(from, to);
        ctx.calculators.sheetsReordered(doc);
        ++doc.changeCount;
    });
    if (const int i = indexOf(keep); i >= 0)
        ctx.state.selection.activeSheetIndex = i;
    publishTabState();
}

// `index` is the place the sheet has after the move: in A, B, C, moving A to 2 gives B, C, A.
bool SheetTabsController::moveSheet(const QUuid& id, int index) {
    const int from = indexOf(id);
    const int count = int(m_context->binding.document().sheets.size());
    if (from < 0 || index < 0 || index >= count || index == from || structureLocked())
        return false;
    change(QStringLiteral("Move Sheet"), [&](LumeraDocument& d) {
        d.sheets.move(from, index);
        // Ranges of sheets ("Jan:Mar!B5") take in the sheets now between their ends.
        m_context->calculators.sheetsReordered(d);
    });
    return true;
}

bool SheetTabsController::beginDrag(const QUuid& id) {
    if (indexOf(id) < 0 || structureLocked())
        return false;
    auto action = m_context->state.action();
    m_dragged = id;
    // The list as it stood before the first move, kept as the `before` side of the one undo step
    // that endDrag may push.
    m_dragStart = SheetListSnapshot::of(m_context->binding.document(), activeIndex());
    publishTabState();
    return true;
}

std::optional<QUuid> SheetTabsController::draggedSheet() const {
    if (!m_context->state.tabs.draggedSheetIndex())
        return std::nullopt;
    return m_dragged;
}

// The dragged tab takes the target's place at once, so tabs rearrange under the pointer. Entering
// its own tab, or one that is gone, moves nothing and gives false.
bool SheetTabsController::dragEnter(const QUuid& target) {
    const std::optional<QUuid> dragged = draggedSheet();
    if (!dragged || structureLocked())
        return false;
    const int from = indexOf(*dragged);
    const int to = indexOf(target);
    if (from < 0 || to < 0 || from == to)
        return false;
    moveWithoutUndo(from, to);
    return true;
}

// The result tells whether the final drop on `target` moved the tab, not whether the drag as a
// whole did: it is false when the tab already stood there.
bool SheetTabsController::endDrag(const std::optional<QUuid>& target) {
    bool moved = false;
    if (target && draggedSheet())
        moved = dragEnter(*target);
    EditorContext& ctx = *m_context;
    auto action = ctx.state.action();
    // Emptied as it is taken, so a second call without a new beginDrag pushes no step.
    std::optional<SheetListSnapshot> start = std::exchange(m_dragStart, std::nullopt);
    // Compares the ids in order, so a tab dragged away and back again leaves no undo step. Neither
    // does a drag during which the number of sheets changed.
    const bool reordered = start && [&] {
        const QList<Sheet>& now = ctx.binding.document().sheets;
        if (now.size() != start->sheets.size())
            return false;
        for (qsizetype i = 0; i < now.size(); ++i)
            if (now[i].id != start->sheets[i].id)
                return true;
        return false;
    }();
    if (reordered && ctx.undo)
        ctx.undo->push(std::make_unique<SheetListStep>(m_context, QStringLiteral("Move Sheet"), std::move(*start),
                                                       SheetListSnapshot::of(ctx.binding.document(), activeIndex())));
    // Cleared before publishing, so the state no longer shows a dragged tab.
    m_dragged.reset();
    publishTabState();
    return moved;
}
