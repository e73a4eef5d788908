/*
 * Defines the library's logging category "lorvik.library", declared in LibraryLog.h.
 */
#include "LibraryLog.h"

namespace lorvik::library {

Q_LOGGING_CATEGORY(lcLibrary, "lorvik.library")

} // namespace lorvik::library
