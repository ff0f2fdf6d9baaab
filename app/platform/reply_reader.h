#pragma once
// Reads one network reply's body as it arrives, never past a limit: a reply that announces a longer body
// (Content-Length) or sends more than `limit` bytes ends there, as too large, and what it sent is dropped.
// The body goes into the reader's own buffer, or, when a sink is given and the status is 2xx, into the sink
// (a download written to disk as it comes). Qt's own buffer of the reply is kept small, so the network thread
// waits for the reader instead of piling up what it receives. The limit counts the body as read, after Qt has
// undone a compressed transfer (Qt itself stops a body that inflates far beyond its compressed size).
//
// The reader never aborts the reply from inside the reply's own signals: past the limit it lets go of the
// reply's signals and resumes its waiters from the event loop; the caller then aborts the reply. (When the
// limit is met between two pieces handed over by the network thread, outside any signal, the reader aborts the
// reply there itself, so that the pieces still queued are dropped.)
#include "core/time_limit.h"

#include <QByteArray>
#include <QIODevice>
#include <QMetaObject>
#include <QNetworkReply>
#include <coroutine>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin {

class ReplyReader : public std::enable_shared_from_this<ReplyReader> {
public:
    enum class End { Running, Finished, TooLarge, SinkFailed };

    // Starts reading `reply` (which must outlive the reader or be finished). `sink`, when given, must stay
    // open while the reply runs.
    static std::shared_ptr<ReplyReader> start(QNetworkReply* reply, qint64 limit, QIODevice* sink = nullptr);
    ~ReplyReader();
    ReplyReader(const ReplyReader&) = delete;
    ReplyReader& operator=(const ReplyReader&) = delete;

    End end() const { return m_end; }
    // The body read into the reader's buffer (everything but what went to the sink).
    QByteArray takeBody() { return std::move(m_body); }
    // Bytes written to the sink.
    qint64 written() const { return m_written; }

    // Resumes once the reader has ended (at once when it already has).
    static QCoro::Task<Done> ended(std::shared_ptr<ReplyReader> reader);

private:
    ReplyReader(QNetworkReply* reply, qint64 limit, QIODevice* sink);
    void connectReply();
    void checkLength();
    void readAvailable();
    void finish(End end, bool queued);

    struct Awaiter {
        ReplyReader* reader;
        bool await_ready() const noexcept { return reader->m_end != End::Running; }
        void await_suspend(std::coroutine_handle<> h) { reader->m_waiters.push_back(h); }
        void await_resume() const noexcept {}
    };

    QNetworkReply* m_reply;
    qint64 m_limit;
    QIODevice* m_sink;
    QByteArray m_body;
    qint64 m_written = 0;
    End m_end = End::Running;
    std::vector<std::coroutine_handle<>> m_waiters;
    std::vector<QMetaObject::Connection> m_connections;
    class Watch;
    void dropWatch();
    std::unique_ptr<Watch> m_watch;
};

}  // namespace tavrin
