#pragma once
#include "support/await.h"
