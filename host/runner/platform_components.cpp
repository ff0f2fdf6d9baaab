/*
 * Asks the engine for one registrar per component and passes it to that component's entry
 * function. Names and functions stand in two parallel arrays matched by index, so a component must
 * hold the same place in both.
 */
#include "platform_components.h"

#include "cloud_core.h"
#include "tavrin_components.h"

const char* const kComponentRegistrarNames[7] = {
    "tavrin.deep_links",     "tavrin.connectivity", "tavrin.file_selector", "tavrin.cloud_core",
    "tavrin.secure_storage", "tavrin.share",        "tavrin.url_launcher",
};

void RegisterPlatformComponents(TavrinEngine* engine) {
    using Entry = void (*)(TavrinRegistrar*);
    const Entry entries[7] = {
        TavrinDeepLinksRegister,     TavrinConnectivityRegister, TavrinFileSelectorRegister, CloudCoreRegister,
        TavrinSecureStorageRegister, TavrinShareRegister,        TavrinUrlLauncherRegister,
    };
    for (int i = 0; i < 7; ++i) entries[i](tavrin_engine_get_registrar(engine, kComponentRegistrarNames[i]));
}
