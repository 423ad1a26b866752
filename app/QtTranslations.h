#pragma once

class QCoreApplication;

namespace QtTranslations {

// Qt's own texts (file dialog, message box buttons, text boxes' context
// menus, the views' menus) in Simplified Chinese, as the rest of the window
// speaks, from the translations the system ships (Debian:
// qt6-translations-l10n). Returns how many catalogues were installed; the
// texts stay English where none is found.
int installChinese(QCoreApplication& app);

}  // namespace QtTranslations
