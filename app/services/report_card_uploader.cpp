/*
 * Sends a batch of picked files to storage one after another and registers each with the backend,
 * as a job that outlives the screen that started it. start() refuses a key that is already
 * running, enters the job in a table by key and leaves run() to the event loop. run() makes the
 * checks common to the whole batch, then awaits uploadOne() for each file, turning what it throws
 * into an error line. The counters change between waits and are announced by signals. At the end
 * the job leaves the table, reports and schedules its own deletion.
 */
#include "services/report_card_uploader.h"

#include "core/app_exception.h"
#include "core/json.h"
#include "platform/backend_client.h"
#include "platform/desktop_services.h"
#include "platform/error_text.h"
#include "platform/file_transfer.h"
#include "services/api_client.h"
#include "services/session_service.h"

#include <QBuffer>
#include <QFile>
#include <QTimer>
#include <memory>

namespace tavrin {

using namespace Qt::StringLiterals;

namespace {

// Holds weak pointers: an entry whose uploader was deleted reads as null instead of dangling.
// There is no lock, so start(), running() and run() must stay on one thread.
QHash<QString, QPointer<ReportCardUploader>>& registry() {
    static QHash<QString, QPointer<ReportCardUploader>> jobs;
    return jobs;
}

// Replaces one code unit by one, so the length is kept. A letter outside the table comes back
// unchanged: "œ" later becomes "_" in normalizeForPath(), and an "e" followed by a combining
// accent gives "e_".
QChar foldAccent(QChar c) {
    static const struct {
        const char16_t* letters;
        char16_t plain;
    } table[] = {
        {u"àâäáãå", u'a'}, {u"èéêë", u'e'},  {u"ìíîï", u'i'}, {u"òóôöõø", u'o'}, {u"ùúûü", u'u'},
        {u"ñ", u'n'},      {u"ç", u'c'},     {u"ÀÂÄÁÃÅ", u'A'}, {u"ÈÉÊË", u'E'}, {u"ÌÍÎÏ", u'I'},
        {u"ÒÓÔÖÕØ", u'O'}, {u"ÙÚÛÜ", u'U'}, {u"Ñ", u'N'},   {u"Ç", u'C'},
    };
    for (const auto& entry : table)
        for (const char16_t* p = entry.letters; *p; ++p)
            if (c.unicode() == *p) return QChar(entry.plain);
    return c;
}

// All three values are sent as parameters for every file, so an empty one stops the batch before
// any file is tried.
bool usable(const std::optional<UserSession>& session) {
    return session && !session->userId.isEmpty() && !session->schoolId.isEmpty() && !session->role.isEmpty();
}

QString signedUrlMissing() { return u"Impossible d'obtenir l'URL d'upload signée"_s; }

// One file's steps b to f.
QCoro::Task<> uploadOne(const ReportCardUploadJob& job, const UserSession& session, const PickedFile& file) {
    const QString extension = getFileExtension(file.name);
    const QString contentType = getContentType(extension);

    Json pathParams = Json::object();
    pathParams["p_filename"] = toStd(normalizeForPath(file.name));
    pathParams["p_role"] = toStd(session.role);
    pathParams["p_school_id"] = toStd(session.schoolId);
    pathParams["p_user_id"] = toStd(session.userId);
    if (job.route.storagePathTakesClass) pathParams["p_class_id"] = toStd(job.classId);
    auto askingPath = ApiClient::instance().rpc(job.route.storagePathProcedure, std::move(pathParams), session);
    const Json pathReply = co_await std::move(askingPath);
    // Checked before get<std::string>(), which throws the JSON library's own type error on
    // anything but a string.
    if (!pathReply.is_string()) throw ScreenException::unexpectedReply();
    const QString storagePath = toQString(pathReply.get<std::string>());

    Json signedParams = Json::object();
    signedParams["p_storage_path"] = toStd(storagePath);
    Json signedReply;
    if (job.route.signedUrlThroughGateway) {
        auto asking = ApiClient::instance().rpc(job.route.signedUrlProcedure, std::move(signedParams), session);
        signedReply = co_await std::move(asking);
    } else {
        auto asking = BackendClient::instance().rpc(job.route.signedUrlProcedure, std::move(signedParams));
        signedReply = co_await std::move(asking);
    }
    if (!signedReply.is_object()) throw ScreenException(signedUrlMissing());
    const auto urlIt = signedReply.find("signed_url");
    // An absent or null address gets the message about the signed URL; an address or token of the
    // wrong type is reported as an unexpected reply.
    if (urlIt == signedReply.end() || urlIt->is_null()) throw ScreenException(signedUrlMissing());
    const auto tokenIt = signedReply.find("token");
    if (!urlIt->is_string() || tokenIt == signedReply.end() || !tokenIt->is_string())
        throw ScreenException::unexpectedReply();
    // Only an address the app may use: a file: or relative address would make the PUT write elsewhere.
    const std::optional<QUrl> url = trustedBackendUrl(toQString(urlIt->get<std::string>()));
    if (!url) throw ScreenException(signedUrlMissing());

    // The content is opened only now, and streamed.
    std::unique_ptr<QIODevice> body = openPickedFile(file);
    if (!body) throw ScreenException(u"Fichier introuvable ou illisible."_s);

    HttpRequest put;
    put.method = "PUT";
    put.url = *url;
    put.headers = {{"Content-Type", contentType.toUtf8()},
                   {"Authorization", "Bearer " + QByteArray::fromStdString(tokenIt->get<std::string>())},
                   {"x-upsert", "true"}};
    TransferOptions sendingFile;
    // The options hold a plain pointer, so `body` keeps ownership and must live until the transfer
    // has been awaited.
    sendingFile.upload = body.get();
    auto sending = transferFile(std::move(put), sendingFile);
    const HttpResult sent = co_await std::move(sending);
    // Closes the file before the registration call, which needs only its name and path.
    body.reset();
    if (sent.status != 200 && sent.status != 201)
        throw ScreenException(u"Upload échoué ("_s + QString::number(sent.status) + u"): "_s +
                              QString::fromUtf8(sent.body));

    Json importParams = Json::object();
    importParams["p_class_id"] = toStd(job.classId);
    importParams["p_file_format"] = toStd(extension);
    importParams["p_file_name"] = toStd(file.name);
    // The storage path from the first step, not the signed address used for the PUT.
    importParams["p_file_url"] = toStd(storagePath);
    importParams["p_role"] = toStd(session.role);
    importParams["p_school_id"] = toStd(session.schoolId);
    importParams["p_term"] = toStd(job.term);
    importParams["p_uploaded_by"] = toStd(session.userId);
    auto registering = ApiClient::instance().rpc(u"import_report_card"_s, std::move(importParams), session);
    // The reply is not read: only an exception makes the file count as failed, even though its
    // content has been sent by then.
    co_await std::move(registering);
}

}  // namespace

QString normalizeForPath(const QString& name) {
    if (name.isEmpty()) return name;
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        // Folding comes first, otherwise the ASCII test below would turn each accented letter into
        // "_". "Relevé 2.pdf" becomes "Releve_2.pdf".
        c = foldAccent(c);
        if (c.isSpace()) c = QLatin1Char('_');
        const char16_t u = c.unicode();
        const bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' ||
                          u == '_' || u == '-';
        out.append(kept ? c : QLatin1Char('_'));
    }
    return out;
}

