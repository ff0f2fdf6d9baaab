// The sent-messages screen's model against the stand-in backend, on the settable clock and under several
// device time zones: the day shown, the sort, the offline copy, failures, deletion and the delete controls.
#include "core/app_exception.h"
#include "platform/error_text.h"
#include "core/time_zones.h"
#include "core/row_reader.h"
#include "screens/shared/messages_screen.h"

#include "shared_lists_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using dev::DevJson;

namespace {

// The role as the backend spells it, without accents. deleteControls() checks that the accented
// spelling is not taken for the same role.
const QString kSecretary = QStringLiteral("Secretaire_Prefet");
// Where the offline copy is kept for school s1 and user u7, the ids the requests carry. The time
// of the copy sits beside it under the same key with "_date" added.
const QString kKey = QStringLiteral("s1_u7_sent_messages");
const QDateTime kNow = test::utc(2025, 3, 5, 12, 0);  // 5 March in every zone tested

// In the order the backend gives them.
DevJson messageRows() {
    // Kinshasa is one hour ahead of UTC, so row 42, at 23:30Z on the 4th, falls at 00:30 on the
    // 5th there, while row f, at 12:00Z, stays on the 4th. Rows d and e have no usable date: one
    // lacks the field, the other holds a word. The numeric id, the null title and the unlisted
    // target "autre" feed the checks on display and deletion.
    return DevJson::parse(R"([
      {"id":"d","title":"Sans date","body":null,"target_type":"all"},
      {"id":"b","title":"Neuf heures","body":"Deux","target_type":"classes","created_at":"2025-03-05T09:00:00Z"},
      {"id":"f","title":"Le 4","body":"Six","target_type":"autre","created_at":"2025-03-04T12:00:00Z"},
      {"id":"a","title":"Dix heures","body":"Un","target_type":"all","created_at":"2025-03-05T10:00:00Z"},
      {"id":42,"title":null,"body":"Avant minuit","target_type":"single_parent","created_at":"2025-03-04T23:30:00Z"},
      {"id":"e","title":"Illisible","target_type":null,"created_at":"hier"}
    ])");
}

// Ids go through asText because one of them is a number: 42 becomes "42" and can be compared with
// the others.
QStringList ids(const std::vector<Json>& list) {
    QStringList out;
    for (const Json& r : list) out << rows::asText(r.value("id", Json()));
    return out;
}
// Only the rows of the chosen day, as the view gets them; allMessages() is the whole list behind
// them.
QStringList shownIds(MessagesScreenState& s) { return ids(s.messages()->rows()); }

// A keyring whose reads wait on the settable clock.
class SlowSecureStore : public InMemorySecureStore {
public:
    // The read ends only when a test moves the clock on by at least 500 ms, so a test can look at
    // the screen while its session is still unread.
    QCoro::Task<SecureReadResult> read(QString key) override {
        auto waiting = Clock::instance().sleep(std::chrono::milliseconds(500));
        co_await std::move(waiting);
        auto t = InMemorySecureStore::read(std::move(key));
        co_return co_await std::move(t);
    }
};

}  // namespace

// Qt Test runs init() before and cleanup() after each data row, so every row starts from the
// default session, answers and clock. QObject has to stay the first base class, as moc requires.
class TestMessagesScreen : public QObject, test::SharedListsFixture {
    Q_OBJECT

