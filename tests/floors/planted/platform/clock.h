#pragma once
// A lower floor's header, reached by a floor above it: allowed.
#include "core/plain.h"
