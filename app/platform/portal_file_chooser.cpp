/*
 * Opens the desktop's file dialog over D-Bus as a coroutine and turns its answer into picked
 * files. A request goes out as a method call, but the user's choice comes back later as a signal
 * on a separate request object, so openFiles predicts that object's path, subscribes to it, makes
 * the call, then waits. ResponseWait merges the signal and the portal's disappearance into one
 * event. The stream operators and registerTypes teach Qt D-Bus the nested filter type, and must
 * have run before the options are marshalled. fileChooserOffered is a separate probe that opens no
 * dialog.
 */
#include "platform/portal_file_chooser.h"

#ifdef Q_OS_LINUX  // the session bus (the library links Qt D-Bus on Linux)

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>
#include <QVariantMap>
#include <memory>
#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorosignal.h>
#include <tuple>

namespace tavrin::portal {

namespace {

using namespace Qt::StringLiterals;

const QString kService = u"org.freedesktop.portal.Desktop"_s;
const QString kPath = u"/org/freedesktop/portal/desktop"_s;
const QString kInterface = u"org.freedesktop.portal.FileChooser"_s;
const QString kRequestInterface = u"org.freedesktop.portal.Request"_s;
constexpr int kBusQuestionMs = 1000;
constexpr int kOpenCallMs = 10000;  // the portal may be started for this call

// One pattern of a filter: kind 0 is a glob, 1 a media type.
struct Pattern {
    // Must stay unsigned: Qt D-Bus writes uint as "u", and an int would turn the structure into
    // (is).
    uint kind = 0;
    QString text;
};
// A filter as the portal reads it: (sa(us)).
struct Filter {
    QString name;
    QList<Pattern> patterns;
};

// The order of the fields here fixes the wire signature (us), and the reading operator below must
// take them in the same order.
QDBusArgument& operator<<(QDBusArgument& arg, const Pattern& p) {
    arg.beginStructure();
    arg << p.kind << p.text;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, Pattern& p) {
    arg.beginStructure();
    arg >> p.kind >> p.text;
    arg.endStructure();
    return arg;
}
// The pattern list is written through the Pattern operator, which gives the a(us) inside the
// filter.
QDBusArgument& operator<<(QDBusArgument& arg, const Filter& f) {
    arg.beginStructure();
    arg << f.name << f.patterns;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, Filter& f) {
    arg.beginStructure();
    arg >> f.name >> f.patterns;
    arg.endStructure();
    return arg;
}

}  // namespace
}  // namespace tavrin::portal

// The declarations have to stand at global scope and before registerTypes uses the types, hence
// the namespace closed above and reopened below.
Q_DECLARE_METATYPE(tavrin::portal::Pattern)
Q_DECLARE_METATYPE(tavrin::portal::Filter)

namespace tavrin::portal {

namespace {

// The static initialiser runs once per process, so calling this before each request costs nothing
// after the first.
void registerTypes() {
    static const bool done = [] {
        qDBusRegisterMetaType<Pattern>();
        qDBusRegisterMetaType<QList<Pattern>>();
        qDBusRegisterMetaType<Filter>();
        qDBusRegisterMetaType<QList<Filter>>();
        return true;
    }();
    (void)done;
}

// The request's Response signal, or the portal leaving the bus before it came (answered as a failure).
class ResponseWait : public QObject {
    Q_OBJECT
public:
    explicit ResponseWait(QDBusConnection bus) : m_watcher(kService, bus, QDBusServiceWatcher::WatchForUnregistration) {
        connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
            // Code 2 takes the failure path in openFiles, and the extra key lets it tell this case
            // from a code 2 sent by the portal itself.
            response(2u, QVariantMap{{u"tavrin-gone"_s, true}});
        });
    }
public Q_SLOTS:
    void response(uint code, const QVariantMap& results) {
        // The first answer wins: a portal that leaves the bus after responding, or a second
        // signal, changes nothing.
        if (m_answered) return;
        m_answered = true;
        Q_EMIT answered(code, results);
    }
Q_SIGNALS:
    void answered(uint code, QVariantMap results);

private:
    QDBusServiceWatcher m_watcher;
    bool m_answered = false;
};

// The list may arrive still marshalled or already as strings; a missing value gives an empty list.
QStringList urisOf(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) {
        QStringList out;
        value.value<QDBusArgument>() >> out;
        return out;
    }
    return value.toStringList();
}

// Follows the portal's rule for request paths: sender ":1.42" with token "tavrin7" gives
// "/org/freedesktop/portal/desktop/request/1_42/tavrin7".
QString requestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService();
    if (sender.startsWith(u':')) sender.remove(0, 1);
    sender.replace(u'.', u'_');
    return kPath + u"/request/"_s + sender + u'/' + token;
}

// Parameters are taken by value because the coroutine suspends, and references to a caller's
// temporaries could dangle by then.
QCoro::Task<QDBusMessage> ask(QDBusConnection bus, QString method, QVariantList args) {
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                                       u"org.freedesktop.DBus"_s, method);
    call.setArguments(args);
    co_return co_await QDBusPendingCall(bus.asyncCall(call, kBusQuestionMs));
}

}  // namespace

