#pragma once
#include <QString>
#include <exception>
#include <string>

namespace tavrin {

// The error of every backend operation: a French message shown as it is, and a short code.
class AppException : public std::exception {
public:
    AppException(QString message, QString code) : m_message(std::move(message)), m_code(std::move(code)) {
        m_what = toString().toStdString();
    }

    static AppException network() { return {QStringLiteral("Vérifiez votre connexion internet."), QStringLiteral("NETWORK")}; }
    // A reply cut off at the size limit: a transport failure like network(), with its own text.
    static AppException tooLarge() {
        return {QStringLiteral("La réponse du serveur est trop volumineuse."), QStringLiteral("NETWORK")};
    }
    static AppException forbidden() { return {QStringLiteral("Accès refusé."), QStringLiteral("FORBIDDEN")}; }
    static AppException notFound() { return {QStringLiteral("Donnée introuvable."), QStringLiteral("NOT_FOUND")}; }
    static AppException duplicate() {
        return {QStringLiteral("Enregistrement déjà existant pour aujourd'hui."), QStringLiteral("DUPLICATE")};
    }
    static AppException unknown(const QString& message) { return {message, QStringLiteral("UNKNOWN")}; }
    static AppException sessionInvalid() {
        return {QStringLiteral("Session invalide. Veuillez vous reconnecter."), QStringLiteral("SESSION_INVALID")};
    }
    static AppException invalidParams() {
        return {QStringLiteral("Informations élève manquantes."), QStringLiteral("INVALID_PARAMS")};
    }

    const QString& message() const { return m_message; }
    const QString& code() const { return m_code; }
    QString toString() const { return QStringLiteral("AppException(") + m_code + QStringLiteral("): ") + m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    QString m_code;
    std::string m_what;
};

// An error that a screen raises itself to end one of its own procedures; text form "Exception: " + message.
class ScreenException : public std::exception {
public:
    explicit ScreenException(QString message) : m_message(std::move(message)) { m_what = m_message.toStdString(); }
    // A reply (or a stored copy) that does not have the shape the screen reads.
    static ScreenException unexpectedReply() { return ScreenException(QStringLiteral("Réponse inattendue du serveur.")); }
    const QString& message() const { return m_message; }
    QString toString() const { return QStringLiteral("Exception: ") + m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

}  // namespace tavrin
