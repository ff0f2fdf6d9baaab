#pragma once
// The C entry point of the app library. Hosts resolve it by this name.
#define TAVRIN_APP_EXPORT __attribute__((visibility("default")))
#define TAVRIN_APP_ENTRY_SYMBOL "tavrin_app_main"

extern "C" {
typedef int (*TavrinAppMainFn)(int argc, char** argv);
TAVRIN_APP_EXPORT int tavrin_app_main(int argc, char** argv);
}
