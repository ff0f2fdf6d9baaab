/*
 * Turns an exception into one text, preferring toString() of three known types over what().
 */
#include "core/error_text.h"

#include "core/app_exception.h"
#include "platform/backend_client.h"

namespace tavrin {

QString errorText(const std::exception& error) {
    if (const auto* e = dynamic_cast<const AppException*>(&error)) return e->toString();
    if (const auto* e = dynamic_cast<const ScreenException*>(&error)) return e->toString();
    if (const auto* e = dynamic_cast<const BackendClientError*>(&error)) return e->toString();
    return QString::fromUtf8(error.what());
}

QString errorText(std::exception_ptr error) {
    // Rethrowing a null pointer is undefined, so it must leave here.
    if (!error) return QString();
    try {
        // Rethrowing recovers the thrown type; catching by reference keeps it for the casts in the
        // other overload.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Erreur inconnue");
    }
}

}  // namespace tavrin
