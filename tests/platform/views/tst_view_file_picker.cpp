// The file picker itself (no double) behind the teacher's "Bulletin" page, on the real display and the session
// bus of scripts/with-session:
// - with no desktop chooser on the bus, the app's own chooser opens in the home folder; three files are
//   ticked in two folders by mouse, by the accessibility bus and by keys, and the upload sends the three;
// - a desktop portal that the test puts on the bus answers the request, or cancels it, or refuses it (the
//   app's own chooser then opens);
// - a chooser that cannot be made: the page says so in French and the reason goes to standard error.
#include "kit/notice_host.h"
#include "devbackend/local_backend.h"
#include "platform/file_picker.h"
#include "platform/portal_file_chooser.h"
#include "screens/professeur/professeur_bulletin_tab.h"
#include "startup/self_test.h"
#include "support/app_view_fixture.h"
#include "support/await.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <unistd.h>

using namespace tavrin;
using namespace Qt::StringLiterals;

namespace {

const QString kTeacher = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000002","role":"Professeur","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Kabila Jean","schoolName":"Complexe Scolaire Démo","matricule":"PROF001"})");
const char* kClass = "c1000000-0000-4000-8000-000000000001";
// Compared word for word with the notice in both rows of chooserCannotBeMade, so a change to the
// page's wording has to be repeated here.
const QString kUnavailable = u"Impossible d'ouvrir le sélecteur de fichiers sur cet ordinateur."_s;

// Makes the missing parent folders first, so "Trimestre 1/EL003.jpg" needs no step of its own. A
// file that cannot be opened ends the whole process, as the listings checked later would mean
// nothing without it. The bytes are on disk on return, because the local QFile closes itself.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

