/*
 * Saves a text as UTF-8 through QSaveFile, so the target keeps its old content until commit()
 * succeeds. save() wraps write() with the question for a path and the failure message, while
 * write() itself shows nothing and returns the error text. addActions() builds the menu entries
 * and leaves their work to the given callbacks.
 */
#include "app/WholeTextFile.h"

#include <QDir>
#include <QMenu>
#include <QSaveFile>
#include <algorithm>

#include "app/FileChooser.h"
#include "app/MessageSink.h"

namespace WholeTextFile {

QString write(const QString& path, const QString& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    // In pieces: a 100 MB text need not exist twice as UTF-8.
    constexpr qsizetype piece = 1 << 20;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype n = std::min(piece, text.size() - at);
        // Each piece is encoded on its own, so a surrogate pair must not be split: half a pair
        // would turn into a replacement character. A piece ending on a high surrogate takes one
        // unit more, 1048577 instead of 1048576.
        if (at + n < text.size() && text.at(at + n - 1).isHighSurrogate()) ++n;
        if (file.write(QStringView(text).mid(at, n).toUtf8()) < 0) {
            const QString error = file.errorString();
            file.cancelWriting();
            return error;
        }
        at += n;
    }
    if (!file.commit()) return file.errorString();
    return QString();
}

bool save(FileChooser& files, MessageSink& messages, const QString& text) {
    // The menu caption minus its final ellipsis serves as the dialog title.
    const QString path =
        files.askSave(SaveCaption.chopped(1).toString(),
                      QStringLiteral("文本文件(*.txt);;JSON 文件(*.json);;所有文件(*)"),
                      QDir::home().filePath(QStringLiteral("answer.txt")));
    if (path.isEmpty()) return false;
    const QString error = write(path, text);
    if (error.isEmpty()) return true;
    messages.show(QStringLiteral("无法把全文保存到 %1：%2").arg(path, error),
                  MessageSink::Icon::Warning);
    return false;
}

void addActions(QMenu* menu, QObject* context, const std::function<void()>& copy,
                const std::function<void()>& save) {
    QAction* copyAction = menu->addAction(CopyCaption.toString());
    copyAction->setObjectName(QStringLiteral("copy-whole-text"));
    // With context as receiver, the connection ends when context is destroyed, even if the menu
    // lives on.
    QObject::connect(copyAction, &QAction::triggered, context, copy);
    QAction* saveAction = menu->addAction(SaveCaption.toString());
    saveAction->setObjectName(QStringLiteral("save-whole-text"));
    QObject::connect(saveAction, &QAction::triggered, context, save);
}

}  // namespace WholeTextFile
