// tavrin_role_walks: one walk of a demo account through the whole program, as a new user meets it.
//   tavrin_role_walks --role KEY     walks the role KEY of the table below; exits 0 when every step happened
//   tavrin_role_walks --list         prints the keys of the table
// It starts the program the way the launcher does (data/app.so beside this program, through the engine layer)
// and gets its window through the app's content-shown hook; the app is not linked. Before the app starts it
// lays out a private deployment: assets/.env pointing at the stand-in backend it serves itself with the demo
// scenario, fresh data, configuration and home folders, and a recording `xdg-open` first on the search path
// (nothing the app hands to the desktop starts a viewer). Files are chosen through the file picker's own test
// layer. The app's clock and the stand-in's days stand on the last Wednesday (see walkStart). Run it inside a
// private session (scripts/with-session) for a keyring of its own.
#include "core/app_main.h"
#include "core/content_shown.h"
#include "dev_backend.h"
#include "platform/file_picker.h"
#include "tavrin_engine.h"
#include "walk_driver.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One demo account and what its walk does after signing in. A step is "VERB ARGUMENT":
//   tab L / click L    clicks the control a person knows by the name L (a tab of the rail, a button, a tile)
//   presstab L / press L  the same through the accessibility bus's press action (as a screen reader does)
//   pressday -N        on the calendar on screen, presses through the bus the day N days before the walk's day
//                      (turning back to its month with "Mois précédent" first)
//   pressmonth -N      presses "Mois précédent" through the bus N times, each time until the month's title shows
//   heading T          waits until the bus reads a heading (a page's title) containing T
//   bustext T          waits until the bus reads a static text containing T (an empty list's line)
//   choose T           clicks the entry of text T of an open list (a drop-down's menu)
//   item O             clicks the item of object name O ("A/B": the item B inside the first item A)
//   select O T         chooses the entry T of the drop-down of object name O (once its menu is open and still)
//   type O TEXT        types TEXT into the field of object name O
//   see T / gone T     waits until a text containing T is on screen / is no longer on screen
//   has O / noitem O   waits until the item of object name O is on screen / is no longer on screen
//   mark               later "call" steps look at the stand-in's requests from here on
//   call P             the stand-in received a call of procedure P (or a request whose path contains P)
//   call M P           the stand-in received a request of method M (PUT, POST...) whose path contains P
//   sent P T           a call of procedure P whose body contains the text T (no space in P; "M/P" for method M, path P)
//   opened T           the desktop was asked to open an address containing T
//   saved T            a file whose path contains T was saved under the home folder
//   pick F             the next file chooser gives the file F (a small PDF made for the walk)
//   idle               waits until no busy indicator turns on screen (also done before "shot" and "dump")
//   esc                presses Escape (closes a sheet, goes back from a pushed page)
//   shot N             a screenshot named N
//   dump N             prints what is on screen (to write a walk)
// In any argument "{{today+N}}" is the day N days after the walk's day as the procedures take it (2026-03-05),
// and "{{today+N|FORMAT}}" the same day written by QDate::toString(FORMAT) ("{{today+1|dd/MM/yyyy}}").
struct Role {
    const char* key;
    const char* school;
    const char* matricule;
    const char* password;
    const char* home;  // a text the role's home shows once signed in
    std::vector<const char*> steps;
};

