/* The engine layer: what a host program calls to start the app's code library.
 *
 * A plain C interface, so that it can cross DLL boundaries built with different runtimes.
 * Every text is UTF-8. Memory handed out by the layer is released by the layer.
 *
 * Two implementations share it:
 * - Windows (tavrin_engine.dll): engine, view controller (a real child window as the view), registrars,
 *   named message channels between the app and the host's components, next-frame callbacks, DPI.
 * - Linux (libtavrin_engine): engine and registrars; the app opens its own windows there, so the
 *   view-controller part of this interface is Windows only.
 */
#ifndef TAVRIN_ENGINE_H
#define TAVRIN_ENGINE_H

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#include <windows.h>
#ifdef TAVRIN_ENGINE_BUILDING
#define TAVRIN_ENGINE_API __declspec(dllexport)
#else
#define TAVRIN_ENGINE_API __declspec(dllimport)
#endif
#else
#define TAVRIN_ENGINE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TavrinEngine TavrinEngine;
typedef struct TavrinRegistrar TavrinRegistrar;
typedef struct TavrinResponder TavrinResponder;

/* What a host hands the engine. Paths are relative to the folder of the running program (never to the
 * current directory); an absolute path is used as it is. */
typedef struct TavrinEngineProject {
    const char* asset_folder;
    const char* icu_data_file;  /* NULL: none needed (Linux uses the system's ICU) */
    const char* code_library;   /* the app's code library */
    const char* entry_point;    /* NULL or "": the default entry point, tavrin_app_main */
    int entry_argument_count;
    const char* const* entry_arguments; /* copied by tavrin_engine_create */
    /* Two engine options; 0 keeps the engine's default. */
    int option_gpu_preference;
    int option_ui_thread_policy;
} TavrinEngineProject;

/* The entry point receives argv[0] = the program's path, then the entry arguments, argv[argc] = NULL. */
typedef int (*TavrinEntryPointFn)(int argc, char** argv);

/* Creates an engine: resolves the paths, checks that the code library and the ICU data file exist and
 * load, resolves the entry point. NULL on any failure (the reason goes to standard error). */
TAVRIN_ENGINE_API TavrinEngine* tavrin_engine_create(const TavrinEngineProject* project);
/* Destroys an engine that no view controller has taken over. NULL is accepted. */
TAVRIN_ENGINE_API void tavrin_engine_destroy(TavrinEngine* engine);
/* Runs the entry point on the calling thread and returns its result (the Linux launcher's way; the
 * Windows view controller runs it on the engine's own UI thread instead). -1 when it already ran. */
TAVRIN_ENGINE_API int tavrin_engine_run_on_current_thread(TavrinEngine* engine);
/* The absolute path of the code library that the engine loaded. */
TAVRIN_ENGINE_API const char* tavrin_engine_code_library_path(const TavrinEngine* engine);

/* Component registrars, one per name, owned by the engine. */
TAVRIN_ENGINE_API TavrinRegistrar* tavrin_engine_get_registrar(TavrinEngine* engine, const char* name);
TAVRIN_ENGINE_API const char* tavrin_registrar_name(const TavrinRegistrar* registrar);

/* A named message channel: the handler runs on the host's thread, gets a copy of the message and answers
 * once through the responder before it returns (no answer gives an empty reply). */
typedef void (*TavrinMessageHandler)(const char* channel, const uint8_t* message, size_t size,
                                     TavrinResponder* responder, void* user_data);
TAVRIN_ENGINE_API void tavrin_registrar_set_message_handler(TavrinRegistrar* registrar, const char* channel,
                                                            TavrinMessageHandler handler, void* user_data);
TAVRIN_ENGINE_API void tavrin_responder_send(TavrinResponder* responder, const uint8_t* reply, size_t size);

/* Used by the app's code library: sends a message on a channel and waits for the copy of the reply.
 * Returns 0 and a reply to free with tavrin_app_free_reply, or -1 when no engine runs, no handler is
 * set on the channel, or the engine shuts down meanwhile. */
TAVRIN_ENGINE_API int tavrin_app_send_message(const char* channel, const uint8_t* message, size_t size,
                                              uint8_t** reply, size_t* reply_size);
TAVRIN_ENGINE_API void tavrin_app_free_reply(uint8_t* reply);

/* Re-binds the layer's standard output and error after the host attached or opened a console. */
TAVRIN_ENGINE_API void tavrin_engine_resync_output_streams(void);

#ifdef _WIN32
typedef struct TavrinViewController TavrinViewController;

/* Creates a view controller of width by height physical pixels: it takes over the engine (also when the
 * engine is NULL or the view fails), creates the view, starts the entry point on the engine's UI thread
 * and schedules the first frame. Never NULL. */
TAVRIN_ENGINE_API TavrinViewController* tavrin_view_controller_create(int width, int height,
                                                                      TavrinEngine* engine);
/* Destroys the view and the engine it took over. NULL is accepted. */
TAVRIN_ENGINE_API void tavrin_view_controller_destroy(TavrinViewController* controller);
/* NULL when the controller has no engine / no view. */
TAVRIN_ENGINE_API TavrinEngine* tavrin_view_controller_get_engine(TavrinViewController* controller);
TAVRIN_ENGINE_API HWND tavrin_view_controller_get_view(TavrinViewController* controller);
/* Offers a message of the top-level window: returns 1 and sets *result when the engine handled it. */
TAVRIN_ENGINE_API int tavrin_view_controller_handle_top_level_message(TavrinViewController* controller,
                                                                      HWND window, UINT message,
                                                                      WPARAM wparam, LPARAM lparam,
                                                                      LRESULT* result);
/* Draws a new frame of the view. */
TAVRIN_ENGINE_API void tavrin_view_controller_force_redraw(TavrinViewController* controller);

/* Reloads the system's fonts (after the font-change message). */
TAVRIN_ENGINE_API void tavrin_engine_reload_system_fonts(TavrinEngine* engine);
/* Runs callback once, on the host's thread, after the next frame has been drawn. */
typedef void (*TavrinVoidCallback)(void* user_data);
TAVRIN_ENGINE_API void tavrin_engine_set_next_frame_callback(TavrinEngine* engine, TavrinVoidCallback callback,
                                                             void* user_data);
/* Top-level message delegates that a component adds through its registrar: the first that handles a
 * message (returns 1 and sets *result) claims it. */
typedef int (*TavrinTopLevelDelegate)(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                      LRESULT* result, void* user_data);
TAVRIN_ENGINE_API void tavrin_registrar_add_top_level_delegate(TavrinRegistrar* registrar,
                                                               TavrinTopLevelDelegate delegate,
                                                               void* user_data);
/* The DPI of a monitor (96 when the system cannot tell). */
TAVRIN_ENGINE_API UINT tavrin_get_dpi_for_monitor(HMONITOR monitor);
#endif

#ifdef __cplusplus
}
#endif

#endif
