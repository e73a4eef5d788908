/*
 * Ends the test with a message that tells apart three failures: no window yet, a child of that
 * name but of another type, and no child of that name at all.
 */
#include "WidgetLookup.h"

#include <QtGlobal>

namespace lorvik::test {

void missingWidget(const QObject *root, const char *name, const char *type)
{
    if (!root)
        qFatal("widget \"%s\" (%s) looked for before there was a window to look in", name, type);
    const QByteArray where =
        QByteArray(root->metaObject()->className()) + " \"" + root->objectName().toUtf8() + '"';
    // Searched by name alone, with no type, so that a type mismatch is reported as such.
    if (const QObject *other = root->findChild<QObject *>(QString::fromLatin1(name)))
        qFatal("widget \"%s\" under %s is a %s, not a %s", name, where.constData(),
               other->metaObject()->className(), type);
    qFatal("no widget \"%s\" (%s) under %s", name, type, where.constData());
}

} // namespace lorvik::test
