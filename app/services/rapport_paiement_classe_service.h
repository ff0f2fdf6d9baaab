#pragma once
// The payment report of one class for one school year: a PDF in the shared report frame, written into the
// user's downloads folder and opened with the desktop's default program. It holds no state and makes no
// backend call: everything it prints comes from its arguments.
//
// Amounts are read as the class overview shows them (money::readOrZero) and compared in cents. The table
// has "#", "Élève", "Matricule", one column per tranche name and "Statut": the first student's tranches in
// their order, then any further name in order of first appearance; a name repeated within one student's
// list is matched by its occurrence (the second "T1" of a row goes under the second "T1" header). Each
// cell sits under the header of its own tranche, empty where a student lacks that tranche, so no cell
// falls outside the table and nothing is dropped.
#include "core/json.h"
#include "platform/pdf_report_frame.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin {

class RapportPaiementClasseService {
public:
    struct Table {
        QStringList headers;
        QList<QStringList> rows;
        int fullyPaid = 0;
    };

    // The frame's values of this report.
    static pdf::ReportStyle reportStyle();
    // The table and the count of fully paid students. No student: no table (empty headers and rows).
    static Table buildTable(const std::vector<Json>& students);
    // "paiements_" + class + "_" + year + ".pdf", blanks, "/" and "\" as "_" (then the shared file-name rule).
    static QString fileName(const QString& className, const QString& academicYear);
    // The document's bytes. Throws pdf::PdfError.
    static QByteArray buildPdf(const QString& academicYear, const QString& className, const std::vector<Json>& students);

    // Builds the document, writes it into the downloads folder and asks for it to be opened (the outcome of
    // the opening is ignored). Fails when the document cannot be built, there is no downloads folder (nothing
    // is written) or the write fails.
    QCoro::Task<> genererEtTelecharger(QString academicYear, QString className, std::vector<Json> students) const;
};

}  // namespace tavrin
