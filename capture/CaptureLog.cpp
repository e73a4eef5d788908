/*
 * Defines the capture library's logging category, named lorvik.capture.
 */
#include "CaptureLog.h"

namespace lorvik {

Q_LOGGING_CATEGORY(lcCapture, "lorvik.capture")

} // namespace lorvik
