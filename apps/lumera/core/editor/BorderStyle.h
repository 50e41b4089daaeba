#pragma once

// The argument of the border command.
enum class BorderStyle { All, Outside, None, ThickBottom };
