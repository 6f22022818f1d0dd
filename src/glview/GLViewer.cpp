/*
 * Drives the scene's OpenGL view. initializeGL hooks the context's destruction and sets the
 * projection, lights and depth test. Each paint clears, lights and fogs the frame, walks the base
 * frame's tree to pick the objects to draw, and draws each one inside a pushed attribute set. It
 * then frees the context resources of objects that left the scene and times the frame. Mouse
 * events become shift-state flags, passed on as signals.
 */
#include "glview/GLViewer.h"

#include "glview/GLObjectDraw.h"
#include "glview/GLTextureDraw.h"
#include "platform/ScopeExit.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kv {

// Set as Qt's default, so it holds for every OpenGL widget made afterwards; the compatibility
// profile keeps the fixed-function calls used below.
void SetDefaultSurfaceFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
}

// The viewer.

TGLViewer::TGLViewer(QWidget* parent) : QOpenGLWidget(parent)
{
    setObjectName(QStringLiteral("GLViewer"));
    // The base frame starts with one string, one mesh and one lines object; that mesh is what
    // FirstMesh returns and the default figure fills.
    Lights_[0].Enabled = true;
    BaseFrame_.SetName("BaseFrame");
    BaseFrame_.Strings().Items(BaseFrame_.Strings().NewString())->SetName("BaseString");
    BaseFrame_.Meshes().NewMesh()->SetName("BaseMesh");
    BaseFrame_.Lines().Items(BaseFrame_.Lines().NewLines())->SetName("BaseLines");
    BaseFrame_.OnChange = [this](TGLObject*) { ObjectsChanged(); };
    Clock_.start();
}

TGLViewer::~TGLViewer()
{
    // Cleared so that no later change below the base frame calls back into this viewer.
    BaseFrame_.OnChange = nullptr;
    // The context outlives this object's members: it must not call back into them.
    QObject::disconnect(ContextGone_);
    // Freed only while a context exists, and with it made current, since GL deletions act on the
    // current context.
    if (ContextCreated_ && context()) {
        makeCurrent();
        FreeContextResources();
        doneCurrent();
    }
}

void TGLViewer::ObjectsChanged()
{
    emit ObjectChange();
    emit Change();
}

void TGLViewer::FreeContextResources()
{
    // The background picture is drawn from client memory; the context holds the object textures,
    // the glyph lists of 3D text and the meshes' buffer objects.
    const std::vector<TGLObject*> objects = SceneObjects();
    // Textures and text lists are told which objects own their resources; mesh buffers are all
    // deleted.
    Textures_.FreeAll(objects);
    TextLists_.FreeAll(objects);
    MeshBuffers_.FreeAll();
}

void TGLViewer::SetShowDefaultScene(bool show)
{
    // An unchanged value neither rebuilds the figure nor schedules a repaint.
    if (ShowDefaultScene_ == show)
        return;
    ShowDefaultScene_ = show;
    RebuildDefaultScene();
    update();
}

void TGLViewer::SetSceneType(TSceneType type)
{
    if (SceneType_ == type)
        return;
    SceneType_ = type;
    RebuildDefaultScene();
    update();
}

void TGLViewer::SetFog(const TGLFog& fog)
{
    Fog_ = fog;
    update();
}

void TGLViewer::SetScreenColor(uint32_t color)
{
    if (ScreenColor_ == color)
        return;
    ScreenColor_ = color;
    update();
}

void TGLViewer::SetWireFrameLight(bool on)
{
    if (WireFrameLight_ == on)
        return;
    WireFrameLight_ = on;
    update();
}

void TGLViewer::SetNormalAmbient(const Float4& ambient)
{
    if (NormalAmbient_ == ambient)
        return;
    NormalAmbient_ = ambient;
    update();
}

TGLMesh* TGLViewer::FirstMesh() const
{
    return BaseFrame_.Meshes().Count() > 0 ? BaseFrame_.Meshes().Mesh(0) : nullptr;
}

