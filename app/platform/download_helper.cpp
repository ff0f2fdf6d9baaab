/*
 * Writes bytes, or a reply as it arrives, into a user folder through QSaveFile, so the target name
 * is touched only at commit(). The writers share one path: find an existing folder, replace the
 * forbidden characters of the name, open, write, flush, commit. They differ in the folders they
 * accept and in the error they throw. Failures before commit() discard the temporary file and
 * leave a former file of that name as it was.
 */
#include "platform/download_helper.h"

#include "core/app_exception.h"
#include "platform/desktop_services.h"
#include "platform/file_transfer.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <exception>
#include <memory>

namespace tavrin {

QString sanitizeFileName(const QString& name) {
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString out;
    out.reserve(name.size());
    // Characters are replaced one for one, so "a/b:c.pdf" becomes "a_b_c.pdf". Different names can
    // meet: "a:b" and "a?b" both give "a_b", and the later save then replaces the earlier one.
    for (const QChar c : name) {
        const bool control = c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control;
        out.append(control || forbidden.contains(c) ? QLatin1Char('_') : c);
    }
    return out;
}

namespace {
// QStandardPaths names the folder even when it does not exist; a missing folder counts as none.
QString existingFolder(QStandardPaths::StandardLocation location) {
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty()) return {};
    const QFileInfo info(path);
    return info.isDir() ? QDir::cleanPath(info.absoluteFilePath()) : QString();
}
}  // namespace

QString downloadTargetFolder() {
    QString folder = existingFolder(QStandardPaths::DownloadLocation);
    if (folder.isEmpty()) folder = existingFolder(QStandardPaths::DocumentsLocation);
    return folder;
}

// Nothing in the body suspends, so the write runs to its end on the calling thread.
QCoro::Task<QString> saveBytesToDisk(QByteArray bytes, QString fileName) {
    const QString folder = downloadTargetFolder();
    if (folder.isEmpty()) throw FileSaveError("no downloads or documents folder");
    const QString path = folder + QLatin1Char('/') + sanitizeFileName(fileName);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw FileSaveError("cannot open " + path.toStdString());
    // The flush pushes buffered bytes out, so that a write error can show here, before commit().
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        throw FileSaveError("cannot write " + path.toStdString());
    }
    // commit() syncs the temporary file to disk, then renames it over the target.
    if (!file.commit()) throw FileSaveError("cannot save " + path.toStdString());
    co_return folder;
}

QCoro::Task<DiskDownload> downloadToDisk(QUrl url, QString fileName, qint64 maxBytes) {
    const QString folder = downloadTargetFolder();
    if (folder.isEmpty()) throw FileSaveError("no downloads or documents folder");
    const QString path = folder + QLatin1Char('/') + sanitizeFileName(fileName);
    // The temporary file sits beside the target; it is removed unless committed.
    auto file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly)) throw FileSaveError("cannot open " + path.toStdString());
    HttpRequest get;
    get.method = "GET";
    get.url = std::move(url);
    TransferOptions options;
    // The transfer gets a plain pointer; `file` keeps ownership and has to live until the await
    // below is over.
    options.download = file.get();
    options.maxBytes = maxBytes;
    HttpResult fetched;
    std::exception_ptr failure;
    try {
        auto fetching = transferFile(std::move(get), options);
        fetched = co_await std::move(fetching);
    } catch (...) {
        // The exception is kept rather than passed on at once, because a write error on the file
        // takes precedence over it.
        failure = std::current_exception();
    }
    // Read before cancelWriting(), which itself marks the file as failed.
    const bool writeFailed = file->error() != QFileDevice::NoError;
    if (failure || !fetched.ok()) {
        file->cancelWriting();
        // Destroying the file removes the temporary one before an exception or a result reaches
        // the caller.
        file.reset();
        if (writeFailed) throw FileSaveError("cannot write " + path.toStdString());
        if (failure) std::rethrow_exception(failure);
        // The server replied, but with a status outside 2xx, 404 for instance: that is a result
        // with an empty folder, not an exception.
        co_return DiskDownload{fetched.status, QString()};
    }
    // commit() syncs the temporary file to disk, then renames it over the target.
    if (!file->flush() || !file->commit()) throw FileSaveError("cannot save " + path.toStdString());
    co_return DiskDownload{fetched.status, folder};
}

QString downloadsFolder() { return existingFolder(QStandardPaths::DownloadLocation); }

QCoro::Task<QString> saveIntoDownloads(QByteArray bytes, QString fileName) {
    const QString folder = downloadsFolder();
    if (folder.isEmpty()) throw ScreenException(QStringLiteral("Dossier de téléchargement introuvable."));
    const QString path = folder + QLatin1Char('/') + sanitizeFileName(fileName);
    QSaveFile file(path);
    // The steps stop at the first failure. A short write counts as one, as the count must equal
    // the size of `bytes`.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    if (!written) file.cancelWriting();
    // commit() syncs the temporary file to disk, then renames it over the former file.
    if (!written || !file.commit()) throw ScreenException(QStringLiteral("Impossible d'écrire le fichier."));
    co_return path;
}

bool openLocalFile(const QString& path) { return DesktopServices::instance().openUrl(QUrl::fromLocalFile(path)); }

}  // namespace tavrin
