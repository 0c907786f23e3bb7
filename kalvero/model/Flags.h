#pragma once
// Object flag bits. The numbers are stored in every object record, so they never change.
#include <cstdint>

namespace kalvero {

inline constexpr uint32_t zfValid = 1;        // holds a valid value (archive triggers: sample due)
inline constexpr uint32_t zfUser = 2;         // made by the user; only such children can be removed
inline constexpr uint32_t zfWritable = 4;     // the operator may write the value
inline constexpr uint32_t zfPolled = 8;       // read from the device or re-evaluated by its list
inline constexpr uint32_t zfError = 32;       // last formula evaluation failed; blocks the evaluator
inline constexpr uint32_t zfStrictRefs = 64;  // reference to an invalid object is a formula error
inline constexpr uint32_t zfCopyable = 128;   // may be copied and saved to a dictionary file
inline constexpr uint32_t zfChanged = 256;    // state changed, event pending for the main window
inline constexpr uint32_t zfBelowMin = 512;   // value below the minimum
inline constexpr uint32_t zfAboveMax = 1024;  // value above the maximum
inline constexpr uint32_t zfEvaluating = 2048; // formula under test evaluation: references give 9.9
inline constexpr uint32_t zfDisabled = 4096;  // dictionary not polled
inline constexpr uint32_t zfDateTime = 65536; // value is a date-time
// Never stored (records keep no bit above 65536): the value was read, or computed from values
// read, before polling last resumed and has not been read again since (HeldValues.h).
inline constexpr uint32_t zfHeld = 1u << 20;

// The bits the running program sets from values and evaluations: the object's state, not its
// configuration. A saved record carries them as its object was read (none for an object made
// since), so that saving what nobody changed gives the same bytes however long it ran.
inline constexpr uint32_t kRunStateFlags =
    zfValid | zfError | zfChanged | zfBelowMin | zfAboveMax | zfEvaluating | zfHeld;

// What every constructor starts with: zfUser | zfPolled | zfStrictRefs | zfCopyable.
inline constexpr uint32_t zfDefault = zfUser | zfPolled | zfStrictRefs | zfCopyable;

} // namespace kalvero
