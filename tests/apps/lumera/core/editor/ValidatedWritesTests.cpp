// Every command that writes values holds them to the cells' validation rules
// the way a typed entry is: a Stop rule refuses the whole command with its
// message, Warning and Information ask the window once.
#include "ClipboardFixture.h"

#include "support/CoreApplication.h"

#include <gtest/gtest.h>

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// A2:A10 take whole numbers from 1 to 10 under `style`; A1 holds 50, B1 "5".
struct Ruled : ClipboardEditor {
    explicit Ruled(ValidationErrorStyle style = ValidationErrorStyle::Stop) : ClipboardEditor(nullptr, 20, 6) {
        ensureCoreApplication();
        binding.modify([&](LumeraDocument& d) {
            DataValidationRule rule;
            rule.validationType.kind = ValidationType::Kind::WholeNumber;
            rule.validationType.min = 1;
            rule.validationType.max = 10;
            rule.startRow = 1;
            rule.endRow = 9;
            rule.errorStyle = style;
            rule.errorMessage = s("Only 1 to 10.");
            d.sheets[0].dataValidations = {rule};
        });
        set("A1", "50");
        set("B1", "5");
        state().answerInvalidEntries = [this](const QList<EntryValidation::Violation>& v) {
            asked << v.first().message;
            return answer;
        };
    }
    // Runs a macro and gives the lines it printed.
    QStringList runMacro(const char* script) {
        {
            auto action = state().action();
            state().macros.macroScript = s(script);
        }
        editor.macros().executeMacro();
        return state().macros.macroOutput().lines();
    }
    QStringList asked;
    bool answer = false;
};

struct Path {
    const char* name;
    std::function<void(Ruled&)> write; // puts a number past 10 into A3 (and more)
};

const Path paths[] = {
    {"fill down", [](Ruled& f) { f.select("A1", "A4"), f.editor.fills().fillDown(); }},
    {"fill handle", [](Ruled& f) { f.select("A1"), f.editor.fillHandle().fillTo(addressOf("A4")); }}, // 51, 52, 53
    {"replace all",
     [](Ruled& f) {
         f.set("A3", "5");
         f.set("A4", "5");
         f.asked.clear();
         {
             auto action = f.state().action();
             f.state().find.findText = s("5");
             f.state().find.replaceText = s("50");
             f.state().find.findMatchEntireCell = true;
         }
         f.editor.find().performFind();
         f.editor.find().replaceAllMatches();
     }},
    {"replace",
     [](Ruled& f) {
         f.set("A3", "5");
         f.asked.clear();
         {
             auto action = f.state().action();
             f.state().find.findText = s("5");
             f.state().find.replaceText = s("50");
             f.state().find.findMatchEntireCell = true;
         }
         f.editor.find().performFind();
         while (f.state().find.findMatches()[f.state().find.findMatchIndex()] != addressOf("A3"))
             f.editor.find().findNext();
         f.editor.find().replaceCurrentMatch();
     }},
    {"paste on a range",
     [](Ruled& f) {
         f.copy("A1");
         f.select("A2", "A4");
         f.editor.clipboard().pasteCell();
     }},
    {"paste special values", [](Ruled& f) { f.copy("A1"), f.pasteSpecial("A3", PasteSpecialMode::Values); }},
    {"paste special formulas", [](Ruled& f) { f.copy("A1"), f.pasteSpecial("A3", PasteSpecialMode::Formulas); }},
};

// The shown values of A1:B10.
QStringList shownBlock(const Ruled& f) {
    QStringList shown;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 2; ++c)
            shown << f.sheet().cellAt(r, c).displayValue();
    return shown;
}

} // namespace

TEST(ValidatedWrites, AStopRuleRefusesEachWayOfWritingWholeWithItsMessage) {
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        Ruled f;
        path.write(f);
        // Set up again without the write, to compare with.
        Ruled untouched;
        if (QString::fromUtf8(path.name).startsWith(u"replace")) {
            untouched.set("A3", "5");
            if (QString::fromUtf8(path.name) == u"replace all")
                untouched.set("A4", "5");
        }
        EXPECT_EQ(f.asked, QStringList{s("Only 1 to 10.")});
        EXPECT_EQ(shownBlock(f), shownBlock(untouched));
    }
}

TEST(ValidatedWrites, WarningAsksOnceForTheWholeCommandAndKeepsWhatTheWindowKeeps) {
    for (const bool keep : {false, true}) {
        for (const Path& path : paths) {
            SCOPED_TRACE(std::string(path.name) + (keep ? " kept" : " refused"));
            Ruled f(ValidationErrorStyle::Warning);
            f.answer = keep;
            path.write(f);
            EXPECT_EQ(f.asked.size(), 1);
            EXPECT_EQ(!f.shown("A3").isEmpty() && f.shown("A3") != u"5", keep);
        }
    }
}

