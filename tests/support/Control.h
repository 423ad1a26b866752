#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>

// A control of the window found by its object name under root, as the
// accessibility driver finds it from outside. A name that finds nothing of
// that type stops the test at once, naming what was looked for.
template <class T>
T* control(const QObject* root, const char* name) {
    T* found = root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!found) qFatal("no control \"%s\" of type %s", name, T::staticMetaObject.className());
    return found;
}
