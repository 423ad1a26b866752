// The reference for start-up: the least a Qt program with one browser view
// does, one window with one view loading about:blank.
#include <unistd.h>

#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

#include "ReadyLatch.h"

int main(int argc, char* argv[]) {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEngineView view;
    ReadyLatch latch;
    latch.watch(&view);
    view.load(QUrl(QStringLiteral("about:blank")));
    view.show();
    return app.exec();
}
