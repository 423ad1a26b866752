#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Debian's Qt catalogue lacks the file dialog's type names ("Folder" in its
// 类型 column); these are the words the desktop's Chinese file managers use.
class FileTypeNames : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                      int /*n*/) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return QString();
        static const struct {
            const char* english;
            const char* chinese;
        } names[] = {{"Folder", "文件夹"}, {"File Folder", "文件夹"}, {"Drive", "驱动器"},
                     {"Alias", "替身"},    {"Shortcut", "快捷方式"},  {"Unknown", "未知"},
                     {"File", "文件"}};
        for (const auto& name : names)
            if (qstrcmp(source, name.english) == 0) return QString::fromUtf8(name.chinese);
        return QString();
    }
};

}  // namespace

namespace QtTranslations {

int installChinese(QCoreApplication& app) {
    // Dates, numbers and file types (their names come from the MIME database
    // in the default locale's language) follow the interface, not the system.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QCoreApplication::installTranslator(new FileTypeNames(&app));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    int installed = 0;
    // qt_ names the Qt base modules' catalogues; the engine's views have their own.
    for (const char* name : {"qt_zh_CN", "qtwebengine_zh_CN"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(QString::fromLatin1(name), folder) &&
            QCoreApplication::installTranslator(translator))
            ++installed;
        else
            delete translator;
    }
    return installed;
}

}  // namespace QtTranslations
