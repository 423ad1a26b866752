#pragma once

#include <QDialog>

#include "http/ResendRequest.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

// The editor of a logged request before it goes again: method, address,
// headers, and the body as a form's fields, a multipart body's parts (a file
// part by its path) or raw text. Secrets show as *** and are filled with the
// program's current values when it is sent.
class ResendDialog : public QDialog {
    Q_OBJECT

public:
    ResendDialog(ResendRequest request, ResendRequest::Secrets secrets, QWidget* parent);

    QComboBox* Combo_ResendMethod;
    QLineEdit* Text_ResendUrl;
    QTableWidget* Grid_ResendHeaders;
    QPushButton* Cmd_ResendAddHeader;
    QStackedWidget* Stack_ResendBody;
    QTableWidget* Grid_ResendFields;
    QTableWidget* Grid_ResendParts;
    QPlainTextEdit* Text_ResendBody;
    QCheckBox* Check_ResendRaw;          // a form body edited as its raw text
    QCheckBox* Check_ResendSecrets;      // on: the preview shows what goes out, secrets too
    QPlainTextEdit* Text_ResendPreview;  // hidden until asked
    QPushButton* Cmd_ResendSend;

    // The request as the editor holds it now.
    ResendRequest request() const;

private:
    void editRaw(bool raw);
    void preview();

    ResendRequest m_request;
    ResendRequest::Secrets m_secrets;
};
