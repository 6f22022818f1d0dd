#pragma once
// The window's own dialogs, which belong to no page: "Environment Options" (the working units),
// "Merge DEM Files" and the help window that every dialog's help button opens.

#include "app/KVDocument.h"
#include "app/KVServices.h"

#include <functional>

class QWidget;

namespace kv {

class TEnvironDlg;
class THelpWindow;
class TMergeDlg;

class TMainDialogs {
public:
    // The dialogs are children of `parent` (the window). `unitsChanged` runs after the working
    // units of `document` changed.
    TMainDialogs(QWidget* parent, TAppServices services, TDocument& document, std::function<void()> unitsChanged);

    // "&Environment Options...": the units; after OK the document and the pages take them.
    void ShowEnvironmentOptions();
    // "&Merge DEM Files...".
    void ShowMerge();
    // The help page of a dialog's context; an error is shown, never thrown.
    void ShowHelp(int context);

    TEnvironDlg& EnvironDlg() { return *EnvironDlg_; }
    TMergeDlg& MergeDlg() { return *MergeDlg_; }
    THelpWindow& HelpWindow() { return *HelpWindow_; }

private:
    TAppServices Services_;
    TDocument& Document_;
    std::function<void()> UnitsChanged_;
    TEnvironDlg* EnvironDlg_;
    TMergeDlg* MergeDlg_;
    THelpWindow* HelpWindow_;
};

} // namespace kv
