#pragma once

#include <QObject>
#include <QWidget>

// Finding a widget of the window under test by its object name (see ObjectNames.h).
namespace lorvik::test {

// Ends the test program with a message naming the widget, what was looked for and where; a test
// cannot go on without the widget it is about.
[[noreturn]] void missingWidget(const QObject *root, const char *name, const char *type);

// The child of root (at any depth) with that object name and type. A missing one ends the test
// program with a message naming it; it never returns null.
template <class W = QWidget> W *widget(const QObject *root, const char *name)
{
    W *found = root ? root->findChild<W *>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        missingWidget(root, name, W::staticMetaObject.className());
    return found;
}

} // namespace lorvik::test
