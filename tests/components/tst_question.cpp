/*
 * Checks questions that a coroutine awaits while a view answers them: asking leaves the question
 * pending, an answer or a dismissal settles it, and the waiting coroutine resumes later from the
 * event loop. The tests therefore start the flow, act as the view, and let events run before they
 * read the result. Replacement by a newer question, deletion of the owner and the date picker are
 * covered too.
 */
#include "components/date_question.h"
#include "components/question.h"

#include <QPointer>
#include <QTest>
#include <qcoro/qcorotask.h>

using namespace tavrin;

namespace {
// A model whose flow asks and records what it got, if it is still there.
class Flow : public QObject {
public:
    Question question{this};
    std::optional<bool> result;
    QCoro::Task<> run() {
        // Lives in the coroutine's frame, so it can still be read after co_await when the Flow is
        // gone; it is then null, and result must not be written.
        QPointer<Flow> self(this);
        auto ask = question.confirm({{QStringLiteral("title"), QStringLiteral("Supprimer ?")}});
        const bool yes = co_await std::move(ask);
        if (!self) co_return;
        result = yes;
    }
};
}  // namespace

class TestQuestion : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("expected");
        QTest::newRow("yes") << "yes" << true;
        QTest::newRow("no") << "no" << false;
        QTest::newRow("dismissed") << "dismiss" << false;
        QTest::newRow("a text is not yes") << "text" << false;
    }
    void answers() {
        QFETCH(QString, how);
        QFETCH(bool, expected);
        Flow flow;
        QVariantMap asked;
        connect(&flow.question, &Question::asked, this, [&](const QVariantMap& r) { asked = r; });
        // Runs up to the co_await and returns; dropping the Task does not stop the coroutine.
        flow.run();
        QCOMPARE(asked.value(QStringLiteral("title")).toString(), QStringLiteral("Supprimer ?"));
        QVERIFY(flow.question.isPending());
        if (how == u"yes") flow.question.answer(true);
        if (how == u"no") flow.question.answer(false);
        if (how == u"dismiss") flow.question.dismiss();
        // QVariant::toBool() turns the string "true" into true, so the conversion alone is not
        // enough to tell a yes.
        if (how == u"text") flow.question.answer(QStringLiteral("true"));
        QVERIFY(!flow.question.isPending());
        QVERIFY(!flow.result);  // resumes from the event loop, not inside the view's call
        QTRY_VERIFY(flow.result.has_value());
        QCOMPARE(*flow.result, expected);
        flow.question.answer(!expected);  // a late second answer changes nothing
        QCoreApplication::processEvents();
        QCOMPARE(*flow.result, expected);
    }

    void aNewerQuestionAnswersTheOldOneNo() {
        Question q;
        std::optional<QVariant> first;
        // The lambda is kept in a variable because the coroutine reaches its captures through the
        // closure, which must outlive the suspension.
        auto a = [&]() -> QCoro::Task<> { first = co_await q.ask(); };
        a();
        // The first caller must not be left waiting: the second ask() settles it with an invalid
        // QVariant, and the 7 then goes to the second alone.
        auto second = q.ask();
        QTRY_VERIFY(first.has_value());
        QVERIFY(!first->isValid());
        q.answer(7);
        const QVariant v = QCoro::waitFor(std::move(second));
        QCOMPARE(v.toInt(), 7);
    }

    void ownerGoneAnswersNoAndTouchesNothing() {
        auto* flow = new Flow;
        flow->run();
        delete flow;  // the question goes with its model; the flow resumes and finds its model gone
        // Gives the flow time to resume. There is no value to compare: the test passes if the
        // resumed flow leaves the deleted object alone.
        QTest::qWait(10);
    }

    void datePickerAnswersAQDate() {
        DateQuestion dq;
        // The outer optional tells whether the flow has resumed, the inner one whether a day was
        // chosen. A cancel gives a set outer and an empty inner.
        std::optional<std::optional<QDate>> got;
        auto run = [&]() -> QCoro::Task<> { got = co_await dq.ask(QDate(2025, 3, 14), QDate(2025, 3, 14), QDate(2026, 3, 14)); };
        run();
        QVERIFY(dq.isPending());
        auto* cal = dq.calendar();
        QCOMPARE(cal->selectedDay(), QDate(2025, 3, 14));
        QCOMPARE(cal->firstDay(), QDate(2025, 3, 14));
        // A tap inside the picker chooses the day; the confirm button answers it.
        for (int i = 0; i < cal->rowCount(); ++i)
            if (cal->dayAt(i) == QDate(2025, 3, 20)) cal->tapCell(i);
        QCOMPARE(cal->selectedDay(), QDate(2025, 3, 20));
        // accept() takes no argument: the day it answers is the one selected in the calendar.
        dq.accept();
        QTRY_VERIFY(got.has_value());
        QCOMPARE(*got, std::optional<QDate>(QDate(2025, 3, 20)));
    }

    void datePickerCancelled() {
        DateQuestion dq;
        std::optional<std::optional<QDate>> got;
        auto run = [&]() -> QCoro::Task<> { got = co_await dq.ask(QDate(2025, 3, 14), QDate(2020, 1, 1), QDate(2030, 1, 1)); };
        run();
        dq.dismiss();
        QTRY_VERIFY(got.has_value());
        QVERIFY(!got->has_value());
    }
};

QTEST_GUILESS_MAIN(TestQuestion)
#include "tst_question.moc"
