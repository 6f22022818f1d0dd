#include "app/KVStartup.h"

#include "app/KVDEMPage.h"
#include "app/KVMain.h"
#include "app/KVMapView.h"
#include "app/KVModelPage.h"
#include "app/KVOverlayPage.h"
#include "app/KVServices.h"
#include "glview/GLOffscreen.h"
#include "platform/FileIO.h"
#include "platform/KVError.h"
#include "platform/SettingsFolder.h"
#include "platform/TerminalText.h"

#include <QDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace kv {

void PrintUnattended(const QString& text)
{
    // A message box's lines stay lines; nothing else in them reaches the terminal unescaped.
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString& line : lines.split(QLatin1Char('\n')))
        std::fprintf(stderr, "%s\n", TerminalSafe(line.toStdString()).c_str());
}

TRect ParseBox(const std::string& text, const std::string& option)
{
    if (const std::optional<TRect> box = ParseRectText(text))
        return *box;
    throw EKorvelaError(option + " takes four whole numbers L,T,R,B, found \"" + text + "\".");
}

TCommandLine ParseCommandLine(const QStringList& arguments)
{
    TCommandLine commandLine;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--screenshot")) {
            if (i + 1 >= arguments.size())
                throw EKorvelaError("--screenshot needs the name of the picture to write.");
            commandLine.Screenshot = arguments[++i];
        } else if (argument == QLatin1String("--page")) {
            const QString page = i + 1 < arguments.size() ? arguments[++i].toLower() : QString();
            if (page == QLatin1String("dem"))
                commandLine.Page = mpDEM;
            else if (page == QLatin1String("topo"))
                commandLine.Page = mpTopo;
            else if (page == QLatin1String("3d"))
                commandLine.Page = mpModel;
            else if (page == QLatin1String("overlay"))
                commandLine.Page = mpOverlay;
            else
                throw EKorvelaError("--page takes \"dem\", \"topo\", \"3d\" or \"overlay\", found \"" +
                                    page.toStdString() + "\".");
        } else if (argument == QLatin1String("--box")) {
            if (i + 1 >= arguments.size())
                throw EKorvelaError("--box needs the selection as L,T,R,B.");
            commandLine.Box = ParseBox(arguments[++i].toStdString(), "--box");
        } else if (argument == QLatin1String("--overlay")) {
            if (i + 1 >= arguments.size())
                throw EKorvelaError("--overlay needs the picture to load into the Overlay Editor.");
            commandLine.Overlay = arguments[++i];
        } else if (argument == QLatin1String("--track")) {
            if (i + 1 >= arguments.size())
                throw EKorvelaError("--track needs the GPX file whose tracks are drawn.");
            commandLine.Track = arguments[++i];
        } else if (argument.startsWith(QLatin1String("--"))) {
            throw EKorvelaError(
                "Unknown option " + argument.toStdString() +
                "; the program takes [--screenshot OUT.png [--page dem|topo|3d|overlay] [--box L,T,R,B] "
                "[--overlay IMAGE] [--track GPX]] [FILE].");
        } else if (commandLine.File.isEmpty()) {
            commandLine.File = argument;
        }
    }
    return commandLine;
}

TKVApplication::TKVApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Korvela3D"));
}

bool TKVApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const QString text = CurrentExceptionText();
        PrintUnattended(text);
        QMessageBox::critical(activeWindow(), QStringLiteral("Korvela3D"), text);
        return false;
    }
}

