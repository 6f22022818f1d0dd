/*
 * Makes a hidden viewer, runs Qt's events until its first frame has made an OpenGL context, then
 * reads frames back as RGB32 images; a display check and a PNG writer serve the same renders.
 */
#include "glview/GLOffscreen.h"

#include "imaging/PNGWriter.h"
#include "platform/FileIO.h"
#include "platform/KVError.h"
#include "platform/gui/QtBitmap.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>

namespace kv {

TOffscreenView::TOffscreenView(int width, int height) : Viewer_(std::make_unique<TGLViewer>())
{
    Viewer_->setAttribute(Qt::WA_DontShowOnScreen);
    Viewer_->setFixedSize(width, height);
    Viewer_->show();
    // The first frame makes the context and sets the view size that FitToView works from.
    QElapsedTimer clock;
    clock.start();
    // Each pass runs events for up to 50 ms and, while there is still no context, asks for a frame
    // to force one; after 20 seconds the constructor throws.
    while (!Viewer_->ContextCreated() && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!Viewer_->ContextCreated())
            Viewer_->grabFramebuffer();
    }
    if (!Viewer_->ContextCreated())
        throw EKorvelaError("Cannot draw the scene: no OpenGL context could be made on this display.");
}

TOffscreenView::~TOffscreenView() = default;

QImage TOffscreenView::Grab()
{
    return Viewer_->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

bool DisplayAvailable()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

void SavePNG(const QImage& image, const std::filesystem::path& fileName)
{
    WriteFileAtomically(fileName, EncodePNG(QImageToBitmap(image)));
}

} // namespace kv
