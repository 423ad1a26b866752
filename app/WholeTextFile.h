#pragma once

#include <QString>
#include <QStringView>
#include <functional>

class FileChooser;
class MessageSink;
class QMenu;
class QObject;

// The whole text of a box, to the clipboard or to a file of the user's choice.
namespace WholeTextFile {

inline constexpr QStringView CopyCaption = u"复制全文";
inline constexpr QStringView SaveCaption = u"将全文保存到文件…";

// Asks for a path through the save dialog and writes the text there as UTF-8,
// all or nothing; a failure is told through messages. False when cancelled or failed.
bool save(FileChooser& files, MessageSink& messages, const QString& text);

// Writes text to path as UTF-8 through a temporary file; the error text for a
// person, or the empty text when written.
QString write(const QString& path, const QString& text);

// The two actions ("复制全文", "将全文保存到文件…") at the end of a box's menu.
void addActions(QMenu* menu, QObject* context, const std::function<void()>& copy,
                const std::function<void()>& save);

}  // namespace WholeTextFile
