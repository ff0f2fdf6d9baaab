#pragma once
// The active students of one class, pushed over the cashier's "Paiements" tab; a tap opens the payment sheet
// (PaymentSheetState) for that student. The students come from "query_students_by_class" through the
// generic call (no ten-second limit); the active school year is read once, with the first load that works.
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"

#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin::caissier {

class PaymentSheetState;

class ClasseElevesPageState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(CaissierClasseElevesPageState)
    Q_PROPERTY(QString classId READ classId WRITE setClassId NOTIFY subjectChanged)
    Q_PROPERTY(QString className READ className WRITE setClassName NOTIFY subjectChanged)
    // Roles: studentId, name ("full_name", "name", "nom"; "—"), number (from 1).
    Q_PROPERTY(tavrin::RowListModel* students READ students CONSTANT)

public:
    explicit ClasseElevesPageState(QObject* parent = nullptr);

    QString classId() const { return m_classId; }
    void setClassId(const QString& id);
    QString className() const { return m_className; }
    void setClassName(const QString& name);
    RowListModel* students() const { return m_students; }
    const std::optional<Json>& schoolYear() const { return m_schoolYear; }

    // Whether a student row is listed: its flag ("is_active", "active", "status") is missing, the boolean
    // true, or a value whose lower-case text is "active", "actif", "true" or "1".
    static bool isActiveStudent(const Json& row);

    Q_INVOKABLE void fetchStudents();
    // A tap on a student: a sheet model for the view to open (sheetOpened).
    Q_INVOKABLE void openPaymentSheet(int index);

Q_SIGNALS:
    void subjectChanged();
    void sheetOpened(QObject* sheet);

protected:
    void onStart() override { fetchStudents(); }

private:
    QCoro::Task<> load();
    QString m_classId;
    QString m_className;
    RowListModel* m_students = nullptr;
    std::optional<Json> m_schoolYear;
    bool m_yearRead = false;
};

}  // namespace tavrin::caissier
