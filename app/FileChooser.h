#pragma once

#include <QString>

class QWidget;

// The file-open dialog of the publish tab. Tests install their own answer.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // filter: name filters joined by ";;" ("gif文件(*.gif);;png文件(*.png)"),
    // the first one active. initialDir may name a folder or a file (then that
    // file is preselected). Returns the chosen path, or the empty text when
    // cancelled.
    virtual QString ask(const QString& title, const QString& filter, const QString& initialDir) = 0;
};

class DialogFileChooser : public FileChooser {
public:
    explicit DialogFileChooser(QWidget* parent);
    QString ask(const QString& title, const QString& filter, const QString& initialDir) override;

private:
    QWidget* m_parent;
};
