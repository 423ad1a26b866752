/*
 * Runs the engine's early set-up before QApplication exists and the remaining set-up before the
 * window is built and shown.
 */
#include <QApplication>

#include "app/BrowserEngineStart.h"
#include "app/Form_Quillo.h"
#include "app/QtTranslations.h"

int main(int argc, char* argv[]) {
    BrowserEngineStart::beforeApplication();
    QApplication app(argc, argv);
    BrowserEngineStart::chooseSceneBackend();
    QtTranslations::installChinese(app);
    Form_Quillo form;
    form.show();
    return app.exec();
}
