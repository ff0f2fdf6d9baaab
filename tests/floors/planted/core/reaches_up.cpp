// Two includes that run up a floor, each as the build would find it: by path from the app's folder, and by
// bare file name (every header folder of the library is on its include path).
#include "core/plain.h"
#include "services/session.h"
#include "clock.h"
#include <QString>
