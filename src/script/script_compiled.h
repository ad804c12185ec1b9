// The flat form of the statements hot loops and routines are made of, compiled once from the statement tree.
//
// The tree stays the source of truth: the debugger, Evaluate, diagnostics and the JavaScript writer read it, and a
// compiled statement takes the same steps as its tree statement (one per expression evaluated, one per loop pass),
// sets the same current expression and position, and hands over to its tree statement, before it has changed
// anything, whenever its form does not hold at run time: a value of another kind than Integer, a hook of the host
// or a debugger attached, an index out of range. Statements of other forms run as their tree.
#pragma once

#include <memory>

#include "script/script_statements.h"

namespace ht {

class TScriptFunc;

class TCompiledStatement {
 public:
  virtual ~TCompiledStatement() = default;
  virtual TScriptExitResult Run(THtScriptParser* P) = 0;
  // As the body of a counting loop: up to Count passes, each with its loop step, the loop variable LoopVar counting
  // up after each, taken in one go while every pass has the statement's quiet form and no step is due to look at
  // the limits; answers the passes made (0: the loop takes the next one its own way).
  virtual Int64 RunPasses(THtScriptParser*, Variant& /*LoopVar*/, Int64 /*Count*/) { return 0; }
};
using TCompiledStatementPtr = std::unique_ptr<TCompiledStatement>;

// The compiled form of S (nullptr for nil).
TCompiledStatementPtr CompileStatement(TScriptStatement* S);
// A routine's body: its statements run one after another until one does not end normally.
TCompiledStatementPtr CompileRoutineBody(TScriptStatementSequence* Body);

// A routine whose parameters, locals and result are all Integers and whose body only assigns Integer expressions of
// its locals and constants (calls of such routines included) and branches on their comparisons. It runs over an
// array of Integer slots, one per local in the order of the routine's locals, so an activation needs no value of
// the locals' variables: a call from such a body enters the callee's slots directly, without argument lists, frames
// of saved values or heap objects. The steps, positions, current expressions and error handling are the tree's.
class TCompiledRoutine {
 public:
  virtual ~TCompiledRoutine() = default;
  virtual void Run(THtScriptParser* P, Integer* Slots) const = 0;
  // The most locals such a routine has: its slots live in the native frame of the call.
  static constexpr Integer kMaxSlots = 16;
};

// The compiled form of F when it has the shape above, else nullptr.
std::unique_ptr<TCompiledRoutine> CompileIntegerRoutine(TScriptFunc* F);

}  // namespace ht
