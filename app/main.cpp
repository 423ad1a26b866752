#include <unistd.h>
#include <QApplication>

#include "app/Form_Quillo.h"
#include "app/QtTranslations.h"

int main(int argc, char* argv[]) {
    // The browser engine aborts as root unless its sandbox is off (CI, containers).
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QtTranslations::installChinese(app);
    Form_Quillo form;
    form.show();
    return app.exec();
}
