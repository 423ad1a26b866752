#pragma once

#include <QString>
#include <QStringList>

// The API catalogue file as a list of lines, in file order.
namespace CatalogueFile {

// The file read as narrow text and split by splitLines. Whether the file exists
// is the caller's question (IsFileExist); a path that cannot be opened or read
// throws CatalogueError naming the file.
QStringList readLines(const QString& path);

// Lines ended by LF or CRLF; a lone CR stays inside its line, empty lines are
// kept, a final terminator does not start a further line, "" gives no lines.
QStringList splitLines(const QString& text);

}  // namespace CatalogueFile
