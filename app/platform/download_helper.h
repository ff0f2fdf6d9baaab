#pragma once
// Writing a downloaded file into the user's folders.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace tavrin {

// A file could not be written: no folder to write into, or the write itself failed.
class FileSaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file name made from data: "/", "\", ":", "*", "?", '"', "<", ">", "|" and control characters become "_".
QString sanitizeFileName(const QString& name);

// The user's downloads folder when it exists, else the documents folder when it exists, else nothing.
QString downloadTargetFolder();

// Writes `bytes` as `fileName` (sanitised) into the downloads folder, or the documents folder when there is
// no downloads folder, replacing a file of that name. The write is atomic and flushed to disk before the
// task completes. Returns the folder's path. Throws FileSaveError when there is no folder or the write fails.
QCoro::Task<QString> saveBytesToDisk(QByteArray bytes, QString fileName);

// What a download to disk gave: its HTTP status, and for a 2xx reply the folder the file was written into.
struct DiskDownload {
    int status = 0;
    QString folder;  // empty when nothing was written
    bool ok() const { return status >= 200 && status < 300; }
};

// Fetches `url` (a file transfer: no token, no redirect, its limit counting from its last progress) straight
// into `fileName` (sanitised) in downloadTargetFolder(), as it arrives: the bytes go to a temporary file in
// that folder, which takes its final name (replacing a file of that name) only once the whole 2xx body is in
// and synced. Any failure, a status that is not 2xx, or a body past `maxBytes` leaves no file of that name
// and no temporary file. Throws FileSaveError when there is no folder or a write fails; TransportError from
// the transfer (no reply, stalled, redirected, past `maxBytes`).
QCoro::Task<DiskDownload> downloadToDisk(QUrl url, QString fileName, qint64 maxBytes);

// The user's downloads folder when it exists, else nothing (no other folder is tried).
QString downloadsFolder();

// The reports' writer: `bytes` as `fileName` (sanitised) into the downloads folder only, replacing a file of
// that name atomically (a failed write leaves the former file as it was, never a truncated one). Gives the
// file's path. Fails with ScreenException "Dossier de téléchargement introuvable." when there is no downloads
// folder, "Impossible d'écrire le fichier." when the write fails.
QCoro::Task<QString> saveIntoDownloads(QByteArray bytes, QString fileName);

// Opens a local file with the desktop's default program (DesktopServices); false when no program took it.
bool openLocalFile(const QString& path);

}  // namespace tavrin
