/*
 * Opens a tool dialog over a document window and drives it by widget name with simulated keys and
 * clicks. open() comes first: it stores the dialog in d, and the other dialog helpers search below
 * that pointer. Cells are filled through the base window's set(), which takes the column before
 * the row.
 */
#pragma once

#include "../dialogs/DialogTestWindow.h"
#include "tools/ToolDialogFrame.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

// A document window for the tool dialogs' tests: the dialog shown, its frame,
// and typing, clicking and filling cells as a user would.
struct ToolDialogTestWindow : DialogTestWindow {
    QDialog* d = nullptr;
    QDialog* open(PresentedSheet sheet) {
        d = present(sheet);
        if (d) {
            // A gtest ASSERT can only return from a void function, so a failed wait is recorded
            // here and the dialog is still returned.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
        }
        return d;
    }
    ToolDialogFrame* frame() { return d->findChild<ToolDialogFrame*>(); }
    QLineEdit* field(const char* name) { return child<QLineEdit>(d, name); }
    // The keys go in after whatever the field holds already, so a test that replaces a value
    // clears the field first. A missing field ends this helper only; the calling test runs on.
    void type(const char* name, const QString& text) {
        QLineEdit* edit = field(name);
        ASSERT_NE(edit, nullptr) << name;
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    void click(const char* name) {
        QAbstractButton* b = child<QAbstractButton>(d, name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Each inner list is one row starting at column A, and the rows start at row 1. Rows may
    // differ in length.
    void table(const QList<QStringList>& rows) {
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                set(c, r, rows[r][c]);
    }
};
