// A platform component library in its simplest form: it registers its channel with the engine and
// answers every request with the error "unavailable" (the Windows build of the app that would use these
// components cannot be made here). Built once per component with its own entry point and channel.
#include "tavrin_components.h"

#include <string>

namespace {

void answerUnavailable(const char*, const uint8_t*, size_t, TavrinResponder* responder, void*) {
    const std::string reply = std::string("error\ncode=unavailable\nmessage=") + COMPONENT_NAME +
                              " has no implementation in this build\n";
    tavrin_responder_send(responder, reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
}

}  // namespace

extern "C" TAVRIN_COMPONENT_API void COMPONENT_ENTRY(TavrinRegistrar* registrar) {
    tavrin_registrar_set_message_handler(registrar, COMPONENT_CHANNEL, answerUnavailable, nullptr);
}
