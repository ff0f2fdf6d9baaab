#pragma once
// A file's transfer to or from a storage address (a report card's PUT to its signed upload address, the GET of
// a report card's bytes). Unlike the backend's requests, whose limit is a total duration, a transfer's limit
// counts from its last progress: a large file that keeps moving is never cut, one that stalls for
// `stallLimit` (on the app clock) fails. Same network manager, no HTTP/2, TLS verification, and no redirect
// followed (the requests carry a bearer token).
#include "platform/backend_client.h"

#include <QIODevice>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace tavrin {

inline constexpr std::chrono::milliseconds kFileTransferStallLimit{30000};

// Sends `request` with `body` streamed as its content when given (it must stay open until the task ends;
// `request.body` is then ignored). Gives the reply whatever its status. Throws TransportError when no reply
// came, the connection broke, or nothing moved for `stallLimit`.
QCoro::Task<HttpResult> transferFile(HttpRequest request, QIODevice* body = nullptr,
                                     std::chrono::milliseconds stallLimit = kFileTransferStallLimit);

// The French text of a stalled transfer.
QString stalledTransferMessage();

}  // namespace tavrin
