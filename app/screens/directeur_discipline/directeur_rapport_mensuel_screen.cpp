/*
 * Builds the discipline report of a day, a week or a month as a PDF, saves it and opens it.
 * generateAndDownload runs the whole path: session, bounds of the period, rows from the service,
 * generatePDF, then the download. The builders of texts, dates and tables work from their
 * arguments alone, which lets a generation continue after the screen is closed. The screen's own
 * state is m_period, read once at the tap, and m_generating, which keeps a second generation from
 * starting beside the first.
 */
#include "screens/directeur_discipline/directeur_rapport_mensuel_screen.h"

#include "core/app_exception.h"
#include "core/days.h"
#include "platform/error_text.h"
#include "core/iso_time.h"
#include "platform/download_helper.h"
#include "kit/notice_host.h"
#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "core/clock.h"
#include "services/rapport_disciplinaire_service.h"
#include "services/session_service.h"

#include <QColor>
#include <QPointer>
#include <QTimeZone>
#include <exception>
#include <optional>

namespace tavrin::directeur {

namespace {

// Two fallbacks for a row without a class: the band above its table says "Inconnue", the summary
// says "Inconnu", which also stands for a missing sanction type.
const QString kUnknownClassGroup = QStringLiteral("Inconnue");
const QString kUnknown = QStringLiteral("Inconnu");

// "dd/MM/yyyy", written digit by digit for the years of four digits (a report of a thousand rows wrote each
// date through the locale's formatter, a tenth of its time).
QString dmy(QDate d) {
    const int y = d.year();
    if (!d.isValid() || y < 1000 || y > 9999) return d.toString(QStringLiteral("dd/MM/yyyy"));
    // Division splits off each digit: for 7 March 2024, 7 / 10 gives 0 and 7 % 10 gives 7, and the
    // year gives 2, 0, 2, 4, hence "07/03/2024". This holds only for years of four digits, which
    // the test above ensures.
    const char16_t text[] = {char16_t(u'0' + d.day() / 10),   char16_t(u'0' + d.day() % 10),   u'/',
                             char16_t(u'0' + d.month() / 10), char16_t(u'0' + d.month() % 10), u'/',
                             char16_t(u'0' + y / 1000),       char16_t(u'0' + y / 100 % 10),
                             char16_t(u'0' + y / 10 % 10),    char16_t(u'0' + y % 10)};
    // The array has no terminating zero, so its length is given: 2 + 1 + 2 + 1 + 4 = 10. QString
    // copies the characters, so the local array may go.
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

// Whether an ISO-8601 text ends with a zone designator ("Z", or an offset after the time).
bool hasZone(const QString& text) {
    if (text.endsWith(u'Z') || text.endsWith(u'z')) return true;
    // The search for a sign starts at the `T`, since the hyphens of the date would pass for an
    // offset: "2024-05-15T10:00:00" has no zone, "2024-05-15T10:00:00-04:00" has one. An offset in
    // a text without `T` is not noticed here; formatDate's second attempt then reads the text as
    // it stands.
    const qsizetype t = text.indexOf(u'T');
    if (t < 0) return false;
    const QStringView time = QStringView(text).mid(t);
    return time.contains(u'+') || time.contains(u'-');
}

// The text of a key, or nothing when it is missing or null.
std::optional<QString> optionalText(const Json& row, const char* key) {
    auto it = row.find(key);
    if (it == row.end() || it->is_null()) return std::nullopt;
    return rows::asText(*it);
}

QString cellText(const Json& row, const char* key) { return optionalText(row, key).value_or(QString()); }

// Counts by first appearance.
struct Counts {
    // QHash keeps no order, so `order` notes each key when it is first met: B, A, B gives the
    // order B, A with the counts 2 and 1. Each key in `order` has its entry in `counts`, which
    // buildSummary relies on.
    QStringList order;
    QHash<QString, int> counts;
    void add(const QString& key) {
        auto it = counts.find(key);
        if (it == counts.end()) {
            order << key;
            counts.insert(key, 1);
        } else {
            ++*it;
        }
    }
};

}  // namespace

RapportMensuelScreenState::RapportMensuelScreenState(QObject* parent) : ScreenState(parent) {}

void RapportMensuelScreenState::setPeriodIndex(int index) {
    // The index is cast to PeriodType, so it must stay within 0 to 2; choosing the current period
    // again emits nothing.
    if (index < 0 || index > 2 || index == int(m_period)) return;
    m_period = PeriodType(index);
    Q_EMIT periodChanged();
}

QStringList RapportMensuelScreenState::periodLabels() {
    return {QStringLiteral("Aujourd'hui"), QStringLiteral("Cette semaine"), QStringLiteral("Ce mois")};
}

QString RapportMensuelScreenState::rangeText() const { return plageTexte(m_period, days::localToday()); }

QString RapportMensuelScreenState::buttonText() const {
    return m_generating ? QStringLiteral("Génération en cours...") : QStringLiteral("Télécharger le rapport PDF");
}

void RapportMensuelScreenState::setGenerating(bool generating) {
    if (m_generating == generating) return;
    m_generating = generating;
    setBusy(generating);
    Q_EMIT generatingChanged();
}

QString RapportMensuelScreenState::frenchMonth(int month) {
    static const QStringList names{
        QStringLiteral("janvier"), QStringLiteral("février"),  QStringLiteral("mars"),     QStringLiteral("avril"),
        QStringLiteral("mai"),     QStringLiteral("juin"),     QStringLiteral("juillet"),  QStringLiteral("août"),
        QStringLiteral("septembre"), QStringLiteral("octobre"), QStringLiteral("novembre"), QStringLiteral("décembre")};
    // An invalid QDate has month 0, which gives an empty text here instead of a lookup at -1.
    return month >= 1 && month <= 12 ? names.at(month - 1) : QString();
}

// The end is today for each period. dayOfWeek counts Monday as 1 and Sunday as 7: on Wednesday 15
// May 2024, 1 - 3 = -2 leads to Monday the 13th, and on a Sunday 1 - 7 = -6 goes back to the
// Monday of the same week.
RapportMensuelScreenState::Bounds RapportMensuelScreenState::periodBounds(PeriodType period, QDate today) {
    switch (period) {
    case PeriodType::Today:
        return {today, today};
    case PeriodType::Week:
        // By calendar: a daylight-saving change inside the week moves no day.
        return {today.addDays(1 - today.dayOfWeek()), today};
    case PeriodType::Month:
        return {QDate(today.year(), today.month(), 1), today};
    }
    return {today, today};
}

QString RapportMensuelScreenState::plageTexte(PeriodType period, QDate today) {
    const Bounds b = periodBounds(period, today);
    switch (period) {
    case PeriodType::Today:
        return QStringLiteral("Journée du ") + dmy(today);
    case PeriodType::Week:
        return QStringLiteral("Du ") + dmy(b.start) + QStringLiteral(" au ") + dmy(today);
    case PeriodType::Month:
        return QStringLiteral("Du 1er au ") + QString::number(today.day()) + QStringLiteral(" (") +
               frenchMonth(today.month()) + QLatin1Char(' ') + QString::number(today.year()) + QLatin1Char(')');
    }
    return {};
}

// The month title takes the month, the year and the last day from `end` and writes the 1st as
// fixed text, so `start` must be the first day of that same month, as periodBounds gives it.
QString RapportMensuelScreenState::buildTitrePeriode(PeriodType period, QDate start, QDate end) {
    switch (period) {
    case PeriodType::Today:
        return QStringLiteral("RAPPORT JOURNALIER — ") + QString::number(end.day()) + QLatin1Char(' ') +
               frenchMonth(end.month()) + QLatin1Char(' ') + QString::number(end.year());
    case PeriodType::Week:
        return QStringLiteral("RAPPORT HEBDOMADAIRE — Semaine du ") + dmy(start) + QStringLiteral(" au ") + dmy(end);
    case PeriodType::Month:
        return QStringLiteral("RAPPORT MENSUEL — ") + frenchMonth(end.month()) + QLatin1Char(' ') +
               QString::number(end.year()) + QStringLiteral(" (1er au ") + QString::number(end.day()) +
               QLatin1Char(')');
    }
    return {};
}

QString RapportMensuelScreenState::generatePDFSubtitle(PeriodType period, QDate start, QDate end) {
    if (period == PeriodType::Today) return dmy(end);
    return QStringLiteral("Du ") + dmy(start) + QStringLiteral(" au ") + dmy(end);
}

// Dates are written with hyphens because a slash would be read as a folder separator. A week is
// named by its first day and a month by its name and year, as in "rapport_mois_mai-2024.pdf", so
// reports made on different days of one period get the same name.
QString RapportMensuelScreenState::buildNomFichier(PeriodType period, QDate start, QDate end) {
    switch (period) {
    case PeriodType::Today:
        return QStringLiteral("rapport_jour_") + end.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".pdf");
    case PeriodType::Week:
        return QStringLiteral("rapport_semaine_") + start.toString(QStringLiteral("dd-MM-yyyy")) +
               QStringLiteral(".pdf");
    case PeriodType::Month:
        return QStringLiteral("rapport_mois_") + frenchMonth(end.month()) + QLatin1Char('-') +
               QString::number(end.year()) + QStringLiteral(".pdf");
    }
    return {};
}

QString RapportMensuelScreenState::formatDate(const Json* value) {
    if (!value || value->is_null()) return {};
    const QString text = rows::asText(*value);
    // Without a zone designator the day is the one written (read as UTC, it moves nowhere); with one, the
    // time is converted to UTC. (A text with its zone is read as it is first: with a "Z" added it could not be
    // read at all.)
    const QString withZ = text + QLatin1Char('Z');
    const bool zoned = hasZone(text);
    // "2024-05-15T23:30:00-02:00" is 01:30 UTC on the next day and prints 16/05/2024; without its
    // offset the same text gets a "Z" and prints 15/05/2024. If the first form cannot be read the
    // other is tried, and if both fail the text is shown as it came.
    std::optional<QDateTime> read = parseIso8601(zoned ? text : withZ);
    if (!read) read = parseIso8601(zoned ? withZ : text);
    if (!read) return text;
    return dmy(read->toUTC().date());
}

QString RapportMensuelScreenState::formatDateForRPC(QDate day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

namespace {
// The table of a class's rows (each given by pointer, or as itself).
const Json& rowOf(const Json& row) { return row; }
const Json& rowOf(const Json* row) { return *row; }

// One body serves both callers: buildTable passes the rows themselves, generatePDF the pointers of
// one class, so no row is copied. The numbering starts at 1 in each call, hence anew for each
// class.
template <typename Rows>
QList<QStringList> tableOf(const Rows& rows) {
    QList<QStringList> out;
    out.reserve(qsizetype(rows.size()));
    int position = 0;
    for (const auto& item : rows) {
        const Json& row = rowOf(item);
        auto at = row.find("action_at");
        // The seven cells follow the order of `headers` in generatePDF; a column moved in one must
        // be moved in the other. A missing action_at is passed to formatDate as a null pointer and
        // leaves its cell blank.
        out.append({QString::number(++position), RapportMensuelScreenState::formatDate(at == row.end() ? nullptr : &*at),
                    cellText(row, "student_name"), cellText(row, "student_matricule"), cellText(row, "type_action"),
                    cellText(row, "motif"), cellText(row, "commentaire")});
    }
    return out;
}
}  // namespace

QList<QStringList> RapportMensuelScreenState::buildTable(const std::vector<Json>& rows) { return tableOf(rows); }

// Counts over all classes at once: three rows of the classes A, B, A give "A : 2" and then "B : 1"
// on the class line, in the order the rows bring them.
QList<pdf::SummaryLine> RapportMensuelScreenState::buildSummary(const std::vector<Json>& rows) {
    Counts byType, byClass;
    for (const Json& row : rows) {
        byType.add(optionalText(row, "type_action").value_or(kUnknown));
        byClass.add(optionalText(row, "class_nom").value_or(kUnknown));
    }
    QStringList classes, types;
    for (const QString& c : byClass.order) classes << c + QStringLiteral(" : ") + QString::number(byClass.counts[c]);
    for (const QString& t : byType.order) types << t + QStringLiteral(" : ") + QString::number(byType.counts[t]);
    return {
        {QStringLiteral("Total général : ") + QString::number(rows.size()) + QStringLiteral(" sanctions"), 0},
        {QStringLiteral("Par classe : ") + classes.join(QStringLiteral("  |  ")), 5},
        {QStringLiteral("Par type : ") + types.join(QStringLiteral(", ")), 5},
    };
}

pdf::ReportStyle RapportMensuelScreenState::reportStyle() {
    pdf::ReportStyle style;  // the frame's defaults are this report's values
    style.footerLabel = QStringLiteral("Généré le: ");
    return style;
}

QByteArray RapportMensuelScreenState::generatePDF(const std::vector<Json>& rows, PeriodType period, QDate start,
                                                  QDate end) {
    pdf::ReportDocument doc(reportStyle());
    doc.addHeading(buildTitrePeriode(period, start, end), generatePDFSubtitle(period, start, end));
    if (rows.empty()) {
        doc.addEmptyNotice(QStringLiteral("Aucune sanction enregistrée pour cette période."));
    } else {
        // Groups by class, in the order of each class's first row.
        QStringList order;
        // The pointers lead into `rows`, which is const here and outlives the groups, so they stay
        // valid while the tables are built.
        QHash<QString, std::vector<const Json*>> groups;  // the rows themselves stay where they are
        for (const Json& row : rows) {
            const QString name = optionalText(row, "class_nom").value_or(kUnknownClassGroup);
            auto it = groups.find(name);
            if (it == groups.end()) {
                order << name;
                it = groups.insert(name, {});
            }
            it->push_back(&row);
        }
        const QStringList headers{QStringLiteral("#"),           QStringLiteral("Date"),
                                  QStringLiteral("Élève"),       QStringLiteral("Matricule"),
                                  QStringLiteral("Type de sanction"), QStringLiteral("Motif"),
                                  QStringLiteral("Commentaire")};
        for (const QString& name : order) {
            const std::vector<const Json*>& group = groups[name];
            doc.addBand(name + QStringLiteral("  —  ") + QString::number(group.size()) + QStringLiteral(" sanction(s)"));
            doc.addSpace(5);
            doc.addTable(headers, tableOf(group));
            doc.addSpace(20);
        }
    }
    doc.addSpace(doc.style().spaceBeforeSummary);
    // An empty period gets its notice alone, without a line of zero totals.
    if (!rows.empty()) doc.addSummary(buildSummary(rows));
    return doc.toPdf();
}

void RapportMensuelScreenState::generateAndDownloadPDF() {
    // A tap during a generation is ignored. The task of the coroutine is dropped, so failures are
    // told by its own notices and not to the caller.
    if (m_generating) return;
    generateAndDownload();
}

QCoro::Task<> RapportMensuelScreenState::generateAndDownload() {
    if (m_generating) co_return;
    setGenerating(true);
    const PeriodType period = m_period;  // this report follows the period of the tap
    // The view can be deleted during a wait; the QPointer then becomes null instead of dangling.
    const QPointer<QObject> view = noticeView();
    auto guard = alive();
    auto reading = SessionService::instance().get();
    const std::optional<UserSession> session = co_await std::move(reading);
    if (!session || session->schoolId.isEmpty()) {
        if (guard) {
            NoticeHost::instance().show(view, QStringLiteral("Erreur: Session invalide ou school_id manquant"),
                                        QColor::fromRgba(NoticeColors::error), UiHelpers::noticeDurationMs);
            setGenerating(false);
        }
        co_return;
    }
    // From here on the generation goes to its end even when the screen is gone: nothing below touches it
    // unless the guard holds.
    std::exception_ptr failure;
    // The exception is only stored here: whether the screen still exists is decided once, after
    // the try, for success and failure alike.
    try {
        // The day is read once for the request, the title and the file name, so the three agree
        // even if midnight passes during a wait.
        const Bounds bounds = periodBounds(period, days::localToday());
        const RapportDisciplinaireService service;
        auto fetching = service.getRapportEcole(formatDateForRPC(bounds.start), formatDateForRPC(bounds.end),
                                                session->role, session->schoolId, session->userId);
        const std::vector<Json> rows = co_await std::move(fetching);
        // This may run after the screen is gone, so generatePDF and buildNomFichier must go on
        // using their arguments and no member.
        QByteArray bytes = generatePDF(rows, period, bounds.start, bounds.end);
        auto writing = saveIntoDownloads(std::move(bytes), buildNomFichier(period, bounds.start, bounds.end));
        const QString path = co_await std::move(writing);
        // The file is already written at this point; failing to open it is still reported as an
        // error, and nothing here removes the file.
        if (!openLocalFile(path)) throw ScreenException(QStringLiteral("Impossible d'ouvrir le fichier."));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) co_return;
    if (failure)
        NoticeHost::instance().show(view, QStringLiteral("Erreur lors de la génération du PDF: ") + errorText(failure),
                                    QColor::fromRgba(NoticeColors::error), UiHelpers::noticeDurationMs);
    setGenerating(false);
}

}  // namespace tavrin::directeur
