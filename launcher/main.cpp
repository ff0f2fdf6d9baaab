// tavrinapp_ostra on Linux: starts the app's code library data/app.so, found beside this program (never
// through the current directory), through the engine layer, with this program's arguments.
#include "tavrin_engine.h"

#include <vector>

int main(int argc, char** argv) {
    std::vector<const char*> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    TavrinEngineProject project{};
    project.asset_folder = "data/assets";
    project.icu_data_file = nullptr;  // the system's ICU
    project.code_library = "data/app.so";
    project.entry_point = nullptr;
    project.entry_argument_count = int(arguments.size());
    project.entry_arguments = arguments.data();
    TavrinEngine* engine = tavrin_engine_create(&project);
    if (!engine) return 1;
    const int result = tavrin_engine_run_on_current_thread(engine);
    tavrin_engine_destroy(engine);
    return result;
}
