/*
 * Queues one malloc_trim() on the application's event loop, shared by the calls made before it
 * runs; does nothing outside glibc.
 */
#include "platform/heap_trim.h"

#include <QCoreApplication>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavrin {

void handBackFreeHeapSoon() {
#if defined(__GLIBC__)
    static bool pending = false;
    if (pending || !QCoreApplication::instance()) return;
    pending = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        pending = false;
        malloc_trim(0);
    });
#endif
}

}  // namespace tavrin
