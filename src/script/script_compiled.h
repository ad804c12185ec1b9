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

class TCompiledStatement {
 public:
  virtual ~TCompiledStatement() = default;
  virtual TScriptExitResult Run(THtScriptParser* P) = 0;
};
using TCompiledStatementPtr = std::unique_ptr<TCompiledStatement>;

// The compiled form of S (nullptr for nil).
TCompiledStatementPtr CompileStatement(TScriptStatement* S);
// A routine's body: its statements run one after another until one does not end normally.
TCompiledStatementPtr CompileRoutineBody(TScriptStatementSequence* Body);

}  // namespace ht
