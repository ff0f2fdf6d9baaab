/*
 * Answers whether the logo is among the app's resources and gives its address as a qrc URL.
 */
#include "components/adaptive_shell.h"

#include <QFile>

namespace tavrin {

namespace {
const char kLogo[] = ":/assets/images/icone_app.png";
}

bool ShellAssets::logoAvailable() { return QFile::exists(QLatin1String(kLogo)); }

QUrl ShellAssets::logoUrl() { return QUrl(QStringLiteral("qrc") + QLatin1String(kLogo)); }

}  // namespace tavrin
