#pragma once
// "Terrain Mesh Conversion Settings": the conversion's settings and what they will build (sizes,
// memory required, available memory). A form only: the main window runs the conversion. The
// dialog keeps its last values while the program runs.
//
// The mesh is the even grid (thinned to "Maximum Polygons") or adaptive (refined until no cell is
// farther than "Maximum Error" from it, in working units against the grid, before exaggeration).
// The error's default is half the DEM's vertical resolution; it stays the user's once changed.
// After an adaptive conversion the dialog shows what it made: triangles and measured errors.

#include "platform/Units.h"
#include "terrain/AdaptiveTerrain.h"
#include "terrain/KVMesh.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace kv {

class TTrnMeshDlg : public QDialog {
    Q_OBJECT

public:
    explicit TTrnMeshDlg(QWidget* parent);

    // The grid the information panels describe, and the memory the machine has free.
    void SetGrid(int32_t cols, int32_t rows, double availableBytes);
    TTerrainSettings Settings() const;
    void SetSettings(const TTerrainSettings& settings);
    // The figures the panels show now.
    const TMeshInformation& Information() const { return Information_; }

    // "Adaptive" chosen, and its maximum error in working units.
    bool Adaptive() const;
    void SetAdaptive(bool adaptive);
    double MaxError() const;
    // The units of the error and its default (working units); the default takes the field until
    // the user has changed it.
    void SetErrorUnits(const TUnits& units, double defaultError);
    // What the last adaptive conversion made, shown in "AdaptiveResultDis".
    void SetAdaptiveResult(const TAdaptiveTerrainResult& result, const TUnits& units);

signals:
    void HelpClicked();

private:
    void RefreshInformation();
    void RefreshChoice();

    QRadioButton* EvenRadio_ = nullptr;
    QRadioButton* AdaptiveRadio_ = nullptr;
    QDoubleSpinBox* MaxErrorSpin_ = nullptr;
    QLabel* AdaptiveResult_ = nullptr;
    QGroupBox* Panels_ = nullptr;
    bool MaxErrorChosen_ = false;
    bool SettingMaxError_ = false;
    QDoubleSpinBox* MagSpin_ = nullptr;
    QSpinBox* SqrLimitSpin_ = nullptr;
    QCheckBox* DrawBaseChk_ = nullptr;
    QSpinBox* HeightSpin_ = nullptr;
    QLabel* MessDis_ = nullptr;
    int32_t Cols_ = 0;
    int32_t Rows_ = 0;
    double AvailableBytes_ = 0;
    TMeshInformation Information_;
};

} // namespace kv
