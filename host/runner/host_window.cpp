/*
 * Hosts the engine's view inside a native window. OnWindowCreated() builds the engine from the
 * project paths, registers the components and attaches the view, and the next-frame callback calls
 * Reveal(). From then on HandleWindowMessage() offers messages to the engine before the base
 * window, until closing or destruction releases the controller.
 */
#include "host_window.h"

#include "platform_components.h"

EngineProject EngineProject::FromFolder(const std::string& folder) {
    EngineProject project;
    project.assetFolder = folder + "\\assets";
    project.icuDataFile = folder + "\\icudtl.dat";
    project.codeLibrary = folder + "\\app.so";
    return project;
}

HostWindow::HostWindow(const EngineProject& project) : m_project(project) {}

HostWindow::~HostWindow() {
    if (m_viewController) {
        tavrin_view_controller_destroy(m_viewController);
        m_viewController = nullptr;
    }
}

bool HostWindow::OnWindowCreated() {
    if (!Win32Window::OnWindowCreated()) return false;
    const RECT frame = ClientRect();

    std::vector<const char*> arguments;
    // These pointers borrow the strings of m_project, which must not change before the engine is
    // created.
    for (const auto& a : m_project.entryArguments) arguments.push_back(a.c_str());
    TavrinEngineProject project{};
    project.asset_folder = m_project.assetFolder.c_str();
    project.icu_data_file = m_project.icuDataFile.c_str();
    project.code_library = m_project.codeLibrary.c_str();
    project.entry_point = m_project.entryPoint.c_str();
    project.entry_argument_count = int(arguments.size());
    project.entry_arguments = arguments.data();
    project.option_gpu_preference = m_project.gpuPreference;
    project.option_ui_thread_policy = m_project.uiThreadPolicy;

    m_viewController = tavrin_view_controller_create(frame.right - frame.left, frame.bottom - frame.top,
                                                     tavrin_engine_create(&project));
    TavrinEngine* engine = tavrin_view_controller_get_engine(m_viewController);
    HWND view = tavrin_view_controller_get_view(m_viewController);
    if (!engine || !view) return false;

    RegisterPlatformComponents(engine);
    AttachContentView(view);
    // Set before the redraw is forced, so that the frame it brings can run the callback.
    tavrin_engine_set_next_frame_callback(
        engine, [](void* self) { static_cast<HostWindow*>(self)->Reveal(); }, this);
    tavrin_view_controller_force_redraw(m_viewController);
    return true;
}

LRESULT HostWindow::HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Messages can arrive before the controller exists or after closing; those go straight to the
    // base class.
    if (m_viewController) {
        LRESULT result = 0;
        if (tavrin_view_controller_handle_top_level_message(m_viewController, window, message, wparam, lparam,
                                                            &result))
            return result;
        if (message == WM_FONTCHANGE) tavrin_engine_reload_system_fonts(tavrin_view_controller_get_engine(m_viewController));
    }
    return Win32Window::HandleWindowMessage(window, message, wparam, lparam);
}

void HostWindow::OnWindowClosing() {
    // Clearing the pointer keeps the destructor from destroying the controller twice and stops
    // later messages from reaching it.
    if (m_viewController) {
        tavrin_view_controller_destroy(m_viewController);
        m_viewController = nullptr;
    }
}
