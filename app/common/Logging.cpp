/*
 * Defines the two logging categories that the header declares.
 */
#include "Logging.h"

namespace lorvik {

Q_LOGGING_CATEGORY(lcApp, "lorvik.app")
Q_LOGGING_CATEGORY(lcBrowser, "lorvik.browser")

} // namespace lorvik
