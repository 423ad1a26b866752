// Writes keys into a settings file through Module_ini, as the program does, for
// the tests that run two writers at once. Exits 1 if any notice was given.
//   settings_writer PATH distinct PREFIX COUNT   PREFIX1..PREFIXCOUNT, each = its number
//   settings_writer PATH repeat KEY COUNT        KEY = 1, 2, ... COUNT, one write each
#include "settings/Module_ini.h"
#include "settings/SettingsNotices.h"

#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PATH distinct|repeat NAME COUNT\n", argv[0]);
        return 2;
    }
    Module_ini::SetSettingsPath(QString::fromLocal8Bit(argv[1]));
    const bool repeat = std::strcmp(argv[2], "repeat") == 0;
    const QString name = QString::fromLocal8Bit(argv[3]);
    const int count = std::atoi(argv[4]);
    int notices = 0;
    SettingsNotices told;
    told.setHandler([&notices](const QString& text) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        ++notices;
    });
    for (int i = 1; i <= count; ++i) {
        const QString key = repeat ? name : name + QString::number(i);
        Module_ini::WriteIniValue(QStringLiteral("Quillo"), key, QString::number(i), &told);
    }
    return notices == 0 ? 0 : 1;
}
