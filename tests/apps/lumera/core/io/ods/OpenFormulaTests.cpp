#include "io/ods/OdsNames.h"
#include "io/ods/OpenFormula.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* from;
    const char* to;
};

} // namespace

TEST(OpenFormula, FileFormToEngine) {
    const Case cases[] = {
        {"SUM([.A1:.A2])", "SUM(A1:A2)"},
        {"[$'Other Sheet'.B3]*2", "'Other Sheet'!B3*2"},
        {"[$Data.$A$1:.B$2]", "Data!$A$1:B$2"},
        {"[Data.A1:Data.B2]", "Data!A1:B2"},
        // Two sheets: a range of sheets.
        {"[$S1.A1:$S2.B2]", "'S1':'S2'!A1:B2"},
        {"SUM([$Jan.B5:$Mar.B5])+[$'Jan 1'.A1:'Mar 1'.B2]", "SUM(Jan:Mar!B5)+'Jan 1':'Mar 1'!A1:B2"},
        {"SUM([$Jan.B:$Mar.B];[$Jan.$2:$Mar.$2])", "SUM(Jan:Mar!B:B,Jan:Mar!$2:$2)"},
        {"[$'It''s'.A1]", "'It''s'!A1"},
        // A sheet's name is quoted where the engine quotes it: one read as a cell too.
        {"SUM([$Jan2.$B:.$B])+[$Data.A1]", "SUM('Jan2'!$B:$B)+Data!A1"},
        {"[$'a]b'.C4]", "'a]b'!C4"},
        {"[$'TRUE'.A1]+[$'2024'.A1]", "'TRUE'!A1+'2024'!A1"},
        {"IF([.A1]>0;\"a;[.B1]\";\"\"\"[.C1]\")", "IF(A1>0,\"a;[.B1]\",\"\"\"[.C1]\")"},
        {"SUM({1;2|3;4})", "SUM({1,2;3,4})"},
        {"IF([.A1];TRUE();FALSE( ))", "IF(A1,TRUE,FALSE)"},
        {"[.A:.A]", "A:A"},
        {"[.#REF!]+1", "#REF!+1"},
        {"['file:///x.ods'#$Sheet1.A1]", "['file:///x.ods'#$Sheet1.A1]"},
        {"[.A1", "[.A1"},
        {"\"open", "\"open"},
        {"1E3+[.a1]", "1E3+a1"},
        {"[$'It''s'.A1]*2", "'It''s'!A1*2"},
        {"SUM(rr!cc)+SUM([.A1:.B5]![.B2:.C3])", "SUM(rr cc)+SUM(A1:B5 B2:C3)"},
        {"IF(ISNA(#N/A);#REF!;#DIV/0!)+#SPILL!", "IF(ISNA(#N/A),#REF!,#DIV/0!)+#SPILL!"},
        // A union in parentheses of its own stays in them; elsewhere it gets them.
        {"SUM(([.A1:.A3]~[.C1:.C3]))", "SUM((A1:A3,C1:C3))"},
        {"[$S.A1:.A3]~[$S.C1]", "(S!A1:A3,S!C1)"},
        // A bare word is a name; one shaped like a cell of the engine's wider
        // sheets takes a "_" so it stays one.
        {"SUM(col3)+tax1*Rate+'My Sheet'.vat2", "SUM(_col3)+_tax1*Rate+'My Sheet'!_vat2"},
        {"COL3(1)+TRUE()", "COL3(1)+TRUE"},
        {"SUM(INDEX([.G1:.G9];2):INDEX([.G1:.G9];4))", "SUM(INDEX(G1:G9,2):INDEX(G1:G9,4))"},
        // FLOOR and CEILING with a step keep their mode (0 where none is
        // written); the mode 1 beside a literal negative step is the
        // engine's call without one. One argument is the MATH family's.
        {"FLOOR([.A1];-2;1)+ceiling(-7; 2 ; 1 )", "FLOOR(A1,-2)+ceiling(-7, 2 , 1 )"},
        {"FLOOR([.A1]; - 2 ;1)", "FLOOR(A1, - 2 )"},
        {"FLOOR([.A1];-2;0)+CEILING(-7;2;[.B1])", "FLOOR(A1,-2,0)+CEILING(-7,2,B1)"},
        {"FLOOR(FLOOR([.A1];\"x;1\";1);2;1)+FLOOR([.A1];2)", "FLOOR(FLOOR(A1,\"x;1\",1),2,1)+FLOOR(A1,2,0)"},
        {"FLOOR([.A1])+CEILING([.A1];-0.05)+FLOOR()", "FLOOR.MATH(A1)+CEILING(A1,-0.05,0)+FLOOR()"},
        {"COM.MICROSOFT.FLOOR(-7;-2)+FLOORS(1;2;1)", "FLOOR(-7,-2)+FLOORS(1,2,1)"},
        // The form the writer gives them for other programs is the one call again,
        // nested too; an IFERROR of other arguments stays.
        {"IFERROR(COM.MICROSOFT.FLOOR([.A1];0.05);FLOOR([.A1];0.05;1))", "FLOOR(A1,0.05)"},
        {"IFERROR(COM.MICROSOFT.CEILING(IFERROR(COM.MICROSOFT.FLOOR([.A1];2);FLOOR([.A1];2;1));3);"
         "CEILING(IFERROR(COM.MICROSOFT.FLOOR([.A1];2);FLOOR([.A1];2;1));3;1))",
         "CEILING(FLOOR(A1,2),3)"},
        {"IFERROR(COM.MICROSOFT.FLOOR([.A1];2);FLOOR([.A2];2;1))", "IFERROR(FLOOR(A1,2),FLOOR(A2,2,1))"},
        {"1+iFeRrOr(com.microsoft.floor([.A1];2);floor([.A1];2;1))", "1+floor(A1,2)"},
        {"IFERROR(FLOOR([.A1];-0.05);COM.MICROSOFT.FLOOR.MATH([.A1];-0.05))", "FLOOR.MATH(A1,-0.05)"},
        {"IFERROR(CEILING([.A1];2;1);COM.MICROSOFT.CEILING.MATH([.A1];2;1))", "CEILING.MATH(A1,2,1)"},
        {"IFERROR(FLOOR([.A1];2);COM.MICROSOFT.FLOOR.MATH([.A1];3))", "IFERROR(FLOOR(A1,2,0),FLOOR.MATH(A1,3))"},
        {"ORG.GNUMERIC.FLOOR.PRECISE([.A1])+COM.MICROSOFT.CEILING.PRECISE(-7;2)",
         "FLOOR.PRECISE(A1)+CEILING.PRECISE(-7,2)"},
        {"1+cEiLiNg([.A1];2;1)", "1+cEiLiNg(A1,2,1)"},
        {"[.A1]+Floor(1;2;0)", "A1+Floor(1,2,0)"},
        // The standard's names are renamed in any case, and only they: a name
        // that folds to one (a long s is an s) too, and the argument written
        // out lands after the blanks before its call's parenthesis.
        {"fdist(1;2;3)+FDist(1;2;3;4)+skewp([.A1:.A3])", "F.DIST(1,2,3,TRUE)+F.DIST(1,2,3,4)+SKEW.P(A1:A3)"},
        {"FDIST(1;2;3 )*2+chisqdist(1;2)", "F.DIST(1,2,3 ,TRUE)*2+CHISQ.DIST(1,2,TRUE)"},
        {"\u017Fkewp(1;2)+\u03A9(1)+sum(1)+A_VERY_LONG_FUNCTION_NAME_X(1)",
         "SKEW.P(1,2)+\u03A9(1)+sum(1)+A_VERY_LONG_FUNCTION_NAME_X(1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(OpenFormula::toEngine(QString::fromUtf8(c.from)), QString::fromUtf8(c.to));
    }
}

TEST(OpenFormula, EngineFormToFile) {
    const Case cases[] = {
        {"SUM(A1:A2)", "SUM([.A1:.A2])"},
        {"'Other Sheet'!B3*2", "[$'Other Sheet'.B3]*2"},
        {"Data!$A$1:B$2+data!c3", "[$Data.$A$1:.B$2]+[$data.C3]"},
        {"S1!A1:S2!B2", "[$S1.A1:$S2.B2]"},
        // Ranges of sheets: the first corner on the first sheet, the last on the last.
        {"SUM(Jan:Mar!B5)+SUM('Jan 1':'Mar 1'!B5:C6)", "SUM([$Jan.B5:$Mar.B5])+SUM([$'Jan 1'.B5:$'Mar 1'.C6])"},
        {"COUNT(Jan:Mar!B:B)*Jan:Mar!$1:$2", "COUNT([$Jan.B:$Mar.B])*[$Jan.$1:$Mar.$2]"},
        {"IF(a1>0,\"a,B1\",\"\"\"C1\")", "IF([.A1]>0;\"a,B1\";\"\"\"C1\")"},
        {"LOG10(100)+LOG10", "LOG10(100)+[.LOG10]"},
        {"SUM({1,2;3,4})", "SUM({1;2|3;4})"},
        // Whole columns and rows keep their form, whatever a reader's sheet size.
        {"SUM(B:B)+'It''s'!A1*2", "SUM([.B:.B])+[$'It''s'.A1]*2"},
        {"SUMIF(S1!X:AA,1)+SUM($A:$C)", "SUMIF([$S1.X:.AA];1)+SUM([.$A:.$C])"},
        {"SUM(2:$3)", "SUM([.2:.$3])"},
        {"IF(A1,TRUE,false)", "IF([.A1];TRUE();FALSE())"},
        // Inside an array constant bare, as LibreOffice reads them (a call there is #N/A).
        {"VLOOKUP(\"bob\",IF({TRUE,FALSE},C1:C3,A1:A3),2,FALSE)",
         "VLOOKUP(\"bob\";IF({TRUE;FALSE};[.C1:.C3];[.A1:.A3]);2;FALSE())"},
        {"AND({TRUE;false},{1,2}>1,TRUE)", "AND({TRUE|FALSE};{1;2}>1;TRUE())"},
        {"1E3+2.5e-3*A1", "1E3+2.5e-3*[.A1]"},
        {"XFE1+A1048577+A0+myName", "XFE1+A1048577+A0+myName"},
        {"'unclosed", "'unclosed"},
        {"-A1%&\"x\"", "-[.A1]%&\"x\""},
        {"SUM(rr cc)+SUM(A1:B5  (B2:C3))", "SUM(rr!cc)+SUM([.A1:.B5]!([.B2:.C3]))"},
        {"A1 + B1 - SUM (C1)", "[.A1] + [.B1] - SUM ([.C1])"},
        {"SUM((A1:A3,C1),{1,2})+SUM(A1,B1)", "SUM(([.A1:.A3]~[.C1]);{1;2})+SUM([.A1];[.B1])"},
        {"S!A1:A3,S!C1", "[$S.A1:.A3]~[$S.C1]"},
        {"SUM(G1:INDEX(G1:G9,3))", "SUM([.G1]:INDEX([.G1:.G9];3))"},
        {"SUM(_col3)+'My Sheet'!_vat2+_Total+_A1", "SUM(col3)+'My Sheet'.vat2+_Total+_A1"},
        // FLOOR(-7,-2) is -6 here: the mode 1 says so to other programs. A step
        // that may be positive takes LibreOffice's name for the engine's rounding,
        // with the mode form for Gnumeric, which lacks it.
        {"FLOOR(-7,-2)+CEILING(A1, MAX(1,2) )",
         "FLOOR(-7;-2;1)+IFERROR(COM.MICROSOFT.CEILING([.A1]; MAX(1;2) );CEILING([.A1]; MAX(1;2) ;1))"},
        {"FLOOR(FLOOR(A1,-2),B1)", "IFERROR(COM.MICROSOFT.FLOOR(FLOOR([.A1];-2;1);[.B1]);FLOOR(FLOOR([.A1];-2;1);[.B1];1))"},
        // A deleted reference is written as other programs write and read it.
        {"SUM(CHOOSE(2,Jan!I:I,#REF!I:I))+#REF!$P$2*#REF!", "SUM(CHOOSE(2;[$Jan.I:.I];[#REF!]))+[#REF!]*#REF!"},
        // FLOOR.MATH(x) is the file form's FLOOR(x); with a step, its FLOOR
        // where that gives a number (the signs agree), for Gnumeric too.
        {"FLOOR(A1)+FLOOR.MATH(A1,2)+FLOOR.PRECISE(A1,2)",
         "FLOOR([.A1])+IFERROR(FLOOR([.A1];2);COM.MICROSOFT.FLOOR.MATH([.A1];2))+COM.MICROSOFT.FLOOR.PRECISE([.A1];2)"},
        {"ceiling.math(A1)*CEILING.MATH(FLOOR.MATH(A1),-1,1)",
         "ceiling([.A1])*IFERROR(CEILING(FLOOR([.A1]);-1;1);COM.MICROSOFT.CEILING.MATH(FLOOR([.A1]);-1;1))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(OpenFormula::fromEngine(QString::fromUtf8(c.from)), QString::fromUtf8(c.to));
    }
}

TEST(OpenFormula, RoundTripsEngineFormulas) {
    const char* formulas[] = {
        "SUM(A1:B2)*2",
        "'My Data'!B2:C3+Sheet2!A1",
        "IF(AND(A1>=1,B$2<>\"x;y\"),TRUE,FALSE)",
        "VLOOKUP($A$1,Data!A1:D100,2,FALSE)",
        "CONCAT(\"[.A1]\",\"a\"\"b\")",
        "SUM((A1:A3,Data!C1:C3))",
        "SUM(INDEX(G1:G9,2):INDEX(G1:G9,4))",
        "SUMIF('S1'!X:AA,\"a\",'S1'!$B:$E)+SUM(2:3)",
        "FLOOR(-7,-2)+CEILING(A1,FLOOR(B1,2))",
        "FLOOR(A1, 0.05)*CEILING(-A1,0.05)+FLOOR.PRECISE(A1)",
        "FLOOR.MATH(A1)+CEILING.MATH(A1,-0.05)*FLOOR.MATH(A1,B1,1)+CEILING.MATH(FLOOR.MATH(A1,2))",
    };
    for (const char* f : formulas) {
        SCOPED_TRACE(f);
        const QString engine = QString::fromUtf8(f);
        EXPECT_EQ(OpenFormula::toEngine(OpenFormula::fromEngine(engine)), engine);
    }
}

// A formula the file writes one row further down is told as such only where
// its translation is the one above one row down; any text that only looks
// so is left to the translation.
TEST(OpenFormula, ReadsOneRowBelow) {
    const struct {
        const char* above;
        const char* below;
        bool is;
    } cases[] = {
        {"of:=[.C2]*[.D2]", "of:=[.C3]*[.D3]", true},
        {"of:=[.F2]+[.E3]", "of:=[.F3]+[.E4]", true},
        {"of:=[.A9]", "of:=[.A10]", true},
        {"of:=[.A99]+1", "of:=[.A100]+1", true},
        {"of:=[.$A$2]+[.A$2]+[.$A2]", "of:=[.$A$2]+[.A$2]+[.$A3]", true},
        {"of:=VLOOKUP(7;[.$A$2:.$F$9];5;0)", "of:=VLOOKUP(7;[.$A$2:.$F$9];5;0)", true},
        {"of:=SUM([.A$1:.A5])", "of:=SUM([.A$1:.A6])", true},
        {"of:=IF([.E2]>1;\"a\"\"[.E2]\";0)", "of:=IF([.E3]>1;\"a\"\"[.E2]\";0)", true},
        {"of:=1+2", "of:=1+2", true},
        {"of:=[.A1048575]", "of:=[.A1048576]", true},
        // Not one row down, or not told.
        {"of:=[.C2]*[.D2]", "of:=[.C2]*[.D2]", false},
        {"of:=[.C2]*[.D2]", "of:=[.C4]*[.D4]", false},
        {"of:=[.C2]*[.D2]", "of:=[.C3]*[.D2]", false},
        {"of:=[.C2]", "of:=[.D3]", false},
        {"of:=[.$A$2]", "of:=[.$A$3]", false},
        {"of:=[.A2]", "oooc:=[.A3]", false},
        {"of:=\"[.A2]\"", "of:=\"[.A3]\"", false},
        {"of:=\"a", "of:=\"a", false},
        {"of:=SUM([.2:.3])", "of:=SUM([.3:.4])", false},
        {"of:=SUM([.A:.A])", "of:=SUM([.A:.A])", false},
        {"of:=[$Other.A2]", "of:=[$Other.A3]", false},
        {"of:=['My sheet'.A2]", "of:=['My sheet'.A3]", false},
        {"of:='My sheet'.TOTAL+[.A2]", "of:='My sheet'.TOTAL+[.A3]", false},
        {"of:=FLOOR([.A2];2)", "of:=FLOOR([.A3];2)", false},
        {"of:=ceiling([.A2])", "of:=ceiling([.A3])", false},
        {"of:=[.A2]&\"Floor\"", "of:=[.A3]&\"Floor\"", false},
        {"of:=[.a2]", "of:=[.a3]", false},
        {"of:=[.A02]", "of:=[.A03]", false},
        {"of:=[.A1048576]", "of:=[.A1048577]", false},
        {"of:=[.XFE2]", "of:=[.XFE3]", false},
        {"of:=[.A2:.B2:.C2]", "of:=[.A3:.B3:.C3]", false},
        {"of:=[.A2]", "of:=[.A3]+1", false},
        {"of:=[.A2", "of:=[.A3", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenFormula::readsOneRowBelow(c.above, c.below), c.is) << c.above << " / " << c.below;
}

// A name of a sheet, written "Summary.Local" (as both other programs write
// and read it), in the engine's form; a name of the workbook holding a dot
// is that name.
TEST(OdsNames, NamesOfASheetReadInTheEnginesForm) {
    const QSet<QString> names{QStringLiteral("local"), QStringLiteral("my.rate")};
    const Case cases[] = {
        {"Summary.Local+1", "Summary!Local+1"},
        {"Jan2.Local*My.Rate", "'Jan2'!Local*My.Rate"},
        {"Gone.Local&\"Summary.Local\"", "Gone!Local&\"Summary.Local\""},
        {"SUM(Summary!A1)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const std::optional<QString> out = OdsNames::qualifiedNamesToEngine(QString::fromUtf8(c.from), names);
        EXPECT_EQ(out, c.to ? std::optional(QString::fromUtf8(c.to)) : std::nullopt);
    }
}
