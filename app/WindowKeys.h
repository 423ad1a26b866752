#pragma once

#include <QString>

class Form_Quillo;
class QDockWidget;

// The window's keyboard and its small menu bar: Ctrl+Enter runs the current
// tab's main action ("发布", "测试结果"), F1 the help button, Ctrl+L loads the
// catalogue, Ctrl+Q closes the window, F6 goes between the page and the log. The buttons' tooltips
// name their keys; 帮助 › 关于 tells the program's version.
namespace WindowKeys {
void install(Form_Quillo& window, QDockWidget* logDock);
QString aboutText();
}  // namespace WindowKeys
