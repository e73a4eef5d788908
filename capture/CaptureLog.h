#pragma once

#include <QLoggingCategory>

namespace lorvik {

// The capture library's logging category, "lorvik.capture": a capture file or a saved copy that could
// not be written is logged here with its path and the system's reason.
Q_DECLARE_LOGGING_CATEGORY(lcCapture)

} // namespace lorvik
