#pragma once
// Hands the link list classes of this library to the object model: the prototype registry and
// the template catalogue build TClientDde (209) and TClientTCP (210) in place of their
// stand-ins. The model itself stays free of Qt and sockets.
//
// The program and the tests call it once at start-up, before TSystem::Init fills the catalogue
// (a registry built before gets the new prototypes in place). Idempotent.
namespace kalvero {

void RegisterLinkClasses();

} // namespace kalvero
