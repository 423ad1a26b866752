// The program's start-up as main.cpp runs it, Qt's Chinese catalogues included,
// plus a line on standard output once its views are ready: Web and Web3 have
// loaded about:blank, Web2 exists.
#include <QApplication>

#include "ReadyLatch.h"
#include "app/ApiTab.h"
#include "app/AuthTab.h"
#include "app/BrowserControl.h"
#include "app/BrowserEngineStart.h"
#include "app/Form_Quillo.h"
#include "app/PublishTab.h"
#include "app/QtTranslations.h"
#include "tests/support/Control.h"

int main(int argc, char* argv[]) {
    BrowserEngineStart::beforeApplication();
    QApplication app(argc, argv);
    BrowserEngineStart::chooseSceneBackend();
    QtTranslations::installChinese(app);
    Form_Quillo form;
    if (!control<BrowserControl>(form.authTab, "Web2")) return 1;
    ReadyLatch latch;
    latch.watch(control<BrowserControl>(form.publishTab, "Web"));
    latch.watch(control<BrowserControl>(form.apiTab, "Web3"));
    form.show();
    return app.exec();
}
