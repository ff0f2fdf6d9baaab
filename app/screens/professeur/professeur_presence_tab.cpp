/*
 * Turns the flat rows of one term into class groups, keeps the ticks made on them and sends the
 * ticked report cards for validation. Rows reach the screen by one path: load() fetches or reads a
 * copy, group() sorts it by class, show() replaces the stored classes and trims the ticks, then
 * rebuild() flattens everything into the rows of the list model. Taps change only the expanded
 * class or the ticks and then call rebuild() as well. The stored classes and the term they belong
 * to must change together, because validate() sends ids taken from the one under the other. The
 * loading flag spans both loading and validating, which keeps a second validation out.
 */
#include "screens/professeur/professeur_presence_tab.h"

#include "components/offline_banner.h"
#include "core/app_exception.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "kit/offline_load.h"
#include "core/clock.h"
#include "services/api_client.h"
#include "services/offline_loader.h"
#include "services/session_service.h"

#include <algorithm>

namespace tavrin::professeur {

using namespace Qt::StringLiterals;

namespace {

// A session with an empty user id, school id or role counts as no session, so validate() sends
// nothing for it.
bool usable(const std::optional<UserSession>& session) {
    return session && !session->userId.isEmpty() && !session->schoolId.isEmpty() && !session->role.isEmpty();
}

// A required text.
QString requiredText(const Json& row, const char* key) {
    // Missing, null and wrongly typed values all throw here, which makes group() refuse the whole
    // reply and not just this row.
    const auto it = row.find(key);
    if (it == row.end() || !it->is_string()) throw ScreenException::unexpectedReply();
    return toQString(it->get<std::string>());
}
// A text, null or missing.
std::optional<QString> optionalText(const Json& row, const char* key) {
    const auto it = row.find(key);
    if (it == row.end() || it->is_null()) return std::nullopt;
    // Absence is tolerated but a wrong type is not: a number in place of a text still throws.
    if (!it->is_string()) throw ScreenException::unexpectedReply();
    return toQString(it->get<std::string>());
}
// A flag, null or missing (false).
bool optionalFlag(const Json& row, const char* key) {
    const auto it = row.find(key);
    if (it == row.end() || it->is_null()) return false;
    if (!it->is_boolean()) throw ScreenException::unexpectedReply();
    return it->get<bool>();
}

// The session and the term are taken by value so that the coroutine frame owns them while the
// request is pending.
QCoro::Task<Json> askRows(UserSession session, QString term) {
    Json params = Json::object();
    params["p_role"] = toStd(session.role);
    params["p_school_id"] = toStd(session.schoolId);
    params["p_user_id"] = toStd(session.userId);
    params["p_term"] = toStd(term);
    auto asking = ApiClient::instance().rpc(u"query_homeroom_report_cards"_s, std::move(params), session);
    co_return co_await std::move(asking);
}

// Rethrows the stored exception to learn its type: an AppException gives its own message, while
// another type or a null pointer gives the fallback.
QString failureMessage(std::exception_ptr error, const QString& fallback) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AppException& e) {
        return e.message();
    } catch (...) {
    }
    return fallback;
}

}  // namespace

// The quoted keys in the role list must match the ones rebuild() writes into its rows; class cards
// and student rows share this one model, so a role that a row's kind doesn't fill is read from a
// missing key.
PresenceTabState::PresenceTabState(QObject* parent)
    : ScreenState(parent),
      m_entries(new RowListModel(
          {RowListModel::field("kind", {"kind"}), RowListModel::field("classId", {"class_id"}),
           RowListModel::field("className", {"class_name"}), RowListModel::field("chip", {"chip"}),
           RowListModel::computed("chipTicked", [](const Json& r) { return QVariant(rows::flag(r, {"chip_ticked"})); }),
           RowListModel::computed("expanded", [](const Json& r) { return QVariant(rows::flag(r, {"expanded"})); }),
           RowListModel::computed("showSelectAll", [](const Json& r) { return QVariant(rows::flag(r, {"show_select_all"})); }),
           RowListModel::computed("showDeselectAll", [](const Json& r) { return QVariant(rows::flag(r, {"show_deselect_all"})); }),
           RowListModel::computed("showValidate", [](const Json& r) { return QVariant(rows::flag(r, {"show_validate"})); }),
           RowListModel::field("validateLabel", {"validate_label"}),
           RowListModel::field("reportCardId", {"report_card_id"}),
           RowListModel::computed("number", [](const Json& r) { return QVariant(int(rows::optInteger(r, {"number"}).value_or(0))); }),
           RowListModel::field("name", {"student_name"}), RowListModel::field("status", {"status"}),
           RowListModel::computed("ticked", [](const Json& r) { return QVariant(rows::flag(r, {"ticked"})); }),
           RowListModel::computed("selectable", [](const Json& r) { return QVariant(rows::flag(r, {"selectable"})); })},
          this)),
      m_term(termList().first()) {
    // Loading is on from construction, so validateSelectedStudents() refuses before the first load
    // has begun.
    setLoading(true);
}

