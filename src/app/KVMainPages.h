#pragma once
// The pages of the main window and what the window lends each of them. The window (TForm1)
// assembles the pages and owns the commands; a page builds its controls, binds its tool buttons
// to the window's commands and does its own work.

#include "app/KVDocument.h"
#include "app/KVServices.h"

#include <cstdint>
#include <functional>
#include <initializer_list>

class QAction;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QString;
class QToolButton;
class QWidget;

namespace kv {

// The tabs of the main window, left to right.
enum TMainPage : uint8_t {
    mpDEM,     // "DEM Reader": the map (TDEMPage)
    mpTopo,    // "Topo Editor": the selection as contours (TTopoSheet)
    mpModel,   // "3D Model Editor": the terrain in the viewer (TModelPage)
    mpOverlay, // "Overlay Editor": a picture under the contours (TOverlayPage)
};

// Makes one of the window's tool buttons (bound to its command) on a parent.
using TToolButtonMaker = std::function<QToolButton*(QWidget* parent, const char* command)>;

struct TPageHost {
    TAppServices Services;
    TDocument* Document = nullptr;
    QWidget* DialogParent = nullptr; // the window: the pages' dialogs are its children
    TToolButtonMaker ToolButton;
    std::function<QAction*(const char* name)> Command; // the window's command of that name
    std::function<void(TMainPage page)> ShowPage;
    std::function<void(int context)> ShowHelp;
    std::function<void()> CommandsChanged;               // what the commands need changed: enable them anew
    std::function<void(const QString& text)> ShowStatus; // the window's status line: short notices
    QProgressBar* ProgressBar = nullptr;                 // the window's progress bar, under the pages
};

// A label named `name` (unnamed when empty) on a page.
QLabel* PageLabel(QWidget* parent, const char* name, const QString& text);
QLabel* PageLabel(QWidget* parent, const char* name);

// A row of readouts: a caption followed by its value labels.
void AddReadout(QHBoxLayout* row, QWidget* parent, const char* caption, std::initializer_list<const char*> names);

} // namespace kv
