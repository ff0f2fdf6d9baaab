// The environment file reader over any file content, then the backend address and key it gives, as
// start-up uses them. Rules: a blank file ends in EnvFileError, any other file loads; every value read is
// the text of a KEY=value line; the backend client takes the address or refuses it with
// std::invalid_argument.
#include "config/env_file.h"
#include "config/supabase_config.h"
#include "platform/backend_client.h"
#include "support.h"

#include <QDir>
#include <QFile>

using namespace tavrin;

namespace {
QString path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureApp();
    path = QDir::tempPath() + QStringLiteral("/tavrin-fuzz-env-%1").arg(QCoreApplication::applicationPid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(bytes) == bytes.size());
    }
    Env::resetForTesting();
    bool refused = false;
    try {
        Env::load(path);
    } catch (const EnvFileError&) {
        refused = true;
    }
    QFile::remove(path);
    FUZZ_CHECK(refused == bytes.trimmed().isEmpty());
    if (refused) {
        FUZZ_CHECK(!Env::isLoaded());
        return 0;
    }
    FUZZ_CHECK(Env::isLoaded());

    const QString url = SupabaseConfig::url();
    const QString key = SupabaseConfig::anonKey();
    const QString text = QString::fromUtf8(bytes);
    for (const QString& v : {url, key}) {
        FUZZ_CHECK(!v.contains(QLatin1Char('\n')));
        FUZZ_CHECK(v.isEmpty() || text.contains(v));
    }
    try {
        BackendClient::instance().initialize(url, key);
        FUZZ_CHECK(BackendClient::instance().isInitialized());
        FUZZ_CHECK(!BackendClient::instance().url().endsWith(QLatin1Char('/')));
        FUZZ_CHECK(BackendClient::instance().url().startsWith(QLatin1String("http"), Qt::CaseInsensitive));
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