QCoro::Task<bool> fileChooserOffered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) co_return false;
    auto owning = ask(bus, u"NameHasOwner"_s, {kService});
    const QDBusMessage owner = co_await std::move(owning);
    // An error or a timeout is no final "no": it falls through to the second question, so the
    // probe can last about two seconds in all.
    if (owner.type() == QDBusMessage::ReplyMessage && !owner.arguments().isEmpty() && owner.arguments().first().toBool())
        co_return true;
    auto listing = ask(bus, u"ListActivatableNames"_s, {});
    const QDBusMessage names = co_await std::move(listing);
    if (names.type() != QDBusMessage::ReplyMessage || names.arguments().isEmpty()) co_return false;
    co_return names.arguments().first().toStringList().contains(kService);
}

QCoro::Task<Pick> openFiles(QString parentWindow, QString title, QString filterName, QStringList extensions, QString folder) {
    registerTypes();
    QDBusConnection bus = QDBusConnection::sessionBus();
    Pick pick;
    if (!bus.isConnected()) {
        pick.reason = u"no session bus"_s;
        co_return pick;
    }
    Filter filter{filterName, {}};
    for (const QString& e : extensions) {
        filter.patterns.push_back({0, u"*."_s + e.toLower()});
        // "pdf" gives "*.pdf" and "*.PDF", while an extension without letters, such as "7", gives
        // one pattern.
        if (e.toUpper() != e.toLower()) filter.patterns.push_back({0, u"*."_s + e.toUpper()});
    }
    // A random token keeps the request paths of successive calls apart.
    const QString token = u"tavrin"_s + QString::number(QRandomGenerator::global()->generate());
    QVariantMap options;
    options.insert(u"handle_token"_s, token);
    options.insert(u"multiple"_s, true);
    options.insert(u"modal"_s, true);
    options.insert(u"filters"_s, QVariant::fromValue(QList<Filter>{filter}));
    options.insert(u"current_filter"_s, QVariant::fromValue(filter));
    // The portal expects the folder as bytes ending in a zero, not as a string: "/tmp" is sent as
    // five bytes.
    options.insert(u"current_folder"_s, QFile::encodeName(folder) + '\0');

    // Listened to before the call, so that an answer given at once is not missed.
    auto wait = std::make_unique<ResponseWait>(bus);
    QString path = requestPath(bus, token);
    const auto listen = [&](const QString& at) {
        return bus.connect(QString(), at, kRequestInterface, u"Response"_s, wait.get(), SLOT(response(uint, QVariantMap)));
    };
    if (!listen(path)) {
        pick.reason = u"the portal's answer cannot be listened to"_s;
        co_return pick;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, u"OpenFile"_s);
    call << parentWindow << title << options;
    // The answer and the call's reply may come in either order: wait for the answer from now on.
    auto answering = qCoro(wait.get(), &ResponseWait::answered);
    // The timeout covers the reply that names the request, not the time the user spends in the
    // dialog.
    const QDBusMessage reply = co_await QDBusPendingCall(bus.asyncCall(call, kOpenCallMs));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        pick.reason = u"the portal refused OpenFile: "_s + reply.errorName() + u' ' + reply.errorMessage();
        bus.disconnect(QString(), path, kRequestInterface, u"Response"_s, wait.get(), SLOT(response(uint, QVariantMap)));
        wait->response(2u, {});  // ends the wait begun above
        co_await std::move(answering);
        co_return pick;
    }
    const QString handle = reply.arguments().isEmpty() ? QString() : reply.arguments().first().value<QDBusObjectPath>().path();
    // The portal may name another request object than the predicted one; the subscription then
    // moves to it, and `path` follows so that the later disconnect matches. An empty handle keeps
    // the prediction.
    if (!handle.isEmpty() && handle != path) {
        bus.disconnect(QString(), path, kRequestInterface, u"Response"_s, wait.get(), SLOT(response(uint, QVariantMap)));
        path = handle;
        listen(path);
    }
    // No timeout here, since the dialog may stay open for as long as the user likes; the portal
    // leaving the bus also ends the wait.
    const std::tuple<uint, QVariantMap> answer = co_await std::move(answering);
    bus.disconnect(QString(), path, kRequestInterface, u"Response"_s, wait.get(), SLOT(response(uint, QVariantMap)));
    const auto& [code, results] = answer;
    // Response codes: 0 is a choice, 1 a cancellation by the user, anything else a failure with a
    // reason.
    if (code == 1) {
        pick.end = Pick::End::Cancelled;
        co_return pick;
    }
    if (code != 0) {
        pick.reason = results.contains(u"tavrin-gone"_s) ? u"the portal left the bus before answering"_s
                                                           : u"the portal ended the request (response "_s + QString::number(code) + u')';
        co_return pick;
    }
    pick.end = Pick::End::Chosen;
    for (const QString& uri : urisOf(results.value(u"uris"_s))) {
        const QUrl url(uri);
        // URIs that are not local files are skipped, so a Chosen result can hold fewer files than
        // were selected, or none.
        if (url.isLocalFile()) pick.files.push_back(pickedFileFromPath(url.toLocalFile()));
    }
    co_return pick;
}

}  // namespace tavrin::portal

#include "portal_file_chooser.moc"

#endif