QString getFileExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "Bulletin.3A.PDF" gives "pdf", "scan" gives "scan", and a name ending in a dot gives an
    // empty extension.
    return (dot < 0 ? name : name.mid(dot + 1)).toLower();
}

QString getContentType(const QString& extension) {
    if (extension == u"pdf"_s) return u"application/pdf"_s;
    if (extension == u"png"_s) return u"image/png"_s;
    if (extension == u"jpg"_s) return u"image/jpeg"_s;
    return u"application/octet-stream"_s;
}

QString uploadErrorLine(const QString& name, const QString& error) {
    qsizetype cut = std::min<qsizetype>(error.size(), 100);
    // With 150 units and a high surrogate at index 99, cut drops from 100 to 99, so no half pair
    // is left. A text of 100 units or fewer is kept whole.
    if (cut < error.size() && cut > 0 && error.at(cut - 1).isHighSurrogate()) --cut;
    return name + u": "_s + error.left(cut);
}

ReportCardUploadRoute ReportCardUploadRoute::professeur() {
    // The values are positional: path procedure, whether it takes the class, signing procedure,
    // whether that goes through the gateway.
    return {u"get_bulletin_upload_url_professeur"_s, true, u"get_bulletin_signed_upload_url_professeur"_s, true};
}

ReportCardUploadRoute ReportCardUploadRoute::secretaire() {
    return {u"get_bulletin_upload_url"_s, false, u"get_bulletin_signed_upload_url"_s, false};
}

