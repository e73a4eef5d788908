#pragma once

#include <QLoggingCategory>

namespace lorvik {

// The catalog library's logging category, "lorvik.catalog": a catalog that loads nothing is logged
// here with its path and the reason.
Q_DECLARE_LOGGING_CATEGORY(lcCatalog)

} // namespace lorvik
