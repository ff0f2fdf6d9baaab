#pragma once
#include <QString>

namespace tavrin {

// The cloud app the push-messaging client belongs to.
struct FirebaseOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString authDomain;
    QString storageBucket;
    QString measurementId;
};

// The messaging project's options for the desktop build. The API key comes from the environment file
// ("FIREBASE_API_KEY_WINDOWS"); the project's other identifiers are settings of this installation.
struct DefaultFirebaseOptions {
    static FirebaseOptions windows();
};

}  // namespace tavrin