    void reset(const QString& role = kSecretary) {
        // Sets the default answers: the full list, and a null body for an accepted deletion. A
        // test that wants another answer calls setProcedure() afterwards, since a later reset()
        // would put these back. A null role stands for no session, an empty one for a session
        // whose role is empty.
        resetAll(role, {{"query_notifications", {{"body", messageRows()}}}, {"delete_message", {{"body", nullptr}}}});
    }
    // Writes both entries straight into the preferences, without the sorting the screen does when
    // it saves, so a test can tell a copy it planted from one the screen wrote.
    void storeCopy(const QString& text, const QString& date = QStringLiteral("2025-03-01T09:07:00.000000")) {
        m_prefs->entries.insert(kKey, text);
        m_prefs->entries.insert(kKey + QStringLiteral("_date"), date);
    }
    // A missing copy comes back as a null string, which differs from any expected JSON text and
    // makes the comparison fail. An entry that holds something other than a string makes std::get
    // throw.
    QString storedCopy() const {
        auto it = m_prefs->entries.find(kKey);
        return it == m_prefs->entries.end() ? QString() : std::get<QString>(*it);
    }
    std::unique_ptr<MessagesScreenState> openLoaded() {
        auto screen = std::make_unique<MessagesScreenState>();
        screen->start();
        // QTRY_VERIFY leaves the enclosing function with a bare return, which does not compile in
        // one that returns a pointer, hence the lambda. After a timeout only the lambda is left:
        // the test is marked failed, yet the caller still gets its screen.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000); }();
        test::settle();
        return screen;
    }
    // Compared as text, so field order and types count: 42 stays a number, explicit nulls stay,
    // and row e still has no body. Dated rows run from newest to oldest; d and e follow in the
    // order the backend gave them.
    static QString sortedCopy() {
        return QStringLiteral(R"([{"id":"a","title":"Dix heures","body":"Un","target_type":"all","created_at":"2025-03-05T10:00:00Z"},)"
                              R"({"id":"b","title":"Neuf heures","body":"Deux","target_type":"classes","created_at":"2025-03-05T09:00:00Z"},)"
                              R"({"id":42,"title":null,"body":"Avant minuit","target_type":"single_parent","created_at":"2025-03-04T23:30:00Z"},)"
                              R"({"id":"f","title":"Le 4","body":"Six","target_type":"autre","created_at":"2025-03-04T12:00:00Z"},)"
                              R"({"id":"d","title":"Sans date","body":null,"target_type":"all"},)"
                              R"({"id":"e","title":"Illisible","target_type":null,"created_at":"hier"}])");
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(startBackend()); }
    void init() {
        reset();
        // Set before any screen is opened, because the first day shown and the time of the last
        // update are both read from this clock.
        Clock::instance().setFake(kNow);
    }
    // The clock and the device time zone are shared by the whole process. They are put back here,
    // which Qt Test runs even after a failed check, so tests that set no zone run in UTC.
    void cleanup() {
        stopWatching();
        Clock::instance().setReal();
        test::setDeviceTimeZone("UTC");
    }

