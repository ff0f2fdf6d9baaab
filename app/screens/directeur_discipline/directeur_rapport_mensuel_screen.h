#pragma once
// The director of discipline's report: choose today, this week or this month, then produce the PDF of the
// school's discipline actions for that period, write it into the downloads folder and open it.
//
// Entry for the director's home (its button "Rapport mensuel PDF"): push the page
// "screens/directeur_discipline/DirecteurRapportMensuelScreen.qml" on the app's page stack; it takes no
// property. The page declares this model (DirecteurRapportMensuelScreenState).
//
// A generation, in order: the session (none, or no school id: a dark-red notice, nothing asked); the period
// noted at the tap (choosing another one meanwhile changes nothing of this report); the bounds from the app
// clock's local date; the rows ("get_rapport_disciplinaire_ecole", straight to the backend client); the
// document; the file, atomically into the downloads folder (no other folder is tried); its opening with the
// desktop's default program, a refusal counting as a failure. No success notice. Any failure: "Erreur lors
// de la génération du PDF: " + the error's text form. The generation runs to its end after the screen was
// left; only its notice and the end of the busy state are dropped.
#include "core/json.h"
#include "kit/screen_state.h"
#include "platform/pdf_report_frame.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin::directeur {

class RapportMensuelScreenState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(DirecteurRapportMensuelScreenState)
    // The selected period's position: 0 today, 1 week, 2 month (the three period buttons).
    Q_PROPERTY(int period READ periodIndex WRITE setPeriodIndex NOTIFY periodChanged)
    Q_PROPERTY(QStringList periodLabels READ periodLabels CONSTANT)
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY periodChanged)
    Q_PROPERTY(bool generating READ generating NOTIFY generatingChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY generatingChanged)

public:
    enum class PeriodType { Today, Week, Month };
    Q_ENUM(PeriodType)

    struct Bounds {
        QDate start;
        QDate end;
    };

    explicit RapportMensuelScreenState(QObject* parent = nullptr);

    PeriodType period() const { return m_period; }
    int periodIndex() const { return int(m_period); }
    void setPeriodIndex(int index);
    static QStringList periodLabels();
    QString rangeText() const;  // on the app clock's local date
    bool generating() const { return m_generating; }
    QString buttonText() const;

    // The download button: starts a generation unless one is under way.
    Q_INVOKABLE void generateAndDownloadPDF();
    // The same, as a task that ends with the generation (tests).
    QCoro::Task<> generateAndDownload();

    // --- the report's rules, on explicit days
    // Today: today to today; week: the Monday of today's week (by calendar) to today; month: the 1st to today.
    static Bounds periodBounds(PeriodType period, QDate today);
    static QString plageTexte(PeriodType period, QDate today);
    static QString buildTitrePeriode(PeriodType period, QDate start, QDate end);
    static QString generatePDFSubtitle(PeriodType period, QDate start, QDate end);
    static QString buildNomFichier(PeriodType period, QDate start, QDate end);
    // "dd/MM/yyyy" of an ISO-8601 day or time as written (a time with a zone designator: its UTC day); null or
    // missing: the empty text; a text that cannot be read: as it is.
    static QString formatDate(const Json* value);
    static QString formatDateForRPC(QDate day);
    // The table rows of one class group.
    static QList<QStringList> buildTable(const std::vector<Json>& rows);
    static QList<pdf::SummaryLine> buildSummary(const std::vector<Json>& rows);
    // The whole document's bytes. Throws pdf::PdfError.
    static QByteArray generatePDF(const std::vector<Json>& rows, PeriodType period, QDate start, QDate end);
    // The style of this report in the frame.
    static pdf::ReportStyle reportStyle();

    // French month names in lower case ("mars").
    static QString frenchMonth(int month);

Q_SIGNALS:
    void periodChanged();
    void generatingChanged();

private:
    void setGenerating(bool generating);

    PeriodType m_period = PeriodType::Today;
    bool m_generating = false;
};

}  // namespace tavrin::directeur