const std::vector<Role>& roles() {
    static const std::vector<Role> table = {
        {"professeur-demo01", "DEMO01", "PROF001", "Demo-Prof-1", "Classe", {
            "presstab Classe", "heading Mes classes", "shot classe",
            "tab Action", "shot action",
            "item lessonCard_0/absencesButton", "see Absences — 1ère A", "click Bisimwa Nsimba", "mark",
            "click Confirmer les absences (1)", "item confirmButton", "call mark_bulk_absent_auto_present",
            "sent mark_bulk_absent_auto_present \"f1000000-0000-4000-8000-000000000002\"", "gone Absences — 1ère A", "see Absences enregistrées", "shot absences-faites",
            "item lessonCard_0/devoirButton", "see Nouveau devoir - 1ère A", "click Date de remise (obligatoire)", "has calendarGrid", "click OK", "noitem calendarGrid",
            "see Remise le {{today+1|dd/MM/yyyy}}", "type descriptionField Pages 12-15, exercices 1 et 2", "shot devoir", "noitem noticeBar", "mark",
            "click Enregistrer le devoir", "sent create_pedagogic_activity \"p_type\":\"homework\"",
            "sent create_pedagogic_activity \"p_due_date\":\"{{today+1}}\"", "sent create_pedagogic_activity \"p_description\":\"Pages 12-15, exercices 1 et 2\"",
            "gone Nouveau devoir - 1ère A", "see Devoir enregistré avec succès", "shot devoir-fait",
            "item lessonCard_0/retraitsButton", "see Retraits — 1ère A", "see 2/4", "shot retraits", "item pickupCard_2/pickupButton",
            "see Confirmer que Chance Mwamba a été récupéré ?", "mark", "item confirmButton",
            "sent record_child_pickup \"f1000000-0000-4000-8000-000000000003\"", "see Retrait enregistré", "has pickupCard_2/pickedUpLabel",
            "see 3/4", "see Retraits — 1ère A", "shot retrait-fait", "esc", "noitem pickupList",
            "tab Notes", "shot notes", "select presenceTermSelector Semestre 2", "bustext Vous n'êtes titulaire d'aucune classe.",
            "click Bulletin", "see Choisir des fichiers (PDF, PNG ou JPG)",
            "select uploadClassSelector 1ère A", "select uploadTermSelector Période 1", "pick EL001.pdf",
            "click Choisir des fichiers (PDF, PNG ou JPG)", "see 1 fichier(s) sélectionné(s)", "shot bulletin",
            "mark", "click Uploader (1)", "sent PUT/storage/v1/object/upload/sign/ %PDF", "call import_report_card",
            "sent import_report_card \"p_file_name\":\"EL001.pdf\"", "sent import_report_card \"c1000000-0000-4000-8000-000000000001\"",
            "see 1/1 bulletins uploadés", "see Choisir des fichiers (PDF, PNG ou JPG)", "shot bulletin-envoye",
            "tab Profil", "shot profil",
        }},
        {"professeur-demo02", "DEMO02", "PROF002", "Demo-Prof-2", "Classe", {
            "presstab Classe", "heading Mes classes", "shot classe",
            "tab Action", "shot action",
            "item lessonCard_0/interrogationButton", "see Nouvelle interrogation", "mark", "item saveButton",
            "sent create_pedagogic_activity \"p_type\":\"test\"", "gone Nouvelle interrogation", "see Interrogation enregistrée avec succès",
            "shot interrogation-faite",
            "tab Notes", "shot notes", "select presenceTermSelector Semestre 2", "bustext Vous n'êtes titulaire d'aucune classe.",
            "click Bulletin", "see Choisir des fichiers (PDF, PNG ou JPG)",
            "select uploadClassSelector 1ère Scientifique", "gone Erreur de chargement des classes",
            "tab Profil", "shot profil",
        }},
        {"parent", "DEMO01", "PAR001", "Demo-Parent-1", "Notifications", {
            "presstab Notifications", "heading Notifications", "see Aujourd'hui", "see Réunion des parents", "see Frais scolaires", "shot notifications",
            "pressmonth -2", "bustext Aucune notification",
            "shot notifications-mois-vide",
            "tab Activités", "see Activités du ", "see Présence", "see Discipline", "shot activites",
            "tab Notes", "see Période 1", "shot notes", "mark", "press Voir", "call get_bulletin_url",
            "opened /storage/v1/object/sign/bulletins/",
            "tab Profil", "shot profil",
        }},
        {"surveillant", "DEMO01", "SURV001", "Demo-Surv-1", "Action", {
            "presstab Action", "heading Actions", "shot action", "press Absence", "see Choisir une classe", "shot absence",
            "select classDropDown 1ère B", "bustext Aucun élève", "shot absence-classe-vide", "press Retour", "select classDropDown 1ère A", "click Bisimwa Nsimba", "mark", "click Confirmer les absences (1)",
            "item confirmButton", "sent mark_bulk_absent_auto_present \"f1000000-0000-4000-8000-000000000002\"", "gone Choisir un élève", "see Action enregistrée",
            "shot absence-faite", "noitem noticeBar",
            "click Retard", "see Choisir une classe", "click 1ère A", "see Choisir un élève", "click Amani Kalala", "click Continuer",
            "see Confirmation", "see Action: Retard", "shot retard", "mark", "click Confirmer",
            "sent bulk_insert_discipline_actions \"p_type_action\":\"Retard\"",
            "sent bulk_insert_discipline_actions \"p_student_ids\":[\"f1000000-0000-4000-8000-000000000001\"]",
            "gone Confirmation", "see Action enregistrée", "shot retard-fait",
            "tab Profil", "shot profil",
        }},
        {"directeur", "DEMO01", "DIR001", "Demo-Dir-1", "Action", {
            "presstab Action", "heading Direction - Discipline", "shot action",
            "mark", "press Rapport mensuel PDF", "heading Rapport Disciplinaire", "see Télécharger le rapport PDF", "shot rapport",
            "click Télécharger le rapport PDF", "call get_rapport_disciplinaire_ecole", "saved .pdf", "opened .pdf", "dump rapport-fait", "shot rapport-fait",
            "click Retour", "click Attribution des classes", "see Attributions Surveillants", "dump attribution", "shot attribution", "click Retour",
            "tab Classes", "shot classes",
            "tab Messages", "shot messages", "pressday -30", "bustext Aucun message pour cette date.", "shot messages-jour-vide",
            "tab Profil", "shot profil",
        }},
        {"secretaire-demo01", "DEMO01", "SEC001", "Demo-Sec-1", "Actions", {
            "presstab Actions", "heading Gestion", "shot actions",
            "press Convoquer un parent", "click 1ère A", "see Élèves - 1ère A", "mark", "click Amani Kalala",
            "item confirmButton", "sent insert_discipline_log \"f1000000-0000-4000-8000-000000000001\"", "see Convocation envoyée", "see Classes", "shot convocation",
            "click Retour", "click Attribuer classes aux professeurs", "see Kabila Jean", "shot attribution",
            "click Retour", "click Activités pédagogiques", "has activitesCalendar", "see Activités du ", "shot activites", "click Retour",
            "click Jours fériés et vacances", "type periodLabel Fete locale", "type startDay 24", "type startMonth 6",
            "type startYear 2027", "click Même jour", "mark", "click Valider", "sent insert_school_suspension Fete locale", "sent insert_school_suspension 2027-06-24",
            "see Période enregistrée avec succès !", "shot jour-ferie", "click Retour",
            "click Finances", "click Par classe", "click 1ère A", "idle", "mark", "click Télécharger le rapport PDF",
            "saved Downloads/", "opened Downloads/", "see PDF téléchargé avec succès", "shot finances-rapport",
            "click Retour", "click Retour",
            "tab Classes", "shot classes",
            "tab Messages", "shot messages", "click Nouveau Message", "type composeTitleField Reunion des parents",
            "type composeBodyField La reunion a lieu vendredi.", "item composeNext", "shot compose-cible", "mark", "item targetAll", "call insert_notification", "noitem composeSheet", "shot message-envoye",
            "pressday -30", "bustext Aucun message pour cette date.",
            "tab Profil", "shot profil",
        }},
        {"secretaire-demo02", "DEMO02", "SEC002", "Demo-Sec-2", "Actions", {
            "presstab Actions", "heading Gestion", "shot actions",
            "press Emploi du temps", "see Mulumba Daniel", "shot emploi-du-temps", "click Retour",
            "press Convoquer un parent", "click 1ère Scientifique", "mark", "click Kevin Mukuna", "item confirmButton",
            "call insert_discipline_log", "see Convocation envoyée", "shot convocation", "click Retour",
            "tab Classes", "shot classes",
            "tab Messages", "shot messages", "pressday -30", "bustext Aucun message pour cette date.",
            "tab Profil", "shot profil",
        }},
        {"caissier", "DEMO01", "CAIS001", "Demo-Cais-1", "Tranches", {
            "presstab Tranches", "heading Tranches", "shot tranches",
            "press Créer une tranche", "type amountField 100", "click Classes (sélection multiple)", "click 1ère A",
            "click Fermer", "mark", "click Créer la tranche", "sent create_fee_structure c1000000-0000-4000-8000-000000000001", "see Tranche créée",
            "noitem caissierCreateTranchePage", "shot tranche-creee",
            "tab Paiements", "shot paiements", "item paymentClassRow", "item paymentStudentRow", "see Résumé paiement", "type paymentAmountField 50",
            "mark", "click Enregistrer", "call record_payment_with_context", "dump paiement-fait", "shot paiement-fait", "esc", "click Retour",
            "tab Suivi", "shot suivi", "pressday -1", "bustext Aucun paiement pour cette date", "shot suivi-jour-vide", "click Par classe", "click 1ère A", "idle", "click Télécharger le rapport PDF",
            "saved Downloads/", "opened Downloads/", "see PDF téléchargé avec succès", "shot suivi-rapport", "click Retour",
            "tab Profil", "shot profil",
        }},
    };
    return table;
}