    // The first day shown is the device's date; rows go by their Kinshasa day, newest first; the copy is
    // stored sorted, undated rows at its end; a chosen day refilters.
    void daysAndSort_data() {
        QTest::addColumn<QByteArray>("zone");
        // Each zone gets the same expectations: these instants all carry a Z, so neither the order
        // nor the Kinshasa day may depend on the device.
        for (const QByteArray& zone : test::deviceTimeZones()) QTest::newRow(zone.constData()) << zone;
    }
    void daysAndSort() {
        QFETCH(QByteArray, zone);
        test::setDeviceTimeZone(zone);
        auto screen = openLoaded();
        // The context call has to come before the query, and nothing else may be sent.
        QCOMPARE(calls(), (QStringList{context(kSecretary),
                                       QStringLiteral(R"(query_notifications {"p_role":"Secretaire_Prefet","p_school_id":"s1","p_user_id":"u7"})")}));
        QCOMPARE(screen->selectedDay(), QDate(2025, 3, 5));
        QCOMPARE(screen->heading(), QStringLiteral("Messages du 05/03/2025"));
        QCOMPARE(storedCopy(), sortedCopy());
        QCOMPARE(ids(screen->allMessages()), (QStringList{"a", "b", "42", "f", "d", "e"}));
        // Row 42 counts as the 5th although its UTC date is the 4th. The undated d and e are kept
        // in allMessages() but do not show on this day.
        QCOMPARE(shownIds(*screen), (QStringList{"a", "b", "42"}));
        QVERIFY(!screen->offline());
        QCOMPARE(screen->lastUpdate(), std::optional<QDateTime>(kNow));

        // Fetched once and read again after the day changes: choosing a day refills this same
        // model, and a view bound to it keeps working.
        RowListModel* cards = screen->messages();
        QCOMPARE(cards->value(0, "title").toString(), QStringLiteral("Dix heures"));
        QCOMPARE(cards->value(0, "targetLabel").toString(), QStringLiteral("Toute l'école"));
        QCOMPARE(cards->value(1, "targetLabel").toString(), QStringLiteral("Classes"));
        // The null title is replaced by a placeholder, which the delete question uses as well.
        QCOMPARE(cards->value(2, "title").toString(), QStringLiteral("Sans titre"));
        QCOMPARE(cards->value(2, "targetLabel").toString(), QStringLiteral("Parent"));
        // The date on the card is the Kinshasa day too, not the 04/03 that the UTC text would
        // give.
        QCOMPARE(cards->value(2, "dateText").toString(), QStringLiteral("05/03/2025"));

        screen->selectDay(QDate(2025, 3, 4), QDate(2025, 3, 4));
        QCOMPARE(shownIds(*screen), QStringList{"f"});
        // A target without a label of its own is shown as it came.
        QCOMPARE(cards->value(0, "targetLabel").toString(), QStringLiteral("autre"));
        QCOMPARE(cards->value(0, "dateText").toString(), QStringLiteral("04/03/2025"));
        QCOMPARE(screen->heading(), QStringLiteral("Messages du 04/03/2025"));
        QCOMPARE(screen->calendar()->selectedDay(), QDate(2025, 3, 4));
        // Turning the calendar page moves the focused day alone; the chosen day, and with it the
        // rows, stays on the 4th.
        screen->changePage(QDate(2025, 2, 1));
        QCOMPARE(screen->focusedDay(), QDate(2025, 2, 1));
        QCOMPARE(screen->selectedDay(), QDate(2025, 3, 4));
        screen->selectDay(QDate(2025, 3, 2), QDate(2025, 3, 2));  // a Sunday can be chosen
        QCOMPARE(shownIds(*screen), QStringList());
        QCOMPARE(screen->emptyText(), QStringLiteral("Aucun message pour cette date."));
        QCOMPARE(drainNotices(), QStringList());
    }

