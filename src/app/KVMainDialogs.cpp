/*
 * Creates the window's page-less dialogs once, as children of the given parent, and shows the
 * environment and merge dialogs through the services' RunDialog. Accepting the environment dialog
 * writes its units into the shared document and then runs the unitsChanged callback.
 */
#include "app/KVMainDialogs.h"

#include "app/KVDEMMergeDlg.h"
#include "app/KVEnvironDlg.h"
#include "app/KVHelp.h"

#include <QDialog>

namespace kv {

TMainDialogs::TMainDialogs(QWidget* parent, TAppServices services, TDocument& document,
                           std::function<void()> unitsChanged)
    : Services_(std::move(services)), Document_(document), UnitsChanged_(std::move(unitsChanged))
{
    // Both dialogs get this lambda, so their help buttons end in ShowHelp, where an error is shown
    // rather than thrown.
    const auto showHelp = [this](int context) { ShowHelp(context); };
    EnvironDlg_ = new TEnvironDlg(parent, showHelp);
    MergeDlg_ = new TMergeDlg(parent, Services_, showHelp);
    HelpWindow_ = new THelpWindow(parent);
}

void TMainDialogs::ShowEnvironmentOptions()
{
    EnvironDlg_->SetUnits(Document_.Units());
    // Cancel leaves the document's units as they were and skips the callback.
    if (Services_.RunDialog(*EnvironDlg_) != QDialog::Accepted)
        return;
    Document_.SetUnits(EnvironDlg_->Units());
    if (UnitsChanged_)
        UnitsChanged_();
}

void TMainDialogs::ShowMerge()
{
    Services_.RunDialog(*MergeDlg_);
}

void TMainDialogs::ShowHelp(int context)
{
    RunCommand(Services_.Messages, [&] { HelpWindow_->ShowContext(context); });
}

} // namespace kv
