/*
 * Defines the logging category that the header declares.
 */
#include "CatalogLog.h"

namespace lorvik {

Q_LOGGING_CATEGORY(lcCatalog, "lorvik.catalog")

} // namespace lorvik
