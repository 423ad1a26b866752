#pragma once

#include <QByteArray>
#include <QString>

// One INI file on disk, read and written one key at a time; nothing is cached,
// so an edit made while the program runs is seen by the next read.
class IniFile {
  public:
    explicit IniFile(QString path);

    // The key's value as it stands in the file (UTF-8 or GB18030), cut to at
    // most maxBytes bytes without cutting a character in two. Empty when the
    // file, section or key is missing, the value is empty, or the file cannot
    // be read.
    QByteArray readValue(const QString& section, const QString& key, qsizetype maxBytes) const;

    // Sets the key (written as UTF-8), creating file, section and key as
    // needed. False when nothing was stored: the file cannot be read or
    // written, or the names or value cannot be written as one line (a line
    // break in the value would start new keys of its own).
    bool writeValue(const QString& section, const QString& key, const QString& value) const;

  private:
    QString m_path;
};
