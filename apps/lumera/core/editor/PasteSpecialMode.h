#pragma once

// What paste special takes from the copied cells.
enum class PasteSpecialMode { Values, Formulas, Formatting };
