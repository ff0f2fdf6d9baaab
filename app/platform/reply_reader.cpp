#include "platform/reply_reader.h"

#include <QCoreApplication>
#include <QNetworkRequest>
#include <QEvent>

namespace tavrin {

namespace {
// What the network thread may hold for a reply before it waits for the reader.
constexpr qint64 kReadBufferBytes = qint64(1) << 20;
}  // namespace

// Reads the reply before each call queued to it from the network thread (each piece of the body is one).
// While pieces keep coming, Qt folds their readyRead signals together and may hold back every one of them, and
// a flood of them keeps the event loop from ever reaching a timer: so the reader looks at the reply whenever the
// network thread hands it something. Past the limit it aborts the reply there, outside the reply's own signals,
// so that what is still queued is dropped, not buffered.
class ReplyReader::Watch : public QObject {
public:
    explicit Watch(ReplyReader* reader) : m_reader(reader) {}
    void release() { m_reader = nullptr; }
    bool filtering() const { return m_filtering; }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_reader || event->type() != QEvent::MetaCall) return false;
        ReplyReader* const reader = m_reader;
        m_filtering = true;
        reader->readAvailable();
        m_filtering = false;
        if (reader->m_end == End::TooLarge || reader->m_end == End::SinkFailed) {
            auto* reply = static_cast<QNetworkReply*>(watched);
            if (reply->isRunning()) reply->abort();
        }
        return false;
    }

private:
    ReplyReader* m_reader;
    bool m_filtering = false;
};

std::shared_ptr<ReplyReader> ReplyReader::start(QNetworkReply* reply, qint64 limit, QIODevice* sink) {
    std::shared_ptr<ReplyReader> reader(new ReplyReader(reply, limit, sink));
    reader->connectReply();
    return reader;
}

ReplyReader::ReplyReader(QNetworkReply* reply, qint64 limit, QIODevice* sink)
    : m_reply(reply), m_limit(limit), m_sink(sink) {}

ReplyReader::~ReplyReader() {
    for (const QMetaObject::Connection& c : m_connections) QObject::disconnect(c);
    dropWatch();
}

void ReplyReader::dropWatch() {
    if (!m_watch) return;
    m_watch->release();
    if (m_reply) m_reply->removeEventFilter(m_watch.get());
    // From inside the watch's own filter it lets go of the reader at once and goes later.
    if (m_watch->filtering())
        m_watch.release()->deleteLater();
    else
        m_watch.reset();
}

void ReplyReader::connectReply() {
    if (m_reply->isFinished()) {
        checkLength();
        readAvailable();
        finish(End::Finished, false);
        return;
    }
    m_reply->setReadBufferSize(kReadBufferBytes);
    // A request with a body (a POST) starts on a later turn of the event loop, and the network thread then
    // takes the read buffer's size without holding to it: the socket is read without bound while the reader
    // waits. The size given again once the request is sent does hold. (Given again before that, from a timer,
    // it makes Qt close a connection it would have kept for the next request.)
    const auto holdToTheBuffer = [reply = m_reply] {
        if (!reply->isFinished()) reply->setReadBufferSize(kReadBufferBytes);
    };
    m_connections.push_back(QObject::connect(m_reply, &QNetworkReply::requestSent, m_reply, holdToTheBuffer));
    m_watch = std::make_unique<Watch>(this);
    m_reply->installEventFilter(m_watch.get());
    m_connections.push_back(QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply, [this] { checkLength(); }));
    m_connections.push_back(QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, [this] { readAvailable(); }));
    m_connections.push_back(QObject::connect(m_reply, &QNetworkReply::finished, m_reply, [this] {
        readAvailable();
        finish(End::Finished, false);
    }));
    // A reply deleted under the reader (its manager gone) ends it as it stands.
    m_connections.push_back(QObject::connect(m_reply, &QObject::destroyed, [this] {
        m_reply = nullptr;
        finish(End::Finished, false);
    }));
    checkLength();
}

void ReplyReader::checkLength() {
    if (m_end != End::Running || !m_reply) return;
    bool known = false;
    const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (!known) return;
    if (announced > m_limit) {
        finish(End::TooLarge, true);
        return;
    }
    if (!m_sink && announced > m_body.capacity()) m_body.reserve(announced);
}

void ReplyReader::readAvailable() {
    if (m_end != End::Running || !m_reply) return;
    const qint64 available = m_reply->bytesAvailable();
    if (available <= 0) return;
    if (m_written + m_body.size() + available > m_limit) {
        finish(End::TooLarge, true);
        return;
    }
    // Each read asks for one byte more than Qt holds: only a read that empties Qt's buffer and asks for more
    // tells the network thread that the buffer has room again (one that takes exactly what is buffered never
    // does, and the transfer would stop once the buffer is full).
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_sink && status >= 200 && status < 300) {
        const QByteArray chunk = m_reply->read(available + 1);
        if (m_sink->write(chunk) != chunk.size()) {
            finish(End::SinkFailed, true);
            return;
        }
        m_written += chunk.size();
        return;
    }
    const qsizetype at = m_body.size();
    m_body.resize(at + available + 1);
    const qint64 got = m_reply->read(m_body.data() + at, available + 1);
    m_body.resize(at + std::max<qint64>(got, 0));
}

void ReplyReader::finish(End end, bool queued) {
    if (m_end != End::Running) return;
    m_end = end;
    for (const QMetaObject::Connection& c : m_connections) QObject::disconnect(c);
    m_connections.clear();
    dropWatch();
    if (end != End::Finished) {
        m_body.clear();
        m_body.squeeze();
    }
    std::vector<std::coroutine_handle<>> waiters = std::exchange(m_waiters, {});
    if (waiters.empty()) return;
    if (queued) {
        // Not from inside the reply's own signal: the caller aborts the reply once resumed.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiters] { for (const std::coroutine_handle<> h : waiters) h.resume(); },
            Qt::QueuedConnection);
        return;
    }
    const std::shared_ptr<ReplyReader> keep = shared_from_this();
    for (const std::coroutine_handle<> h : waiters) h.resume();
}

QCoro::Task<Done> ReplyReader::ended(std::shared_ptr<ReplyReader> reader) {
    co_await Awaiter{reader.get()};
    co_return Done{};
}

}  // namespace tavrin