double TGLViewer::FitScale() const
{
    // Both corners start as default vectors and only widen, so the box keeps that starting point;
    // hidden objects do not count.
    Vector3D low;
    Vector3D high;
    for (const TFrameItem& item : BaseFrame_.AllObjects()) {
        if (!item.Object->Visible)
            continue;
        low = VectorMin(low, item.Object->GetExtentMin());
        high = VectorMax(high, item.Object->GetExtentMax());
    }
    // The view size is kept in hundreds of pixels; times 100 and rounded it rebuilds the frustum
    // ApplyProjection set, e.g. 6.4 gives 640.
    const TViewFrustum frustum =
        ViewFrustum(static_cast<int>(std::lround(ViewWidth_ * 100)), static_cast<int>(std::lround(ViewHeight_ * 100)));
    return FitToViewScale(frustum, MatrixMultiply(BaseFrame_.LocalMatrix(), Camera_.LookAtMatrix()), low, high);
}

void TGLViewer::ScaleVisibleObjects(double s)
{
    for (const TFrameItem& item : BaseFrame_.AllObjects()) {
        if (!item.Object->Visible)
            continue;
        item.Object->ResetPose();
        item.Object->SetScale(s);
    }
    update();
}

void TGLViewer::FitToView()
{
    ScaleVisibleObjects(FitScale());
}

void TGLViewer::ViewFrom(TViewDirection direction)
{
    // Reset and pitched before fitting, because FitScale measures the objects through the base
    // frame's present pose.
    BaseFrame_.Reset();
    BaseFrame_.RotateBy(ViewPitchDegrees(direction), 0, 0);
    FitToView();
}

void TGLViewer::RebuildDefaultScene()
{
    TGLMesh* mesh = FirstMesh();
    if (!mesh)
        return;
    // The mesh is emptied in any case; only with the default scene shown are strings cleared and
    // the test figure built.
    mesh->ResetAll();
    if (ShowDefaultScene_) {
        BaseFrame_.Strings().Clear();
        BuildTestFigure(*mesh, SceneType_);
    }
    mesh->ResetPose();
}

// Context, projection and rendering.

void TGLViewer::initializeGL()
{
    // initializeGL can run again for a new context, so the old connection is dropped before the
    // new one is hooked.
    QObject::disconnect(ContextGone_);
    // Frees this context's resources while it still exists and marks the viewer context-less, so
    // the destructor does not free them again.
    ContextGone_ = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        FreeContextResources();
        doneCurrent();
        ContextCreated_ = false;
    });
    ContextCreated_ = true;
    // Set here as well as in resizeGL, so the first frame already has the view size FitToView
    // needs.
    ApplyProjection(width(), height());
    Lights_.Reset();
    NormalAmbient_ = {0.1f, 0.1f, 0.1f, 0.1f};
    glEnable(GL_DEPTH_TEST);
    // Only the figure is rebuilt: a scene loaded before the context existed stays as it is.
    if (ShowDefaultScene_)
        RebuildDefaultScene();
    emit WindowCreated();
}

void TGLViewer::ApplyProjection(int w, int h)
{
    // A 640x480 widget gives 6.4 and 4.8. The viewport is in device pixels (1280x960 at ratio 2),
    // the frustum in logical ones.
    ViewWidth_ = w / 100.0;
    ViewHeight_ = h / 100.0;
    const qreal ratio = devicePixelRatioF();
    glViewport(0, 0, static_cast<GLsizei>(w * ratio), static_cast<GLsizei>(h * ratio));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const TViewFrustum f = ViewFrustum(w, h);
    glFrustum(f.Left, f.Right, f.Bottom, f.Top, f.Near, f.Far);
    glMatrixMode(GL_MODELVIEW);
}

void TGLViewer::resizeGL(int w, int h)
{
    ApplyProjection(w, h);
}

void TGLViewer::paintGL()
{
    // A render that would start inside another one (an event loop run from a handler of a
    // render's signal) is skipped.
    if (!RenderEnabled_ || Painting_)
        return;
    Painting_ = true;
    const TScopeExit painted([this] { Painting_ = false; });
    Render();
}

