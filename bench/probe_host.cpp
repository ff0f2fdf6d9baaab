// tavrinapp_ostra_bench: the app as the launcher starts it (data/app.so beside this program, through the
// engine layer, with this program's arguments), plus the benchmark probes, installed through the app's
// content-shown hook before the app starts. The probes print their lines only when asked:
//   TAVRIN_BENCH_FIRST_FRAME=1   the first frame of the main window (event "first-frame")
//   TAVRIN_BENCH_DAY=1           the first frame that shows the teacher's day (event "day"): the home's "Action"
//                                tab is chosen as soon as the home is shown (the tap a teacher makes; in the
//                                wide layout the home opens on "Classe"), and the frame counted is the first
//                                one drawn once the tab is shown and its day has loaded
//   TAVRIN_BENCH_QUIT=1          quit the app right after a line
//   TAVRIN_BENCH_NOTICE=1        the lasting notice shown with the first page ("tavrin-bench notice text=...")
// Without them it runs the app unchanged.
#include "core/app_main.h"
#include "core/content_shown.h"
#include "first_frame_probe.h"
#include "tavrin_engine.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <vector>

namespace {

// The app's main window: the one top-level Qt Quick window it shows.
QQuickWindow* mainWindow() {
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (auto* quick = qobject_cast<QQuickWindow*>(w)) return quick;
    return nullptr;
}

// The shown role frame (AdaptiveShell): the visible item with a tap(int) signal and an "items" list.
QQuickItem* shownFrame(QQuickItem* root) {
    if (!root || !root->isVisible()) return nullptr;
    const QMetaObject* mo = root->metaObject();
    if (mo->indexOfSignal("tap(int)") >= 0 && mo->indexOfProperty("items") >= 0) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = shownFrame(child)) return found;
    return nullptr;
}

// The probes of one run; they outlive the window (its connections end with it).
struct Probes {
    std::unique_ptr<tavrin::bench::FirstFrameProbe> firstFrame;
    std::unique_ptr<tavrin::bench::FirstFrameProbe> day;
    bool dayLoaded = false;
    bool actionShown = false;
    QString dayLabel;

    // The day's frame counts once the "Action" tab is shown and its day has loaded.
    void armDay() {
        if (day && dayLoaded && actionShown) day->arm(dayLabel);  // only the first frame after it counts
    }

    // Chooses the home's "Action" tab as a tap on it would, once the home's frame is there (tried again
    // every 20 ms for 20 s).
    void showAction(int tries = 1000) {
        QQuickWindow* window = mainWindow();
        QQuickItem* frame = window ? shownFrame(window->contentItem()) : nullptr;
        if (frame) {
            const QVariantList items = frame->property("items").toList();
            for (int i = 0; i < items.size(); ++i) {
                if (items[i].toMap().value(QStringLiteral("label")).toString() != QLatin1String("Action")) continue;
                QMetaObject::invokeMethod(frame, "tap", Q_ARG(int, i));
                actionShown = true;
                armDay();
                return;
            }
        }
        if (tries > 0) QTimer::singleShot(20, [this, tries] { showAction(tries - 1); });
        else std::fprintf(stderr, "tavrinapp_ostra_bench: no \"Action\" tab to show\n");
    }

    static void onContentShown(const char* what, const char* label, void* context) {
        static_cast<Probes*>(context)->shown(what, QString::fromUtf8(label));
    }

    void shown(const char* what, const QString& label) {
        if (std::strcmp(what, tavrin::ContentShownHook::firstPage) == 0) {
            QQuickWindow* window = mainWindow();
            if (!window) return;
            // The window shows its first page from its first frame on.
            if (tavrin::bench::firstFrameProbeEnabled() && !firstFrame) {
                firstFrame = std::make_unique<tavrin::bench::FirstFrameProbe>(window, QStringLiteral("app"));
                firstFrame->arm(label);
            }
            // Armed once the "Action" tab is shown and the teacher's day is loaded.
            if (tavrin::bench::dayProbeEnabled() && !day) {
                day = std::make_unique<tavrin::bench::FirstFrameProbe>(window, label, QByteArrayLiteral("day"));
                showAction();
            }
        } else if (std::strcmp(what, tavrin::ContentShownHook::lastingNotice) == 0 && !qEnvironmentVariableIsEmpty("TAVRIN_BENCH_NOTICE")) {
            std::printf("tavrin-bench notice text=%s\n", label.toUtf8().constData());
            std::fflush(stdout);
        } else if (std::strcmp(what, tavrin::ContentShownHook::teacherDay) == 0 && day && !dayLoaded) {
            dayLoaded = true;
            dayLabel = label;
            armDay();
        }
    }
};

}  // namespace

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
    // A second handle on the library the engine loaded, to reach the hook.
    void* library = dlopen(tavrin_engine_code_library_path(engine), RTLD_NOW | RTLD_NOLOAD);
    auto install = library ? reinterpret_cast<TavrinSetContentShownHookFn>(
                                 dlsym(library, TAVRIN_APP_CONTENT_SHOWN_HOOK_SYMBOL))
                           : nullptr;
    if (!install) {
        std::fprintf(stderr, "tavrinapp_ostra_bench: %s has no %s\n", tavrin_engine_code_library_path(engine),
                     TAVRIN_APP_CONTENT_SHOWN_HOOK_SYMBOL);
        if (library) dlclose(library);
        tavrin_engine_destroy(engine);
        return 1;
    }
    Probes probes;
    install(&Probes::onContentShown, &probes);
    const int result = tavrin_engine_run_on_current_thread(engine);
    install(nullptr, nullptr);
    dlclose(library);
    tavrin_engine_destroy(engine);
    return result;
}
