#pragma once

#include <QLoggingCategory>
#include <QString>

namespace lorvik {

// The platform library's logging categories: "lorvik.platform" for files, locks and child processes,
// "lorvik.profile" for the profile files. A step that fails and is skipped says so here, with the
// path and the system's reason, so that a user's report can tell what happened.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcProfile)

// The system's words for an error number (errno), in the language of the locale: "No space left on
// device" for ENOSPC.
QString systemErrorText(int error);

} // namespace lorvik
