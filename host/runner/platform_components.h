// Registration of the platform components with the engine.
#pragma once

#include "tavrin_engine.h"

// The registrar names, in the order of registration.
extern const char* const kComponentRegistrarNames[7];

// Registers the seven platform components: deep links, connectivity, file selection, the cloud-service
// core, secure storage, sharing, URL launching. No push-messaging component is registered.
void RegisterPlatformComponents(TavrinEngine* engine);