    // A row without a zone is the device's local time: its Kinshasa day follows the zone.
    void localTimeRows_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("shownOn");
        // Taking 23:30 on the 5th as local time: in Kinshasa it stays on the 5th; in UTC it is
        // 00:30 on the 6th in Kinshasa; in New York, five hours behind UTC on that date, it is
        // 04:30Z, so 05:30 on the 6th.
        QTest::newRow("Kinshasa") << QByteArray("Africa/Kinshasa") << QDate(2025, 3, 5);
        QTest::newRow("UTC") << QByteArray("UTC") << QDate(2025, 3, 6);
        QTest::newRow("New York") << QByteArray("America/New_York") << QDate(2025, 3, 6);
    }
    void localTimeRows() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, shownOn);
        test::setDeviceTimeZone(zone);
        m_backend.setProcedure("query_notifications",
                               {{"body", DevJson::parse(R"([{"id":"n","title":"T","created_at":"2025-03-05T23:30:00"}])")}});
        auto screen = openLoaded();
        // The clock still says the 5th, so the expected day has to be chosen by hand where the row
        // lands on the 6th.
        screen->selectDay(shownOn, shownOn);
        QCOMPARE(shownIds(*screen), QStringList{"n"});
        // The day before must be empty, which shows that the row sits on one day and not on both.
        screen->selectDay(shownOn.addDays(-1), shownOn);
        QCOMPARE(shownIds(*screen), QStringList());
    }

    // Offline: the copy (sorted again) with its date and the band, or the offline empty line.
    void offline_data() {
        QTest::addColumn<bool>("withCopy");
        QTest::newRow("no copy") << false;
        QTest::newRow("copy") << true;
    }
    void offline() {
        QFETCH(bool, withCopy);
        // The link is cut before the screen opens, so the load goes to the copy without trying the
        // backend.
        m_links->setLinks({LinkType::None});
        // Stored in the backend's order on purpose: the sorted result below can then only come
        // from sorting on reading.
        if (withCopy) storeCopy(QString::fromStdString(messageRows().dump()));
        auto screen = openLoaded();
        QCOMPARE(calls(), QStringList());
        QVERIFY(screen->offline());
        QCOMPARE(shownIds(*screen), withCopy ? (QStringList{"a", "b", "42"}) : QStringList());
        QCOMPARE(screen->lastUpdateText(), withCopy ? QStringLiteral("01/03/2025 à 09h07") : QStringLiteral("Non disponible"));
        // No row falls on the 3rd, so the empty line is checked with and without a copy; offline
        // it differs from the online "Aucun message pour cette date.".
        screen->selectDay(QDate(2025, 3, 3), QDate(2025, 3, 3));
        QCOMPARE(screen->emptyText(),
                 QStringLiteral("Aucune donnée disponible - connectez-vous une première fois pour activer le mode hors ligne"));
        QCOMPARE(drainNotices(), QStringList());
    }

    // A failure names itself first, then the copy stands in (or the screen stays as it was); a damaged date
    // entry or an incomplete session end the loading too.
    void failures_data() {
        QTest::addColumn<QString>("role");  // the stored session's role
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("copyDate");  // empty: no copy
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("notice");
        // Built with the app's own errorText(), so the test pins which exception the refusal
        // becomes, not the wording of its message.
        const QString refused = QStringLiteral("Erreur: ") + errorText(std::make_exception_ptr(AppException::unknown("Panne")));
        const QString invalid = QStringLiteral("Erreur: ") + errorText(std::make_exception_ptr(AppException::sessionInvalid()));
        const QString good = QStringLiteral("2025-03-01T09:07:00.000000");
        QTest::newRow("refused, copy") << kSecretary << true << good << true << QStringList{"a", "b", "42"} << refused;
        QTest::newRow("refused, no copy") << kSecretary << true << QString() << false << QStringList() << refused;
        // The rows of this copy are sound, but without a readable date the whole copy is left
        // unused: nothing is shown and the screen does not count as offline.
        QTest::newRow("refused, damaged date") << kSecretary << true << QStringLiteral("hier") << false << QStringList() << refused;
        // QString("") is empty but not null, so reset() stores a session with an empty role. That
        // is refused before any request, and the copy is still shown.
        QTest::newRow("empty role, copy") << QString("") << false << good << true << QStringList{"a", "b", "42"} << invalid;
    }
    void failures() {
        QFETCH(QString, role);
        QFETCH(bool, refuse);
        QFETCH(QString, copyDate);
        QFETCH(bool, offline);
        QFETCH(QStringList, shown);
        QFETCH(QString, notice);
        // Replaces the session made by init(), and has to come before setProcedure(), whose
        // refusal it would otherwise overwrite with the default answer.
        reset(role);
        if (refuse)
            m_backend.setProcedure("query_notifications",
                                   {{"status", 400}, {"error", {{"code", "P0001"}, {"message", "Panne"}}}});
        if (!copyDate.isEmpty()) storeCopy(QString::fromStdString(messageRows().dump()), copyDate);
        auto screen = openLoaded();
        QCOMPARE(drainNotices(), QStringList{notice + u'|' + test::errorColour()});
        QCOMPARE(screen->offline(), offline);
        QCOMPARE(shownIds(*screen), shown);
        // A failed load must not write to the copy: it is still in the unsorted order it was
        // planted in, although the rows on screen are sorted.
        if (!copyDate.isEmpty()) QCOMPARE(storedCopy(), QString::fromStdString(messageRows().dump()));
        QCOMPARE(procedureNames().isEmpty(), role.isEmpty());  // an incomplete session asks nothing of the backend
    }

    // No session at all: the loading ends on an empty day, silently.
    void noSession() {
        reset(QString());
        auto screen = openLoaded();
        QCOMPARE(calls(), QStringList());
        QCOMPARE(shownIds(*screen), QStringList());
        QVERIFY(!screen->canDelete());
        QCOMPARE(drainNotices(), QStringList());
    }

    // The delete controls: only for two roles, and only once the role has been read.
    void deleteControls_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("shown");
        QTest::newRow("secretary") << kSecretary << true;
        QTest::newRow("director of discipline") << QStringLiteral("Directeur_Discipline") << true;
        QTest::newRow("accented secretary") << QStringLiteral("Secrétaire_Préfet") << false;
        QTest::newRow("supervisor") << QStringLiteral("Surveillant") << false;
    }
    void deleteControls() {
        QFETCH(QString, role);
        QFETCH(bool, shown);
        reset(role);
        auto slow = std::make_shared<SlowSecureStore>();
        slow->entries = m_store->entries;
        // The slow store takes over the session entries and has to be in place before the screen
        // starts, or the role would be read at once from the usual store.
        SecureStorageService::instance().setStoreForTesting(slow);
        MessagesScreenState screen;
        screen.start();
        test::settle();
        QVERIFY(!screen.canDelete());  // not read yet
        QCOMPARE(screen.role(), std::optional<QString>());
        // 600 ms goes past the 500 ms wait of the read. The settle() above lets the read reach
        // that wait first, so that the advance can end it.
        test::advanceClock(std::chrono::milliseconds(600));
        QTRY_COMPARE(screen.role(), std::optional<QString>(role));
        QCOMPARE(screen.canDelete(), shown);
    }

    // An accepted deletion sends the row's id as it came, removes the rows in memory only and says so; a
    // refused one names the failure and keeps the rows; "Annuler" sends nothing.
    void deletion_data() {
        QTest::addColumn<QString>("answer");  // "yes", "no", "refused"
        QTest::newRow("accepted") << "yes";
        QTest::newRow("cancelled") << "no";
        QTest::newRow("refused") << "refused";
    }
    void deletion() {
        QFETCH(QString, answer);
        if (answer == QLatin1String("refused"))
            m_backend.setProcedure("delete_message", {{"status", 400}, {"error", {{"code", "42501"}, {"message", "non"}}}});
        auto screen = openLoaded();
        // Forgets the requests of the first load, so that calls() below lists those of the
        // deletion alone.
        m_backend.clearRequests();
        // The argument is a position among the rows shown, not an id: with a, b and 42 on screen,
        // 2 is row 42.
        screen->deleteMessage(2);  // the row with a numeric id and no title
        Question* q = screen->deleteQuestion();
        QTRY_VERIFY(q->isPending());
        QCOMPARE(q->request().value("title").toString(), QStringLiteral("Supprimer ce message ?"));
        QCOMPARE(q->request().value("text").toString(),
                 QStringLiteral("Le message \"Sans titre\" sera supprimé pour tous les destinataires."));
        QCOMPARE(q->request().value("confirmText").toString(), QStringLiteral("Supprimer"));
        q->answer(answer != QLatin1String("no"));
        if (answer == QLatin1String("no")) {
            // That nothing is sent cannot be waited for, so a request sent by mistake gets a
            // moment to turn up.
            QTest::qWait(100);
            QCOMPARE(calls(), QStringList());
            QCOMPARE(shownIds(*screen), (QStringList{"a", "b", "42"}));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(procedureNames().contains("delete_message"), 10000);
        // Seeing the request does not mean its answer has been handled; the notice does, so the
        // lists are compared only after it.
        QTRY_VERIFY_WITH_TIMEOUT(NoticeHost::instance().showing(), 10000);
        // The id goes out as the number 42, without quotes, as the backend gave it; the context is
        // set again before the deletion.
        QCOMPARE(calls(), (QStringList{context(kSecretary),
                                       QStringLiteral(R"(delete_message {"p_user_id":"u7","p_message_id":42,"p_role":"Secretaire_Prefet","p_school_id":"s1"})")}));
        if (answer == QLatin1String("yes")) {
            QCOMPARE(drainNotices(), QStringList{QStringLiteral("Message supprimé|") + test::successColour()});
            QCOMPARE(shownIds(*screen), (QStringList{"a", "b"}));
            QCOMPARE(ids(screen->allMessages()), (QStringList{"a", "b", "f", "d", "e"}));
            QCOMPARE(storedCopy(), sortedCopy());  // the copy still holds it
        } else {
            // This prefix has a space before the colon, unlike the one for a failed load, and the
            // comparison is exact.
            QCOMPARE(drainNotices(), QStringList{QStringLiteral("Erreur : ") +
                                                 errorText(std::make_exception_ptr(AppException::forbidden())) + u'|' +
                                                 test::errorColour()});
            QCOMPARE(shownIds(*screen), (QStringList{"a", "b", "42"}));
        }
    }

    // After a send: the list loads again behind the old rows (no progress indicator), and the notice.
    void afterASend() {
        auto screen = openLoaded();
        m_backend.clearRequests();
        // The delay keeps the new answer away long enough for the check right after messageSent()
        // to find the old rows.
        m_backend.setProcedure("query_notifications",
                               {{"delay_ms", 200},
                                {"body", DevJson::parse(R"([{"id":"z","title":"Nouveau","created_at":"2025-03-05T11:00:00Z"}])")}});
        // Attached after the first load, so a count of 0 means that the reload turned the
        // indicator neither on nor off.
        QSignalSpy loading(screen.get(), &ScreenState::loadingChanged);
        screen->messageSent();
        QCOMPARE(shownIds(*screen), (QStringList{"a", "b", "42"}));
        QTRY_COMPARE_WITH_TIMEOUT(shownIds(*screen), QStringList{"z"}, 10000);
        QCOMPARE(loading.count(), 0);
        QCOMPARE(procedureNames(), (QStringList{"set_app_context", "query_notifications"}));
        QCOMPARE(drainNotices(), QStringList{QStringLiteral("Message envoyé|") + test::successColour()});
    }

    // The add button opens a new composer each time, on its first step with empty texts, and no notice.
    void composeButton() {
        auto screen = openLoaded();
        QSignalSpy opened(screen.get(), &MessagesScreenState::composeOpened);
        // The first sheet is given a title and dismissed, so the second pass would show a draft
        // that had been carried over.
        for (int i = 0; i < 2; ++i) {
            screen->openComposeSheet();
            QCOMPARE(opened.count(), i + 1);
            auto* sheet = opened.at(i).at(0).value<ComposeBottomSheetState*>();
            QVERIFY(sheet);
            QCOMPARE(sheet->step(), 1);
            QCOMPARE(sheet->title(), QString());
            QCOMPARE(sheet->body(), QString());
            QVERIFY(sheet->isOpen());
            sheet->editTitle(QStringLiteral("Brouillon"));
            sheet->dismiss();
        }
        // Only the addresses are compared, so neither sheet needs to be in use any more.
        QVERIFY(opened.at(0).at(0).value<ComposeBottomSheetState*>() != opened.at(1).at(0).value<ComposeBottomSheetState*>());
        QCOMPARE(drainNotices(), QStringList());
    }

    // Closed while its list is fetched: nothing shows, and the copy is still saved.
    void closedDuringTheFetch() {
        m_backend.setProcedure("query_notifications", {{"delay_ms", 300}, {"body", messageRows()}});
        auto screen = std::make_unique<MessagesScreenState>();
        screen->start();
        // The screen is destroyed once the request has arrived but, thanks to the 300 ms delay,
        // before its answer, so the rest of the fetch runs without its screen.
        QTRY_VERIFY(procedureNames().contains("query_notifications"));
        screen.reset();
        // The saved text is the sorted one, so the sorting and the saving must not depend on the
        // screen still being there.
        QTRY_COMPARE_WITH_TIMEOUT(storedCopy(), sortedCopy(), 10000);
        QCOMPARE(drainNotices(), QStringList());
    }
};

QTEST_MAIN(TestMessagesScreen)
#include "tst_messages_screen.moc"
