#pragma once
// Hands the device classes of this library to the object model: the prototype registry and the
// template catalogue build TModbus (88), TTamsorbus (89) and TAmbro (132) in place of their
// stand-ins, and the catalogue's ready-made Modbus devices get their register profiles.
//
// The program and the tests call it once at start-up, before TSystem::Init fills the catalogue
// (a registry built before gets the new prototypes in place). Idempotent.
namespace kalvero {

void RegisterDeviceClasses();

} // namespace kalvero
