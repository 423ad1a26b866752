/*
 * Sets up the process for browser views in two steps, one on each side of the application object's
 * construction. The second probes OpenGL with a throwaway context and picks the scene graph's
 * backend from the renderer's name.
 */
#include "app/BrowserEngineStart.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace BrowserEngineStart {

void beforeApplication() {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool rasterizesOnCpu(QByteArrayView renderer) {
    static constexpr QByteArrayView kSoftware[] = {"llvmpipe", "softpipe", "software rasterizer",
                                                   "swiftshader"};
    // Lowered because the list is in lower case and contains() minds case: "llvmpipe (LLVM ...)"
    // matches by its first word.
    const QByteArray name = renderer.toByteArray().toLower();
    for (const QByteArrayView software : kSoftware) {
        if (name.contains(software)) return true;
    }
    return false;
}

void chooseSceneBackend() {
    // Stays true when no context can be created or made current, so each such failure ends in
    // software painting.
    bool onCpu = true;
    QOpenGLContext context;
    if (context.create()) {
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        if (context.makeCurrent(&surface)) {
            const GLubyte* name = context.functions()->glGetString(GL_RENDERER);
            onCpu = !name || rasterizesOnCpu(reinterpret_cast<const char*>(name));
            context.doneCurrent();
        }
    }
    if (onCpu) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

}  // namespace BrowserEngineStart
