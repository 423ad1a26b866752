#pragma once

#include <QString>

// The private folder (0700) where copy as curl writes request bodies, one of
// them with the secrets when the user asks: made under a temporary root, named
// for this program, and marked as in use by a lock on a file inside it for as
// long as the object lives. The object removes it when it goes; a run that was
// killed leaves it behind, and the next one made removes it (see
// removeLeftovers()).
class CurlBodyFolder {
public:
    // Removes the leftovers under root first, then makes this run's folder.
    explicit CurlBodyFolder(const QString& root);
    ~CurlBodyFolder();
    CurlBodyFolder(const CurlBodyFolder&) = delete;
    CurlBodyFolder& operator=(const CurlBodyFolder&) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + u'/' + name; }

    // Removes the folders that earlier runs of this user left under root:
    // only folders of this program's name, owned by this user and locked by
    // no live run, and inside them only regular files. Nothing is followed
    // through a symbolic link. Returns how many folders went.
    static int removeLeftovers(const QString& root);

    static QString namePrefix() { return QStringLiteral("quillo-bench-curl-"); }

private:
    QString m_path;
    int m_lock = -1;
};
