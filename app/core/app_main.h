#pragma once
// The C interface of the app library. Hosts resolve these by name.
#define TAVRIN_APP_EXPORT __attribute__((visibility("default")))
#define TAVRIN_APP_ENTRY_SYMBOL "tavrin_app_main"
#define TAVRIN_APP_CONTENT_SHOWN_HOOK_SYMBOL "tavrin_app_set_content_shown_hook"

extern "C" {
typedef int (*TavrinAppMainFn)(int argc, char** argv);
TAVRIN_APP_EXPORT int tavrin_app_main(int argc, char** argv);

// Called on the GUI thread each time the app reports content on screen (see core/content_shown.h): `what`
// names the content ("first-page", "teacher-day"), `label` tells what it shows; both UTF-8, valid for the
// call only.
typedef void (*TavrinContentShownFn)(const char* what, const char* label, void* context);
typedef void (*TavrinSetContentShownHookFn)(TavrinContentShownFn fn, void* context);
// Installs the callback (NULL removes it). Call it before tavrin_app_main, from the thread that runs it.
TAVRIN_APP_EXPORT void tavrin_app_set_content_shown_hook(TavrinContentShownFn fn, void* context);
}
