/*
 * Keeps the state of a report-card upload page: it loads the classes, records the chosen class and
 * term, and gathers files from a picker or from photographs of a chosen student. Starting an
 * upload hands a copy of that selection to a ReportCardUploader job, whose counters are then
 * copied back on each progress signal until it finishes. The coroutines can outlive the page, so
 * after each wait they test the guard before touching members. An uploading flag blocks changes to
 * the file list while a job is attached, and it is tested again after a picker or camera returns.
 */
#include "screens/shared/report_card_upload_screen.h"

#include "core/app_exception.h"
#include "platform/error_text.h"
#include "kit/notice_host.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "kit/screen_load.h"
#include "services/api_client.h"
#include "services/session_service.h"

namespace tavrin {

using namespace Qt::StringLiterals;

namespace {

// QRgb is read as 0xAARRGGBB and showNotice keeps the alpha, so the leading FF is needed: without
// it the colour would be fully transparent.
constexpr QRgb kAmber = 0xFF92400E;
constexpr int kShortNoticeMs = 4000;  // the stated 4 seconds, and the notice component's default
constexpr int kResultNoticeMs = 5000;

// A missing session fails here just like one with an empty user, school or role, so fetchClasses
// treats both cases alike.
bool usable(const std::optional<UserSession>& session) {
    return session && !session->userId.isEmpty() && !session->schoolId.isEmpty() && !session->role.isEmpty();
}

QString sessionInvalid() { return AppException::sessionInvalid().message(); }

}  // namespace

// The two list models and the chooser are created as children of this object, so Qt's ownership
// deletes them with the page and the raw pointers need no delete.
ReportCardUploadScreenState::ReportCardUploadScreenState(QObject* parent)
    : ScreenState(parent),
      m_classes(new RowListModel({RowListModel::field("id", {"id"}), RowListModel::field("label", {"nom"}, u"—"_s)},
                                 this)),
      m_students(new RowListModel({RowListModel::field("name", {"student_name", "name"}, u"Élève"_s),
                                   RowListModel::field("matricule", {"matricule"})},
                                  this)),
      m_studentChooser(new Question(this)) {
    setLoading(true);
}

ReportCardUploadScreenState::~ReportCardUploadScreenState() = default;

// The list is built once and returned by reference. chooseTerm accepts only these exact strings,
// so whatever reaches the upload job as a term comes from here.
const QStringList& ReportCardUploadScreenState::termList() {
    static const QStringList terms{u"Période 1"_s, u"Semestre 1"_s, u"Période 3"_s, u"Semestre 2"_s};
    return terms;
}

void ReportCardUploadScreenState::onStart() {
    // An upload started from an earlier page of this screen still runs: show it.
    if (ReportCardUploader* job = ReportCardUploader::running(jobKey())) attach(job);
    // The classes are loaded even when a running job was just attached, because the selector is
    // needed again once that job ends.
    fetchClasses();
}

void ReportCardUploadScreenState::showNotice(const QString& text, QRgb colour, int ms) {
    NoticeHost::instance().show(noticeView(), text, QColor::fromRgba(colour), ms);
}

// Both signals are needed when the files change: fileCount and fileButtonText notify through
// filesChanged, while canUpload, showClear and uploadButtonText depend on the same list but notify
// through changed.
void ReportCardUploadScreenState::emitAll() {
    Q_EMIT filesChanged();
    Q_EMIT changed();
}

// Every load runs to its end; the loading flag is on from the start and ended by each. A session that
// cannot be used ends as a failure does, with its own notice.
QCoro::Task<> ReportCardUploadScreenState::fetchClasses() {
    return runLoad<Json>(this, {
        .ask = [this](const UserSession& session) { return fetchClassRows(session); },
        .show =
            [this](Json rows) {
                // A reply that is not an array is refused instead of being shown as an empty class
                // list.
                if (!rows.is_array()) throw ScreenException::unexpectedReply();
                // Only objects are kept, since chooseClass and upload later look up "id" by key in
                // every row.
                std::vector<Json> kept;
                for (const Json& row : rows)
                    if (row.is_object()) kept.push_back(row);
                m_classes->setRows(std::move(kept));
            },
        .failed =
            [this](std::exception_ptr error) {
                if (!isShown()) return;
                // An empty exception pointer means no request failed but the session could not be
                // used, which selects the other text.
                showNotice(error ? u"Erreur de chargement des classes: "_s + errorText(error) : sessionInvalid(),
                           NoticeColors::error, kShortNoticeMs);
            },
        .ready = [](const UserSession& session) { return usable(session); },
        .rule = {.newestOnly = false, .quiet = true, .noSessionFails = true},
    });
}

// The name is cleared before the search, so an id without a matching row never keeps the previous
// class's name. The id itself is stored either way, and upload() looks for the name again.
void ReportCardUploadScreenState::chooseClass(const QString& classId) {
    m_chosenClass = classId;
    m_chosenClassName.reset();
    for (const Json& row : m_classes->rows()) {
        if (rows::asText(row.value("id", Json())) == classId) {
            m_chosenClassName = rows::optText(row, {"nom"});
            break;
        }
    }
    Q_EMIT selectionChanged();
    // canUpload depends on the chosen class but notifies through changed, so selectionChanged
    // alone would leave the button stale.
    Q_EMIT changed();
}

void ReportCardUploadScreenState::chooseTerm(const QString& term) {
    if (!termList().contains(term)) return;
    m_chosenTerm = term;
    Q_EMIT selectionChanged();
    Q_EMIT changed();
}

void ReportCardUploadScreenState::pickFiles() {
    if (m_uploading || m_picking) return;
    pickFilesTask();
}

QCoro::Task<> ReportCardUploadScreenState::pickFilesTask() {
    auto guard = alive();
    // Set before the first wait, so a second tap while the dialog is open is turned away by
    // pickFiles().
    m_picking = true;
    std::vector<PickedFile> picked;
    QString failure;  // the picker could not be opened: said on the screen, never a silent nothing
    try {
        auto picking = FilePicker::instance().pickFiles(view(), {u"pdf"_s, u"png"_s, u"jpg"_s});
        picked = co_await std::move(picking);
    } catch (const ScreenException& e) {
        failure = e.message();
    } catch (...) {
        failure = SystemFilePicker::unavailableMessage();
    }
    if (!guard) co_return;
    m_picking = false;
    if (!failure.isEmpty()) {
        if (isShown()) showNotice(failure, NoticeColors::error, kShortNoticeMs);
        co_return;
    }
    // An empty result leaves the earlier selection as it was. An upload may also have started
    // while the dialog was open, and its page must not have the list replaced.
    if (picked.empty() || m_uploading) co_return;
    // A new pick replaces the whole list and drops the last run's error lines and counts, whereas
    // a photograph is added to the files already there.
    m_files = std::move(picked);
    m_errorLines.clear();
    m_successes = 0;
    m_errors = 0;
    emitAll();
}

void ReportCardUploadScreenState::takePhoto() {
    if (m_uploading || !photoAllowed()) return;
    takePhotoTask();
}

QCoro::Task<> ReportCardUploadScreenState::takePhotoTask() {
    auto guard = alive();
    if (!m_chosenClass || m_chosenClass->isEmpty()) {
        showNotice(u"Veuillez d'abord sélectionner une classe"_s, NoticeColors::error, kShortNoticeMs);
        co_return;
    }
    // Copied because the user can choose another class during the waits below; the student query
    // stays with the class chosen at the start.
    const QString classId = *m_chosenClass;
    try {
        auto reading = SessionService::instance().get();
        const std::optional<UserSession> session = co_await std::move(reading);
        if (!guard || !isShown()) co_return;
        if (!session) {
            showNotice(sessionInvalid(), NoticeColors::error, kShortNoticeMs);
            co_return;
        }
        Json params = Json::object();
        params["p_class_id"] = toStd(classId);
        params["p_role"] = toStd(session->role);
        params["p_school_id"] = toStd(session->schoolId);
        params["p_user_id"] = toStd(session->userId);
        auto asking = ApiClient::instance().rpc(u"query_students_by_class_professeur"_s, std::move(params), *session);
        const Json reply = co_await std::move(asking);
        if (!guard || !isShown()) co_return;
        std::vector<Json> students;
        if (reply.is_array())
            for (const Json& row : reply)
                if (row.is_object()) students.push_back(row);
        if (students.empty()) {
            showNotice(u"Aucun élève trouvé pour cette classe"_s, NoticeColors::error, kShortNoticeMs);
            co_return;
        }
        // The rows are passed without being moved, because the chooser's answer is an index into
        // this same vector.
        m_students->setRows(students);
        QVariantMap request;
        request.insert(u"title"_s, u"Choisir un élève"_s);
        request.insert(u"fraction"_s, 0.6);
        auto choosing = m_studentChooser->ask(request);
        const QVariant answer = co_await std::move(choosing);
        if (!guard || !isShown()) co_return;
        bool ok = false;
        const int index = answer.toInt(&ok);
        // With 25 students, 0 to 24 are accepted. An invalid answer, a non-number or 25 ends the
        // task quietly, without a notice.
        if (!answer.isValid() || !ok || index < 0 || index >= static_cast<int>(students.size())) co_return;
        const std::optional<QString> matricule = rows::optText(students[std::size_t(index)], {"matricule"});
        if (!matricule || matricule->isEmpty()) {
            showNotice(u"Élève sélectionné sans matricule"_s, NoticeColors::error, kShortNoticeMs);
            co_return;
        }
        auto shooting = ImagePicker::instance().takePhoto();
        const std::optional<QByteArray> photo = co_await std::move(shooting);
        if (!guard || !isShown() || !photo) co_return;
        // An upload may have begun while the camera was open; that job works on its own copy of
        // the files, so a late photograph would not belong to it.
        if (m_uploading) co_return;
        PickedFile file;
        // The file is named after the student: matricule "A12" gives "A12.jpg". This is why a
        // student without a matricule is refused before the camera opens.
        file.name = *matricule + u".jpg"_s;
        file.size = photo->size();
        file.bytes = *photo;
        m_files.push_back(std::move(file));
        emitAll();
    } catch (...) {
        const QString text = u"Erreur prise de photo: "_s + errorText(std::current_exception());
        if (!guard || !isShown()) co_return;
        showNotice(text, NoticeColors::error, UiHelpers::noticeDurationMs);
    }
}

void ReportCardUploadScreenState::clearSelection() {
    if (m_uploading) return;
    m_files.clear();
    m_errorLines.clear();
    m_processed = 0;
    m_total = 0;
    m_successes = 0;
    m_errors = 0;
    emitAll();
}

// Mirrors the first checks of upload() for the button's state. The class name is not tested here,
// so upload() can still refuse with a notice.
bool ReportCardUploadScreenState::canUpload() const {
    return !m_uploading && m_chosenClass && !m_chosenClass->isEmpty() && m_chosenTerm && !m_files.empty();
}

void ReportCardUploadScreenState::upload() {
    if (m_uploading) return;
    if (!m_chosenClass || m_chosenClass->isEmpty() || !m_chosenTerm || m_chosenTerm->isEmpty() || m_files.empty()) {
        showNotice(u"Veuillez sélectionner une classe, une période et au moins un fichier."_s, NoticeColors::error,
                   kShortNoticeMs);
        return;
    }
    // The name is missing when the class was chosen before its row had loaded, so the rows are
    // searched once more before giving up.
    if (!m_chosenClassName || m_chosenClassName->isEmpty()) {
        for (const Json& row : m_classes->rows()) {
            if (rows::asText(row.value("id", Json())) == *m_chosenClass) {
                m_chosenClassName = rows::optText(row, {"nom"});
                break;
            }
        }
    }
    if (!m_chosenClassName || m_chosenClassName->isEmpty()) {
        showNotice(u"Impossible de déterminer le nom de la classe sélectionnée."_s, NoticeColors::error,
                   UiHelpers::noticeDurationMs);
        return;
    }
    // The files are copied into the job, so the page keeps its own list and can still show it if
    // some uploads fail.
    ReportCardUploadJob job{jobKey(), route(), *m_chosenClass, *m_chosenTerm, m_files};
    ReportCardUploader* started = ReportCardUploader::start(std::move(job));
    if (!started) return;  // another page of this screen has one running
    attach(started);
}

void ReportCardUploadScreenState::attach(ReportCardUploader* job) {
    m_job = job;
    m_uploading = true;
    // Progress made before the connection below sends no signal to this page, so the current
    // counters are copied at once.
    copyProgress();
    connect(job, &ReportCardUploader::progressed, this, [this] {
        if (!isShown()) return;
        copyProgress();
    });
    connect(job, &ReportCardUploader::finished, this, &ReportCardUploadScreenState::jobFinished);
}

// m_job is a QPointer and turns null if the job is destroyed, in which case the last copied
// numbers stay.
void ReportCardUploadScreenState::copyProgress() {
    if (!m_job) return;
    m_total = m_job->total();
    m_processed = m_job->processed();
    m_successes = m_job->successes();
    m_errors = m_job->errors();
    m_errorLines = m_job->errorLines();
    Q_EMIT changed();
}

void ReportCardUploadScreenState::jobFinished() {
    if (!m_job || !isShown()) return;
    copyProgress();
    // Read before m_job is cleared, since the job cannot be reached through it afterwards.
    const std::optional<QString> global = m_job->globalError();
    m_job.clear();
    if (global) {
        showNotice(u"Erreur globale : "_s + *global, NoticeColors::error, UiHelpers::noticeDurationMs);
    } else {
        // With 12 files and 2 failures this gives "10/12 bulletins uploadés (2 erreurs)" in amber.
        // The text must be built before clearSelection() sets the counters back to zero.
        QString text = QString::number(m_successes) + u"/"_s + QString::number(m_total) + u" bulletins uploadés"_s;
        if (m_errors >= 1) text += u" ("_s + QString::number(m_errors) + u" erreurs)"_s;
        showNotice(text, m_errors != 0 ? kAmber : NoticeColors::success, kResultNoticeMs);
        if (m_errors == 0) {
            // Lowered first because clearSelection() returns at once while the flag is set, and
            // the sent files would stay selected. After failures the selection and error lines are
            // kept.
            m_uploading = false;
            clearSelection();
        }
    }
    m_uploading = false;
    emitAll();
}

QString ReportCardUploadScreenState::fileButtonText() const {
    if (m_files.empty()) return u"Choisir des fichiers (PDF, PNG ou JPG)"_s;
    return QString::number(m_files.size()) + u" fichier(s) sélectionné(s)"_s;
}

// A running upload takes precedence over the count; otherwise three files give "Uploader (3)" and
// an empty list leaves the count out.
QString ReportCardUploadScreenState::uploadButtonText() const {
    if (m_uploading) return u"Upload en cours..."_s;
    if (m_files.empty()) return u"Uploader "_s;
    return u"Uploader "_s + u"("_s + QString::number(m_files.size()) + u")"_s;
}

QString ReportCardUploadScreenState::progressText() const {
    return u"Upload en cours... "_s + QString::number(m_processed) + u" / "_s + QString::number(m_total);
}

QString ReportCardUploadScreenState::countsText() const {
    return u"✓ "_s + QString::number(m_successes) + u" succès  |  ✗ "_s + QString::number(m_errors) + u" erreurs"_s;
}

QStringList ReportCardUploadScreenState::errorPreview() const {
    QStringList out;
    // The bound is the smaller of 5 and the number of lines, so a short or empty list is never
    // read past its end.
    for (qsizetype i = 0; i < std::min<qsizetype>(5, m_errorLines.size()); ++i) out << u"• "_s + m_errorLines.at(i);
    return out;
}

// The 5 must match the limit in errorPreview(): with 7 lines, five are listed and this reports 2
// others. With five or fewer it is empty.
QString ReportCardUploadScreenState::moreErrorsText() const {
    if (m_errorLines.size() <= 5) return {};
    return u"... et "_s + QString::number(m_errorLines.size() - 5) + u" autres erreurs"_s;
}

}  // namespace tavrin
