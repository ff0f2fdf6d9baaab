#pragma once
// The upload of a selection of report cards for one class and one term, as a job that no view owns.
//
// For the upload as a whole: the session (user id, school id and role all set), "get_my_school_code" (a
// non-empty text), one direct "set_app_context". Then, one file at a time, in the selection's order:
//   a. extension and content type from the file's name;
//   b. the storage path: `route.storagePathProcedure` through the gateway with "p_filename" (the name made
//      safe for a path), the session's three, and "p_class_id" when `route.storagePathTakesClass`;
//   c. the signed address: `route.signedUrlProcedure` with "p_storage_path" only, through the gateway
//      (`route.signedUrlThroughGateway`) or straight to the backend client; its "signed_url" must be an
//      address the app may use (trustedBackendUrl), otherwise nothing is sent for the file;
//   d. a PUT of the file, streamed from disk when its turn comes (never held whole in memory), with exactly
//      "Content-Type", "Authorization: Bearer <token>" and "x-upsert: true", following no redirect; its
//      limit counts from its last progress (platform/file_transfer.h);
//   e. a status other than 200 or 201 fails the file;
//   f. "import_report_card" with the class, the extension, the name as picked, the storage path, the
//      session's role and school, the term and the uploader's id.
// A file failing at any step adds one error line ("<name>: " + its error's text form cut to 100 characters)
// and the next file follows. The class and the term are fixed when the job starts.
//
// The job runs every file to its end even when the screen that started it is gone; only the screen's
// updates are dropped. While it runs, `running(key)` gives it, so that a screen built again meanwhile shows
// it (and starts no second upload). It deletes itself after `finished`.
//
// Reuse by another screen (the secretary's upload differs only in its route and its class list):
//     ReportCardUploadJob job{u"secretaire"_s, ReportCardUploadRoute::secretaire(), classId, term, files};
//     ReportCardUploader* uploader = ReportCardUploader::start(std::move(job));
//     connect(uploader, &ReportCardUploader::progressed, this, ...);   // processed/successes/errors/errorLines
//     connect(uploader, &ReportCardUploader::finished, this, ...);     // then globalError() or the counts
// The screen model of both screens is screens/shared/report_card_upload_screen.h, which does exactly this.
#include "platform/file_picker.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin {

// The name sent as "p_filename": the accented letters of the French table folded to their plain letter, blanks
// as "_", then every character other than an ASCII letter, digit, ".", "_" or "-" as "_" (one per UTF-16
// code unit). The empty name stays empty.
QString normalizeForPath(const QString& name);
// The part after the last "." (the whole name without one), in lower case.
QString getFileExtension(const QString& name);
// "pdf", "png", "jpg" give their media type; anything else "application/octet-stream".
QString getContentType(const QString& extension);
// "<name>: " followed by the first 100 UTF-16 units of `error`, one fewer when the cut would split a
// character outside the basic plane.
QString uploadErrorLine(const QString& name, const QString& error);

// Which procedures hand out a file's storage path and its signed address.
struct ReportCardUploadRoute {
    QString storagePathProcedure;
    bool storagePathTakesClass = true;
    QString signedUrlProcedure;
    bool signedUrlThroughGateway = true;

    // The homeroom teacher's: both procedures through the gateway, the storage path by class.
    static ReportCardUploadRoute professeur();
    // The secretary's: the storage path without the class, the signed address straight to the backend client.
    static ReportCardUploadRoute secretaire();
};

struct ReportCardUploadJob {
    QString key;  // one upload at a time per key (the screen that starts it)
    ReportCardUploadRoute route;
    QString classId;
    QString term;
    std::vector<PickedFile> files;
};

class ReportCardUploader : public QObject {
    Q_OBJECT
public:
    // Starts the job at once (it runs to its end on its own). Null when a job of the same key is running.
    static ReportCardUploader* start(ReportCardUploadJob job);
    // The job of `key` still running, or null.
    static ReportCardUploader* running(const QString& key);

    const QString& key() const { return m_job.key; }
    const QString& classId() const { return m_job.classId; }
    const QString& term() const { return m_job.term; }
    int total() const { return static_cast<int>(m_job.files.size()); }
    int processed() const { return m_processed; }
    int successes() const { return m_successes; }
    int errors() const { return m_errors; }
    const QStringList& errorLines() const { return m_errorLines; }
    bool isFinished() const { return m_finished; }
    // The whole upload failed (session, school code, context step): its error's text form.
    const std::optional<QString>& globalError() const { return m_globalError; }

Q_SIGNALS:
    // After each file, sent or failed.
    void progressed();
    // Once, at the end; the job is deleted later.
    void finished();

private:
    explicit ReportCardUploader(ReportCardUploadJob job);
    QCoro::Task<> run();

    ReportCardUploadJob m_job;
    int m_processed = 0;
    int m_successes = 0;
    int m_errors = 0;
    QStringList m_errorLines;
    bool m_finished = false;
    std::optional<QString> m_globalError;
};

}  // namespace tavrin
