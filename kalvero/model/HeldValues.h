#pragma once
// Values held over a stop of polling (edit mode, a configuration being opened).
//
// When polling resumes, the scheduler holds the values of every object of its lists
// (TSlownik::HoldValues): a value read from a device before the stop, or computed from such
// values, gets zfHeld. It is still shown and served, but no archive trigger samples it, no alarm
// condition decides on it and no average takes it as a sample, until it has been read again:
// storing a new value ends the hold (TZmiennaNum::Update, TZmiennaNum::StoreValue), and a
// formula that reads a held value passes the hold on to its result (FormulaResult::held).
//
// Set-points are never held: the operator (or a link) writes them and Exp.dat remembers them,
// so they are as good after a stop as before it.
#include "kalvero/model/Zmienna.h"

namespace kalvero {

// A variable that is only ever written: in the values list every child but the expressions the
// list re-evaluates (kind 9 with a formula and zfPolled); elsewhere an expression without a
// formula.
bool IsSetPoint(const TZmienna& v);

} // namespace kalvero