PresenceTabState::~PresenceTabState() = default;

// These texts are more than labels: they are sent as "p_term" and end the copy's key, so rewording
// one changes both the request and the copy that is looked up.
const QStringList& PresenceTabState::termList() {
    static const QStringList terms{u"Période 1"_s, u"Semestre 1"_s, u"Période 3"_s, u"Semestre 2"_s};
    return terms;
}

// School "s1", user "u1" and "Semestre 1" give "s1_u1_homeroom_report_cards_Semestre 1", so users
// and terms don't share a copy.
QString PresenceTabState::copyKey(const UserSession& session, const QString& term) {
    return session.schoolId + u"_"_s + session.userId + u"_homeroom_report_cards_"_s + term;
}

// Rows of one class need not be adjacent: classes A, B, A give A with two students, then B with
// one. The class name is taken from the first row of its class, and an empty list gives no groups.
std::vector<PresenceClass> PresenceTabState::group(const Json& rows) {
    if (!rows.is_array()) throw ScreenException::unexpectedReply();
    std::vector<PresenceClass> groups;
    for (const Json& row : rows) {
        if (!row.is_object()) throw ScreenException::unexpectedReply();
        const QString classId = requiredText(row, "class_id");
        const QString className = optionalText(row, "class_name").value_or(u"Classe"_s);
        PresenceStudent student;
        student.studentId = requiredText(row, "student_id");
        student.studentName = optionalText(row, "student_name").value_or(u"Élève"_s);
        student.reportCardId = optionalText(row, "report_card_id");
        student.fileUrl = optionalText(row, "file_url");
        student.fileFormat = optionalText(row, "file_format");
        student.released = optionalFlag(row, "released");
        student.parentPresenceValidated = optionalFlag(row, "parent_presence_validated");
        student.uploadedAt = optionalText(row, "uploaded_at");
        auto it = std::find_if(groups.begin(), groups.end(), [&](const PresenceClass& g) { return g.classId == classId; });
        if (it == groups.end()) {
            groups.push_back({classId, className, {}});
            // push_back may move the vector's storage, so the iterator is taken again before it is
            // used.
            it = groups.end() - 1;
        }
        it->students.push_back(std::move(student));
    }
    return groups;
}

// With 30 students, 12 of them selectable, 3 ticks give "3/12 sélectionné(s)" and no tick gives
// "30 élèves"; 0 and 1 stay singular.
QString PresenceTabState::chipText(int students, int selectable, int ticked) {
    if (ticked > 0) return QString::number(ticked) + u"/"_s + QString::number(selectable) + u" sélectionné(s)"_s;
    return QString::number(students) + u" élève"_s + (students >= 2 ? u"s"_s : QString());
}

void PresenceTabState::onStart() { fetchHomeroomReportCards(); }

void PresenceTabState::fetchHomeroomReportCards() { load(); }

// Only the answer of the term still chosen, on a tab still shown, changes it: a term no longer chosen has its
// answer dropped (its copy was saved all the same), and a hidden tab is left as it is.
QCoro::Task<> PresenceTabState::load() {
    // Fixed at the start, so the request, the copy's key and the term stored with the rows agree
    // even if m_term changes during the wait.
    const QString term = m_term;
    return runOfflineLoad(this, {
        .copy = {.key = [term](const UserSession& s) { return copyKey(s, term); },
                 .fetch = [term](UserSession s) { return askRows(std::move(s), term); },
                 .check =
                     [](const Json& rows) {
                         try {
                             // Run only to see whether it throws; the groups are built again when
                             // the result is shown.
                             group(rows);
                             return true;
                         } catch (...) {
                             return false;
                         }
                     }},
        .show =
            [this, term](const OfflineLoadResult& result) {
                using Outcome = OfflineLoadResult::Outcome;
                switch (result.outcome) {
                case Outcome::NoSession:
                    // Rows, ticks, term and offline flag all stay as they were.
                    break;
                case Outcome::Fresh:
                    m_offline = false;
                    m_copyTime = result.lastUpdate.value_or(Clock::instance().now());
                    show(group(result.data), term);
                    break;
                case Outcome::Copy:
                    m_offline = true;
                    m_copyTime = result.lastUpdate;
                    show(group(result.data), term);
                    break;
                case Outcome::NoCopy:
                    m_offline = true;
                    // Showing no classes also clears the ticks and makes this term the one a later
                    // failed load goes back to.
                    show({}, term);
                    break;
                case Outcome::Failed:
                case Outcome::Unchanged:
                    UiHelpers::showError(noticeView(), failureMessage(result.error, u"Erreur de chargement"_s));
                    // The rows shown stay, and so does their term: the selector goes back to it.
                    if (!m_rowsTerm.isEmpty()) m_term = m_rowsTerm;
                    break;
                }
            },
        .ended = [this] { rebuild(); },
        .loadingFlag =
            [this](bool on) {
                setLoading(on);
                // Only the start is signalled here, since rebuild(), run when the load ends, emits
                // changed() itself.
                if (on) Q_EMIT changed();
            },
        .rule = LoadRule::hiddenStays(),
    });
}

