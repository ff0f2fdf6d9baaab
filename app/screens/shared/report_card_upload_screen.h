#pragma once
// The screen model of a report-card upload: the class and term selectors, the chosen files, the upload's
// progress, its error lines and its result notice. The homeroom teacher's "Bulletin" page and the secretary's
// upload screen are this model with their own class list, route and photograph rule:
//
//     class MyUploadState : public ReportCardUploadScreenState {
//         QML_NAMED_ELEMENT(MyUploadState)
//     protected:
//         QCoro::Task<Json> fetchClassRows(UserSession s) override { co_return co_await ...; } // rows "id","nom"
//         ReportCardUploadRoute route() const override { return ReportCardUploadRoute::secretaire(); }
//         QString jobKey() const override { return u"secretaire"_s; }  // one upload at a time per key
//         bool photoAllowed() const override { return false; }         // no "Prendre une photo"
//     };
//
// and the view ReportCardUploadPane.qml (screens/shared) bound to it (`state`, `showPhoto`).
//
// The upload itself is a ReportCardUploader job (services/report_card_uploader.h): the class and the term are
// fixed when it starts, it runs every file to its end even when the page is destroyed, and a page built again
// meanwhile shows it running (no second upload starts). Notices are the page's own bars: dark red for
// refusals and failures, the result for 5 seconds in dark green, or amber when files failed.
#include "core/json.h"
#include "components/question.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"
#include "models/user_session.h"
#include "platform/file_picker.h"
#include "services/report_card_uploader.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin {

class ReportCardUploadScreenState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(ReportCardUploadScreenState)
    QML_UNCREATABLE("each upload screen has its own model")

    // The class selector's entries. Roles: id, label (the "nom", "—" when missing).
    Q_PROPERTY(tavrin::RowListModel* classes READ classes CONSTANT)
    Q_PROPERTY(QStringList terms READ terms CONSTANT)
    Q_PROPERTY(QString chosenClassId READ chosenClassId NOTIFY selectionChanged)
    Q_PROPERTY(QString chosenTerm READ chosenTerm NOTIFY selectionChanged)
    Q_PROPERTY(int fileCount READ fileCount NOTIFY filesChanged)
    Q_PROPERTY(QString fileButtonText READ fileButtonText NOTIFY filesChanged)
    Q_PROPERTY(QString uploadButtonText READ uploadButtonText NOTIFY changed)
    Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
    Q_PROPERTY(bool canUpload READ canUpload NOTIFY changed)
    Q_PROPERTY(bool showClear READ showClear NOTIFY changed)
    Q_PROPERTY(bool photoAllowed READ photoAllowed CONSTANT)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(bool showCounts READ showCounts NOTIFY changed)
    Q_PROPERTY(QString countsText READ countsText NOTIFY changed)
    Q_PROPERTY(bool showErrors READ showErrors NOTIFY changed)
    // The first five error lines, each "• " + line; then moreErrorsText when there are more.
    Q_PROPERTY(QStringList errorPreview READ errorPreview NOTIFY changed)
    Q_PROPERTY(QString moreErrorsText READ moreErrorsText NOTIFY changed)
    // The photograph's student chooser: the view opens it when asked; roles name, matricule.
    Q_PROPERTY(tavrin::Question* studentChooser READ studentChooser CONSTANT)
    Q_PROPERTY(tavrin::RowListModel* students READ students CONSTANT)

public:
    explicit ReportCardUploadScreenState(QObject* parent = nullptr);
    ~ReportCardUploadScreenState() override;

    Q_INVOKABLE void chooseClass(const QString& classId);
    Q_INVOKABLE void chooseTerm(const QString& term);
    Q_INVOKABLE void pickFiles();
    Q_INVOKABLE void takePhoto();
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void upload();

    static const QStringList& termList();

    RowListModel* classes() const { return m_classes; }
    QStringList terms() const { return termList(); }
    QString chosenClassId() const { return m_chosenClass.value_or(QString()); }
    std::optional<QString> chosenClassName() const { return m_chosenClassName; }
    QString chosenTerm() const { return m_chosenTerm.value_or(QString()); }
    const std::vector<PickedFile>& chosenFiles() const { return m_files; }
    int fileCount() const { return static_cast<int>(m_files.size()); }
    QString fileButtonText() const;
    QString uploadButtonText() const;
    bool uploading() const { return m_uploading; }
    bool canUpload() const;
    bool showClear() const { return !m_files.empty() && !m_uploading; }
    virtual bool photoAllowed() const { return true; }
    int processed() const { return m_processed; }
    int total() const { return m_total; }
    int successes() const { return m_successes; }
    int errors() const { return m_errors; }
    const QStringList& errorLines() const { return m_errorLines; }
    double progress() const { return m_total > 0 ? double(m_processed) / m_total : 0.0; }
    QString progressText() const;
    bool showCounts() const { return m_uploading && (m_successes > 0 || m_errors > 0); }
    QString countsText() const;
    bool showErrors() const { return !m_errorLines.isEmpty() && !m_uploading; }
    QStringList errorPreview() const;
    QString moreErrorsText() const;
    Question* studentChooser() const { return m_studentChooser; }
    RowListModel* students() const { return m_students; }

Q_SIGNALS:
    void selectionChanged();
    void filesChanged();
    void changed();

protected:
    void onStart() override;
    // The class rows offered (a list of rows with "id" and "nom").
    virtual QCoro::Task<Json> fetchClassRows(UserSession session) = 0;
    virtual ReportCardUploadRoute route() const = 0;
    virtual QString jobKey() const = 0;

private:
    QCoro::Task<> fetchClasses();
    QCoro::Task<> pickFilesTask();
    QCoro::Task<> takePhotoTask();
    void attach(ReportCardUploader* job);
    void copyProgress();
    void jobFinished();
    void showNotice(const QString& text, QRgb colour, int ms);
    void emitAll();

    RowListModel* m_classes = nullptr;
    RowListModel* m_students = nullptr;
    Question* m_studentChooser = nullptr;
    std::optional<QString> m_chosenClass;
    std::optional<QString> m_chosenClassName;
    std::optional<QString> m_chosenTerm;
    std::vector<PickedFile> m_files;
    bool m_uploading = false;
    int m_processed = 0;
    int m_total = 0;
    int m_successes = 0;
    int m_errors = 0;
    QStringList m_errorLines;
    QPointer<ReportCardUploader> m_job;
    bool m_picking = false;
};

}  // namespace tavrin
