#pragma once

#include <QLoggingCategory>

namespace lorvik {

// What the main window and its parts skip or fail at ("lorvik.app"), for a user's report.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
// What the browser's profile and downloads skip or fail at ("lorvik.browser").
Q_DECLARE_LOGGING_CATEGORY(lcBrowser)

} // namespace lorvik