TEST(ValidatedWrites, ValuesInsideTheRuleAndFilledFormulasAreNotQuestioned) {
    Ruled f;
    f.set("D1", "=25*2"); // computes 50, but what formulas compute is not checked
    f.copy("D1");
    f.pasteSpecial("A5", PasteSpecialMode::Formulas);
    EXPECT_EQ(f.shown("A5"), s("50"));
    f.set("C1", "7");
    f.select("C1", "C4");
    f.editor.fills().fillDown();
    EXPECT_TRUE(f.asked.isEmpty());
    EXPECT_EQ(f.shown("C4"), s("7"));
}

TEST(ValidatedWrites, ATypedFormulaIsHeldToTheRuleByItsResult) {
    Ruled f;
    const quint64 generation = f.binding.editGeneration();
    const size_t steps = f.undo.steps.size();
    EXPECT_FALSE(f.editor.values().commitEdit(addressOf("A2"), s("=20*3")));
    EXPECT_EQ(f.asked, QStringList{s("Only 1 to 10.")});
    EXPECT_TRUE(f.cell("A2").isEmpty());
    EXPECT_FALSE(f.cell("A2").hasFormula());
    EXPECT_EQ(f.binding.editGeneration(), generation); // not even marked modified
    EXPECT_EQ(f.undo.steps.size(), steps);

    EXPECT_TRUE(f.editor.values().commitEdit(addressOf("A2"), s("=2*3")));
    EXPECT_EQ(f.shown("A2"), s("6"));
    // A formula whose result later leaves the range stays: only entries are checked.
    EXPECT_TRUE(f.editor.values().commitEdit(addressOf("A3"), s("=B1")));
    f.set("B1", "500");
    EXPECT_EQ(f.shown("A3"), s("500"));
    EXPECT_EQ(f.asked.size(), 1);
}

TEST(ValidatedWrites, AMacroWriteARuleRefusesStopsTheRunWithItsMessage) {
    Ruled f;
    const QStringList out = f.runMacro(R"(setCell(0, 1, "4"); setCell(0, 2, "abc"); setCell(0, 3, "5"); log("after");)");
    EXPECT_EQ(f.asked, QStringList{s("Only 1 to 10.")});
    EXPECT_EQ(f.shown("A2"), s("4")); // written before the refusal
    EXPECT_TRUE(f.shown("A3").isEmpty());
    EXPECT_TRUE(f.shown("A4").isEmpty());
    ASSERT_FALSE(out.isEmpty());
    EXPECT_FALSE(out.contains(s("after")));
    EXPECT_EQ(out.last(), s("Error: Only 1 to 10. (A3)"));

    // A script cannot catch the stop and go on.
    Ruled caught;
    const QStringList more =
        caught.runMacro(R"(try { setCell(0, 2, "abc"); } catch (e) {} setCell(0, 3, "5"); log("after");)");
    EXPECT_TRUE(caught.shown("A4").isEmpty());
    EXPECT_FALSE(more.contains(s("after")));

    // Warning: asked once for the run, kept when the window keeps it.
    Ruled warned(ValidationErrorStyle::Warning);
    warned.answer = true;
    warned.runMacro(R"(setCell(0, 2, "abc"); setCell(0, 3, "99");)");
    EXPECT_EQ(warned.asked.size(), 1);
    EXPECT_EQ(warned.shown("A3"), s("abc"));
    EXPECT_EQ(warned.shown("A4"), s("99"));
}

// A paste refused by a rule whose bound counts in a whole column says why
// however many values it holds: the bound is worked out for each pasted
// value against one reading of the column, not the column read again each
// time, and nothing is written.
TEST(ValidatedWrites, APasteOfManyValuesARuleRefusesSaysWhyAsAFewDo) {
    for (const int count : {10, 20000}) {
        SCOPED_TRACE(count);
        ClipboardEditor f(nullptr, count + 10, 3);
        ensureCoreApplication();
        f.binding.modify([&](LumeraDocument& d) {
            Sheet& sheet = d.sheets[0];
            for (int r = 1; r <= count; ++r)
                sheet.cellPtr(r, 0)->setValue(QStringLiteral("k%1").arg(r));
            DataValidationRule rule;
            rule.validationType.kind = ValidationType::Kind::WholeNumber;
            rule.validationType.minFormula = s("0");
            rule.validationType.maxFormula = s("COUNTIF($A:$A,A2)");
            rule.startCol = rule.endCol = 1;
            rule.startRow = 1;
            rule.endRow = count;
            sheet.dataValidations = {rule};
        });
        QStringList asked;
        f.state().answerInvalidEntries = [&](const QList<EntryValidation::Violation>& v) {
            asked << v.first().message;
            return false;
        };
        QString text;
        for (int r = 0; r < count; ++r)
            text += r == count - 1 ? s("5\n") : s("1\n");
        f.clip.setText(text);
        const size_t steps = f.undo.steps.size();
        f.paste("B2");
        EXPECT_EQ(asked, QStringList{s("Enter a whole number from 0 to 1.")});
        EXPECT_TRUE(f.cell("B2").isEmpty());
        EXPECT_EQ(f.undo.steps.size(), steps);
        // Within the bound everywhere, the paste is written.
        text.chop(2);
        text += s("1\n");
        f.clip.setText(text);
        f.paste("B2");
        EXPECT_EQ(f.shown("B2"), s("1"));
        EXPECT_EQ(asked.size(), 1);
    }
}
