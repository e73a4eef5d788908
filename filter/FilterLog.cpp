/*
 * Defines the "lorvik.filter" category that FilterLog.h declares.
 */
#include "FilterLog.h"

namespace lorvik::filter {

Q_LOGGING_CATEGORY(lcFilter, "lorvik.filter")

} // namespace lorvik::filter
