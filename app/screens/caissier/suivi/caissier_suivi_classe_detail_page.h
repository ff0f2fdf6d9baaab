#pragma once
// The state of payments of every student of one class for the school year, pushed from the follow-up's
// "Par classe" tab: one card per student with one line per tranche, and the class payment report.
// A report started here runs to its end when the page closes meanwhile; only its notice is dropped.
#include "kit/row_list_model.h"
#include "kit/screen_state.h"
#include "screens/caissier/suivi/caissier_suivi_rows.h"

#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin::caissier {

class SuiviClasseDetailPageState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(CaissierSuiviClasseDetailPageState)
    Q_PROPERTY(QString classId READ classId WRITE setClassId NOTIFY subjectChanged)
    Q_PROPERTY(QString className READ className WRITE setClassName NOTIFY subjectChanged)
    Q_PROPERTY(QString academicYear READ academicYear WRITE setAcademicYear NOTIFY subjectChanged)
    // Roles: number (from 1), name, matricule, lineTexts, linePaid.
    Q_PROPERTY(tavrin::RowListModel* groups READ groups CONSTANT)
    Q_PROPERTY(bool generating READ generating NOTIFY generatingChanged)
    // The report button: some group and no report under way.
    Q_PROPERTY(bool canDownload READ canDownload NOTIFY generatingChanged)

public:
    explicit SuiviClasseDetailPageState(QObject* parent = nullptr);

    QString classId() const { return m_classId; }
    void setClassId(const QString& id);
    QString className() const { return m_className; }
    void setClassName(const QString& name);
    QString academicYear() const { return m_academicYear; }
    void setAcademicYear(const QString& year);
    RowListModel* groups() const { return m_groups; }
    const std::vector<suivi::StudentGroup>& studentGroups() const { return m_studentGroups; }
    bool generating() const { return m_generating; }
    bool canDownload() const { return !m_studentGroups.empty() && !m_generating; }

    Q_INVOKABLE void fetchOverview();
    Q_INVOKABLE void telechargerPdf();
    QCoro::Task<> load();
    QCoro::Task<> generate();

Q_SIGNALS:
    void subjectChanged();
    void generatingChanged();

protected:
    void onStart() override { fetchOverview(); }

private:
    void setGenerating(bool generating);

    QString m_classId;
    QString m_className;
    QString m_academicYear;
    RowListModel* m_groups = nullptr;
    std::vector<suivi::StudentGroup> m_studentGroups;
    bool m_generating = false;
};

}  // namespace tavrin::caissier
