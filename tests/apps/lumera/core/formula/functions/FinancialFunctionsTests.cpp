/*
 * Checks financial formulas from their text to their answer. Each test fills a fake resolver with
 * the cells it needs and hands it to expectAll with pairs of formula and expected text. The tests
 * share no cells, so each can run alone. Signs follow the money: what is paid out is negative,
 * what is received positive.
 */
#include "support/FormulaCases.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(FinancialFunctions, Annuities) {
    FakeCellResolver cells;
    // The annuity formula divides by the rate, so a rate of 0 is a case apart: PV(0,10,-100) is
    // simply 10 * 100. A last argument of 1 puts payments at the start of a period, one period's
    // interest earlier: -576.19 / 1.1 = -523.81.
    expectAll(cells, {
                         {"=PV(0,10,-100)", "1000"},
                         {"=FV(0,10,-100)", "1000"},
                         {"=PMT(0,10,1000)", "-100"},
                         {"=ROUND(PV(0.1,2,-576.19),0)", "1000"},
                         {"=ROUND(FV(0.1,2,-100),9)", "210"},
                         {"=PV(0.1,1,-100,0,1)", "100"},
                         {"=ROUND(PMT(0.1,2,1000),2)", "-576.19"},
                         {"=ROUND(PMT(0.1,2,1000,0,1),2)", "-523.81"},
                         {"=NPER(0,-100,1000)", "10"},
                         {"=ROUND(NPER(0.1,-576.19,1000),4)", "2"},
                         {"=ROUND(RATE(2,-576.19,1000),4)", "0.1"},
                         {"=ROUND(RATE(48,-500,20000,-5000,1),6)", "0.014414"},
                         {"=RATE(10,10,1000)", "#NUM!"},
                         {"=ROUND(IPMT(0.1,1,2,1000),9)", "-100"},
                         {"=ROUND(PPMT(0.1,1,2,1000),2)", "-476.19"},
                         {"=PV(0.1,10)", "#VALUE!"},
                         {"=PV(\"a\",10,-100)", "#VALUE!"},
                     });
}

TEST(FinancialFunctions, CashFlowsAndDepreciation) {
    FakeCellResolver cells;
    cells.set("A1", "-100").set("A2", "110").set("A3", "x");
    cells.set("B1", "1").set("B2", "1").set("B3", "1").set("C1", "1").set("C2", "1");
    // The exponent of NPV runs on from one range to the next: five ones at rate 1 give 1/2 + 1/4 +
    // 1/8 + 1/16 + 1/32 = 0.96875. DDB stops at the salvage value: 1000 falls to 600, then only to
    // 500, so year 3 takes 0.
    expectAll(cells, {
                         {"=NPV(0.1,110,121)", "200"},
                         {"=NPV(0,B1:B3,C1:C2)", "5"},
                         {"=ROUND(NPV(1,B1:B3,C1:C2),6)", "0.96875"},
                         {"=ROUND(IRR(A1:A3),12)", "0.1"},
                         {"=IRR(A1:A2)", "0.1"},
                         {"=IRR(VSTACK(-100,110))", "0.1"},
                         {"=IRR(D1:D3)", "#DIV/0!"},
                         {"=IRR(B1:B3)", "#NUM!"},
                         {"=SLN(1000,100,0)", "#DIV/0!"},
                         {"=SLN(1000,100,9)", "100"},
                         {"=SYD(1000,100,3,1)", "450"},
                         {"=DB(1000,100,5,1)", "369"},
                         {"=DB(0,100,5,1)", "#NUM!"},
                         {"=DB(1000,100,5,0)", "#NUM!"},
                         {"=DB(1000,100,5,1E15)", "0"},
                         {"=DB(1000,100,5,1E300)", "#NUM!"},
                         {"=DDB(1000,100,5,1)", "400"},
                         {"=DDB(1000,100,5,2)", "240"},
                         {"=DDB(1000,500,5,3)", "0"},
                         {"=DDB(1000,100,5,1E12)", "#NUM!"},
                         {"=ROUND(EFFECT(0.12,12),6)", "0.126825"},
                         {"=ROUND(NOMINAL(EFFECT(0.12,12),12),12)", "0.12"},
                     });
}
