/*
 * Keeps the tab index within 0 to kTabCount - 1, signalling real changes only, and resolves module
 * paths to URLs.
 */
#include "screens/professeur/professeur_shell.h"

#include <QFile>

namespace tavrin::professeur {

void ProfesseurShellState::onTap(int index) {
    if (index < 0 || index >= kTabCount || index == m_currentIndex) return;
    m_currentIndex = index;
    Q_EMIT currentIndexChanged();
}

QUrl ProfesseurShellState::moduleScreen(const QString& relativePath) {
    const QString file = QStringLiteral(":/qt/qml/Tavrin/") + relativePath;
    if (!QFile::exists(file)) return QUrl();
    // QFile wants ":/..." and QUrl "qrc:/...", so the prefix completes the same path.
    return QUrl(QStringLiteral("qrc") + file);
}

QUrl ProfesseurShellState::profileUrl() { return moduleScreen(QStringLiteral("screens/shared/ProfileScreen.qml")); }

}  // namespace tavrin::professeur
