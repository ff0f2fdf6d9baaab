#include "platform/error_text.h"

#include "core/app_exception.h"
#include "platform/backend_client.h"
#include "platform/preferences_store.h"

namespace tavrin {

QString errorText(const std::exception& error) {
    if (const auto* e = dynamic_cast<const AppException*>(&error)) return e->toString();
    if (const auto* e = dynamic_cast<const ScreenException*>(&error)) return e->toString();
    if (const auto* e = dynamic_cast<const BackendClientError*>(&error)) return e->toString();
    // A failure of the preferences store: its own message is SQLite's, in English, and names keys; the person
    // reads one French line.
    if (dynamic_cast<const StoreError*>(&error)) return storeErrorText();
    return QString::fromUtf8(error.what());
}

QString storeErrorText() { return QStringLiteral("Le stockage local de l'appareil est plein ou endommagé."); }

QString errorText(std::exception_ptr error) {
    if (!error) return QString();
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Erreur inconnue");
    }
}

}  // namespace tavrin
