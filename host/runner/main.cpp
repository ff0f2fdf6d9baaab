// tavrinapp_ostra.exe: opens the main window, starts the engine with the app's code library from the
// folder "data", registers the platform components and runs the message loop.
#include "host_window.h"
#include "utils.h"

#include <objbase.h>
#include <windows.h>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) OpenDebugConsole();

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project = EngineProject::FromFolder("data");
    project.entryArguments = ReadCommandLineArguments();

    auto window = new HostWindow(project);
    if (!window->OpenWindow(L"tavrinapp_ostra", {10, 10}, {1280, 720})) {
        delete window;
        return 1;
    }
    window->SetQuitWhenClosed(true);

    MSG message;
    // GetMessage gives 0 for the quit message and -1 on an error: both end the loop.
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    delete window;
    return got == 0 ? 0 : 1;
}
