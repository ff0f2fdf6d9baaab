#pragma once
#include <QString>
#include <exception>
#include <optional>
#include <string>

namespace tavrin {

// The sign-in error: a French message shown as it is, and an optional code ("BLOCKED": the backend reported
// the account as blocked). Raised only by AuthService::login.
class AuthException : public std::exception {
public:
    explicit AuthException(QString message, std::optional<QString> code = std::nullopt)
        : m_message(std::move(message)), m_code(std::move(code)) {
        m_what = m_message.toStdString();
    }

    static inline const QString blockedCode = QStringLiteral("BLOCKED");

    const QString& message() const { return m_message; }
    const std::optional<QString>& code() const { return m_code; }
    bool isBlocked() const { return m_code == blockedCode; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::optional<QString> m_code;
    std::string m_what;
};

}  // namespace tavrin
