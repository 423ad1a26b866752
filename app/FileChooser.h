#pragma once

#include <QString>

class QWidget;

// The file dialogs: the publish tab's file-open dialog, and the save dialog
// through which a text box writes its whole text. Tests install their own answer.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // filter: name filters joined by ";;" ("gif文件(*.gif);;png文件(*.png)"),
    // the first one active. initialDir may name a folder or a file (then that
    // file is preselected). Returns the chosen path, or the empty text when
    // cancelled.
    virtual QString ask(const QString& title, const QString& filter, const QString& initialDir) = 0;
    // A file to write: suggested names the folder and file proposed. Returns
    // the path chosen (the user confirmed any overwrite), or the empty text
    // when cancelled.
    virtual QString askSave(const QString& title, const QString& filter,
                            const QString& suggested) = 0;
};

class DialogFileChooser : public FileChooser {
public:
    explicit DialogFileChooser(QWidget* parent);
    QString ask(const QString& title, const QString& filter, const QString& initialDir) override;
    QString askSave(const QString& title, const QString& filter, const QString& suggested) override;

private:
    QWidget* m_parent;
};