ReportCardUploader::ReportCardUploader(ReportCardUploadJob job) : m_job(std::move(job)) {}

ReportCardUploader* ReportCardUploader::start(ReportCardUploadJob job) {
    if (running(job.key)) return nullptr;
    auto* uploader = new ReportCardUploader(std::move(job));
    // The key is read from the uploader because `job` has been moved from. insert() also replaces
    // a stale entry whose uploader is gone.
    registry().insert(uploader->key(), uploader);
    // Runs from the event loop, so that whoever started it is connected before anything is reported.
    QTimer::singleShot(0, uploader, [uploader] { uploader->run(); });
    return uploader;
}

ReportCardUploader* ReportCardUploader::running(const QString& key) {
    const auto it = registry().constFind(key);
    // Null covers three cases: no entry, an uploader already deleted, and one that has finished.
    if (it == registry().constEnd() || !*it || (*it)->isFinished()) return nullptr;
    return it->data();
}

QCoro::Task<> ReportCardUploader::run() {
    // The job owns itself: nothing else deletes it before it ends, so no guard is needed after the waits.
    try {
        auto reading = SessionService::instance().get();
        const std::optional<UserSession> session = co_await std::move(reading);
        if (!usable(session)) throw ScreenException(AppException::sessionInvalid().message());
        auto askingCode = ApiClient::instance().getMySchoolCode(*session);
        const std::optional<QString> code = co_await std::move(askingCode);
        if (!code || code->isEmpty())
            throw ScreenException(u"Impossible de récupérer le code de l'établissement. Vérifiez que vous êtes bien "
                                  u"associé à un établissement."_s);
        auto context = ApiClient::instance().setContext(*session);
        co_await std::move(context);

        for (std::size_t i = 0; i < m_job.files.size(); ++i) {
            const PickedFile& file = m_job.files[i];
            try {
                // uploadOne() takes references and suspends several times. They stay valid because
                // the job's members and this coroutine's `session` outlive the await, and the file
                // list is not changed meanwhile.
                auto sending = uploadOne(m_job, *session, file);
                co_await std::move(sending);
                ++m_successes;
            } catch (...) {
                ++m_errors;
                m_errorLines << uploadErrorLine(file.name, errorText(std::current_exception()));
            }
            // Set before the signal, so a slot sees processed equal to successes plus errors:
            // after two files with one failure, 2, 1 and 1.
            m_processed = static_cast<int>(i) + 1;
            Q_EMIT progressed();
        }
    } catch (...) {
        m_globalError = errorText(std::current_exception());
    }
    // The flag and the table are updated before finished() is emitted, so a slot can start a new
    // job with the same key. Deletion is deferred because slots may still read the results and
    // this coroutine is still running in the object.
    m_finished = true;
    registry().remove(m_job.key);
    Q_EMIT finished();
    deleteLater();
}

}  // namespace tavrin
