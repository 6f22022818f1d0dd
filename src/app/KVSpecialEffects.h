#pragma once
// The terrain colouring dialog: its buttons colour the terrain mesh's corners by height, its
// faces by slope, or drape a texture ramped by height, taking the colours from two colour bars
// that the user edits on the dialog's two pages (drag a boundary, pick a band's colour, blend
// the bands, or drag one band's colour onto another). The colouring itself lives in
// terrain/TerrainColoring; this class only binds the controls to it and repaints the view.

#include "app/KVServices.h"
#include "platform/Bitmap.h"

#include <QDialog>

#include <functional>

class QLabel;
class QTabWidget;

namespace kv {

class TColorBar;
class TEffectsBarView;
class TGLMesh;

class TTerrainTextureDlg : public QDialog {
    Q_OBJECT

public:
    TTerrainTextureDlg(QWidget* parent, const TAppServices& services);

    // The mesh the buttons act on and how the 3D view repaints.
    void SetTarget(TGLMesh* terrain, std::function<void()> repaint);

    TColorBar& DepthBar();
    TColorBar& SlopeBar();

    // The buttons' actions.
    void ColorDepth();
    void ColorFaces();
    void ColorBySlope();
    void SetColorCount(int mode); // 0 "12", 1 "24", 2 "30"

private:
    QWidget* CreateDepthPage();
    QWidget* CreateSlopePage();
    void ChooseEntryColor(TEffectsBarView* view);
    void RefreshPanels();
    void Repaint();

    const TAppServices& Services_;
    TGLMesh* Terrain_ = nullptr;
    std::function<void()> RepaintView_;
    TBitmap DepthTexture_;
    QTabWidget* Pages_ = nullptr;
    TEffectsBarView* DepthBar_ = nullptr;
    TEffectsBarView* SlopeBar_ = nullptr;
    QLabel* CntDis_ = nullptr;
};

} // namespace kv
