// The statement tree of a script.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

class THtScriptParser;

class TScriptStatement {
 public:
  virtual ~TScriptStatement() = default;
};

}  // namespace ht
