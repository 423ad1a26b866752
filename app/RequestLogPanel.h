#pragma once

#include <QPersistentModelIndex>
#include <QWidget>
#include <functional>

#include "http/CurlBodyFolder.h"
#include "http/CurlCommand.h"
#include "http/ExchangeLog.h"
#include "http/RequestContext.h"
#include "http/ResendRequest.h"

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTreeWidget;
class RequestLogFilterBar;
class ResendDialog;
class RequestLogModel;

// The request log: a table of the exchanges and, for the selected one, the
// request, the answer's head and its body raw, formatted or as a tree, and
// copy as curl (masked, or with secrets when the user asks). Body files of
// a multipart copy live in a private folder that goes when the window does
// (a stop by signal included, see QuitOnSignals).
class RequestLogPanel : public QWidget {
    Q_OBJECT

public:
    // Shows requests.log, which must be set; a resent request goes out with requests.
    RequestLogPanel(const RequestContext& requests, QWidget* parent);

    RequestLogFilterBar* filterBar;
    QTableView* Grid_Log;  // the rows filterBar lets through
    QPlainTextEdit* Text_LogRequest;
    QPlainTextEdit* Text_LogAnswerHead;
    QPushButton* Opt_Raw;
    QPushButton* Opt_Formatted;
    QPushButton* Opt_Tree;
    QStackedWidget* Stack_LogAnswer;
    QPlainTextEdit* Text_LogAnswer;
    QPlainTextEdit* Text_LogJson;
    QTreeWidget* Tree_LogJson;
    QCheckBox* Check_LogEscapes;  // on: the formatted views keep \uXXXX as written
    QPushButton* Cmd_CopyCurl;
    QPushButton* Cmd_CopyCurlSecrets;
    QPushButton* Cmd_ClearLog;
    QCheckBox* Check_LogSecrets;  // off: the panes mask the secrets
    QLabel* Label_LogLimits;
    QPushButton* Cmd_Resend;
    QPushButton* Cmd_LogFilter;  // shows the filter bar; says how many rows it hides

    RequestLogModel* model() const { return m_model; }
    ExchangeLog::Row selected() const;
    void selectRow(int row);  // a row of model(); nothing when the filter hides it
    // The command put on the clipboard last (for the window's own tests too).
    QString lastCopied() const { return m_lastCopied; }
    // Copies the selected exchange; false (and why in the limits label) when it cannot.
    bool copyCurl(CurlCommand::Secrets secrets);
    // A button of a tool that works on the log's rows, in the row of the copies.
    void addToolButton(QPushButton* button);
    // The program's secrets as they are now (access_token, client_secret, code):
    // filled into a resent request, and the token a refused call is compared with.
    void setSecrets(ResendRequest::Secrets secrets) { m_secrets = std::move(secrets); }
    // Opens the editor of the selected row's request; it sends when the user says so.
    ResendDialog* editAndResend();
    // Sends an edited request as a row of its own, under the action "重发".
    void resend(const ResendRequest& request);

private:
    void nameForScreenReaders();
    void showSelected();
    void showAnswerAs(int view);

    ExchangeLog& m_log;
    RequestContext m_requests;
    RequestLogModel* m_model;
    QButtonGroup* m_views;
    QBoxLayout* m_tools;         // the row of addToolButton()
    CurlBodyFolder m_bodyFiles;  // removes what a killed run left there
    QString m_lastCopied;
    QString m_limitsText;
    QPersistentModelIndex m_chosenLast;  // of the table's model, the filter's rows
    ResendRequest::Secrets m_secrets;
};
