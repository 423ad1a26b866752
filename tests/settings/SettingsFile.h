/*
 * Gives each test its own settings path without creating the file, plus helpers that read, write
 * and inspect that file directly, so that results are checked independently of Module_ini.
 */
#pragma once

#include "QtPrinters.h"
#include "settings/Module_ini.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

// A settings file in a fresh temporary folder, set as the program's settings path.
class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("setting.ini"));
        Module_ini::SetSettingsPath(m_path);
    }

    const QString& path() const { return m_path; }
    QString folder() const { return m_dir.path(); }

    void put(const QByteArray& bytes) const {
        QFile file(m_path);
        // A failed assertion in a helper leaves only the helper; the calling test goes on with its
        // next line.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray bytes() const {
        QFile file(m_path);
        // A missing file and an empty one look the same here; exists() tells them apart.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool exists() const { return QFile::exists(m_path); }

    static mode_t modeOf(const QString& path) {
        struct stat st {};
        // The mask drops the file type and keeps the permission bits, so 0100644 gives 0644. A
        // path that cannot be examined gives 0.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

  private:
    QTemporaryDir m_dir;
    QString m_path;
};
