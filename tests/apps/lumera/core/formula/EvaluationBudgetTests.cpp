#include "formula/EvaluationBudget.h"

#include <gtest/gtest.h>

// Formulas evaluated at once draw from one pool: what they hold together
// stays within its room. One that finds no room stops
// and is set aside, and everything it drew goes back; a kept result stays
// drawn; a loop on one thread leaves each formula the whole bound.
TEST(EvaluationBudget, FormulasOnSeveralThreadsDrawFromOnePool) {
    constexpr qint64 kBound = EvaluationBudget::Pool::kElements;
    constexpr qint64 kOthers = kBound / 2; // what formulas on other threads hold
    EvaluationBudget::Pool pool;
    pool.held = kOthers;
    {
        const EvaluationBudget::Share share(pool, 2);
        // Fits beside the others: drawn while held, given back when freed.
        {
            const EvaluationBudget::Scope scope;
            const EvaluationBudget::Held held = EvaluationBudget::chargeElements(kBound / 4);
            EXPECT_FALSE(EvaluationBudget::passed());
            EXPECT_GT(pool.held.load(), kOthers + kBound / 4 - 1);
            EvaluationBudget::released(held);
            EXPECT_EQ(pool.held.load(), kOthers);
        }
        EXPECT_FALSE(EvaluationBudget::setAside());
        // Within the bound alone, past the room left: set aside, whether the
        // maker asks first or the array is charged as it is made.
        {
            const EvaluationBudget::Scope scope;
            EXPECT_FALSE(EvaluationBudget::elementsFit(kBound - kOthers + 1));
        }
        EXPECT_TRUE(EvaluationBudget::setAside());
        EXPECT_FALSE(EvaluationBudget::setAside()); // asked once
        {
            const EvaluationBudget::Scope scope;
            const EvaluationBudget::Held first = EvaluationBudget::chargeElements(kBound / 4);
            const EvaluationBudget::Held second = EvaluationBudget::chargeElements(kBound / 4 + 1);
            EXPECT_TRUE(EvaluationBudget::passed());
            EvaluationBudget::released(second);
            EvaluationBudget::released(first);
        }
        EXPECT_TRUE(EvaluationBudget::setAside());
        EXPECT_EQ(pool.held.load(), kOthers);
        // A result kept until its batch is written stays drawn, exactly.
        {
            const EvaluationBudget::Scope scope;
            EvaluationBudget::chargeElements(1000); // kept by the result
        }
        EXPECT_FALSE(EvaluationBudget::setAside());
        EXPECT_TRUE(EvaluationBudget::Share::keep(1000));
        EXPECT_EQ(pool.held.load(), kOthers + 1000);
        // One the pool has no room left to keep is set aside.
        { const EvaluationBudget::Scope scope; }
        EXPECT_FALSE(EvaluationBudget::Share::keep(kBound));
        // What a formula drew and no result kept goes back with the next.
        {
            const EvaluationBudget::Scope scope;
            EvaluationBudget::chargeElements(kBound / 8);
        }
        EXPECT_GE(pool.held.load(), kOthers + 1000 + kBound / 8);
        { const EvaluationBudget::Scope scope; }
        EXPECT_EQ(pool.held.load(), kOthers + 1000);
    }
    // One sharer: the whole bound, the pool untouched.
    const EvaluationBudget::Share alone(pool, 1);
    EXPECT_FALSE(EvaluationBudget::Share::sharing());
    {
        const EvaluationBudget::Scope scope;
        EXPECT_TRUE(EvaluationBudget::elementsFit(EvaluationBudget::kMaxHeldElements));
        EXPECT_FALSE(EvaluationBudget::elementsFit(EvaluationBudget::kMaxHeldElements + 1));
    }
    EXPECT_FALSE(EvaluationBudget::setAside());
    EXPECT_EQ(pool.held.load(), kOthers + 1000);
}

// What a formula's arrays would hold at once, where it reads them a block at
// a time, counts against its own bound only: with no room left in the pool
// it fits up to the whole bound, is not set aside, and past the bound gives
// the array-limit error as it would alone.
TEST(EvaluationBudget, WhatWouldBeHeldCountsAgainstTheFormulaAlone) {
    constexpr qint64 kBound = EvaluationBudget::kMaxHeldElements;
    EvaluationBudget::Pool pool;
    pool.held = EvaluationBudget::Pool::kElements;
    const EvaluationBudget::Share share(pool, 2);
    {
        const EvaluationBudget::Scope scope;
        EXPECT_TRUE(EvaluationBudget::wouldFit(kBound));
        EvaluationBudget::wouldHold(kBound);
        EXPECT_FALSE(EvaluationBudget::passed());
    }
    EXPECT_FALSE(EvaluationBudget::setAside());
    EXPECT_EQ(pool.held.load(), EvaluationBudget::Pool::kElements);
    // Past the bound beside what the formula holds: an empty pool has room
    // for its arrays, not for what its bound does not allow.
    pool.held = 0;
    for (const bool asked : {false, true}) {
        const EvaluationBudget::Scope scope;
        const EvaluationBudget::Held held = EvaluationBudget::chargeElements(10);
        if (asked)
            EXPECT_FALSE(EvaluationBudget::wouldFit(kBound - 9));
        else
            EvaluationBudget::wouldHold(kBound - 9);
        EXPECT_TRUE(EvaluationBudget::passed());
        EvaluationBudget::released(held);
    }
    EXPECT_EQ(pool.held.load(), 0);
}

