#pragma once
// Hands the device classes of this library to the object model: every kind row of the kind
// catalogues that names one of them is built by it in place of its stand-in, and the
// catalogue's ready-made Modbus devices get their register profiles.
//
// The program and the tests call it once at start-up, before TSystem::Init fills the catalogue
// (a registry built before gets the new prototypes in place). Idempotent.
namespace kalvero {

void RegisterDeviceClasses();

} // namespace kalvero
