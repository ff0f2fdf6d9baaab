#pragma once
// One text form for every caught error.
#include <QString>
#include <exception>

namespace tavrin {

// AppException: "AppException(CODE): message"; ScreenException: "Exception: message"; the backend client's own
// errors: "BackendError(CODE): message" / "TransportError: message"; a failure of the preferences store (full,
// damaged, unreachable): storeErrorText(); anything else: its what() text.
QString errorText(const std::exception& error);
// "Le stockage local de l'appareil est plein ou endommagé."
QString storeErrorText();
// The same for whatever was thrown (a non-std exception gives "Erreur inconnue").
QString errorText(std::exception_ptr error);

}  // namespace tavrin
