/*
 * Points the XDG variables and HOME into one temporary folder on the first call; later calls just
 * return that folder.
 */
#include "support/test_support.h"

#include <QStandardPaths>

namespace tavrin::test {

QTemporaryDir& isolateAppFolders() {
    // Static, so the folder lasts until the process exits.
    static QTemporaryDir dir;
    static bool done = false;
    if (!done) {
        done = true;
        qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_CACHE_HOME", (dir.path() + QStringLiteral("/cache")).toUtf8());
        qputenv("HOME", dir.path().toUtf8());
    }
    return dir;
}

}  // namespace tavrin::test
