#pragma once

#include <QWidget>

#include "app/ResultBox.h"
#include "app/TabContext.h"

class BrowserControl;
class FileChooser;
class LimitedPlainTextEdit;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Tab 0, "发Quillo": compose a status, pick a picture, publish.
// Handlers of this tab go in the "Handlers" section of PublishTab.cpp and are
// connected in connectHandlers(); they reach the client and the seams
// through m_ctx. Controls and handlers are the tab's own: from outside,
// controls are found by their object names.
class PublishTab : public QWidget {
    Q_OBJECT

public:
    static constexpr int kStatusMaxLength = 139;

    PublishTab(TabContext& ctx, QWidget* parent);

    // Form_Load: the picture view's first page.
    void showBlankPage();
    // Tab's way through the tab in the control table's order.
    void orderFocus();

private:
    QGroupBox* Frame1;
    LimitedPlainTextEdit* Text_C;
    QLabel* Label_remind;
    QCheckBox* Check_pic;
    QPushButton* Cmd_Publish;
    BrowserControl* Web;
    QLabel* Label6;
    QLineEdit* Text_PicLocation;
    QPushButton* Cmd_Sel;
    QLabel* Label7;
    QLineEdit* Text_PicType;
    FileChooser& Cmd;  // the file-open dialog: a seam, not a widget

    QGroupBox* Frame3;
    ResultBox* Text_R;

    void createControls();
    void connectHandlers();

    void Text_C_Change();
    void Cmd_Sel_Click();
    void Cmd_Publish_Click();

    TabContext& m_ctx;
};
