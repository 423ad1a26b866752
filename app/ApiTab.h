#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "app/LongLineEdit.h"
#include "app/ResultBox.h"
#include "app/TabContext.h"
#include "explorer/TestCallHistory.h"

class BrowserControl;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Tab 2, "演示API接口": the catalogue list, the parameter panel, the
// documentation pane, the test call and the UTF-8 conversion panel.
// Handlers go in the "Handlers" section of ApiTab.cpp and are connected in
// connectHandlers(). Controls and handlers are the tab's own: from outside,
// controls are found by their object names.
class ApiTab : public QWidget {
    Q_OBJECT

public:
    ApiTab(TabContext& ctx, QWidget* parent);

    // Form_Load: the documentation view's first page.
    void showBlankPage();

    // Selection state of the explorer, written when a catalogue line is selected.
    QString sApiPath;
    QString sApiParam;
    QString sApiMethod;
    QString sApiDocUrl;

    // Where the documentation pages are fetched from; DocSiteRoot() unless a
    // test points it at its own server.
    QString docSiteRoot() const { return m_docSiteRoot; }
    void setDocSiteRoot(const QString& root) { m_docSiteRoot = root; }

    // Every test call of this window, newest first.
    const TestCallHistory& history() const { return m_history; }
    // Tab's way through the tab in the control table's order, parameter rows included.
    void orderFocus();
    // Selects the call's catalogue line again and puts its values back into
    // the boxes; false (and a message) when the line is not in the list.
    bool restoreTestCall(const TestCallHistory::Entry& entry);

signals:
    void testCallRecorded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGroupBox* Frame2;
    QListWidget* List_API;
    QPushButton* Cmd_LoadAPI;
    QPushButton* Cmd_Clear;
    QGroupBox* Frame4;
    QLabel* Label2;
    LongLineEdit* Text_utf8;
    QLabel* Label3;
    LongLineEdit* Text_utf8encode;
    QPushButton* Cmd_utf8Encode;
    QPushButton* Cmd_utf8Decode;

    QGroupBox* Frame_param;
    // The indexed families: element i at index i. Element 0 is the designed
    // one (objectNames "label_ParamName_0", "Text_ParamValue_0", property
    // "index" 0) and is never destroyed; elements made at run time follow the
    // same naming and are children of Frame_param.
    QLabel* label_ParamName_0;
    QLineEdit* Text_ParamValue_0;
    QList<QLabel*> label_ParamName;
    QList<QLineEdit*> Text_ParamValue;

    QGroupBox* Frame6;
    BrowserControl* Web3;
    QPushButton* Cmd_Test;
    QPushButton* Cmd_Help;
    QGroupBox* Frame5;
    ResultBox* Text_Test;

    void Cmd_utf8Encode_Click();
    void Cmd_utf8Decode_Click();
    void Cmd_LoadAPI_Click();
    void Cmd_Clear_Click();
    void List_API_Click();
    void Cmd_Help_Click();
    void Cmd_Test_Click();

    void createControls();
    void connectHandlers();
    // The row of List_API that is selected, or -1.
    int selectedRow() const;
    void showDocumentation();
    void showNoDocumentation(const QString& why);
    // A refused line: nothing of it, and nothing of the line before, stays selected.
    void selectNothing(const QString& why);
    QString notSentText() const;

    TabContext& m_ctx;
    QString m_docSiteRoot;
    QString m_selectedLine;  // the catalogue line of the last selection
    QString m_refusal;       // why the line selected last was refused; empty when it was not
    TestCallHistory m_history;
    // selectedRow() when the last mouse press reached the list.
    int m_selectedAtPress = -1;
};
