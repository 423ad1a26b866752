#include "app/WindowKeys.h"

#include <QAction>
#include <QDockWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>

#include "app/ApiTab.h"
#include "app/DockPlacement.h"
#include "app/Form_Quillo.h"
#include "app/MessageSink.h"
#include "app/PageLogTabs.h"
#include "app/PublishTab.h"

namespace {

// A tab's button, by its object name: the tabs keep their controls to themselves.
QPushButton* button(QWidget* tab, const char* name) {
    return tab->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Replaces the tooltip with the button's present text and the key, as in "发布（Ctrl+Enter）"; a later
// change of the text is not followed.
void nameKey(QPushButton* button, const QString& key) {
    button->setToolTip(QStringLiteral("%1（%2）").arg(button->text(), key));
}

// The menu would name it through Qt's catalogue ("Ctrl+回车" in Chinese) and
// the tooltips otherwise: this one name goes to both.
const QString kMainActionKey = QStringLiteral("Ctrl+Enter");

}  // namespace

namespace WindowKeys {

QString aboutText() {
    return QStringLiteral("%1\n版本 %2\n\n供 Quillo 开放平台的开发者试用授权、发布和 API 接口。")
        .arg(Form_Quillo::title(), QStringLiteral(QUILLO_VERSION));
}

void install(Form_Quillo& window, QDockWidget* logDock) {
    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("文件(&F)"));
    QMenu* run = bar->addMenu(QStringLiteral("操作(&A)"));
    QMenu* view = bar->addMenu(QStringLiteral("查看(&V)"));
    QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));

    QAction* quit = file->addAction(QStringLiteral("退出(&X)"), &window, &QWidget::close);
    quit->setObjectName(QStringLiteral("Act_Quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    // A tab in the text stands for the shortcut's own name in the menu.
    QAction* main = run->addAction(QStringLiteral("运行本页的主操作（发布 / 测试结果）(&R)\t") +
                                   kMainActionKey);
    main->setObjectName(QStringLiteral("Act_MainAction"));
    main->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    QObject::connect(main, &QAction::triggered, &window, [&window] {
        QWidget* current = window.SSTab1->currentWidget();
        if (current == window.publishTab)
            button(window.publishTab, "Cmd_Publish")->click();
        else if (current == window.apiTab)
            button(window.apiTab, "Cmd_Test")->click();
    });

    QAction* load = run->addAction(QStringLiteral("载入API接口(&L)"));
    load->setObjectName(QStringLiteral("Act_LoadAPI"));
    load->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    QObject::connect(load, &QAction::triggered, &window, [&window] {
        window.pageAndLog->showPage();
        window.SSTab1->setCurrentWidget(window.apiTab);
        button(window.apiTab, "Cmd_LoadAPI")->click();
    });

    if (logDock) {
        QAction* toggle = logDock->toggleViewAction();
        toggle->setText(QStringLiteral("请求日志(&L)"));
        view->addAction(toggle);
    }
    QAction* tabbed = nullptr;
    QAction* turn = nullptr;
    if (window.dockPlacement) {
        tabbed = window.dockPlacement->tabbedAction();
        view->addAction(tabbed);
        turn = window.dockPlacement->turnAction();
        turn->setText(turn->text() + QStringLiteral("\tF6"));
        view->addAction(turn);
    }

    QAction* docs = help->addAction(QStringLiteral("官方对该接口说明(&D)"));
    docs->setObjectName(QStringLiteral("Act_Help"));
    docs->setShortcut(QKeySequence(Qt::Key_F1));
    QObject::connect(docs, &QAction::triggered, &window, [&window] {
        window.pageAndLog->showPage();
        window.SSTab1->setCurrentWidget(window.apiTab);
        button(window.apiTab, "Cmd_Help")->click();
    });

    QAction* about = help->addAction(QStringLiteral("关于(&A)"));
    about->setObjectName(QStringLiteral("Act_About"));
    QObject::connect(about, &QAction::triggered, &window, [&window] {
        window.context().messages.show(aboutText(), MessageSink::Icon::Information);
    });

    // Window-wide, whatever box has the focus.
    for (QAction* action : {quit, main, load, docs, turn}) {
        if (!action) continue;
        action->setShortcutContext(Qt::WindowShortcut);
        window.addAction(action);
    }
    nameKey(button(window.publishTab, "Cmd_Publish"), kMainActionKey);
    nameKey(button(window.apiTab, "Cmd_Test"), kMainActionKey);
    nameKey(button(window.apiTab, "Cmd_Help"), QStringLiteral("F1"));
    nameKey(button(window.apiTab, "Cmd_LoadAPI"), QStringLiteral("Ctrl+L"));
}

}  // namespace WindowKeys
