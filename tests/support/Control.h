#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <algorithm>

// A control of the window found by its object name under root, as the
// accessibility driver finds it from outside. A name that finds nothing of
// that type stops the test at once, naming what was looked for.
template <class T>
T* control(const QObject* root, const char* name) {
    T* found = root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!found) qFatal("no control \"%s\" of type %s", name, T::staticMetaObject.className());
    return found;
}

// An indexed family of controls ("Text_ParamValue_0", "Text_ParamValue_1", …)
// under root, in the order of their "index" property.
template <class T>
QList<T*> controlFamily(const QObject* root, const char* name) {
    const QRegularExpression member(QStringLiteral("^%1_\\d+$").arg(QLatin1String(name)));
    QList<T*> found = root->findChildren<T*>(member);
    std::sort(found.begin(), found.end(), [](const T* a, const T* b) {
        return a->property("index").toInt() < b->property("index").toInt();
    });
    return found;
}
