/*
 * Checks a catalog address before it is opened: QUrl reads it as typed input, and only a valid
 * http or https address with a host is kept.
 */
#include "NewspaperAddress.h"

namespace lorvik {

QUrl newspaperUrl(const QString &address)
{
    const QString trimmed = address.trimmed();
    // Blank or whitespace-only input gives an empty QUrl without parsing.
    if (trimmed.isEmpty())
        return {};
    const QUrl url = QUrl::fromUserInput(trimmed);
    // Lowercased, so a scheme written "HTTP" still passes.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return {};
    return url;
}

} // namespace lorvik
