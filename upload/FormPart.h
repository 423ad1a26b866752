#pragma once

#include <QList>
#include <QString>

// One part of a multipart form as its caller means it: a text sent whole, or
// a local file sent as it is on disk. Nothing in it is read as a field spec,
// so a "|" in a text or a path is just a character.
struct FormPart {
    enum class Kind { Text, File };

    Kind kind = Kind::Text;
    QString name;
    QString value;        // the text, or the file's path
    QString contentType;  // of a file part

    static FormPart text(const QString& name, const QString& value);
    // The content type follows from the subtype as for a "pic" field spec.
    static FormPart file(const QString& name, const QString& path, const QString& subtype);

    bool operator==(const FormPart&) const = default;
};

using FormParts = QList<FormPart>;
