#pragma once

#include <QLoggingCategory>

namespace lorvik::library {

// The library's logging category, "lorvik.library": a file moved aside, and the first failure to
// read or write the library (later ones are not logged again).
Q_DECLARE_LOGGING_CATEGORY(lcLibrary)

} // namespace lorvik::library