namespace {

// A run without a user: dialogs count as confirmed with their current values, messages go
// to the error stream (escaped), file choosers are cancelled. Every error message counts in
// `errors`: a run that met one has not made what it was asked for.
TAppServices UnattendedServices(const std::shared_ptr<int>& errors)
{
    TAppServices services;
    services.Files.OpenFile = [](const TFileRequest&) { return QString(); };
    services.Files.SaveFile = [](const TFileRequest&) { return QString(); };
    const auto print = PrintUnattended;
    services.Messages.Information = print;
    services.Messages.Error = [errors](const QString& text) {
        ++*errors;
        PrintUnattended(text);
    };
    services.Messages.Confirm = [print](const QString& question) {
        print(question);
        return true;
    };
    services.RunDialog = [](QDialog&) { return int(QDialog::Accepted); };
    services.ChooseColor = [](uint32_t&) { return false; };
    return services;
}

// The steps a user takes before the picture of `commandLine.Page`: the GPS track added; the selection on the map
// and "Edit" for the topo page; then "Convert 3D" for the 3D and overlay pages (on the 3D page
// only with a box: without one it shows its test figure); then the picture loaded and fitted on
// the overlay page, and for the 3D page also applied ("Apply Overlay"). False, with a message,
// when a step fails.
bool PrepareScreenshotPage(TForm1& form, const TCommandLine& commandLine)
{
    const TMainPage page = commandLine.Page;
    const std::optional<TRect>& box = commandLine.Box;
    if (!commandLine.Track.isEmpty()) {
        try {
            form.AddGPSTrack(commandLine.Track);
        } catch (const std::exception& error) {
            PrintUnattended(QString::fromStdString(error.what()));
            return false;
        }
    }
    if (page == mpTopo || (page == mpOverlay && !box)) {
        if (box) {
            form.Document().DemSelection = *box;
            form.DEMPage().DEMImage().OverClipBox().SetRect(*box);
        }
        form.TopoEdit();
        if (page == mpOverlay && !form.TopoDocument().Grid.Empty() &&
            !form.ModelPage().RunConversion(form.TopoDocument())) {
            std::fprintf(stderr, "The map could not be converted.\n");
            return false;
        }
    } else if ((page == mpModel || page == mpOverlay) && box) {
        if (!form.ConvertSelection(*box)) {
            std::fprintf(stderr, "The box could not be converted.\n");
            return false;
        }
    }
    if ((page == mpModel || page == mpOverlay) && !commandLine.Overlay.isEmpty()) {
        try {
            form.OverlayPage().LoadOverlayFile(commandLine.Overlay, true);
            if (page == mpModel)
                form.OverlayPage().ApplyOverlayToTerrain();
        } catch (const std::exception& error) {
            PrintUnattended(QString::fromStdString(error.what()));
            return false;
        }
    }
    return true;
}

// The screenshot run's file must be there and be one the program opens from its command line
// (a window without it would be no picture of it), and the picture's place must take it:
// checked before the window is made.
void CheckScreenshotFiles(const TCommandLine& commandLine)
{
    CheckWritablePlace(commandLine.Screenshot.toStdString());
    if (commandLine.File.isEmpty())
        return;
    const std::filesystem::path file = commandLine.File.toStdString();
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        throw EKorvelaError(CannotOpenMessage(file) + ": " + std::strerror(errno));
    RefuseIrregularFile(file);
    if (CommandLineKind(file) == ckNone)
        throw EKorvelaError(CannotOpenMessage(file) +
                            ": the program opens .dem, .ddf, .txml and .x files named on its command line, and the "
                            "rasters .tif, .tiff, .hgt and .asc");
}

int SaveScreenshot(TForm1& form, const TCommandLine& commandLine, const int& errors)
{
    // Opening a file makes its folder the working folder: a relative name means the folder
    // the program was started in.
    const QString fileName = QFileInfo(commandLine.Screenshot).absoluteFilePath();
    TCommandLine steps = commandLine;
    if (!steps.Overlay.isEmpty())
        steps.Overlay = QFileInfo(steps.Overlay).absoluteFilePath();
    if (!steps.Track.isEmpty())
        steps.Track = QFileInfo(steps.Track).absoluteFilePath();
    form.FirstActivate();
    if (!form.WaitForOpen(10 * 60 * 1000)) {
        std::fprintf(stderr, "The file took too long to open.\n");
        return 1;
    }
    // A file that could not be read has said why; the window would show nothing of it.
    if (errors > 0 || !PrepareScreenshotPage(form, steps))
        return 1;
    form.ShowPage(commandLine.Page);
    // Two rounds of events let the window lay out and paint what the open changed.
    QApplication::processEvents();
    QApplication::processEvents();
    if (errors > 0)
        return 1;
    try {
        SavePNG(form.grab().toImage(), fileName.toStdString());
    } catch (const EKorvelaError& error) {
        PrintUnattended(QString::fromStdString(error.what()));
        return 1;
    }
    return 0;
}

} // namespace

int RunProgram(const TCommandLine& commandLine)
{
    TMainOptions options;
    options.SettingsFolder = SettingsFolder();
    options.CommandLineFile = commandLine.File;
    const auto errors = std::make_shared<int>(0);
    if (!commandLine.Screenshot.isEmpty()) {
        CheckScreenshotFiles(commandLine);
        options.Services = UnattendedServices(errors);
    }
    TForm1 form(std::move(options));
    form.show();
    if (!commandLine.Screenshot.isEmpty())
        return SaveScreenshot(form, commandLine, *errors);
    return QApplication::exec();
}

} // namespace kv
