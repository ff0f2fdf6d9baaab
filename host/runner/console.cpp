/*
 * Opens a console for the process, points stdout and stderr at it, then brings the C++ and engine
 * streams in line.
 */
#include "utils.h"

#include "tavrin_engine.h"

#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

void OpenDebugConsole() {
    if (!AllocConsole()) return;
    if (!std::freopen("CONOUT$", "w", stdout)) _dup2(_fileno(stdout), 1);
    if (!std::freopen("CONOUT$", "w", stderr)) _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    tavrin_engine_resync_output_streams();
}
