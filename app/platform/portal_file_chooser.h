#pragma once
// The desktop's own file chooser through the XDG desktop portal on the session bus
// (org.freedesktop.portal.Desktop, interface org.freedesktop.portal.FileChooser): OpenFile with several
// files at once, the given starting folder and one filter, the answer coming as the Response signal of the
// request object the call names. Only on desktops with a D-Bus session (Linux).
#include "platform/file_picker.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin::portal {

// Whether the session bus has the portal running, or can start it on demand. No bus, no answer within a
// second, or an odd answer: false.
QCoro::Task<bool> fileChooserOffered();

struct Pick {
    enum class End { Chosen, Cancelled, Failed };
    End end = End::Failed;
    std::vector<PickedFile> files;  // Chosen: the local files given back
    QString reason;                 // Failed: why, in English, for standard error
};

// Asks the portal for files among `extensions` ("pdf", matched in either case), under the filter named
// `filterName`, starting in `folder`, over the window `parentWindow` ("x11:<id>", or empty).
QCoro::Task<Pick> openFiles(QString parentWindow, QString title, QString filterName, QStringList extensions, QString folder);

}  // namespace tavrin::portal
