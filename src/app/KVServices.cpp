/*
 * Builds the desktop forms of the program's services: file choosers, message boxes, a run of a
 * dialog and a colour chooser, each lambda holding the parent window it opens over. Message boxes
 * take their title from that window. CurrentExceptionText turns the exception being handled into a
 * message, and RunCommand uses it so that a failing command is reported and returns false rather
 * than throwing.
 */
#include "app/KVServices.h"

#include "platform/KVError.h"

#include <QColor>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <new>

namespace kv {

namespace {

// A parent whose window has an empty title, or no parent at all, gives the program's name instead.
QString BoxTitle(const QWidget* parent)
{
    return parent && !parent->window()->windowTitle().isEmpty() ? parent->window()->windowTitle()
                                                                : QStringLiteral("Korvela3D");
}

QString RunFileDialog(QWidget* parent, const TFileRequest& request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, request.Title, request.Folder, request.Filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.DefaultExtension);
    // A name with a wildcard, such as "*.txml", is only a pattern, so no file is preselected for
    // it.
    if (!request.FileName.isEmpty() && !request.FileName.contains(QLatin1Char('*')))
        dialog.selectFile(request.FileName);
    // Cancelling, or accepting with nothing chosen, returns an empty string, which callers take as
    // cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

TAppServices DesktopServices(QWidget* parent)
{
    TAppServices services;
    services.Files.OpenFile = [parent](const TFileRequest& request) {
        return RunFileDialog(parent, request, QFileDialog::AcceptOpen);
    };
    services.Files.SaveFile = [parent](const TFileRequest& request) {
        return RunFileDialog(parent, request, QFileDialog::AcceptSave);
    };
    services.Messages.Information = [parent](const QString& text) {
        QMessageBox::information(parent, BoxTitle(parent), text);
    };
    services.Messages.Error = [parent](const QString& text) { QMessageBox::critical(parent, BoxTitle(parent), text); };
    services.Messages.Confirm = [parent](const QString& question) {
        return QMessageBox::question(parent, BoxTitle(parent), question, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    services.RunDialog = [](QDialog& dialog) { return dialog.exec(); };
    // The colour is packed with red in the low byte: 0x00FF8000 opens as red 0, green 0x80, blue
    // 0xFF. A cancelled dialog leaves `color` as it was and returns false.
    services.ChooseColor = [parent](uint32_t& color) {
        const QColor chosen = QColorDialog::getColor(
            QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)), parent);
        if (!chosen.isValid())
            return false;
        color = uint32_t(chosen.red()) | uint32_t(chosen.green()) << 8 | uint32_t(chosen.blue()) << 16;
        return true;
    };
    return services;
}

// Call this only inside a catch block: the bare `throw;` rethrows the exception being handled so
// it can be sorted by type.
QString CurrentExceptionText()
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory.");
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}

bool RunCommand(const TMessageSink& messages, const std::function<void()>& command) noexcept
{
    try {
        command();
        return true;
    } catch (...) {
        const QString text = CurrentExceptionText();
        // This function is noexcept, so an exception thrown while reporting would end the program;
        // it is swallowed here instead.
        try {
            if (messages.Error)
                messages.Error(text);
            else
                std::fprintf(stderr, "%s\n", qPrintable(text));
        } catch (...) {
            // Showing the message failed too; the command is over either way.
        }
        return false;
    }
}

} // namespace kv
