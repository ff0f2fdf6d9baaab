// The teacher's five recording forms on the real display, opened from the demo teacher's day, against the demo
// school of the local stand-in backend: the homework sheet (its refusal in a notice above it, the day picker),
// the test dialog, the upcoming interrogation sheet, the absence sheet at 70 % and 95 % of the window, and the
// pick-up sheet that stays open after a pick-up.
#include "core/days.h"
#include "kit/notice_host.h"
#include "screens/professeur/professeur_action_screen.h"
#include "support/app_view_fixture.h"

#include <QAccessible>
#include <QPointer>
#include <QQuickWindow>
#include <QTest>

using namespace tavrin;
using test::findShown;

namespace {

// The demo teacher (matricule PROF001 of the demo school).
const QString kTeacher = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000002","role":"Professeur","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Kabila Jean","schoolName":"Complexe Scolaire Démo","matricule":"PROF001"})");

}  // namespace

class TestProfesseurFormsView : public QObject {
    Q_OBJECT

    test::AppViewFixture m_fx;

    QStringList lessonNames() const { return m_fx.texts(QStringLiteral("lessonClassName")); }
    // The day's model, declared in the page.
    professeur::ActionScreenState* dayModel() { return test::findDeclared<professeur::ActionScreenState>(m_fx.scene()); }
    // The popup named `name` that shows the form opened last (the form model's view), or a popup of that
    // form's own (its picker or question) found among the view's children.
    QObject* popup(const char* name) {
        const QString wanted = QString::fromUtf8(name);
        auto* day = dayModel();
        QObject* form = m_shownForm ? m_shownForm.data() : (day ? day->openedForm() : nullptr);
        QObject* view = form ? form->property("view").value<QObject*>() : nullptr;
        if (!view) return nullptr;
        if (view->objectName() == wanted) return view;
        return view->findChild<QObject*>(wanted);
    }
    QPointer<QObject> m_shownForm;
    // Clicks the button `button` of the first lesson card and waits for the popup `name` to be open.
    QObject* openFrom(const char* button, const char* name) {
        QQuickItem* item = m_fx.shown(QString::fromUtf8(button));
        if (!item || !item->isEnabled()) return nullptr;
        m_shownForm = nullptr;
        test::clickItem(item);
        if (!QTest::qWaitFor([&] { return dayModel() && dayModel()->openedForm(); }, 3000)) return nullptr;
        m_shownForm = dayModel() ? dayModel()->openedForm() : nullptr;
        QObject* shown = nullptr;
        if (!QTest::qWaitFor([&] { shown = popup(name); return shown && shown->property("opened").toBool(); }, 5000)) {
            qWarning("%s not open (found: %d): %s", name, shown != nullptr, qPrintable(test::qmlWarnings().join(QLatin1Char('\n'))));
            return nullptr;
        }
        QTest::qWait(400);  // the opening slide
        return shown;
    }
    void closeAndWait(QObject* shown, const char* name) {
        QVERIFY(QMetaObject::invokeMethod(shown, "close"));
        QTRY_VERIFY(!popup(name));
    }
    QQuickItem* inside(QObject* shown, const char* name) {
        auto* content = shown->property("contentItem").value<QQuickItem*>();
        return content ? findShown(content, QString::fromUtf8(name)) : nullptr;
    }
    // The notice bar shows `text` in its own colour, above whatever popup is open.
    void noticeShowsAbove(const QString& text, QColor colour) {
        QTRY_COMPARE(NoticeHost::instance().message(), text);
        QQuickItem* bar = test::findItem(m_fx.window, QStringLiteral("noticeBar"));
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible() && bar->height() > 0);
        QTest::qWait(150);
        const QPointF probe = bar->mapToScene(QPointF(6, bar->height() / 2));
        const QImage picture = m_fx.window->grabWindow();
        QCOMPARE(picture.pixelColor((probe * m_fx.window->effectiveDevicePixelRatio()).toPoint()).rgb(), colour.rgb());
    }
    void noWarnings() { TAVRIN_NO_QML_WARNINGS(); }

