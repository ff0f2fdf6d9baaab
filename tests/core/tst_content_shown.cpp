// The content-shown hook: what a host installs through the C interface hears every report, in UTF-8, and
// stops hearing once it removes its callback; the app-wide signal carries the same report.
#include "core/app_main.h"
#include "core/content_shown.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrin;

namespace {
struct Heard {
    QStringList lines;
    static void hook(const char* what, const char* label, void* context) {
        static_cast<Heard*>(context)->lines << QString::fromUtf8(what) + u' ' + QString::fromUtf8(label);
    }
};
}  // namespace

class TestContentShown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aHostHearsEachReportUntilItLeaves() {
        Heard heard;
        QSignalSpy spy(&ContentShownHook::instance(), &ContentShownHook::shown);
        tavrin_app_set_content_shown_hook(&Heard::hook, &heard);
        ContentShownHook::instance().report(ContentShownHook::firstPage, QStringLiteral("/login"));
        ContentShownHook::instance().report(ContentShownHook::teacherDay, QStringLiteral("leçons=2"));
        tavrin_app_set_content_shown_hook(nullptr, nullptr);
        ContentShownHook::instance().report(ContentShownHook::teacherDay, QStringLiteral("lessons=0"));

        QCOMPARE(heard.lines, QStringList({QStringLiteral("first-page /login"), QStringLiteral("teacher-day leçons=2")}));
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("teacher-day"));
        QCOMPARE(spy.at(1).at(1).toString(), QStringLiteral("leçons=2"));
    }
};

QTEST_GUILESS_MAIN(TestContentShown)
#include "tst_content_shown.moc"
