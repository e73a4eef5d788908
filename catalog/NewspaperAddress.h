#pragma once

#include <QString>
#include <QUrl>

namespace lorvik {

// The page a newspaper's address from the catalog opens: the address as a person would type it
// (a bare host name gets http), only when that is an http or https address with a host. Any other
// address (a script, a local file, a data document, none) gives an empty QUrl: a catalog entry
// never runs anything in the page on screen and never shows a file of the computer.
QUrl newspaperUrl(const QString &address);

} // namespace lorvik
