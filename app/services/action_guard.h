#pragma once
// Who may post what, and when. The role checks are exact (case and accents count); the Sunday rule is
// decided in Kinshasa time on the app clock.
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

class ActionGuard {
public:
    // The role of the stored session, or nothing when there is none (an unreadable session counts as none,
    // which every role check treats as not allowed).
    static QCoro::Task<std::optional<QString>> getCurrentRole();

    // True when today, on the app clock converted to Kinshasa time, is a Sunday.
    static bool isSunday();

    // True exactly for "Professeur".
    static bool canPostPedagogic(const QString& role);
    // True exactly for "Surveillant", "Directeur_Discipline" and "Secretaire_Prefet".
    static bool canPostDiscipline(const QString& role);

    // The texts of the three refusal banners, drawn by the shared RefusalBanner component.
    static QString buildPedagogicUnauthorizedBanner();
    static QString buildSundayBanner();
    static QString buildDisciplineUnauthorizedBanner();

    ActionGuard() = delete;
};

}  // namespace tavrin