// Carries over a tick only if its report card is in the new rows, under the same class, and still
// selectable. With r1 and r2 ticked, a reload that brings r1 back as validated keeps r2 alone. The
// expanded class is left untouched, so it stays open if the new rows contain it.
void PresenceTabState::show(std::vector<PresenceClass> classes, const QString& term) {
    QHash<QString, QSet<QString>> kept;
    for (const PresenceClass& g : classes) {
        const auto old = m_selection.constFind(g.classId);
        if (old == m_selection.constEnd()) continue;
        QSet<QString> set;
        for (const PresenceStudent& s : g.students)
            if (s.isSelectable() && old->contains(*s.reportCardId)) set.insert(*s.reportCardId);
        if (!set.isEmpty()) kept.insert(g.classId, set);
    }
    m_selection = std::move(kept);
    m_classes = std::move(classes);
    m_rowsTerm = term;
}

void PresenceTabState::chooseTerm(const QString& term) {
    // Choosing the current term again starts no load, and a text outside termList() never reaches
    // m_term.
    if (term == m_term || !termList().contains(term)) return;
    m_term = term;
    // Signalled before the load so that the selector follows the choice at once.
    Q_EMIT changed();
    fetchHomeroomReportCards();
}

// One id is held, so opening a class closes the one that was open.
void PresenceTabState::toggleExpanded(const QString& classId) {
    if (m_expanded && *m_expanded == classId)
        m_expanded.reset();
    else
        m_expanded = classId;
    rebuild();
}

// The pointer leads into m_classes and is dangling once show() replaces them, so it must not be
// kept across a co_await.
const PresenceClass* PresenceTabState::findClass(const QString& classId) const {
    for (const PresenceClass& g : m_classes)
        if (g.classId == classId) return &g;
    return nullptr;
}

void PresenceTabState::toggleStudentSelection(const QString& classId, const QString& reportCardId, bool isSelectable) {
    if (!isSelectable) return;
    auto it = m_selection.find(classId);
    if (it != m_selection.end() && it->contains(reportCardId)) {
        it->remove(reportCardId);
        // An emptied set is removed, so a class with an entry in m_selection has at least one
        // tick.
        if (it->isEmpty()) m_selection.erase(it);
    } else {
        m_selection[classId].insert(reportCardId);
    }
    rebuild();
}

void PresenceTabState::selectAllInClass(const QString& classId) {
    const PresenceClass* g = findClass(classId);
    if (!g) return;
    QSet<QString> set;
    for (const PresenceStudent& s : g->students)
        if (s.isSelectable()) set.insert(*s.reportCardId);
    // Leaves without storing an empty set, which keeps that rule.
    if (set.isEmpty()) return;
    m_selection.insert(classId, set);
    rebuild();
}

void PresenceTabState::deselectAllInClass(const QString& classId) {
    m_selection.remove(classId);
    rebuild();
}

void PresenceTabState::validateSelectedStudents(const QString& classId) {
    if (loading()) return;  // the rows may be changing term: nothing is sent meanwhile
    if (!m_selection.contains(classId) || m_selection.value(classId).isEmpty()) return;
    validate(classId);
}