// What the process writes to standard error while it lives.
class StandardError {
public:
    // Descriptor 2 is duplicated before it is replaced, since the duplicate is the way back to the
    // real stream. The flush comes first so that text buffered earlier does not land in the
    // capture. The temporary file is opened before handle() is asked for, because an unopened file
    // has no descriptor to give.
    StandardError() {
        std::fflush(stderr);
        m_saved = ::dup(2);
        if (!m_file.open() || m_saved < 0 || ::dup2(m_file.handle(), 2) < 0) qFatal("cannot catch standard error");
    }
    // Runs before m_file is destroyed, so descriptor 2 points at the real stream again by the time
    // the temporary file goes, even when a failed check leaves the test early.
    ~StandardError() { restore(); }
    // Ends the capture: what is written after this call goes to the real standard error. The
    // rewind is needed because the writes made through descriptor 2 moved the offset it shares
    // with the file. A second call gives the same text again.
    QString text() {
        restore();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void restore() {
        // A negative m_saved means already restored, so text() followed by the destructor puts the
        // stream back once.
        if (m_saved < 0) return;
        // Flushed while descriptor 2 still leads to the file; later, the buffered end of the text
        // would miss the capture.
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// A desktop portal's file chooser on its own connection to the session bus, answering as the test says.
class PortalStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
public:
    // Files answers with code 0 and the URIs, Cancel with code 1 and no results. Refuse sends a
    // D-Bus error in place of the request handle, and no Response follows.
    enum class Answer { Files, Cancel, Refuse };
    // The test sets answer and uris before the button is pressed; OpenFile fills in the fields
    // below them for the test to read.
    Answer answer = Answer::Files;
    QStringList uris;
    int calls = 0;
    QString parentWindow, title;
    QVariantMap options;

    // A named connection of its own rather than the shared sessionBus(), so the request crosses
    // the bus as it would to another process. The destructor closes it under the same name.
    PortalStandIn() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"portal-stand-in"_s)) {}
    ~PortalStandIn() override {
        m_bus.unregisterService(u"org.freedesktop.portal.Desktop"_s);
        m_bus.unregisterObject(u"/org/freedesktop/portal/desktop"_s);
        QDBusConnection::disconnectFromBus(u"portal-stand-in"_s);
    }
    bool start() {
        // The object is registered before the name, so a caller that sees the name appear finds
        // the object already there. Registering the name fails if another portal owns it, and
        // start() is then false.
        return m_bus.isConnected() &&
               m_bus.registerObject(u"/org/freedesktop/portal/desktop"_s, this, QDBusConnection::ExportAllSlots) &&
               m_bus.registerService(u"org.freedesktop.portal.Desktop"_s);
    }

public Q_SLOTS:
    // Follows the portal's two-step protocol: the call returns a request handle at once, and the
    // choice comes later as a Response signal on that handle. The last parameter is no D-Bus
    // argument; QtDBus passes the incoming message in it, which gives the caller's bus name and
    // the means to reply with an error.
    QDBusObjectPath OpenFile(const QString& parent, const QString& dialogTitle, const QVariantMap& asked, const QDBusMessage& call) {
        ++calls;
        parentWindow = parent;
        title = dialogTitle;
        options = asked;
        if (answer == Answer::Refuse) {
            // Stops QtDBus from turning the return value into a reply. Without it the caller would
            // be sent a normal reply besides the error; with it the empty path returned below is
            // dropped.
            call.setDelayedReply(true);
            m_bus.send(call.createErrorReply(u"org.freedesktop.DBus.Error.UnknownMethod"_s, u"no file chooser backend"_s));
            return {};
        }
        // The handle is built from the caller's unique name and token, as the portal standard lays
        // down, so the caller can listen on it before the call returns. From ":1.42" and the token
        // "abc" come "1_42" and a path ending in "request/1_42/abc"; a dot is not allowed in an
        // object path.
        QString sender = call.service().mid(1);
        sender.replace(u'.', u'_');
        const QString handle = u"/org/freedesktop/portal/desktop/request/"_s + sender + u'/' + asked.value(u"handle_token"_s).toString();
        // Copied because the lambda runs after this call has returned, when the reference to the
        // message is no longer valid.
        const QString to = call.service();
        const uint code = answer == Answer::Files ? 0u : 1u;
        const QVariantMap results = answer == Answer::Files ? QVariantMap{{u"uris"_s, uris}} : QVariantMap{};
        // The person takes a moment to choose.
        QTimer::singleShot(150, this, [this, to, handle, code, results] {
            QDBusMessage response = QDBusMessage::createTargetedSignal(to, handle, u"org.freedesktop.portal.Request"_s, u"Response"_s);
            // The code has to stay a uint: Response carries an unsigned number and then a map, and
            // an int would change the signal's signature.
            response << code << results;
            m_bus.send(response);
        });
        return QDBusObjectPath(handle);
    }

private:
    QDBusConnection m_bus;
};

// A picker that gives the home folder's EL001.pdf: the page's files before the portal is asked.
class FirstFile : public FilePicker {
public:
    // Finishes without a dialog and takes no account of the asking page or its filters, which
    // gives portalAsked a known selection to start from.
    QCoro::Task<std::vector<PickedFile>> pickFiles(QObject*, QStringList) override {
        co_return std::vector<PickedFile>{pickedFileFromPath(QDir::homePath() + u"/EL001.pdf"_s)};
    }
};

// The filters a portal receives, as "name: pattern pattern" lines.
QStringList filtersOf(const QVariant& value) {
    QStringList out;
    // The filters are an array of structures, each a name and an array of (number, pattern) pairs.
    // QtDBus has no registered type for that and leaves the value undecoded, so it is read by
    // hand. The argument is const because beginStructure() on a non-const one would choose the
    // overload that writes.
    const QDBusArgument arg = value.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString name;
        QStringList patterns;
        arg.beginStructure();
        arg >> name;
        arg.beginArray();
        while (!arg.atEnd()) {
            uint kind = 0;
            QString pattern;
            arg.beginStructure();
            arg >> kind >> pattern;
            arg.endStructure();
            // The number is kept in the text so that the comparison covers it too: (0, "*.pdf")
            // becomes "0=*.pdf".
            patterns << QString::number(kind) + u'=' + pattern;
        }
        arg.endArray();
        arg.endStructure();
        out << name + u": "_s + patterns.join(u' ');
    }
    arg.endArray();
    return out;
}

}  // namespace

