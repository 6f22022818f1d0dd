/*
 * Implements the image commands. A printer surface passes page size, document start and end, and
 * bitmap copies to a TPrinter. A chooser runs Qt's print dialog with an extra "Fit To Page" tab.
 * GrabRect copies a clipped part of a picture. TImageOutput keeps one grabber per image type. Each
 * command asks the Select Image dialog for a type, raises the main window, and runs that type's
 * grabber. The bitmap then goes to a BMP file, the clipboard or the chosen printer. Errors inside
 * the work go through RunCommand to the message service.
 */
#include "app/KVImageLib.h"

#include "platform/BMPFile.h"
#include "platform/Canvas.h"
#include "platform/KVError.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Printers.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <filesystem>

namespace kv {

TPrinterSurface::TPrinterSurface(std::unique_ptr<TPrinter> printer) : Printer_(std::move(printer)) {}

// Members are destroyed in reverse order of declaration, so QtPrinter_, declared first, outlives
// the TPrinter that draws on it.
TPrinterSurface::TPrinterSurface(std::unique_ptr<TPrinter> printer, std::unique_ptr<QPrinter> qtPrinter)
    : QtPrinter_(std::move(qtPrinter)), Printer_(std::move(printer))
{
}

TPrinterSurface::~TPrinterSurface() = default;

int32_t TPrinterSurface::PageWidth() const
{
    return Printer_->PageWidth();
}

int32_t TPrinterSurface::PageHeight() const
{
    return Printer_->PageHeight();
}

void TPrinterSurface::BeginDoc(const std::string& title)
{
    Printer_->BeginDoc(title);
}

void TPrinterSurface::CopyRect(const TRect& dest, const TBitmap& source, const TRect& sourceRect)
{
    Printer_->Canvas().CopyRect(dest, source, sourceRect, cmSrcCopy);
}

void TPrinterSurface::EndDoc()
{
    Printer_->EndDoc();
}

TPrinterChooser DesktopPrinterChooser(QWidget* parent)
{
    // The flag is shared by every call of the returned chooser, so the box's last answer becomes
    // the next dialog's starting state; it starts true.
    auto fitToPage = std::make_shared<bool>(true);
    return [parent, fitToPage]() -> TPrintChoice {
        auto qtPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(qtPrinter.get(), parent);
        auto* options = new QWidget;
        options->setWindowTitle(QStringLiteral("Picture"));
        auto* fitChk = new QCheckBox(QStringLiteral("Fit To Page"), options);
        fitChk->setObjectName(QStringLiteral("FitToPageChk"));
        fitChk->setChecked(*fitToPage);
        auto* layout = new QVBoxLayout(options);
        layout->addWidget(fitChk);
        layout->addStretch();
        dialog.setOptionTabs({options});
        // On Cancel the default TPrintChoice carries a null Printer, which callers treat as
        // cancelled, and the stored Fit To Page answer stays unchanged.
        if (dialog.exec() != QDialog::Accepted)
            return {};
        *fitToPage = fitChk->isChecked();
        // The TPrinter is built on the QPrinter, and both move into one surface, which keeps the
        // QPrinter alive while the TPrinter uses it.
        auto printer = std::make_unique<TPrinter>(*qtPrinter);
        return {std::make_unique<TPrinterSurface>(std::move(printer), std::move(qtPrinter)), *fitToPage};
    };
}

TBitmap GrabRect(const TBitmap& picture, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Each edge is clamped into the picture. For a 100 x 80 picture with x=90, y=-5, w=30, h=20,
    // this gives left 90 and top 0. The width becomes clamp(30, 0, 10) = 10 and the height 20.
    const int32_t left = std::clamp(x, 0, picture.Width());
    const int32_t top = std::clamp(y, 0, picture.Height());
    const int32_t width = std::clamp(w, 0, picture.Width() - left);
    const int32_t height = std::clamp(h, 0, picture.Height() - top);
    // A box wholly outside the picture, or with zero or negative size, leaves nothing to copy.
    if (width == 0 || height == 0)
        throw EKorvelaError("The page shows no picture to take.");
    // The part is always 24-bit, whatever the source's pixel format.
    TBitmap part(width, height, pf24bit);
    TCanvas canvas(part);
    canvas.CopyRect({0, 0, width, height}, picture, {left, top, left + width, top + height});
    return part;
}

TImageOutput::TImageOutput(QWidget* parent, TAppServices services, TPrinterChooser choosePrinter)
    : Parent_(parent), Services_(std::move(services)), ChoosePrinter_(std::move(choosePrinter)),
      ChooseImageDlg_(new TChooseImageDlg(parent))
{
    // Every type starts disabled; a type is enabled only when SetGrabber gets a non-empty grabber
    // for it.
    for (int type = 0; type < ImageTypeCount; ++type)
        ChooseImageDlg_->SetAvailable(TImageType(type), false);
}

void TImageOutput::SetGrabber(TImageType type, TImageGrabber grabber)
{
    // The dialog's availability follows whether the grabber is empty, so an empty grabber both
    // disables the choice and clears the slot.
    ChooseImageDlg_->SetAvailable(type, bool(grabber));
    Grabbers_[size_t(type)] = std::move(grabber);
}

void TImageOutput::OfferPagePicture(TImageType type, std::function<void()> showPage, std::function<TBitmap()> picture)
{
    if (!picture) {
        SetGrabber(type, {});
        return;
    }
    SetGrabber(type, [showPage = std::move(showPage), picture = std::move(picture)](TImageUse) {
        showPage();
        // Lets the queued repaint of the page that was just shown run before its picture is read.
        QCoreApplication::processEvents();
        return picture();
    });
}

std::optional<TImageType> TImageOutput::ChooseImage()
{
    if (Services_.RunDialog(*ChooseImageDlg_) != QDialog::Accepted)
        return std::nullopt;
    const TImageType type = ChooseImageDlg_->ImageType();
    // The dialog can still return a type that has no grabber; answering nothing stops the command
    // as Cancel would.
    if (!Grabbers_[size_t(type)])
        return std::nullopt; // no page offers a picture at all
    return type;
}

TBitmap TImageOutput::Grab(TImageType type, TImageUse use) const
{
    BringToFront();
    return Grabbers_[size_t(type)](use);
}

void TImageOutput::BringToFront() const
{
    // Without a parent widget there is no window to raise, and the grab goes ahead anyway.
    if (Parent_) {
        Parent_->window()->raise();
        Parent_->window()->activateWindow();
    }
}

bool TImageOutput::SaveImage()
{
    const std::optional<TImageType> type = ChooseImage();
    if (!type)
        return false;
    TFileRequest request;
    request.Title = QStringLiteral("Save Image As BMP");
    request.Filter = QStringLiteral("Bitmap Files (*.BMP *.bmp);;All Files (*)");
    request.DefaultExtension = QStringLiteral("BMP");
    const QString fileName = Services_.Files.SaveFile(request);
    // An empty name means the save dialog was cancelled, and nothing is grabbed.
    if (fileName.isEmpty())
        return false;
    // The picture is grabbed only once a file name is known; RunCommand's result becomes the
    // command's result.
    return RunCommand(Services_.Messages,
                      [&] { SaveBMPFile(std::filesystem::path(fileName.toStdString()), Grab(*type, iuSave)); });
}

bool TImageOutput::CopyImage()
{
    const std::optional<TImageType> type = ChooseImage();
    if (!type)
        return false;
    return RunCommand(Services_.Messages, [&] { PutClipboardBitmap(Grab(*type, iuCopy)); });
}

bool TImageOutput::PrintImage()
{
    const std::optional<TImageType> type = ChooseImage();
    if (!type)
        return false;
    // A cancelled printer dialog returns normally from the lambda, so only reaching its end marks
    // the command as having printed.
    bool printed = false;
    RunCommand(Services_.Messages, [&] {
        // With no chooser set, the empty choice counts as cancelled.
        TPrintChoice choice = ChoosePrinter_ ? ChoosePrinter_() : TPrintChoice{};
        if (!choice.Printer)
            return;
        // The picture is taken only after a printer is chosen, so cancelling grabs nothing.
        const TBitmap picture = Grab(*type, iuPrint);
        PrintBitmap(*choice.Printer, picture, nullptr, choice.FitToPage, choice.FitToPage);
        printed = true;
    });
    return printed;
}

} // namespace kv
