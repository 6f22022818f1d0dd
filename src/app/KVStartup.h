#pragma once
// The program's start: its command line, the application object that keeps errors out of
// Qt's event loop, and the run itself (also the --screenshot run).

#include "app/KVMainPages.h"
#include "platform/Rect.h"

#include <QApplication>
#include <QStringList>

#include <optional>
#include <string>

namespace kv {

// korvela3d [FILE]  or
// korvela3d --screenshot OUT.png [--page dem|topo|3d|overlay] [--box L,T,R,B] [--overlay IMAGE]
//           [--track GPX] [FILE]
struct TCommandLine {
    QString File;       // opened at the first activation
    QString Screenshot; // when set: open FILE, save a picture of the window there, exit
    // The page the picture shows.
    TMainPage Page = mpDEM;
    // The map selection (map pixels) that "Edit" copies into the topo editor for --page topo
    // and overlay (the whole map when not given); for --page 3d and overlay "Convert 3D" then
    // converts it with the conversion dialog's values.
    std::optional<TRect> Box;
    // For --page overlay: the picture loaded into the "Overlay Editor" and fitted to the grid;
    // for --page 3d also draped over the converted terrain.
    QString Overlay;
    // A GPX file added with "Add GPS Track..." once FILE is open, before the page's steps.
    QString Track;
};

// "L,T,R,B" as four whole numbers; throws EKorvelaError naming `option` otherwise.
TRect ParseBox(const std::string& text, const std::string& option);

// The arguments after the program name. Throws EKorvelaError on an unknown option, a
// --screenshot without its file, a --page other than "dem", "topo", "3d" or "overlay", a malformed
// --box, or an --overlay or --track without its file.
TCommandLine ParseCommandLine(const QStringList& arguments);

// A QApplication whose event delivery shows any escaping exception in a message box instead
// of letting it unwind through Qt.
class TKVApplication : public QApplication {
public:
    TKVApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Builds the main window over the user's settings and runs it; returns the exit code. A
// screenshot run fails (exit code 1, the reason on stderr) when its file is missing, is not a
// regular file or not one the command line opens, when any step reports an error (a file the
// reader refuses), or when the picture cannot be written; it writes no picture then. Throws
// EKorvelaError when the picture's place or the file is refused before the window is made.
int RunProgram(const TCommandLine& commandLine);

// Prints a message of a run without a user on stderr, one line per line of the text, control
// characters and bidirectional controls escaped.
void PrintUnattended(const QString& text);

} // namespace kv
