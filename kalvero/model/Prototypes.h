#pragma once
// The program-wide prototype registry: a dictionary holding one prototype per kind code.
// Dictionaries clone their children from it when they read a record. The system tree builds it
// at start-up and installs it here; none is installed until then.

namespace kalvero {

class TSlownik;

TSlownik* PrototypeRegistry();
void SetPrototypeRegistry(TSlownik* registry);

} // namespace kalvero
