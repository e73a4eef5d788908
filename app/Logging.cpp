#include "Logging.h"

namespace lorvik {

Q_LOGGING_CATEGORY(lcApp, "lorvik.app")

} // namespace lorvik