// The file chooser's test layer: the next pick gives the files set here (none: the person cancelled).
class WalkPicker : public tavrin::FilePicker {
public:
    std::vector<tavrin::PickedFile> next;
    int asked = 0;
    QCoro::Task<std::vector<tavrin::PickedFile>> pickFiles(QObject*, QStringList) override {
        ++asked;
        std::vector<tavrin::PickedFile> out = std::move(next);
        next.clear();
        co_return out;
    }
};

QQuickWindow* mainWindow() {
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (auto* quick = qobject_cast<QQuickWindow*>(w)) return quick;
    return nullptr;
}

void writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions perms = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "tavrin_role_walks: cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
    f.close();
    if (perms) f.setPermissions(perms);
}

QByteArray smallPdf() {
    return QByteArrayLiteral("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                             "2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n");
}

class Walk {
public:
    Walk(const Role& role, QDate day, QString folder, tavrin::dev::DevBackend& backend, std::shared_ptr<WalkPicker> picker)
        : m_role(role), m_day(day), m_folder(std::move(folder)), m_backend(backend), m_picker(std::move(picker)) {}

    // The whole walk; throws WalkFailure at the first step that did not happen.
    void run(QQuickWindow* window) {
        tavrin::walk::Driver d(window, QString::fromLatin1(m_role.key));
        const auto started = std::chrono::steady_clock::now();
        // First run: the consent gate over the sign-in screen.
        d.waitItem(u"consentCard"_s);
        d.screenshot(u"consent"_s);
        d.click(d.waitItem(u"consentTick"_s));
        QQuickItem* accept = d.waitItem(u"consentAccept"_s);
        if (!d.waitFor([&] { return accept->isEnabled(); })) d.fail(u"the consent button stays disabled once ticked"_s);
        d.click(accept);
        if (!d.waitFor([&] { return !d.item(u"consentCard"_s); })) d.fail(u"the consent card stays after accepting"_s);

        signIn(d);
        for (const char* step : m_role.steps) perform(d, QString::fromUtf8(step));

        // Out, and back in through the remembered account.
        perform(d, u"tab Profil"_s);
        // A notice of the last action may still lie over the button.
        if (!d.waitFor([&] { return !d.item(u"noticeBar"_s); })) d.fail(u"a notice never went away"_s);
        d.click(d.waitItem(u"logoutButton"_s));
        d.waitItem(u"accountSelectionScreen"_s);
        // The remembered account is listed (its card names the person; the matricule is on the profile page,
        // which may still be fading out over it).
        d.waitItem(u"account_0"_s);
        if (!d.waitFor([&] { return !d.item(u"profileScreen"_s); })) d.fail(u"the profile stays after signing out"_s);
        d.screenshot(u"accounts"_s);
        mark();
        d.click(d.waitItem(u"account_0"_s));
        waitHome(d);
        d.waitIdle();
        d.screenshot(u"back-in"_s);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("tavrin_role_walks: %s walked in %.1f s\n", m_role.key, seconds);
    }

private:
    void signIn(tavrin::walk::Driver& d) {
        d.waitItem(u"loginScreen"_s);
        d.typeInto(d.waitItem(u"schoolCodeField"_s), QString::fromLatin1(m_role.school));
        d.typeInto(d.waitItem(u"matriculeField"_s), QString::fromLatin1(m_role.matricule));
        d.typeInto(d.waitItem(u"passwordField"_s), QString::fromLatin1(m_role.password));
        d.screenshot(u"sign-in"_s);
        mark();
        QQuickItem* button = d.waitItem(u"loginButton"_s);
        if (!d.waitFor([&] { return button->isEnabled(); })) d.fail(u"the sign-in button stays disabled"_s);
        d.click(button);
        waitHome(d);
        expectCall(d, u"login"_s);
    }

    void waitHome(tavrin::walk::Driver& d) {
        if (!d.waitFor([&] { return !d.item(u"loginScreen"_s) && !d.item(u"accountSelectionScreen"_s) &&
                                    d.control(QString::fromUtf8(m_role.home)); }))
            d.fail(u"the role's home never came"_s);
    }

    void mark() { m_mark = m_backend.requests().size(); }

    // Presses "Mois précédent" through the bus `back` times, each time until the month's title shows.
    void turnBackMonths(tavrin::walk::Driver& d, int back) {
        for (int k = 1; k <= back; ++k) {
            d.pressOnBus(d.settledOne([&] { return d.waitControl(u"Mois précédent"_s); }, u"Mois précédent"_s));
            const QDate month = m_day.addMonths(-k);
            QString title = QLocale(QLocale::French).standaloneMonthName(month.month());
            title[0] = title[0].toUpper();
            d.waitShows(title + u' ' + QString::number(month.year()));
        }
    }

    bool calledSinceMark(const QString& name, const QString& bodyText = {}) const {
        const auto all = m_backend.requests();
        for (size_t i = m_mark; i < all.size(); ++i) {
            if (!bodyText.isEmpty() && !QString::fromStdString(all[i].body).contains(bodyText)) continue;
            const QString procedure = QString::fromStdString(all[i].procedure());
            const QString path = QString::fromStdString(all[i].path);
            const qsizetype space = name.indexOf(u' ');
            if (space > 0 && name.left(space) == QString::fromStdString(all[i].method) && path.contains(name.mid(space + 1)))
                return true;
            if (procedure == name || (procedure.isEmpty() && path.contains(name))) return true;
        }
        return false;
    }

    void expectCall(tavrin::walk::Driver& d, const QString& name, const QString& bodyText = {}) {
        if (!d.waitFor([&] { return calledSinceMark(name, bodyText); })) {
            QStringList seen;
            const auto all = m_backend.requests();
            for (size_t i = m_mark; i < all.size(); ++i)
                seen << QString::fromStdString(all[i].method + " " + all[i].path);
            d.fail(u"the stand-in never received %1%2 (it received: %3)"_s.arg(
                name, bodyText.isEmpty() ? QString() : u" with "_s + bodyText, seen.join(u", ")));
        }
    }

    QString openedLog() const {
        QFile f(m_folder + u"/opened.log"_s);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The step with its "{{today+N}}" and "{{today+N|FORMAT}}" days written out.
    QString withDays(QString step) const {
        static const QRegularExpression day(uR"(\{\{today\+(\d+)(?:\|([^}]*))?\}\})"_s);
        for (auto match = day.match(step); match.hasMatch(); match = day.match(step)) {
            const QDate shown = m_day.addDays(match.captured(1).toInt());
            const QString format = match.captured(2);
            step.replace(match.capturedStart(), match.capturedLength(),
                         format.isEmpty() ? QString::number(shown.year()) + shown.toString(u"-MM-dd"_s)
                                            : shown.toString(format));
        }
        return step;
    }

    void perform(tavrin::walk::Driver& d, const QString& written) {
        const QString step = withDays(written);
        std::fprintf(stderr, "walk: %s: %s\n", m_role.key, qPrintable(step));
        const qsizetype space = step.indexOf(u' ');
        const QString verb = step.left(space < 0 ? step.size() : space);
        const QString arg = space < 0 ? QString() : step.mid(space + 1);
        if (verb == u"tab"_s || verb == u"presstab"_s) {
            // Looked up again once settled: a page going away may still show a title of the same text.
            QQuickItem* tab = d.settledOne([&] { return d.waitControl(arg); }, arg);
            if (verb == u"tab"_s) d.click(tab);
            else d.pressOnBus(tab);
            if (!d.waitFor([&] { return tab->property("selected").toBool(); })) {
                d.fail(u"the tab \"%1\" was not chosen"_s.arg(arg));
            }
        } else if (verb == u"click"_s) {
            d.click(d.settledOne([&] { return d.waitControl(arg); }, arg));
        } else if (verb == u"press"_s) {
            d.pressOnBus(d.settledOne([&] { return d.waitControl(arg); }, arg));
        } else if (verb == u"pressday"_s) {
            const QDate day = m_day.addDays(arg.toInt());
            turnBackMonths(d, (m_day.year() - day.year()) * 12 + m_day.month() - day.month());
            const QString number = QString::number(day.day());
            d.pressOnBus(d.settledOne([&] { return d.waitControl(number); }, number));
        } else if (verb == u"pressmonth"_s) {
            turnBackMonths(d, -arg.toInt());
        } else if (verb == u"heading"_s) {
            d.waitOnBus(QAccessible::Heading, arg);
        } else if (verb == u"bustext"_s) {
            d.waitOnBus(QAccessible::StaticText, arg);
        } else if (verb == u"choose"_s) {
            QQuickItem* entry = nullptr;
            if (!d.waitFor([&] { return (entry = d.withText(arg)) != nullptr; })) d.fail(u"no entry \"%1\" to choose"_s.arg(arg));
            d.click(entry);
        } else if (verb == u"item"_s) {
            d.click(d.settledOne([&] { return d.waitItem(arg); }, arg));
        } else if (verb == u"select"_s) {
            const qsizetype gap = arg.indexOf(u' ');
            d.select(d.waitItem(arg.left(gap)), arg.mid(gap + 1));
        } else if (verb == u"type"_s) {
            const qsizetype gap = arg.indexOf(u' ');
            d.typeInto(d.waitItem(arg.left(gap)), arg.mid(gap + 1));
        } else if (verb == u"see"_s) {
            d.waitShows(arg);
        } else if (verb == u"gone"_s) {
            d.waitGone(arg);
        } else if (verb == u"has"_s) {
            d.waitItem(arg);
        } else if (verb == u"noitem"_s) {
            if (!d.waitFor([&] { return !d.item(arg); })) d.fail(u"the item %1 is still on screen"_s.arg(arg));
        } else if (verb == u"mark"_s) {
            mark();
        } else if (verb == u"call"_s) {
            expectCall(d, arg);
        } else if (verb == u"sent"_s) {
            const qsizetype gap = arg.indexOf(u' ');
            QString name = arg.left(gap);
            const qsizetype slash = name.indexOf(u'/');
            if (slash > 0 && name.at(0).isUpper()) name = name.left(slash) + u' ' + name.mid(slash);  // "PUT/path"
            expectCall(d, name, arg.mid(gap + 1));
        } else if (verb == u"opened"_s) {
            if (!d.waitFor([&] { return openedLog().contains(arg); }))
                d.fail(u"the desktop was never asked to open %1 (asked: %2)"_s.arg(arg, openedLog()));
        } else if (verb == u"saved"_s) {
            const auto savedFiles = [&] {
                QStringList names;
                QDirIterator it(m_folder + u"/home"_s, QDir::Files, QDirIterator::Subdirectories);
                while (it.hasNext()) names << it.next();
                return names;
            };
            if (!d.waitFor([&] { return !savedFiles().filter(arg).isEmpty(); }))
                d.fail(u"no file %1 was saved in the home folder (saved: %2)"_s.arg(arg, savedFiles().join(u", ")));
        } else if (verb == u"pick"_s) {
            const QString path = m_folder + u"/files/"_s + arg;
            writeFile(path, smallPdf());
            tavrin::PickedFile file;
            file.name = arg;
            file.path = path;
            file.size = QFileInfo(path).size();
            m_picker->next = {file};
        } else if (verb == u"idle"_s) {
            d.waitIdle();
        } else if (verb == u"dump"_s) {
            d.waitIdle();
            std::fprintf(stderr, "walk: on screen at \"%s\":\n%s\n", qPrintable(arg), qPrintable(d.screenTexts()));
        } else if (verb == u"esc"_s) {
            d.key(Qt::Key_Escape);
        } else if (verb == u"shot"_s) {
            d.waitIdle();
            d.screenshot(arg);
        } else {
            d.fail(u"unknown step: "_s + step);
        }
    }

    const Role& m_role;
    QDate m_day;  // the walk's day (walkStart)
    QString m_folder;
    tavrin::dev::DevBackend& m_backend;
    std::shared_ptr<WalkPicker> m_picker;
    size_t m_mark = 0;
};

// The walk's day: the last Wednesday (today on a Wednesday), at the time of day it is. Every walk meets the
// same week day whatever day it runs (the lessons of the day, the order of their cards, the actions a Sunday
// refuses); never a later day, so that the stand-in's sessions are never seen as expired.
QDateTime walkStart() {
    const QDateTime now = QDateTime::currentDateTime();
    return now.addDays(-((now.date().dayOfWeek() - 3 + 7) % 7));
}

// The app's clock (Clock::setFake / advance, reached by their names in the library) set to the walk's day and
// moved on with real time from the moment the program's application object exists.
struct WalkClock {
    using Instance = void* (*)();
    using SetFake = void (*)(void*, const QDateTime&);
    using Advance = void (*)(void*, std::chrono::milliseconds);
    static inline Instance instance = nullptr;
    static inline Advance advance = nullptr;
    static inline QElapsedTimer* elapsed = nullptr;

    static bool install(void* library, const QDateTime& start) {
        instance = reinterpret_cast<Instance>(dlsym(library, "_ZN6tavrin5Clock8instanceEv"));
        auto setFake = reinterpret_cast<SetFake>(dlsym(library, "_ZN6tavrin5Clock7setFakeERK9QDateTime"));
        advance = reinterpret_cast<Advance>(
            dlsym(library, "_ZN6tavrin5Clock7advanceENSt6chrono8durationIlSt5ratioILl1ELl1000EEEE"));
        if (!instance || !setFake || !advance) return false;
        setFake(instance(), start);
        qAddPreRoutine(&WalkClock::startTicking);
        return true;
    }
    static void startTicking() {
        static QElapsedTimer clock;
        clock.start();
        elapsed = &clock;
        auto* ticker = new QTimer(QCoreApplication::instance());
        QObject::connect(ticker, &QTimer::timeout, [] {
            static qint64 given = 0;
            const qint64 now = elapsed->elapsed();
            if (now > given) advance(instance(), std::chrono::milliseconds(now - given));
            given = now;
        });
        ticker->start(5);
    }
};

struct HookContext {
    std::function<void()> onFirstPage;
    static void shown(const char* what, const char*, void* context) {
        auto* self = static_cast<HookContext*>(context);
        if (std::strcmp(what, tavrin::ContentShownHook::firstPage) == 0 && self->onFirstPage) {
            auto run = std::move(self->onFirstPage);
            self->onFirstPage = nullptr;
            QTimer::singleShot(0, qApp, run);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    const Role* role = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--list") == 0) {
            for (const Role& r : roles()) std::printf("%s\n", r.key);
            return 0;
        }
        if (std::strcmp(argv[i], "--role") == 0 && i + 1 < argc) {
            for (const Role& r : roles())
                if (std::strcmp(r.key, argv[i + 1]) == 0) role = &r;
        }
    }
    if (!role) {
        std::fprintf(stderr, "usage: tavrin_role_walks --role KEY | --list\n");
        return 2;
    }

    // The private deployment and folders of this walk.
    char folderTemplate[] = "/tmp/tavrin-walk-XXXXXX";
    if (!mkdtemp(folderTemplate)) return 2;
    const QString folder = QString::fromLocal8Bit(folderTemplate);

    const QDateTime start = walkStart();
    tavrin::dev::DevBackend backend;
    try {
        backend.loadScenarioFile(std::string(TAVRIN_SOURCE_DIR) + "/devbackend/scenarios/demo.json");
        backend.setToday(std::chrono::year_month_day(std::chrono::year(start.date().year()),
                                                     std::chrono::month(unsigned(start.date().month())),
                                                     std::chrono::day(unsigned(start.date().day()))));
        backend.start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavrin_role_walks: the stand-in did not start: %s\n", e.what());
        return 2;
    }
    writeFile(folder + u"/assets/.env"_s,
              ("SUPABASE_URL=" + backend.baseUrl() + "\nSUPABASE_ANON_KEY=demo-public-key\nFIREBASE_API_KEY_WINDOWS=\n").c_str(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    writeFile(folder + u"/bin/xdg-open"_s,
              QByteArrayLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$TAVRIN_WALK_OPENED\"\n"),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const auto set = [](const char* name, const QString& value) { setenv(name, value.toLocal8Bit().constData(), 1); };
    set("TAVRIN_ASSET_DIR", folder + u"/assets"_s);
    set("HOME", folder + u"/home"_s);
    set("XDG_DATA_HOME", folder + u"/data"_s);
    set("XDG_CONFIG_HOME", folder + u"/config"_s);
    set("XDG_CACHE_HOME", folder + u"/cache"_s);
    set("TAVRIN_WALK_OPENED", folder + u"/opened.log"_s);
    set("PATH", folder + u"/bin:"_s + qEnvironmentVariable("PATH"));
    QDir().mkpath(folder + u"/home/Downloads"_s);  // a desktop user's downloads folder

    std::vector<const char*> arguments;
    TavrinEngineProject project{};
    project.asset_folder = "data/assets";
    project.icu_data_file = nullptr;
    project.code_library = "data/app.so";
    project.entry_point = nullptr;
    project.entry_argument_count = 0;
    project.entry_arguments = arguments.data();
    TavrinEngine* engine = tavrin_engine_create(&project);
    if (!engine) return 2;
    void* library = dlopen(tavrin_engine_code_library_path(engine), RTLD_NOW | RTLD_NOLOAD);
    auto install = library ? reinterpret_cast<TavrinSetContentShownHookFn>(
                                 dlsym(library, TAVRIN_APP_CONTENT_SHOWN_HOOK_SYMBOL))
                           : nullptr;
    // The file picker's test layer (FilePicker::setForTesting), reached by its name in the library.
    using SetPicker = void (*)(std::shared_ptr<tavrin::FilePicker>);
    auto setPicker = library ? reinterpret_cast<SetPicker>(
                                   dlsym(library, "_ZN6tavrin10FilePicker13setForTestingESt10shared_ptrIS0_E"))
                             : nullptr;
    if (!install || !setPicker || !WalkClock::install(library, start)) {
        std::fprintf(stderr, "tavrin_role_walks: the library lacks the hook, the picker's or the clock's test layer\n");
        if (library) dlclose(library);
        tavrin_engine_destroy(engine);
        return 2;
    }
    auto picker = std::make_shared<WalkPicker>();
    setPicker(picker);

    Walk walk(*role, start.date(), folder, backend, picker);
    int status = 1;
    HookContext hook;
    hook.onFirstPage = [&] {
        QQuickWindow* window = mainWindow();
        try {
            if (!window) throw tavrin::walk::WalkFailure("the app showed no window");
            walk.run(window);
            status = 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tavrin_role_walks: %s: %s\n", role->key, e.what());
            status = 1;
        }
        if (window) window->close();
        QCoreApplication::exit(0);
    };
    install(&HookContext::shown, &hook);
    const int result = tavrin_engine_run_on_current_thread(engine);
    install(nullptr, nullptr);
    setPicker(nullptr);
    picker.reset();
    dlclose(library);
    tavrin_engine_destroy(engine);
    backend.stop();
    if (result != 0) {
        std::fprintf(stderr, "tavrin_role_walks: the program ended with %d\n", result);
        return result;
    }
    if (status == 0) QDir(folder).removeRecursively();
    return status;
}
