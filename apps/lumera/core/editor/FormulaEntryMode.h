#pragma once

// Where formula entry stands: nothing typed, a formula being typed (a pointed
// reference is appended), a reference just pointed (pointing again replaces
// it), or the user editing inside the formula text.
enum class FormulaEntryMode { None, Enter, Point, Edit };
