// The registration entry points of the six platform component libraries.
#pragma once

#include "tavrin_engine.h"

#ifdef TAVRIN_COMPONENTS_BUILDING
// Defined while a component library itself is built, so that its entry point is exported.
#define TAVRIN_COMPONENT_API __declspec(dllexport)
#else
// Code that only calls the entry points imports them from the libraries.
#define TAVRIN_COMPONENT_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif
// Each entry point takes the registrar on which its library sets a channel handler.
TAVRIN_COMPONENT_API void TavrinDeepLinksRegister(TavrinRegistrar* registrar);
TAVRIN_COMPONENT_API void TavrinConnectivityRegister(TavrinRegistrar* registrar);
TAVRIN_COMPONENT_API void TavrinFileSelectorRegister(TavrinRegistrar* registrar);
TAVRIN_COMPONENT_API void TavrinSecureStorageRegister(TavrinRegistrar* registrar);
TAVRIN_COMPONENT_API void TavrinShareRegister(TavrinRegistrar* registrar);
TAVRIN_COMPONENT_API void TavrinUrlLauncherRegister(TavrinRegistrar* registrar);
#ifdef __cplusplus
}
#endif
