#pragma once
// Formulas of expression variables, alarm conditions, archive triggers, links and averages,
// evaluated on an owner object by the parser core of common/expr (operators, levels and
// grouping are described there).
//
// Operand words of a formula:
//   $path        resolved from the owner with FindByPath in mode 1. No object: an error. While
//                the owner carries zfEvaluating (the test of SetFormula) the value is the
//                stand-in 9.9; otherwise the target's value when it has zfValid or
//                zfEvaluating, else an error under the owner's zfStrictRefs and 0 without it.
//   Cos( ) Sin( ) (radians), Ln( ), Log10( ) (argument > 0), Sqrt( ) (argument >= 0),
//   GrayaToBin( ) (16-bit Gray code), Count( ) (numeric owners only: the owner's value plus 1
//                when the argument rose above the last argument seen, kept in countState; a
//                failing argument is no error, resets countState to NoValue and gives the value)
//   #DATETIME #DATE #TIME #DAYOFWEEK (1 Sunday .. 7 Saturday), from the formula clock.
// Names are compared exactly, case included.
//
// TZmienna::Evaluate (defined here) runs only while the owner's zfError is clear and sets it on
// any error; out is written only on success. TZmienna::SetFormula stores the text and tests it
// without values: syntax, words, and that every path resolves. The test changes nothing but
// zfError (no count state) and does not refuse arithmetic faults that come only from stand-ins
// (1/($a-$b)).
//
// Resolved paths are cached per thread and per owner; the cache is dropped whenever
// TreeGeneration() moves, and a hit is checked against the target's names.
#include <cstdint>

#include "common/expr/Expr.h"

namespace platform {
class Clock;
}

namespace kalvero {

class TZmienna;

// The value of a 16-bit Gray code (the low 16 bits of code count): 0 to 65535.
int GrayToBinary(int code);

// The full result of evaluating text on owner: value, error kind and where it stopped. Count
// keeps its state as in Evaluate; the owner's zfError is neither read nor set.
expr::Result EvaluateFormula(TZmienna& owner, const char* text, int level);

// The clock of the date-time words; nullptr restores the system clock. The clock must outlive
// its use.
void SetFormulaClock(const platform::Clock* clock);

} // namespace kalvero
