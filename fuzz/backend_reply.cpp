// The gateway's classification of a backend reply (status and body bytes in) and its mapping to the error
// a screen shows. Rules: a 2xx reply gives its decoded JSON or a TransportError; any other status gives a
// BackendError (only for a JSON object with a text "message") or a TransportError; the mapping gives an
// AppException with one of the gateway's codes, and every failure has a text form.
#include "platform/backend_client.h"
#include "platform/error_text.h"
#include "services/api_client.h"
#include "support.h"

using namespace tavrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return -1;
    // Status: mostly the 100-599 range, sometimes any 16-bit value.
    const int raw = (data[0] << 8) | data[1];
    const int status = (raw & 0x8000) ? (raw & 0x7fff) : 100 + raw % 500;
    const QByteArray body = fuzz::bytesOf(data + 2, size - 2);
    const bool success = status >= 200 && status < 300;

    std::exception_ptr failure;
    try {
        const Json reply = classifyBackendReply(status, body);
        FUZZ_CHECK(success);
        (void)dumpCompact(reply);
        return 0;
    } catch (const BackendError& e) {
        FUZZ_CHECK(!success);
        FUZZ_CHECK(e.httpStatus() == status);
        FUZZ_CHECK(errorText(e).startsWith(QLatin1String("BackendError")));
        (void)e.details().dump();
        (void)e.hint().dump();
        failure = std::current_exception();
    } catch (const TransportError& e) {
        FUZZ_CHECK(e.httpStatus() == status);
        FUZZ_CHECK(errorText(e).startsWith(QLatin1String("TransportError: ")));
        failure = std::current_exception();
    }
    const AppException mapped = ApiClient::mapFailure(failure);
    static const QStringList codes{QStringLiteral("FORBIDDEN"), QStringLiteral("NOT_FOUND"),
                                   QStringLiteral("DUPLICATE"), QStringLiteral("UNKNOWN"), QStringLiteral("NETWORK")};
    FUZZ_CHECK(codes.contains(mapped.code()));
    FUZZ_CHECK(errorText(mapped).startsWith(QStringLiteral("AppException(") + mapped.code() + QStringLiteral("): ")));
    return 0;
}
