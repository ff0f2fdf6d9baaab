/*
 * Asks the backend for the parent's report cards, sorts them into visible and held-back lists, and
 * turns both into the rows the view binds to. rebuild writes those rows and openBulletin maps a
 * row index back to a card, so both must agree on one layout: at most one pending row, then the
 * visible cards in order. open makes a second call for one card's address, then hands it to the
 * desktop or saves it to disk. Every run of open ends with bulletinHandled unless the state object
 * was destroyed while it waited.
 */
#include "screens/parent/parent_notes_screen.h"

#include "core/app_exception.h"
#include "platform/error_text.h"
#include "core/utils/date_formatter.h"
#include "platform/download_helper.h"
#include "kit/notice_host.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "kit/screen_load.h"
#include "platform/desktop_services.h"
#include "platform/file_transfer.h"
#include "services/api_client.h"
#include "services/session_service.h"

namespace tavrin::parent {

using namespace Qt::StringLiterals;

namespace {

// Tests the same three fields that sessionParams sends, so the list is not asked for with a blank
// one.
bool usable(const UserSession& session) {
    return !session.userId.isEmpty() && !session.schoolId.isEmpty() && !session.role.isEmpty();
}

QString urlMissing() { return u"URL du bulletin introuvable."_s; }

Json sessionParams(const UserSession& session) {
    Json params = Json::object();
    params["p_role"] = toStd(session.role);
    params["p_school_id"] = toStd(session.schoolId);
    params["p_user_id"] = toStd(session.userId);
    return params;
}

}  // namespace

// The keys in braces are those rebuild writes ("image_source" feeds the role imageSource);
// renaming one there means renaming it here.
NotesScreenState::NotesScreenState(QObject* parent)
    : ScreenState(parent),
      m_entries(new RowListModel({RowListModel::field("kind", {"kind"}), RowListModel::field("term", {"term"}),
                                  RowListModel::field("format", {"format"}),
                                  RowListModel::field("imageSource", {"image_source"}),
                                  RowListModel::field("published", {"published"})},
                                 this)) {
    // Both lists are still empty here, so empty() is already true; the loading flag tells "not
    // asked yet" from "no cards".
    setLoading(true);
}

NotesScreenState::~NotesScreenState() = default;

// The returned task is dropped: a QCoro task starts at once and runs on without its handle.
void NotesScreenState::onStart() { fetchData(); }

QCoro::Task<> NotesScreenState::fetchData() {
    // Once the screen is hidden, nothing it shows changes (its loading included).
    return runLoad<std::optional<Json>>(this, {
        .ask = [](const UserSession& session) -> QCoro::Task<std::optional<Json>> {
            // An empty optional, not an exception: show then leaves both lists alone and no notice
            // appears.
            if (!usable(session)) co_return std::nullopt;
            Json params = sessionParams(session);
            auto asking = ApiClient::instance().rpc(u"get_parent_report_cards"_s, std::move(params), session);
            co_return co_await std::move(asking);
        },
        .show =
            [this](std::optional<Json> reply) {
                if (reply) {
                    if (!reply->is_array()) throw ScreenException::unexpectedReply();
                    // Filled as locals first, so a row that throws halfway leaves the lists
                    // already shown untouched.
                    std::vector<ReportCard> visible;
                    std::vector<ReportCard> pending;
                    for (const Json& row : *reply) {
                        // Both flags are needed. Of three rows, one released and validated, one
                        // only released, one neither, the first goes to visible and the other two
                        // to pending.
                        ReportCard card = ReportCard::fromJson(row);
                        (card.released && card.parentPresenceValidated ? visible : pending).push_back(std::move(card));
                    }
                    m_visible = std::move(visible);
                    m_pending = std::move(pending);
                }
                rebuild();
            },
        // The backend's refusals have their notice; a result that is not a list of report cards has none.
        .failed =
            [this](std::exception_ptr failure) {
                // Rethrown only to sort it by type: an AppException carries a message for the
                // parent, anything else ends quietly.
                try {
                    std::rethrow_exception(failure);
                } catch (const AppException& e) {
                    NoticeHost::instance().show(noticeView(), e.message(), QColor::fromRgba(NoticeColors::error),
                                                UiHelpers::noticeDurationMs);
                } catch (...) {
                }
                // The lists were not changed on this path, so the rows come out as they were
                // before the load.
                rebuild();
            },
        .rule = {.newestOnly = false, .answer = WhenHidden::Stays, .failure = WhenHidden::Stays, .noSession = WhenHidden::Stays},
    });
}

void NotesScreenState::rebuild() {
    std::vector<Json> out;
    // However many cards are held back, they make one row: three pending and two visible give
    // three rows, not five.
    if (!m_pending.empty()) {
        Json pending = Json::object();
        pending["kind"] = "pending";
        out.push_back(std::move(pending));
    }
    for (const ReportCard& card : m_visible) {
        Json row = Json::object();
        row["kind"] = "card";
        row["term"] = toStd(card.term);
        row["format"] = toStd(card.fileFormat);
        const std::optional<QUrl> image = trustedBackendUrl(card.fileUrl);
        row["image_source"] = image ? toStd(image->toString()) : std::string();
        row["published"] = toStd(u"Publié le "_s + DateFormatter::formatDate(card.uploadedAt));
        out.push_back(std::move(row));
    }
    m_entries->setRows(std::move(out));
    Q_EMIT changed();
}

// A slash or backslash left in the name would read as a folder separator. Term "Trimestre 1
// 2024/2025" with format "pdf" gives "bulletin_Trimestre_1_2024_2025.pdf".
QString NotesScreenState::downloadFileName(const ReportCard& card) {
    QString term = card.term;
    term.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    QString format = card.fileFormat;
    format.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return u"bulletin_"_s + term + u"."_s + format;
}

void NotesScreenState::openBulletin(int index, bool download) {
    // Rows after the pending card are the visible cards, in order.
    const int offset = m_pending.empty() ? 0 : 1;
    // With a pending card, row 0 gives -1 and is ignored, and row 2 gives m_visible[1]; without
    // one, row 2 gives m_visible[2].
    const int at = index - offset;
    if (at < 0 || at >= static_cast<int>(m_visible.size())) return;
    open(m_visible[std::size_t(at)], download);
}

// The card is taken by value because fetchData can replace m_visible while this coroutine waits,
// which would leave a reference dangling.
QCoro::Task<> NotesScreenState::open(ReportCard card, bool download) {
    // Tested after each wait, before any member is touched, since the screen may be destroyed
    // meanwhile.
    auto guard = alive();
    QObject* view = noticeView();
    try {
        auto reading = SessionService::instance().get();
        const std::optional<UserSession> session = co_await std::move(reading);
        if (!guard) co_return;
        if (!session) {
            Q_EMIT bulletinHandled();
            co_return;
        }
        // The card's id first, then the session's three (a named object: iterating a temporary's items
        // would read it after its end).
        Json params = Json::object();
        params["p_report_card_id"] = toStd(card.id);
        const Json identity = sessionParams(*session);
        for (const auto& [key, value] : identity.items()) params[key] = value;
        auto asking = ApiClient::instance().rpc(u"get_bulletin_url"_s, std::move(params), *session);
        const Json reply = co_await std::move(asking);
        if (!guard) co_return;
        // A reply that is not text counts as an empty address and ends in the same notice.
        const QString text = reply.is_string() ? toQString(reply.get<std::string>()) : QString();
        // An empty or refused address: nothing is opened or fetched.
        const std::optional<QUrl> url = text.isEmpty() ? std::nullopt : trustedBackendUrl(text);
        if (!url) {
            UiHelpers::showError(view, urlMissing());
        } else if (!download) {
            if (!DesktopServices::instance().openUrl(*url)) UiHelpers::showError(view, u"Impossible d'ouvrir le bulletin."_s);
        } else {
            // Declared outside the inner try so its status and folder can be read after it; only a
            // FileSaveError is reworded there, other failures go straight to the outer catch.
            DiskDownload saved;
            try {
                auto fetching = downloadToDisk(*url, downloadFileName(card), kMaxDownloadBytes);
                saved = co_await std::move(fetching);
            } catch (const FileSaveError&) {
                throw ScreenException(u"Impossible d'enregistrer le bulletin sur cet ordinateur."_s);
            }
            if (!guard) co_return;
            // A refused fetch does not throw by itself; status 404 becomes "Téléchargement échoué
            // (404).", which the outer catch prefixes with "Erreur : ".
            if (!saved.ok())
                throw ScreenException(u"Téléchargement échoué ("_s + QString::number(saved.status) + u")."_s);
            // If the screen was hidden during the download the file is kept but not announced.
            if (isShown())
                NoticeHost::instance().show(view, u"Bulletin téléchargé dans "_s + saved.folder,
                                            QColor::fromRgba(NoticeColors::success), UiHelpers::noticeDurationMs);
        }
    } catch (...) {
        // The text is made from the exception alone, so this can come before the guard is tested.
        const QString text = u"Erreur : "_s + errorText(std::current_exception());
        if (!guard) co_return;
        UiHelpers::showError(view, text);
    }
    Q_EMIT bulletinHandled();
}

}  // namespace tavrin::parent
