// The main window: holds the engine's view and hands every window message to the engine first.
#pragma once

#include "tavrin_engine.h"
#include "win32_window.h"

#include <string>
#include <vector>

// What the host hands the engine.
struct EngineProject {
    std::string assetFolder;
    std::string icuDataFile;
    std::string codeLibrary;
    std::string entryPoint;  // empty: the code library's default entry point
    std::vector<std::string> entryArguments;
    int gpuPreference = 0;  // the engine's defaults
    int uiThreadPolicy = 0;

    // The project of the folder "data" beside the program.
    static EngineProject FromFolder(const std::string& folder);
};

class HostWindow : public Win32Window {
public:
    explicit HostWindow(const EngineProject& project);
    ~HostWindow() override;

protected:
    bool OnWindowCreated() override;
    LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    void OnWindowClosing() override;

private:
    EngineProject m_project;
    TavrinViewController* m_viewController = nullptr;
};
