#include "config/firebase_options.h"

#include "config/env_file.h"

namespace tavrin {

namespace {
// An identifier may be overridden in the environment file under its own key; otherwise the installation's value.
QString setting(const char* key, const char* fallback) {
    const QString v = Env::get(QString::fromLatin1(key));
    return v.isEmpty() ? QString::fromLatin1(fallback) : v;
}
}  // namespace

FirebaseOptions DefaultFirebaseOptions::windows() {
    FirebaseOptions o;
    o.apiKey = Env::get(QStringLiteral("FIREBASE_API_KEY_WINDOWS"));
    o.appId = setting("FIREBASE_APP_ID_WINDOWS", "1:000000000000:web:tavrinappostra");
    o.messagingSenderId = setting("FIREBASE_MESSAGING_SENDER_ID", "000000000000");
    o.projectId = setting("FIREBASE_PROJECT_ID", "tavrinapp-ostra");
    o.authDomain = setting("FIREBASE_AUTH_DOMAIN", "tavrinapp-ostra.firebaseapp.com");
    o.storageBucket = setting("FIREBASE_STORAGE_BUCKET", "tavrinapp-ostra.appspot.com");
    o.measurementId = setting("FIREBASE_MEASUREMENT_ID", "G-TAVRINAPP");
    return o;
}

}  // namespace tavrin
