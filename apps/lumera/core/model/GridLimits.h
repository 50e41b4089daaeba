#pragma once

// Grid limits every reader, writer and editor operation respects.
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;
