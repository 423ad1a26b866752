#include <QApplication>

#include "app/BrowserEngineStart.h"
#include "app/Form_Quillo.h"
#include "app/QtTranslations.h"
#include "app/QuitOnSignals.h"

int main(int argc, char* argv[]) {
    BrowserEngineStart::beforeApplication();
    QApplication app(argc, argv);
    BrowserEngineStart::chooseSceneBackend();
    QtTranslations::installChinese(app);
    // Before the window: a stop that comes while it is being built waits in
    // the loop. It closes the window as the user would; the loop then ends
    // and the window's destructor removes its temporary files.
    QuitOnSignals stops;
    Form_Quillo form;
    QObject::connect(&stops, &QuitOnSignals::received, &form, [&form] {
        form.close();
        QCoreApplication::quit();
    });
    form.show();
    return app.exec();
}
