#pragma once
// The environment file "assets/.env": KEY=value lines, loaded once at start-up.
#include <QHash>
#include <QString>
#include <stdexcept>

namespace tavrin {

// Raised when a value is read before the environment has been loaded.
class NotInitialised : public std::logic_error {
public:
    explicit NotInitialised(const std::string& what) : std::logic_error(what) {}
};

// Raised when the environment file cannot be read.
class EnvFileError : public std::runtime_error {
public:
    explicit EnvFileError(const std::string& what) : std::runtime_error(what) {}
};

class Env {
public:
    // Reads the file: one KEY=value a line; blank lines and lines starting with '#' are skipped; blanks around
    // the key and the value are dropped, and one pair of matching quotes around the value. Later lines win.
    // Throws EnvFileError when the file cannot be opened. Replaces what an earlier load gave.
    static void load(const QString& path);
    // The same from text already in memory.
    static void loadFromText(const QString& text);
    static bool isLoaded();
    // The value of `key`; a key missing from the file gives "". Throws NotInitialised before a load.
    static QString get(const QString& key);
    // Forgets the loaded values (tests).
    static void resetForTesting();

private:
    static QHash<QString, QString>& values();
    static bool& loaded();
};

}  // namespace tavrin
