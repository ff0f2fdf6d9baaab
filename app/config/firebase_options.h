#pragma once
#include "platform/push_messaging.h"

namespace tavrin {

// The messaging project's options for the desktop build. The API key comes from the environment file
// ("FIREBASE_API_KEY_WINDOWS"); the project's other identifiers are settings of this installation.
struct DefaultFirebaseOptions {
    static FirebaseOptions windows();
};

}  // namespace tavrin
