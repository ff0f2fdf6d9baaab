// The top floor reaching down to every floor: allowed.
#include "core/plain.h"
#include "services/session.h"
#include "clock.h"
