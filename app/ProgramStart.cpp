#include "app/ProgramStart.h"

#include <QApplication>
#include <QLoggingCategory>

#include "app/BrowserEngineStart.h"
#include "app/Form_Quillo.h"
#include "app/QtTranslations.h"
#include "app/QuitOnSignals.h"

namespace ProgramStart {

int run(int argc, char* argv[], const std::function<void(Form_Quillo&)>& beforeShow) {
    BrowserEngineStart::beforeApplication();
    // The engine reports its GL set-up at info level, some twenty lines at
    // every start; its warnings and errors still reach the terminal.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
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
    if (beforeShow) beforeShow(form);
    form.show();
    return app.exec();
}

}  // namespace ProgramStart