private Q_SLOTS:
    void initTestCase() {
        // Monday 2 March 2026, 09:00 UTC: 10:00 in Kinshasa.
        m_fx.startSignedIn(kTeacher, {.size = QSize(),
                                      .route = QStringLiteral("/professeur/home"),
                                      .clock = test::utc(2026, 3, 2, 9, 0)});
    }

    void cleanupTestCase() { m_fx.stop(); }

    void showTheDay() {
        m_fx.window->resize(900, 860);
        QTRY_VERIFY(m_fx.shown(QStringLiteral("professeurShell")));
        test::clickItem(m_fx.clickable(QStringLiteral("Action")));
        QTRY_COMPARE_WITH_TIMEOUT(lessonNames(),
                                  (QStringList{QStringLiteral("2ème B"), QStringLiteral("3ème A"), QStringLiteral("1ère A")}),
                                  10000);
        QTRY_VERIFY(m_fx.shown(QStringLiteral("retraitsButton")));
    }

    // The homework sheet: saving without a day is refused in a notice shown above the sheet; the picker opens
    // on tomorrow; the chosen day shows on the button.
    void homeworkSheet() {
        NoticeHost::instance().clear();
        QObject* sheet = openFrom("devoirButton", "homeworkSheet");
        QVERIFY(sheet);
        QCOMPARE(inside(sheet, "homeworkTitle")->property("text").toString(), QStringLiteral("Nouveau devoir - 2ème B"));
        QQuickItem* day = inside(sheet, "dueDateButton");
        QCOMPARE(day->property("text").toString(), QStringLiteral("Date de remise (obligatoire)"));

        test::clickItem(inside(sheet, "saveButton"));
        noticeShowsAbove(QStringLiteral("Veuillez sélectionner une date de remise."), QColor(0xFF991B1B));
        test::screenshot(m_fx.window, QStringLiteral("forms_homework_refusal"));
        NoticeHost::instance().clear();

        test::clickItem(day);
        QObject* picker = popup("dueDatePicker");
        QTRY_VERIFY(picker && picker->property("opened").toBool());
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("forms_homework_picker"));
        QQuickItem* ok = findShown(picker->property("footer").value<QQuickItem*>(), QStringLiteral("okButton"));
        QVERIFY(ok && ok->isEnabled());
        test::clickItem(ok);  // tomorrow, the day the picker opens on
        const QDate tomorrow = days::localToday().addDays(1);
        QTRY_COMPARE(day->property("text").toString(), QStringLiteral("Remise le ") + days::shownDayText(tomorrow));
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("forms_homework_day"));

        test::clickItem(inside(sheet, "saveButton"));
        QTRY_COMPARE(NoticeHost::instance().message(), QStringLiteral("Devoir enregistré avec succès"));
        QTRY_VERIFY(!popup("homeworkSheet"));  // closed by the action screen
        NoticeHost::instance().clear();
        noWarnings();
    }

    void testDialog() {
        QObject* dialog = openFrom("interrogationButton", "testDialog");
        QVERIFY(dialog);
        auto* content = dialog->property("contentItem").value<QQuickItem*>();
        QCOMPARE(findShown(content, QStringLiteral("testClassLine"))->property("text").toString(), QStringLiteral("Classe: 2ème B"));
        QCOMPARE(findShown(content, QStringLiteral("testSubjectLine"))->property("text").toString(), QStringLiteral("Matière: Sciences"));
        test::screenshot(m_fx.window, QStringLiteral("forms_test_dialog"));
        QQuickItem* cancel = findShown(dialog->property("footer").value<QQuickItem*>(), QStringLiteral("cancelButton"));
        QVERIFY(cancel);
        test::clickItem(cancel);
        QTRY_VERIFY(!popup("testDialog"));
        QVERIFY(!NoticeHost::instance().showing());
        noWarnings();
    }

    void upcomingInterrogationSheet() {
        NoticeHost::instance().clear();
        QObject* sheet = openFrom("interroAVenirButton", "upcomingInterrogationSheet");
        QVERIFY(sheet);
        QCOMPARE(inside(sheet, "scheduledDateButton")->property("text").toString(), QStringLiteral("Date prévue (obligatoire)"));
        test::clickItem(inside(sheet, "saveButton"));
        noticeShowsAbove(QStringLiteral("Veuillez sélectionner la date prévue de l'interrogation."), QColor(0xFF991B1B));
        test::screenshot(m_fx.window, QStringLiteral("forms_upcoming_refusal"));
        NoticeHost::instance().clear();
        closeAndWait(sheet, "upcomingInterrogationSheet");
        noWarnings();
    }

    // The absence sheet at 70 % and at 95 % of the window's height, with the demo's child already absent.
    void absenceSheet() {
        QObject* sheet = openFrom("absencesButton", "absenceSheet");
        QVERIFY(sheet);
        QTRY_VERIFY(!inside(sheet, "absenceProgress"));
        QStringList names;
        test::shownTexts(sheet->property("contentItem").value<QQuickItem*>(), QStringLiteral("absenceName"), names);
        QCOMPARE(names, (QStringList{QStringLiteral("Esther Lunda"), QStringLiteral("Fiston Kabongo"), QStringLiteral("Gloire Mutombo")}));
        QVERIFY(inside(sheet, "absentBadge"));
        QCOMPARE(qRound(sheet->property("height").toReal()), qRound(0.7 * m_fx.window->height()));
        QCOMPARE(inside(sheet, "confirmAbsencesButton")->property("text").toString(), QStringLiteral("Confirmer les absences (0)"));
        test::clickItem(inside(sheet, "selectAllRow"));
        QTRY_COMPARE(inside(sheet, "confirmAbsencesButton")->property("text").toString(), QStringLiteral("Confirmer les absences (3)"));
        QTest::qWait(300);  // the boxes' tick animation
        test::screenshot(m_fx.window, QStringLiteral("forms_absence_70"));

        sheet->setProperty("dragFraction", 0.95);
        QTRY_COMPARE(qRound(sheet->property("height").toReal()), qRound(0.95 * m_fx.window->height()));
        QTest::qWait(200);
        test::screenshot(m_fx.window, QStringLiteral("forms_absence_95"));

        NoticeHost::instance().clear();
        test::clickItem(inside(sheet, "confirmAbsencesButton"));
        QObject* confirm = popup("absenceConfirmDialog");
        QTRY_VERIFY(confirm && confirm->property("opened").toBool());
        QQuickItem* yes = findShown(confirm->property("footer").value<QQuickItem*>(), QStringLiteral("confirmButton"));
        QVERIFY(yes);
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("forms_absence_confirm"));
        test::clickItem(yes);
        QTRY_COMPARE(NoticeHost::instance().message(), QStringLiteral("Absences enregistrées"));
        QTRY_VERIFY(!popup("absenceSheet"));
        const auto requests = m_fx.backend.requests();
        QString sent;
        for (const auto& r : requests)
            if (r.procedure() == "mark_bulk_absent_auto_present") sent = QString::fromStdString(r.json()["p_absent_student_ids"].dump());
        QCOMPARE(sent, QStringLiteral(R"(["f1000000-0000-4000-8000-000000000006","f1000000-0000-4000-8000-000000000007"])"));
        NoticeHost::instance().clear();
        noWarnings();
    }

    // The pick-up sheet stays open after a pick-up; the row and the counter change in place.
    void pickupSheet() {
        QObject* sheet = openFrom("retraitsButton", "pickupSheet");
        QVERIFY(sheet);
        QTRY_VERIFY(!inside(sheet, "pickupProgress"));
        QQuickItem* counter = inside(sheet, "pickupCounter");
        QTRY_COMPARE(counter->property("text").toString(), QStringLiteral("1/3"));
        QQuickItem* button = inside(sheet, "pickupButton");
        QVERIFY(button);
        // Rows are told apart by the child's name.
        QAccessibleInterface* named = QAccessible::queryAccessibleInterface(button);
        QVERIFY(named);
        QCOMPARE(named->text(QAccessible::Name), QStringLiteral("Récupéré"));
        QCOMPARE(named->text(QAccessible::Description), QStringLiteral("Fiston Kabongo"));
        test::clickItem(button);
        QObject* confirm = popup("pickupConfirmDialog");
        QTRY_VERIFY(confirm && confirm->property("opened").toBool());
        test::clickItem(findShown(confirm->property("footer").value<QQuickItem*>(), QStringLiteral("confirmButton")));
        QTRY_COMPARE(NoticeHost::instance().message(), QStringLiteral("Retrait enregistré"));
        QTRY_COMPARE(counter->property("text").toString(), QStringLiteral("2/3"));
        QVERIFY(popup("pickupSheet") && sheet->property("opened").toBool());
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("forms_pickup_after"));
        int statusAsked = 0;
        for (const auto& r : m_fx.backend.requests()) statusAsked += r.procedure() == "query_class_pickup_status" ? 1 : 0;
        QCOMPARE(statusAsked, 1);
        NoticeHost::instance().clear();
        closeAndWait(sheet, "pickupSheet");
        noWarnings();
    }
};

QTEST_MAIN(TestProfesseurFormsView)
#include "tst_view_professeur_forms.moc"
