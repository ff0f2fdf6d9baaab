#pragma once
// Downward includes, by path from the app's folder and relative to this file: allowed.
#include "core/clock.h"
#include "../core/plain.h"
