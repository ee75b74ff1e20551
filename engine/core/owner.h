// Ownership of everything a scene makes.
//
// Every timer, tween, per-frame listener, request, alert and text field is registered under an
// OwnerId. A scene gets a fresh id each time it is built (its generation); leaving the scene
// releases every registration of that id in one place, and anything that arrives later for a
// released id (a network answer, an alert button) is dropped. Ids are never reused.
#pragma once

#include <cstdint>

namespace engine {

using OwnerId = std::uint64_t;

// Owner of what lives for the whole app (start-up's listeners, shared state).
inline constexpr OwnerId kAppOwner = 0;

}  // namespace engine
