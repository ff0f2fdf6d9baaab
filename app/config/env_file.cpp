/*
 * Turns KEY=value text into one process-wide table and answers look-ups from it. load() reads the
 * file and hands its text to loadFromText(), which fills a separate table and puts it in place
 * only at the end, together with the flag that get() requires.
 */
#include "config/env_file.h"

#include <QFile>
#include <QStringList>

namespace tavrin {

QHash<QString, QString>& Env::values() {
    static QHash<QString, QString> v;
    return v;
}

bool& Env::loaded() {
    static bool l = false;
    return l;
}

void Env::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EnvFileError("cannot read the environment file " + path.toStdString());
    }
    const QByteArray bytes = file.readAll();
    // A file of nothing but blanks is an error too. Both throws come before the table is touched,
    // so earlier values stay.
    if (bytes.trimmed().isEmpty()) throw EnvFileError("the environment file " + path.toStdString() + " is empty");
    loadFromText(QString::fromUtf8(bytes));
}

void Env::loadFromText(const QString& text) {
    QHash<QString, QString> parsed;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) continue;
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        // Skips lines without '=' (-1) and lines with nothing before it (0).
        if (eq <= 0) continue;
        const QString key = trimmed.left(eq).trimmed();
        // Only the first '=' splits the line: A=b=c gives "b=c".
        QString value = trimmed.mid(eq + 1).trimmed();
        // The size test keeps a lone quote character as a value instead of matching it with
        // itself.
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front()) {
            value = value.mid(1, value.size() - 2);
        }
        if (!key.isEmpty()) parsed.insert(key, value);
    }
    values() = std::move(parsed);
    loaded() = true;
}

bool Env::isLoaded() { return loaded(); }

QString Env::get(const QString& key) {
    if (!loaded()) throw NotInitialised("the environment file has not been loaded");
    return values().value(key);
}

void Env::resetForTesting() {
    values().clear();
    loaded() = false;
}

}  // namespace tavrin