// The page is opened once, in initTestCase, and the tests run on it in the order of their
// declaration, so the files chosen by one are still chosen when the next begins. A test that needs
// a known selection makes it first, as portalAsked does; the others compare with what they found.
class TestFilePickerView : public QObject {
    Q_OBJECT

    test::AppViewFixture m_fx;
    // The state object behind the upload pane, owned by the application. It is null until
    // initTestCase has found it, which chosenNames() and chooserDialog() allow for.
    QObject* m_upload = nullptr;
    QString m_home;

    // The file uploads recorded since the last clearRequests(), in the order of the backend's
    // record.
    QStringList putPaths() const {
        QStringList out;
        for (const auto& r : m_fx.backend.requests())
            if (r.method == "PUT") out << QString::fromStdString(r.path);
        return out;
    }
    QString sentProcedures() const {
        QStringList out;
        for (const auto& r : m_fx.backend.requests()) out << QString::fromStdString(r.method + " " + r.path);
        return out.join(u", "_s);
    }
    QStringList rowTexts(const QString& objectName) const {
        QStringList out;
        for (QQuickItem* item : m_fx.every(objectName)) out << item->property("text").toString();
        return out;
    }
    // Gives the first match, or null while the row is not there, so callers wait for the list to
    // fill before they click.
    QQuickItem* row(const QString& objectName, const QString& text) const {
        for (QQuickItem* item : m_fx.every(objectName))
            if (item->property("text").toString() == text) return item;
        return nullptr;
    }
    QStringList chosenNames() const {
        QStringList out;
        auto* page = qobject_cast<ReportCardUploadScreenState*>(m_upload);
        if (page)
            for (const PickedFile& f : page->chosenFiles()) out << f.name;
        return out;
    }
    // The app's own chooser, open over the window (it belongs to the page that asked for it).
    QObject* chooserDialog() const {
        // Looked up afresh at each call and not kept, so a null result shows that the dialog
        // object has been deleted. The tests wait for that after closing it.
        QObject* view = m_upload ? m_upload->property("view").value<QObject*>() : nullptr;
        return view ? view->findChild<QObject*>(u"fileChooserDialog"_s) : nullptr;
    }
    // A dialog that exists but has not finished opening counts as closed here. Waiting for the end
    // of a dialog therefore uses chooserDialog(), not this.
    bool chooserOpen() const {
        QObject* dialog = chooserDialog();
        return dialog && dialog->property("opened").toBool();
    }
    void pressPick() {
        QQuickItem* button = m_fx.shown(u"pickFilesButton"_s);
        QVERIFY(button && button->isEnabled());
        test::clickItem(button);
    }
    // Also right when no chooser is there: no key is sent and the wait ends at once, so cleanup()
    // can call it after a test that opened none.
    void closeChooser() {
        if (chooserOpen()) QTest::keyClick(m_fx.window, Qt::Key_Escape);
        QTRY_VERIFY(!chooserDialog());
    }

private Q_SLOTS:
    void initTestCase() {
        m_fx.startSignedIn(kTeacher, {.size = {1100, 820},
                                      .route = u"/professeur/home"_s,
                                      .scenario = test::demoScenario(),
                                      .configuredBackend = true});
        m_home = QDir::homePath();
        // Checked before the first write, because with another home folder the files below would
        // be dropped among a user's own.
        QCOMPARE(m_home, test::isolateAppFolders().path());  // a home folder of this test's own
        writeFile(m_home + u"/EL001.pdf"_s, "%PDF-1.4 EL001");
        // The escape ends at the P, which is no hexadecimal digit; a letter from A to F in its
        // place would be read as part of the number. The upper-case extension is there for the
        // filter, and the text file below is there to be left out by it.
        writeFile(m_home + u"/EL002.PNG"_s, "\x89PNG EL002");
        writeFile(m_home + u"/lisez-moi.txt"_s, "pas un bulletin");
        writeFile(m_home + u"/Trimestre 1/EL003.jpg"_s, "JPEG EL003");
        writeFile(m_home + u"/Trimestre 1/EL004.pdf"_s, "%PDF-1.4 EL004");

        QTRY_VERIFY_WITH_TIMEOUT(m_fx.shown(u"professeurFrame"_s), 10000);
        QVERIFY(QMetaObject::invokeMethod(m_fx.shown(u"professeurFrame"_s), "tap", Q_ARG(int, 2)));
        QQuickItem* tabs = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tabs = m_fx.shown(u"notesTabs"_s)), 10000);
        QQuickItem* bulletinTab = nullptr;
        QVERIFY(QMetaObject::invokeMethod(tabs, "itemAt", Q_RETURN_ARG(QQuickItem*, bulletinTab), Q_ARG(int, 1)));
        test::clickItem(bulletinTab);
        QQuickItem* pane = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((pane = m_fx.shown(u"reportCardUploadPane"_s)) && m_fx.shown(u"pickFilesButton"_s), 10000);
        QQuickItem* pages = m_fx.shown(u"notesPages"_s);
        // The pane may still be moving into place after the tab is clicked. A click on a moving
        // button could miss, so the left edges have to agree first.
        QTRY_COMPARE(pane->mapToScene(QPointF(0, 0)).x(), pages->mapToScene(QPointF(0, 0)).x());
        m_upload = pane->property("upload").value<QObject*>();
        QVERIFY(m_upload);
        // Class and term are set after loading has ended. No test changes them, so they hold for
        // the upload further on.
        QTRY_VERIFY_WITH_TIMEOUT(!m_upload->property("loading").toBool(), 10000);
        QVERIFY(QMetaObject::invokeMethod(m_upload, "chooseClass", Q_ARG(QString, QString::fromLatin1(kClass))));
        QVERIFY(QMetaObject::invokeMethod(m_upload, "chooseTerm", Q_ARG(QString, u"Période 1"_s)));
        TAVRIN_NO_QML_WARNINGS();
    }
    void cleanupTestCase() { m_fx.stop(); }
    // Runs after each test and data row, failed ones included. The chooser is closed first, while
    // the page is as the test left it. Clearing the notice matters to chooserCannotBeMade: its two
    // rows expect the same text, and the second would pass on the notice left by the first.
    void cleanup() {
        closeChooser();
        FilePicker::setForTesting(nullptr);
        NoticeHost::instance().clear();
    }

    // The app's own chooser: several files from two folders, then the upload of the three.
    void ownChooserTakesThreeFiles() {
        auto offering = portal::fileChooserOffered();
        if (test::await(std::move(offering))) QSKIP("this session bus has a desktop portal: its chooser would open");
        pressPick();
        QTRY_VERIFY_WITH_TIMEOUT(chooserOpen(), 5000);
        QObject* dialog = chooserDialog();
        // The home folder: its folders first, then the report cards only, whatever the case of their extension.
        QCOMPARE(m_fx.texts(u"fileChooserFolder"_s), QStringList{QDir::toNativeSeparators(m_home)});
        QTRY_COMPARE(rowTexts(u"fileChooserFileRow"_s), (QStringList{u"EL001.pdf"_s, u"EL002.PNG"_s}));
        // The presence of the folder is checked, not the exact list, as the running application
        // may make folders of its own in its home.
        QVERIFY(rowTexts(u"fileChooserFolderRow"_s).contains(u"Trimestre 1"_s));
        QCOMPARE(dialog->property("title").toString(), u"Choisir des fichiers"_s);
        QCOMPARE(m_fx.texts(u"fileChooserSelection"_s), QStringList{u"Aucun fichier sélectionné"_s});
        QVERIFY(!m_fx.shown(u"fileChooserAccept"_s)->isEnabled());
        // The home button is disabled because the chooser is already there; it is checked again,
        // enabled, in the sub-folder.
        QVERIFY(!m_fx.shown(u"fileChooserHome"_s)->isEnabled());
        // What a screen reader gets: every control named and pressable, every text read, disabled ones so.
        QAccessible::setActive(true);
        QCoreApplication::processEvents();
        const QStringList problems = selftest::checkObjectTree(dialog, u"TavFileChooser.qml"_s);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

        // A click ticks the first file.
        test::clickItem(row(u"fileChooserFileRow"_s, u"EL001.pdf"_s));
        QTRY_COMPARE(m_fx.texts(u"fileChooserSelection"_s), QStringList{u"1 fichier(s) sélectionné(s)"_s});
        QVERIFY(row(u"fileChooserFileRow"_s, u"EL001.pdf"_s)->property("checked").toBool());
        // No check depends on this pause; it lets the window finish drawing before the picture is
        // taken.
        QTest::qWait(300);
        test::screenshot(m_fx.window, u"file_chooser_home"_s);

        // The screen reader's press opens the sub-folder.
        QAccessibleInterface* folder = QAccessible::queryAccessibleInterface(row(u"fileChooserFolderRow"_s, u"Trimestre 1"_s));
        // A row that assistive technology could not press would have no action interface, so this
        // fails before the press is tried.
        QVERIFY(folder && folder->actionInterface());
        QCOMPARE(folder->text(QAccessible::Name), u"Trimestre 1"_s);
        folder->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(m_fx.texts(u"fileChooserFolder"_s), QStringList{QDir::toNativeSeparators(m_home + u"/Trimestre 1"_s)});
        QTRY_COMPARE(rowTexts(u"fileChooserFileRow"_s), (QStringList{u"EL003.jpg"_s, u"EL004.pdf"_s}));
        QVERIFY(m_fx.shown(u"fileChooserHome"_s)->isEnabled());

        // Keys: Space ticks the first row, Down then Space the second; the tick from the home folder stays.
        QTest::keyClick(m_fx.window, Qt::Key_Space);
        QTest::keyClick(m_fx.window, Qt::Key_Down);
        QTest::keyClick(m_fx.window, Qt::Key_Space);
        QTRY_COMPARE(m_fx.texts(u"fileChooserSelection"_s), QStringList{u"3 fichier(s) sélectionné(s)"_s});
        QQuickItem* accept = m_fx.shown(u"fileChooserAccept"_s);
        QVERIFY(accept->isEnabled());
        QCOMPARE(accept->property("text").toString(), u"Choisir (3)"_s);
        QTest::qWait(300);
        test::screenshot(m_fx.window, u"file_chooser_three"_s);
        TAVRIN_NO_QML_WARNINGS();

        test::clickItem(accept);
        QTRY_VERIFY(!chooserDialog());  // closed and gone, its modal shade with it
        // Waited for, since the closing of the dialog and the arrival of the files at the page
        // need not fall in the same turn of the event loop.
        QTRY_COMPARE(m_upload->property("fileCount").toInt(), 3);
        QCOMPARE(chosenNames(), (QStringList{u"EL001.pdf"_s, u"EL003.jpg"_s, u"EL004.pdf"_s}));
        QCOMPARE(m_upload->property("fileButtonText").toString(), u"3 fichier(s) sélectionné(s)"_s);

        // From here on putPaths() counts the requests of this upload alone.
        m_fx.backend.clearRequests();
        QQuickItem* send = m_fx.shown(u"uploadButton"_s);
        QTRY_VERIFY(send->isEnabled());
        test::clickItem(send);
        // Both conditions are needed: "uploading" is also false before the upload has begun, and
        // three requests can be on record before the page has finished.
        QTRY_VERIFY2_WITH_TIMEOUT(!m_upload->property("uploading").toBool() && putPaths().size() == 3,
                                  qPrintable(putPaths().join(u' ') + u" / "_s + m_upload->property("progressText").toString() +
                                             u" / "_s + NoticeHost::instance().message() + u" / "_s + sentProcedures()),
                                  20000);
        QStringList sent = putPaths();
        // Keeps the file name: "/a/b/EL001.pdf?x=1" gives "EL001.pdf?x=1" after the first section
        // and "EL001.pdf" after the second. The list is then sorted because the order of arrival
        // is not what is tested.
        for (QString& p : sent) p = p.section(u'/', -1).section(u'?', 0, 0);
        sent.sort();
        QCOMPARE(sent, (QStringList{u"EL001.pdf"_s, u"EL003.jpg"_s, u"EL004.pdf"_s}));
        NoticeHost::instance().clear();
        TAVRIN_NO_QML_WARNINGS();
    }

    // Cancelling the app's chooser (Escape, or "Annuler") keeps the files chosen before.
    void ownChooserCancelled_data() {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Escape") << true;
        QTest::newRow("Annuler") << false;
    }
    void ownChooserCancelled() {
        QFETCH(bool, byEscape);
        auto offering = portal::fileChooserOffered();
        if (test::await(std::move(offering))) QSKIP("this session bus has a desktop portal: its chooser would open");
        FilePicker::setForTesting(nullptr);
        // Whatever earlier tests left chosen, nothing included, is the reference, so the test does
        // not depend on which of them ran.
        const QStringList before = chosenNames();
        pressPick();
        QTRY_VERIFY_WITH_TIMEOUT(chooserOpen(), 5000);
        QTRY_COMPARE(rowTexts(u"fileChooserFileRow"_s), (QStringList{u"EL001.pdf"_s, u"EL002.PNG"_s}));  // in the home folder again
        test::clickItem(row(u"fileChooserFileRow"_s, u"EL002.PNG"_s));
        // One file after one click also shows that ticks from an earlier opening are not carried
        // over.
        QTRY_COMPARE(m_fx.texts(u"fileChooserSelection"_s), QStringList{u"1 fichier(s) sélectionné(s)"_s});
        if (byEscape)
            QTest::keyClick(m_fx.window, Qt::Key_Escape);
        else
            test::clickItem(m_fx.shown(u"fileChooserCancel"_s));
        QTRY_VERIFY(!chooserDialog());
        QCOMPARE(chosenNames(), before);
        QVERIFY(m_fx.shown(u"pickFilesButton"_s)->isEnabled());
        TAVRIN_NO_QML_WARNINGS();
    }

    // A desktop portal on the bus is asked first: several files, the home folder, the report cards' filter.
    void portalAsked_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<bool>("ownChooser");
        // The expected order is that of the URIs in portalAsked and not alphabetical, so a page
        // that sorted its files would fail. The other two rows expect EL001.pdf, the file chosen
        // beforehand.
        QTest::newRow("three files") << int(PortalStandIn::Answer::Files)
                                     << QStringList{u"EL004.pdf"_s, u"EL002.PNG"_s, u"EL003.jpg"_s} << false;
        QTest::newRow("cancelled") << int(PortalStandIn::Answer::Cancel) << QStringList{u"EL001.pdf"_s} << false;
        QTest::newRow("refused") << int(PortalStandIn::Answer::Refuse) << QStringList{u"EL001.pdf"_s} << true;
    }
    void portalAsked() {
        QFETCH(int, answer);
        QFETCH(QStringList, chosen);
        QFETCH(bool, ownChooser);
        // One file chosen before, through the test double.
        FilePicker::setForTesting(std::make_shared<FirstFile>());
        pressPick();
        QTRY_COMPARE(chosenNames(), QStringList{u"EL001.pdf"_s});
        FilePicker::setForTesting(nullptr);
        // Put on the bus before the button is pressed, and destroyed at the end of the row, which
        // frees the name for the next one.
        PortalStandIn portal;
        QVERIFY(portal.start());
        portal.answer = PortalStandIn::Answer(answer);
        portal.uris = {QUrl::fromLocalFile(m_home + u"/Trimestre 1/EL004.pdf"_s).toString(),
                       QUrl::fromLocalFile(m_home + u"/EL002.PNG"_s).toString(),
                       QUrl::fromLocalFile(m_home + u"/Trimestre 1/EL003.jpg"_s).toString()};
        // Opened just before the press, so the capture holds what this request writes.
        StandardError err;
        pressPick();
        QTRY_COMPARE_WITH_TIMEOUT(portal.calls, 1, 5000);
        QCOMPARE(portal.title, u"Choisir des fichiers"_s);
        // The portal's form for an X11 window, by which the desktop can attach its dialog to the
        // application's; the test therefore needs an X11 display.
        QVERIFY2(portal.parentWindow.startsWith(u"x11:"_s), qPrintable(portal.parentWindow));
        QCOMPARE(portal.options.value(u"multiple"_s).toBool(), true);
        // The portal takes the folder as bytes in the file system's encoding with a closing null
        // byte, which the comparison includes.
        QCOMPARE(portal.options.value(u"current_folder"_s).toByteArray(), QFile::encodeName(m_home) + '\0');
        // Each extension comes in both cases because the portal's patterns are case-sensitive.
        QCOMPARE(filtersOf(portal.options.value(u"filters"_s)),
                 QStringList{u"Bulletins: 0=*.pdf 0=*.PDF 0=*.png 0=*.PNG 0=*.jpg 0=*.JPG"_s});
        if (ownChooser) {
            QTRY_VERIFY_WITH_TIMEOUT(chooserOpen(), 5000);
            QVERIFY2(err.text().contains(u"file picker: the desktop's file chooser failed (the portal refused OpenFile: "
                                         u"org.freedesktop.DBus.Error.UnknownMethod no file chooser backend)"_s),
                     "the portal's refusal is not on standard error");
            // Closed without a choice, so the file chosen beforehand has to remain, as the row
            // says.
            closeChooser();
        } else {
            QTest::qWait(400);
            QVERIFY(!chooserOpen());
        }
        QTRY_COMPARE(chosenNames(), chosen);
        QCOMPARE(portal.calls, 1);
        TAVRIN_NO_QML_WARNINGS();
    }

    // No chooser can be made: the page says so, the reason goes to standard error, nothing else changes.
    void chooserCannotBeMade_data() {
        QTest::addColumn<bool>("onThePage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("its QML cannot be loaded") << true << u"file picker: the file chooser cannot be made: "_s;
        // This row also gets the picker with the broken QML, but expects the lack of a view to be
        // the reason reported.
        QTest::newRow("a screen with no view") << false << u"file picker: the asking screen has no view"_s;
    }
    void chooserCannotBeMade() {
        QFETCH(bool, onThePage);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString broken = dir.filePath(u"Chooser.qml"_s);
        // The import names a module that does not exist, so loading fails with an error that
        // carries the name, which the first row looks for in the output.
        writeFile(broken, "import QtQuick\nimport Tavrin.ModuleThatIsNotInstalled\nItem {}\n");
        FilePicker::setForTesting(std::make_shared<SystemFilePicker>(QUrl::fromLocalFile(broken)));
        StandardError err;
        if (onThePage) {
            const QStringList before = chosenNames();
            pressPick();
            QTRY_COMPARE_WITH_TIMEOUT(NoticeHost::instance().message(), kUnavailable, 5000);
            QCOMPARE(chosenNames(), before);
            QVERIFY(m_fx.shown(u"pickFilesButton"_s)->isEnabled());  // it can be asked again
            QTest::qWait(300);
            test::screenshot(m_fx.window, u"file_chooser_unavailable"_s);
        } else {
            // A page state made in C++ alone, with no view set on it, so there is nothing to open
            // a chooser over.
            professeur::BulletinTabState page;
            page.start();
            QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 10000);
            page.pickFiles();
            QTRY_COMPARE_WITH_TIMEOUT(NoticeHost::instance().message(), kUnavailable, 5000);
            QCOMPARE(page.fileCount(), 0);
        }
        // Read once the notice is up, so the reason has to be written by the time the person is
        // told.
        const QString said = err.text();
        QVERIFY2(said.contains(reason), qPrintable(said));
        if (onThePage) QVERIFY2(said.contains(u"Tavrin.ModuleThatIsNotInstalled"_s), qPrintable(said));
        TAVRIN_NO_QML_WARNINGS();
    }
};

// Makes the application object before the test object, whose fixture needs it to show a window.
QTEST_MAIN(TestFilePickerView)
#include "tst_view_file_picker.moc"
