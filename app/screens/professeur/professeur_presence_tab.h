#pragma once
// The homeroom teacher's "Présence" page: for one term, the teacher's homeroom classes with their students and
// each student's report card of the term; the teacher ticks the report cards whose parents came and validates
// them class by class ("bulk_validate_parent_presence").
//
// Each term's rows are kept as the offline copy <schoolId>_<userId>_homeroom_report_cards_<term> through the
// one offline loader; the check before saving is the grouping itself, so a reply holding a bad row never
// replaces a good copy and the tab never stays in its loading state. Only the answer of the term still chosen
// is shown; a failed load of a new term without a usable copy sets the selector back to the term of the rows
// shown (the notice stays), so "Valider" never sends one term's ids under another. Validation is refused while
// a load runs.
//
// The page loads when it is created, when the term changes and after each validation. (Nothing around this
// page notifies it of changed dependencies, so there is no other reload.)
//
// The view (ProfesseurPresenceTab.qml) shows `entries`: a class card per group and, under the one expanded
// class, its student rows.
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"
#include "models/user_session.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin::professeur {

struct PresenceStudent {
    QString studentId;
    QString studentName;
    std::optional<QString> reportCardId;
    std::optional<QString> fileUrl;
    std::optional<QString> fileFormat;
    bool released = false;
    bool parentPresenceValidated = false;
    std::optional<QString> uploadedAt;
    bool isSelectable() const { return reportCardId.has_value() && !parentPresenceValidated; }
};

struct PresenceClass {
    QString classId;
    QString className;
    std::vector<PresenceStudent> students;
};

class PresenceTabState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(ProfesseurPresenceTabState)

    Q_PROPERTY(QStringList terms READ terms CONSTANT)
    Q_PROPERTY(QString chosenTerm READ chosenTerm NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(QString lastUpdateText READ lastUpdateText NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // Rows of kind "class" (class_id, class_name, chip, chipTicked, expanded, showSelectAll, showDeselectAll,
    // showValidate, validateLabel) and "student" (class_id, report_card_id, number, student_name, status:
    // "none" | "validated" | "open", ticked, selectable).
    Q_PROPERTY(tavrin::RowListModel* entries READ entries CONSTANT)

public:
    explicit PresenceTabState(QObject* parent = nullptr);
    ~PresenceTabState() override;

    static const QStringList& termList();
    static QString copyKey(const UserSession& session, const QString& term);
    // The class groups of a reply, in the order of their first row. Throws ScreenException on a reply that
    // is not a list of rows, a row without a text "class_id" or "student_id", or a value of another type.
    static std::vector<PresenceClass> group(const Json& rows);
    // The chip of a class card: "T/S sélectionné(s)" when T > 0, else "N élève" or "N élèves".
    static QString chipText(int students, int selectable, int ticked);

    Q_INVOKABLE void chooseTerm(const QString& term);
    Q_INVOKABLE void toggleExpanded(const QString& classId);
    Q_INVOKABLE void toggleStudentSelection(const QString& classId, const QString& reportCardId, bool isSelectable);
    Q_INVOKABLE void selectAllInClass(const QString& classId);
    Q_INVOKABLE void deselectAllInClass(const QString& classId);
    Q_INVOKABLE void validateSelectedStudents(const QString& classId);
    Q_INVOKABLE void fetchHomeroomReportCards();

    QStringList terms() const { return termList(); }
    QString chosenTerm() const { return m_term; }
    bool offline() const { return m_offline; }
    QString lastUpdateText() const;
    std::optional<QDateTime> copyTime() const { return m_copyTime; }
    bool empty() const { return m_classes.empty(); }
    QString emptyIcon() const;
    QString emptyText() const;
    const std::vector<PresenceClass>& classes() const { return m_classes; }
    const QHash<QString, QSet<QString>>& selection() const { return m_selection; }
    std::optional<QString> expandedClass() const { return m_expanded; }
    RowListModel* entries() const { return m_entries; }

Q_SIGNALS:
    void changed();

protected:
    void onStart() override;

private:
    QCoro::Task<> load();
    QCoro::Task<> validate(QString classId);
    void show(std::vector<PresenceClass> classes, const QString& term);
    void rebuild();
    const PresenceClass* findClass(const QString& classId) const;

    RowListModel* m_entries = nullptr;
    std::vector<PresenceClass> m_classes;
    QString m_term;
    QString m_rowsTerm;  // the term of the classes shown
    std::optional<QString> m_expanded;
    QHash<QString, QSet<QString>> m_selection;
    bool m_offline = false;
    std::optional<QDateTime> m_copyTime;
    int m_validations = 0;
};

}  // namespace tavrin::professeur
