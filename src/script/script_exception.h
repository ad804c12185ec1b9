// The script engine's exception and the message formatting its errors share.
#pragma once

#include <initializer_list>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

class THtScriptParser;

// A syntax or runtime error of a script. Syntax errors end with " at line N" (1-based) and, outside the main
// program, " unit " and the module name; runtime errors end with " at line N " (zero-based), CR LF and the script
// call stack.
class EHtScriptException : public Exception {
 public:
  using Exception::Exception;
  THtScriptParser* Sender = nullptr;
  Integer SourcePos = 0;  // 1-based character position
  Integer Line = 0;       // zero-based
  String ScriptUnit;
  String LastLineText;
  String ExceptionStack;
};

// A limit the host set (depth, steps, time, memory) was passed: the run ends. A script's try ... except does not
// catch it; its finally parts still run.
class EHtScriptLimitError : public EHtScriptException {
 public:
  using EHtScriptException::EHtScriptException;
};

// A static check that fails outside tolerant mode (break or continue outside a loop).
HT_DECLARE_EXCEPTION(EParserError, Exception)

// An exception as a script's except part sees it: the object stored in the variable of an "on" clause. It lives
// until the handler ends.
class THtScriptErrorObject : public TObject {
  HT_DECLARE_CLASS(THtScriptErrorObject, TObject)
 public:
  THtScriptErrorObject(const String& AMessage, const String& AExceptionClass)
      : Message(AMessage), ExceptionClass(AExceptionClass) {}
  String Message;
  String ExceptionClass;
};

// Fills each "%s" and "%d" of Fmt, in order, with the next of Args ("%%" is one "%"). Missing arguments leave the
// rest of the text as it is.
String ScriptFormat(StringView Fmt, std::initializer_list<StringView> Args);

}  // namespace ht
