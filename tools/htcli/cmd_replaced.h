// "htcli replaced": what each kind of replaced element adds to the command. The image and inline-frame rows and the
// "resize:" operation live in cmd_replaced.cpp; another kind of element (the control element) adds its own rows,
// operations and start-up from a file of its own:
//
//   HTCLI_REPLACED_ROW(fn)         fn(Doc, E, Gtk, Row) answers true and fills Row (the text after "LABEL ") for an
//                                  element of its kind; asked for every element in document order, first answer wins
//   HTCLI_REPLACED_OP("kind", fn)  "kind:ARG" on the command line runs fn(Doc, Arg, Gtk) after the first paint, in
//                                  order with the other operations (Arg: the text after "kind:"); fn prints what it
//                                  answers and throws UsageError for a malformed Arg
//   HTCLI_REPLACED_SETUP(fn)       fn(Gtk) runs once before the document is made (registering control classes)
#pragma once

#include <functional>
#include <string>

#include "htcli.h"

namespace htcli {

using ReplacedRow = std::function<bool(ht::THtDocument* Doc, ht::TElement* E, bool Gtk, std::string& Row)>;
using ReplacedOp = std::function<void(ht::THtDocument* Doc, const std::string& Arg, bool Gtk)>;
using ReplacedSetup = std::function<void(bool Gtk)>;

struct ReplacedRowRegistrar {
  explicit ReplacedRowRegistrar(ReplacedRow Fn);
};
struct ReplacedOpRegistrar {
  ReplacedOpRegistrar(const char* Kind, ReplacedOp Fn);
};
struct ReplacedSetupRegistrar {
  explicit ReplacedSetupRegistrar(ReplacedSetup Fn);
};

// The command's usage line, for the UsageError of an operation.
extern const char* const kReplacedUsage;

#define HTCLI_REPLACED_ROW(fn) \
  static ::htcli::ReplacedRowRegistrar HTCLI_CONCAT(htcliReplacedRow_, __LINE__)(fn)
#define HTCLI_REPLACED_OP(kind, fn) \
  static ::htcli::ReplacedOpRegistrar HTCLI_CONCAT(htcliReplacedOp_, __LINE__)(kind, fn)
#define HTCLI_REPLACED_SETUP(fn) \
  static ::htcli::ReplacedSetupRegistrar HTCLI_CONCAT(htcliReplacedSetup_, __LINE__)(fn)

}  // namespace htcli
