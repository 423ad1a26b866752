#pragma once

#include <QObject>
#include <QString>

#include "http/HarWriter.h"

class ExchangeLog;
class FileChooser;
class QAction;
class QMenu;
class QPushButton;
class RequestLogPanel;

// The request log's tools beside copy as curl: compare two selected rows,
// import a curl command as an unsent row, export rows as HAR (all or the
// selected ones, masked unless the user picks the entries with secrets).
// One button with a menu in the panel's row of buttons (the dock must stay
// narrow enough for a small screen); file dialogs go through the window's seam.
class RequestLogTools : public QObject {
    Q_OBJECT

public:
    RequestLogTools(RequestLogPanel& panel, ExchangeLog& log, FileChooser& files);

    QPushButton* Cmd_LogTools;
    QMenu* Menu_LogTools;
    QAction* Act_CompareRows;
    QAction* Act_ImportCurl;
    QMenu* Menu_ExportHar;

    // false, and why in the panel's status label, unless two rows are selected.
    bool compareSelected();
    void openCurlImport();
    bool exportHar(bool selectedOnly, HarWriter::Secrets secrets);

private:
    RequestLogPanel& m_panel;
    ExchangeLog& m_log;
    FileChooser& m_files;
};
