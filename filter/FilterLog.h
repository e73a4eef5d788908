#pragma once

#include <QLoggingCategory>

namespace lorvik::filter {

// The filter library's logging category, "lorvik.filter": a compiled file that is refused is logged
// here with its path and the reason.
Q_DECLARE_LOGGING_CATEGORY(lcFilter)

} // namespace lorvik::filter
