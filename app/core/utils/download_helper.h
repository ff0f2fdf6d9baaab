#pragma once
// Writing a downloaded file into the user's folders.
#include <QByteArray>
#include <QString>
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

}  // namespace tavrin
