#pragma once

#include <QByteArrayView>

// What every program with browser views does around its QApplication.
namespace BrowserEngineStart {

// Before QApplication: the engine's sandbox cannot start as root (CI,
// containers), and the views share one GL context group.
void beforeApplication();

// After QApplication, before the first view. Where GL itself rasterizes on the
// CPU (or there is none), composing the window through it costs a full-window
// upload for every frame of every view; the views paint in software instead.
void chooseSceneBackend();

// The GL_RENDERER names of implementations that rasterize on the CPU.
bool rasterizesOnCpu(QByteArrayView renderer);

}  // namespace BrowserEngineStart