// The class id is a copy because the caller's reference may be gone after the first suspension.
// After each wait the guard is tested before a member is touched, since the page may have been
// destroyed meanwhile.
QCoro::Task<> PresenceTabState::validate(QString classId) {
    auto guard = alive();
    setLoading(true);
    Q_EMIT changed();
    // The ids in the students' order, under the term of the rows they come from.
    QStringList ids;
    // Gathered before the first wait, so ticks changed while the session is read don't alter what
    // is sent.
    if (const PresenceClass* g = findClass(classId))
        for (const PresenceStudent& s : g->students)
            if (s.reportCardId && m_selection.value(classId).contains(*s.reportCardId)) ids << *s.reportCardId;
    const QString term = m_rowsTerm.isEmpty() ? m_term : m_rowsTerm;
    try {
        auto reading = SessionService::instance().get();
        const std::optional<UserSession> session = co_await std::move(reading);
        if (!guard) co_return;
        // Ends without a notice and keeps the ticks, but must switch loading off, or later
        // validations would be refused.
        if (!usable(session)) {
            setLoading(false);
            Q_EMIT changed();
            co_return;
        }
        Json params = Json::object();
        Json list = Json::array();
        for (const QString& id : ids) list.push_back(toStd(id));
        params["p_report_card_ids"] = std::move(list);
        params["p_role"] = toStd(session->role);
        params["p_school_id"] = toStd(session->schoolId);
        params["p_user_id"] = toStd(session->userId);
        params["p_term"] = toStd(term);
        auto sending = ApiClient::instance().rpc(u"bulk_validate_parent_presence"_s, std::move(params), *session);
        const Json count = co_await std::move(sending);
        if (!guard) co_return;
        // On a hidden tab the notice is skipped and the ticks stay; the reload below still runs.
        if (isShown()) {
            // A text reply is shown without its JSON quotes, another value in compact form: 3
            // gives "3 élève(s) validé(s)".
            const QString shown = count.is_string() ? toQString(count.get<std::string>()) : dumpCompact(count);
            UiHelpers::showSuccess(noticeView(), shown + u" élève(s) validé(s)"_s);
            m_selection.remove(classId);
        }
    } catch (...) {
        if (!guard) co_return;
        // The ticks are kept, so the same choice can be sent again.
        UiHelpers::showError(noticeView(), failureMessage(std::current_exception(), u"Erreur lors de la validation"_s));
        setLoading(false);
        rebuild();
        co_return;
    }
    // Outside the try block, so trouble in the reload isn't announced as a failed validation.
    // Loading has stayed on since the start, leaving no gap between the two.
    auto reloading = load();
    co_await std::move(reloading);
}

QString PresenceTabState::lastUpdateText() const { return OfflineBanner::formatDate(m_copyTime); }

QString PresenceTabState::emptyIcon() const { return m_offline ? u"cloud_off"_s : u"info_outline"_s; }

QString PresenceTabState::emptyText() const {
    if (m_offline) return u"Aucune donnée disponible - connectez-vous une première fois pour activer le mode hors ligne"_s;
    return u"Vous n'êtes titulaire d'aucune classe.\nVous n'avez pas accès aux bulletins des élèves."_s;
}

// Builds the whole list anew from the classes, the ticks and the expanded id. Two classes with the
// second expanded and holding three students give five rows: card, card, then three students.
void PresenceTabState::rebuild() {
    std::vector<Json> out;
    for (const PresenceClass& g : m_classes) {
        const QSet<QString> ticked = m_selection.value(g.classId);
        int selectable = 0;
        for (const PresenceStudent& s : g.students) selectable += s.isSelectable() ? 1 : 0;
        const int t = static_cast<int>(ticked.size());
        const bool expanded = m_expanded && *m_expanded == g.classId;
        Json card = Json::object();
        card["kind"] = "class";
        card["class_id"] = toStd(g.classId);
        card["class_name"] = toStd(g.className);
        card["chip"] = toStd(chipText(static_cast<int>(g.students.size()), selectable, t));
        card["chip_ticked"] = t > 0;
        card["expanded"] = expanded;
        // Buttons belong to the expanded card alone. With 2 selectable and 1 ticked all three
        // show, the last as "Valider (1)"; with nothing selectable none does.
        card["show_select_all"] = expanded && selectable > 0;
        card["show_deselect_all"] = expanded && selectable > 0 && t > 0;
        card["show_validate"] = expanded && selectable > 0 && t > 0;
        card["validate_label"] = toStd(u"Valider ("_s + QString::number(t) + u")"_s);
        out.push_back(std::move(card));
        if (!expanded) continue;
        int number = 0;
        for (const PresenceStudent& s : g.students) {
            Json row = Json::object();
            row["kind"] = "student";
            row["class_id"] = toStd(g.classId);
            row["report_card_id"] = s.reportCardId ? Json(toStd(*s.reportCardId)) : Json(nullptr);
            // Numbering restarts at 1 in each class and follows the reply's order.
            row["number"] = ++number;
            row["student_name"] = toStd(s.studentName);
            // The missing report card is tested first, so such a student is "none" even if the
            // row's validated flag is set.
            row["status"] = !s.reportCardId ? "none" : (s.parentPresenceValidated ? "validated" : "open");
            row["ticked"] = s.reportCardId && ticked.contains(*s.reportCardId);
            row["selectable"] = s.isSelectable();
            out.push_back(std::move(row));
        }
    }
    // The model is filled before the signal, so whoever reacts to changed() reads the new rows.
    m_entries->setRows(std::move(out));
    Q_EMIT changed();
}

}  // namespace tavrin::professeur
