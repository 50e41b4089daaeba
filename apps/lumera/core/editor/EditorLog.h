#pragma once

#include <QLoggingCategory>

// Diagnostics of the editor core, off by default. They name addresses and
// sheets only, never a cell's value, formula or typed text.
Q_DECLARE_LOGGING_CATEGORY(lcEditor)