void TGLViewer::Render()
{
    if (QCoreApplication::closingDown())
        return;
    const auto start = static_cast<uint32_t>(Clock_.nsecsElapsed() / 1000);
    glMatrixMode(GL_MODELVIEW);
    const Float4 clear = ColorToFloat4(ScreenColor_);
    glClearColor(clear.r, clear.g, clear.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_NORMALIZE);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHTING);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, Float4ToArray(WireFrameLight_ ? WireFrameAmbient_ : NormalAmbient_).data());
    Lights_.Apply();
    ApplyFog(Fog_);
    emit DisplayChanging();
    // Drawn under an identity model-view, before the camera is loaded.
    if (BackTexture_.Enabled) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        DrawBackTexture(BackTexture_);
    }
    glLoadIdentity();
    gluLookAt(Camera_.Eye.x, Camera_.Eye.y, Camera_.Eye.z, Camera_.Center.x, Camera_.Center.y, Camera_.Center.z,
              Camera_.Up.x, Camera_.Up.y, Camera_.Up.z);
    // Read back as ApplyProjection set it; each mesh builds its culling frustum from it.
    Matrix4x4 projection;
    glGetDoublev(GL_PROJECTION_MATRIX, projection.Data());
    // Items of hidden frames and hidden items only have their matrices recorded.
    std::vector<TGLObject*> drawn;
    BaseFrame_.ApplyTree(Camera_.LookAtMatrix(), [&drawn](const TFrameDrawItem& item) {
        if (item.Draw)
            drawn.push_back(item.Object);
    });
    for (TGLObject* object : drawn)
        DrawObject(*object, projection);
    glLoadMatrixd(BaseFrame_.ModelMatrix.Data());
    // Names and lists of objects that left the scene.
    const std::vector<TGLObject*> objects = SceneObjects();
    Textures_.Collect(objects);
    TextLists_.Collect(objects);
    MeshBuffers_.Collect(objects);
    // Qt swaps the buffers after paintGL returns; finishing here makes the frame time cover the
    // drawing itself, which Mesa would otherwise still be doing behind our back.
    glFinish();
    const auto end = static_cast<uint32_t>(Clock_.nsecsElapsed() / 1000);
    FrameTime_ = FrameTimeSeconds(start, end);
    // A zero frame time gives an FPS of 0 instead of a division by zero.
    FPS_ = FrameTime_ > 0 ? 1 / FrameTime_ : 0;
    ++FrameCount_;
    emit Change();
    emit DisplayChange();
}

void TGLViewer::DrawObject(TGLObject& object, const Matrix4x4& projection)
{
    // Non-renderers are skipped; a renderer that is no mesh, lines or 3D text only has its state
    // and texture applied.
    auto* renderer = dynamic_cast<TGLRenderer*>(&object);
    if (!renderer)
        return;
    // Every attribute is pushed so one object's blend, lighting, material and texture settings do
    // not reach the next.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    TGLObjectTexture* texture = renderer->Texture && renderer->Texture->Enabled ? renderer->Texture.get() : nullptr;
    if (texture) {
        // The texture is set up under the parent's matrix, as the frame holding the object has it.
        glLoadMatrixd(renderer->ParentMatrix.Data());
        Textures_.Enable(*texture);
    }
    ApplyRendererState(*renderer);
    if (auto* mesh = dynamic_cast<TGLMesh*>(renderer))
        DrawMesh(*mesh, projection, DrawIndices_, &MeshBuffers_);
    else if (auto* lines = dynamic_cast<TGLLines*>(renderer))
        DrawLines(*lines, projection);
    else if (auto* text = dynamic_cast<TGL3DString*>(renderer))
        TextLists_.Draw(*text);
    if (texture)
        Textures_.Disable(*texture);
    glPopAttrib();
}

std::vector<TGLObject*> TGLViewer::SceneObjects() const
{
    std::vector<TGLObject*> objects;
    objects.reserve(BaseFrame_.AllObjects().size());
    for (const TFrameItem& item : BaseFrame_.AllObjects())
        objects.push_back(item.Object);
    return objects;
}

// Mouse: the owner navigates the base frame.

namespace {

unsigned ShiftOf(const QMouseEvent* event)
{
    unsigned shift = 0;
    const Qt::KeyboardModifiers keys = event->modifiers();
    const Qt::MouseButtons buttons = event->buttons();
    if (keys & Qt::ShiftModifier)
        shift |= ssShift;
    if (keys & Qt::AltModifier)
        shift |= ssAlt;
    if (keys & Qt::ControlModifier)
        shift |= ssCtrl;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

} // namespace

void TGLViewer::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit MousePressed(p.x(), p.y(), ShiftOf(event));
}

void TGLViewer::mouseMoveEvent(QMouseEvent* event)
{
    const unsigned shift = ShiftOf(event);
    // A move with no button or modifier held is not reported.
    if (shift == 0)
        return;
    const QPoint p = event->position().toPoint();
    emit MouseMoved(p.x(), p.y(), shift);
}

} // namespace kv
