#pragma once
// A file's transfer to or from a storage address (a report card's PUT to its signed upload address, the GET of
// a report card's bytes). Unlike the backend's requests, whose limit is a total duration, a transfer's limit
// counts from its last progress: a large file that keeps moving is never cut, one that stalls for
// `stallLimit` (on the app clock) fails. Same network manager, no HTTP/2, TLS verification, no redirect
// followed (the requests carry a bearer token; a 3xx reply fails) and a size limit on what comes back.
#include "platform/backend_client.h"

#include <QIODevice>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace tavrin {

inline constexpr std::chrono::milliseconds kFileTransferStallLimit{30000};
// The largest file downloaded, far above any report card.
inline constexpr qint64 kMaxDownloadBytes = qint64(64) << 20;

struct TransferOptions {
    // Streamed as the request's content when given (it must stay open until the task ends; the request's
    // `body` is then ignored).
    QIODevice* upload = nullptr;
    // Receives a 2xx reply's body as it arrives, when given (the result's `body` is then empty); other
    // statuses keep their body in the result.
    QIODevice* download = nullptr;
    // The most bytes read back: past it the transfer fails (TransportError, Reason::TooLarge).
    qint64 maxBytes = kMaxReplyBytes;
    std::chrono::milliseconds stallLimit = kFileTransferStallLimit;
};

// Sends `request` and gives the reply whatever its status. Throws TransportError when no reply came, the
// connection broke, the reply redirects, the body passed `maxBytes`, the download device refused a write, or
// nothing moved for `stallLimit`.
QCoro::Task<HttpResult> transferFile(HttpRequest request, TransferOptions options = {});

// The French text of a stalled transfer, and of a download past its limit.
QString stalledTransferMessage();
QString downloadTooLargeMessage();

}  // namespace tavrin
