/*
 * Makes the shared object on first use and never deletes it.
 */
#include "uicomponents/UndoBox.h"

UndoBox* UndoBox::shared() {
    static UndoBox* const box = new UndoBox;
    return box;
}
