#pragma once

#include <functional>

class Form_Quillo;

// The program's start-up from main() to the event loop: the browser engine's
// settings before the application object, the scene backend after it, Qt's
// Chinese catalogues, the window, its show. The program and the start-up
// benchmark both run this, so the benchmark measures what users start.
namespace ProgramStart {

// beforeShow, when given, sees the built window before its first show.
int run(int argc, char* argv[], const std::function<void(Form_Quillo&)>& beforeShow = {});

}  // namespace ProgramStart
