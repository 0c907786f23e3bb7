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
// A reference to a numeric variable held over a stop of polling (zfHeld, HeldValues.h) gives its
// value as ever; the result then tells that it rests on a held value (FormulaResult::held).
// References to the owner itself do not count: an owner's own value is its state, not a reading.
//
// An object's own formula (AssignFormula) is compiled once into a program of common/expr, which
// every later evaluation runs; its path slots keep their targets for one TreeGeneration() (a
// rename moves it too). Other texts are evaluated as text, with resolved paths cached per thread
// and per owner for one generation.
#include <cstdint>
#include <string>

#include "common/expr/Expr.h"

namespace platform {
class Clock;
}

namespace kalvero {

class TZmienna;

// The value of a 16-bit Gray code (the low 16 bits of code count): 0 to 65535.
int GrayToBinary(int code);

// What an evaluation gives, and whether it read a value held over a stop of polling.
struct FormulaResult : expr::Result {
    bool held = false;
};

// The full result of evaluating text on owner: value, error kind and where it stopped. Count
// keeps its state as in Evaluate; the owner's zfError is neither read nor set.
FormulaResult EvaluateFormula(TZmienna& owner, const char* text, int level);

// The program of text for owner (functions an owner cannot use are refused in it, as the text
// evaluator refuses them). AssignFormula keeps the owner's own.
expr::Program CompileFormula(TZmienna& owner, const char* text);

// The owner's own formula by its program, with the result EvaluateFormula gives for the text at
// the same level (levels other than -1 and 0, and programs too deep to compile, read the text).
FormulaResult EvaluateOwnFormula(TZmienna& owner, int level);

// The same at level -1 for an update that has just given the owner ownValue: references to the
// owner and Count read it, valid or not as ownValid says, instead of the stored value and flags.
// *held tells whether it read a value held over a stop of polling: an out parameter rather than
// a FormulaResult, since every expression of every pass comes here.
expr::Result EvaluateOwnFormula(TZmienna& owner, double ownValue, bool ownValid, bool* held);

// A formula kept beside an object's own (alarm conditions, archive-trigger expressions, which
// are plain texts of their objects): compiled when it is first evaluated and again only after
// its text changed, then run as the object's own formula is.
class TCompiledText {
public:
    // The full result of text at level -1 on owner, as EvaluateFormula gives it.
    FormulaResult Evaluate(TZmienna& owner, const std::string& text);

private:
    std::string source_;
    expr::Program program_;
};

// The clock of the date-time words; nullptr restores the system clock. The clock must outlive
// its use.
void SetFormulaClock(const platform::Clock* clock);

} // namespace kalvero
