// Long texts from the backend on the real display: the demo school of the local stand-in with every name, title,
// term, subject, motif and label of its replies made 200 characters long. Every role's home is opened, wide and
// narrow, and each of its tabs shown: no button may stick out of its card, nor out of the window.
#include "support/app_view_fixture.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace tavrin;

namespace {

QString demoSession(const QString& userId, const QString& role, const QString& name) {
    return QStringLiteral(R"({"userId":"%1","role":"%2","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"%3","schoolName":"Complexe Scolaire Démo","matricule":null})")
        .arg(userId, role, name);
}

// The members of a reply's rows that hold a text written by people (never an id, a day, a code or a kind).
const QStringList kLongMembers{
    QStringLiteral("author_name"),  QStringLiteral("class_name"),   QStringLiteral("class_nom"),
    QStringLiteral("full_name"),    QStringLiteral("holiday_label"), QStringLiteral("motif"),
    QStringLiteral("name"),         QStringLiteral("nom"),          QStringLiteral("student_name"),
    QStringLiteral("subject_name"), QStringLiteral("teacher_name"), QStringLiteral("term"),
    QStringLiteral("title"),        QStringLiteral("tranche_name"), QStringLiteral("description"),
    QStringLiteral("school_name"),  QStringLiteral("out_student_name")};

// A text made 200 characters long, starting as it did.
std::string lengthened(const std::string& text) {
    QString out = QString::fromStdString(text);
    const QString filler = QStringLiteral(" texte très long venu du serveur");
    while (out.size() < 200) out += filler;
    return out.left(200).toStdString();
}

// Every kept member of the rows under `node` lengthened; the replies' "match" parts (what a request must send)
// are left as they are.
void lengthen(dev::DevJson& node) {
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (it.key() == "match") continue;
            if (it.value().is_string() && kLongMembers.contains(QString::fromStdString(it.key())))
                it.value() = lengthened(it.value().get<std::string>());
            else
                lengthen(it.value());
        }
    } else if (node.is_array()) {
        for (auto& item : node) lengthen(item);
    }
}

// Whether the item lies in a row that scrolls sideways (filter chips), where it may stand past the edge.
bool insideFlickingRow(QQuickItem* item) {
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (p->objectName() == QStringLiteral("shellPager")) return false;
        if (p->inherits("QQuickFlickable") && p->property("contentWidth").toReal() > p->width() + 1) return true;
    }
    return false;
}

// The card an item lies in, if any: an item named "...Card", or a TavCard.
QQuickItem* cardOf(QQuickItem* item) {
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem())
        if (p->objectName().endsWith(QStringLiteral("Card"), Qt::CaseInsensitive) ||
            QString::fromLatin1(p->metaObject()->className()).startsWith(QStringLiteral("TavCard")))
            return p;
    return nullptr;
}

// Every shown button under `root` that sticks out of the window or of its card: its text, name and where it is.
void strayButtons(QQuickItem* root, QQuickWindow* window, QStringList& out) {
    if (!root->isVisible() || root->opacity() <= 0) return;
    if (root->inherits("QQuickAbstractButton") && root->width() > 0 && !insideFlickingRow(root)) {
        const QRectF box = root->mapRectToScene(QRectF(0, 0, root->width(), root->height()));
        const QString name = root->property("text").toString().left(40) + u'/' + root->objectName();
        if (box.left() < -0.5 || box.right() > window->width() + 0.5)
            out << QStringLiteral("%1 at x %2..%3 in a window %4 wide").arg(name).arg(box.left()).arg(box.right()).arg(window->width());
        else if (QQuickItem* card = cardOf(root)) {
            const QRectF frame = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
            if (!frame.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box))
                out << QStringLiteral("%1 at (%2,%3 %4x%5) outside its card %6 (%7,%8 %9x%10)")
                           .arg(name).arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height()).arg(card->objectName())
                           .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
        }
    }
    for (QQuickItem* child : root->childItems()) strayButtons(child, window, out);
}


}  // namespace

class TestLongTextsView : public QObject {
    Q_OBJECT

    test::AppViewFixture m_fx;
    bool m_open = false;

private Q_SLOTS:
    void initTestCase() {
        dev::DevJson scenario = dev::DevBackend::readScenarioFile(
            qEnvironmentVariable("TAVRIN_TEST_SOURCE_DIR").toStdString() + "/devbackend/scenarios/demo.json");
        lengthen(scenario["procedures"]);
        if (scenario.contains("tables")) lengthen(scenario["tables"]);
        m_fx.startBackend({.scenario = scenario});
    }
    void cleanupTestCase() { m_fx.stop(); }

    void buttonsStayInTheirCards_data() {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QSize>("size");
        const struct {
            const char* tag;
            const char* userId;
            const char* role;
            const char* route;
            const char* frame;
        } homes[] = {
            {"parent", "5c2e9f0a-0d6b-4e43-9a59-100000000001", "Parent", "/parent/home", "parentFrame"},
            {"teacher", "5c2e9f0a-0d6b-4e43-9a59-100000000002", "Professeur", "/professeur/home", "professeurFrame"},
            {"supervisor", "5c2e9f0a-0d6b-4e43-9a59-100000000003", "Surveillant", "/surveillant/home", "surveillantFrame"},
            {"director", "5c2e9f0a-0d6b-4e43-9a59-100000000004", "Directeur_Discipline", "/directeur/home", "directeurFrame"},
            {"secretary", "5c2e9f0a-0d6b-4e43-9a59-100000000005", "Secretaire_Prefet", "/secretaire/home", "secretaireFrame"},
            {"cashier", "5c2e9f0a-0d6b-4e43-9a59-100000000006", "Caissier", "/caissier/home", "caissierFrame"},
        };
        for (const auto& home : homes)
            for (const QSize size : {QSize(1280, 720), QSize(600, 900)})
                QTest::addRow("%s, %d wide", home.tag, size.width())
                    << demoSession(QString::fromLatin1(home.userId), QString::fromLatin1(home.role), QStringLiteral("Démo"))
                    << QString::fromLatin1(home.route) << QString::fromLatin1(home.frame) << size;
    }
    void buttonsStayInTheirCards() {
        QFETCH(QString, session);
        QFETCH(QString, route);
        QFETCH(QString, frame);
        QFETCH(QSize, size);
        m_fx.reopenSignedIn(session, route, size);
        QTRY_COMPARE(m_fx.window->size(), size);
        QQuickItem* shell = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((shell = m_fx.shown(frame)), 10000);
        const int tabs = shell->property("count").toInt();
        QStringList stray;
        for (int tab = 0; tab < tabs; ++tab) {
            QMetaObject::invokeMethod(shell, "tap", Q_ARG(int, tab));
            QTest::qWait(400);
            QTRY_VERIFY_WITH_TIMEOUT(!test::anyBusy(m_fx.scene()), 15000);
            QTest::qWait(800);
            QStringList here;
            strayButtons(m_fx.scene(), m_fx.window, here);
            for (const QString& s : here) stray << QStringLiteral("tab %1: %2").arg(tab).arg(s);
            test::screenshot(m_fx.window, QStringLiteral("long_texts_%1_%2_tab%3")
                                              .arg(frame).arg(size.width()).arg(tab));
        }
        QVERIFY2(stray.isEmpty(), qPrintable(stray.join(u'\n')));
        TAVRIN_NO_QML_WARNINGS();
    }
};

QTEST_MAIN(TestLongTextsView)
#include "tst_view_long_texts.moc"
