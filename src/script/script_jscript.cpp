// A parsed script written out as JavaScript. The translation is textual: it follows the statement tree and the
// postfix items and writes fixed fragments. Literal text always goes through JScriptEscape, so that no string of the
// script ends its literal early and becomes code. What JavaScript cannot say (pointers, inline case) is refused
// with an exception.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "base/text_routines.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "script/script_engine.h"
#include "script/script_expression.h"
#include "script/script_function.h"
#include "script/script_statements.h"
#include "script/script_tables.h"
#include "script/script_jscript.h"

namespace ht {

namespace {

const String kBreak = u"\r\n";

// Fixed notation with at most Decimals digits after the point and none of the trailing zeros: a script's number
// as JavaScript reads it back.
String NumberText(double V, int Decimals) {
  if (std::isnan(V)) return u"NaN";
  if (std::isinf(V)) return V < 0 ? u"-Infinity" : u"Infinity";
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::fixed, Decimals);
  std::string s(buf, r.ec == std::errc() ? r.ptr : buf);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return String(s.begin(), s.end());
}

// JavaScript's reserved words: a script variable of such a name gets an "x" in front. Every name written out is
// looked up, so the words are views whose lengths are known: most names differ in length from most words.
bool IsJScriptReserved(StringView Name) {
  using namespace std::string_view_literals;
  static constexpr StringView kWords[] = {
      u"await"sv, u"break"sv, u"case"sv, u"catch"sv, u"class"sv, u"const"sv, u"continue"sv,
      u"debugger"sv, u"default"sv, u"delete"sv, u"do"sv, u"else"sv, u"enum"sv, u"export"sv,
      u"extends"sv, u"false"sv, u"finally"sv, u"for"sv, u"function"sv, u"if"sv, u"implements"sv,
      u"import"sv, u"in"sv, u"instanceof"sv, u"interface"sv, u"let"sv, u"new"sv, u"null"sv,
      u"package"sv, u"private"sv, u"protected"sv, u"public"sv, u"return"sv, u"static"sv, u"super"sv,
      u"switch"sv, u"this"sv, u"throw"sv, u"true"sv, u"try"sv, u"typeof"sv, u"var"sv,
      u"void"sv, u"while"sv, u"with"sv, u"yield"sv, u"arguments"sv, u"eval"sv};
  for (StringView w : kWords)
    if (Name == w) return true;
  return false;
}

[[noreturn]] void Refuse(const char16_t* Message) { throw Exception(Message); }

struct TInfixItem {
  TExOperation Op = eoNot;
  String Expression;
};
using TInfixStack = std::vector<TInfixItem>;

TInfixItem PopInfix(TInfixStack& S) {
  if (S.empty()) Refuse(u"Infix stack is empty");
  TInfixItem it = std::move(S.back());
  S.pop_back();
  return it;
}

// How tightly JavaScript binds the text an operation is written as. The script ranks and, shl and shr with the
// products and or, xor with the sums, where JavaScript ranks them below the sums, so brackets follow these ranks.
// Operands (tagged eoNot), not, unary minus and the bracketed forms bind tightest.
int JScriptRank(TExOperation Op) {
  switch (Op) {
    case eoMul: case eoDiv: case eoMod: return 12;
    case eoPlus: case eoMinus: return 11;
    case eoShl: return 10;
    case eoAbove: case eoAboveEq: case eoLess: case eoLessEq: case eoIn: case eoIs: return 9;
    case eoEq: case eoNotEQ: return 8;
    case eoXor: return 6;
    case eoAnd: return 4;
    case eoOr: return 3;
    default: return 14;
  }
}

bool IsComparison(TExOperation Op) { return JScriptRank(Op) == 9 || JScriptRank(Op) == 8; }

// An operand in brackets when its operator binds less tightly than Op in the script or in JavaScript; a right
// operand also when it binds equally (a - (b - c) keeps its meaning). JavaScript ranks relations above equality
// where the script ranks all comparisons alike, so a comparison inside a comparison keeps its brackets on either
// side.
String Operand(const TInfixItem& It, TExOperation Op, bool Right) {
  const Integer mine = OperationPriority[It.Op], outer = OperationPriority[Op];
  const int jsMine = JScriptRank(It.Op), jsOuter = JScriptRank(Op);
  if (mine < outer || (mine == outer && (Right || outer == 0)) || jsMine < jsOuter ||
      (jsMine == jsOuter && jsMine < 14 && Right) || (IsComparison(It.Op) && IsComparison(Op)))
    return u"(" + It.Expression + u")";
  return It.Expression;
}

String BinaryText(TExOperation Op, const TInfixItem& LI, const TInfixItem& RI) {
  const String L = Operand(LI, Op, false), R = Operand(RI, Op, true);
  if (Op == eoIs) return L + u" instanceof " + R;
  switch (Op) {
    case eoPlus: return L + u" + " + R;
    case eoMinus: return L + u" - " + R;
    case eoMul: return L + u" * " + R;
    case eoDiv: return L + u" / " + R;
    case eoDivInt: return u"(" + L + u" / " + R + u"|0)";
    case eoMod: return L + u"%" + R;
    case eoAnd: return L + u" && " + R;
    case eoOr: return L + u" || " + R;
    case eoXor: return L + u" ^ " + R;
    case eoShl: return L + u" << " + R;
    // The script shifts the 32 bits right without the sign and reads them back as a signed number.
    case eoShr: return u"(" + L + u" >>> " + R + u"|0)";
    case eoEq: return L + u" == " + R;
    case eoNotEQ: return L + u" !== " + R;
    case eoAbove: return L + u" > " + R;
    case eoAboveEq: return L + u" >= " + R;
    case eoLess: return L + u" < " + R;
    case eoLessEq: return L + u" <= " + R;
    case eoIn: return L + u" in " + R;
    case eoNotIn: return u"!(" + L + u" in " + R + u")";
    case eoRange: return u"[" + L + u"-" + R + u"]";
    default: return L + R;
  }
}

String LowerName(StringView Name) { return LowerCase(String(Name)); }

}  // namespace

namespace {

String HexEscape(const char16_t* Prefix, Char C, int Digits) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  String out = Prefix;
  for (int d = Digits - 1; d >= 0; --d) out += kHex[(C >> (4 * d)) & 0xF];
  return out;
}

}  // namespace

String JScriptEscape(StringView S) {
  String out;
  out.reserve(S.size() + 2);
  for (size_t i = 0; i < S.size(); ++i) {
    const Char c = S[i];
    switch (c) {
      case u'\\': out += u"\\\\"; break;
      case u'"': out += u"\\\""; break;
      case u'\'': out += u"\\'"; break;
      case u'\t': out += u"\\t"; break;
      case u'\b': out += u"\\b"; break;
      case u'\r': out += u"\\r"; break;
      case u'\n': out += u"\\n"; break;
      case 0x2028: out += u"\\u2028"; break;
      case 0x2029: out += u"\\u2029"; break;
      // "<" as an escape: a literal never closes the script element of a page it stands in.
      case u'<': out += u"\\x3C"; break;
      default:
        if (c < 0x20) {
          out += HexEscape(u"\\x", c, 2);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
          // A lone half of a surrogate pair has no UTF-8 form: written as an escape it keeps its value.
          const bool high = c <= 0xDBFF;
          const bool paired = high ? i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF
                                   : i > 0 && S[i - 1] >= 0xD800 && S[i - 1] <= 0xDBFF;
          if (paired)
            out += c;
          else
            out += HexEscape(u"\\u", c, 4);
        } else {
          out += c;
        }
    }
  }
  return out;
}

String JScriptName(StringView Name) {
  const String lower = LowerName(Name);
  return IsJScriptReserved(lower) ? u"x" + lower : lower;
}

// A routine keeps the case it was declared with; one named like a JavaScript word gets an "x" in front.
static String JScriptRoutineName(const String& Name) { return IsJScriptReserved(Name) ? u"x" + Name : Name; }

String JScriptFloat(double V) { return NumberText(V, 8); }

// ---- Expressions ---------------------------------------------------------------------------------------------------

String TScriptExpression::AsJScript(const String& Offset, const String& AssignExp) const {
  TInfixStack stack;
  const size_t last = FItems.size() - 1;
  for (size_t i = 0; i < FItems.size(); ++i) {
    const TExItem& it = FItems[i];
    switch (it.ItemType) {
      case xtString:
        stack.push_back({eoNot, it.StringValue ? u"'" + JScriptEscape(*it.StringValue) + u"'" : String(u"''")});
        break;
      case xtInteger: stack.push_back({eoNot, IntToStr(it.IntValue)}); break;
      case xtInt64: stack.push_back({eoNot, IntToStr(it.Int64Value)}); break;
      case xtFloat: stack.push_back({eoNot, JScriptFloat(it.FloatValue)}); break;
      case xtBoolean: stack.push_back({eoNot, it.BoolValue ? u"true" : u"false"}); break;
      case xtVar: stack.push_back({eoNot, JScriptName(it.Variable ? it.Variable->Name : String())}); break;
      case xtClass: stack.push_back({eoNot, it.ScriptClass ? LowerName(it.ScriptClass->Name) : String()}); break;
      case xtProcRef:
        if (it.SF)
          stack.push_back({eoNot, it.IsAnonymous ? it.SF->AsJScript(false) : JScriptRoutineName(it.SF->Name())});
        break;
      case xtStatement: stack.push_back({eoNot, it.Statement->AsJScript(Offset, String())}); break;
      case xtFunction: {
        const TExCall& c = *it.Call;
        const Integer n = std::max(it.ParamCount, 0);
        if (static_cast<size_t>(n) > stack.size()) Refuse(u"Infix stack is empty");
        String args;
        const size_t from = stack.size() - static_cast<size_t>(n);
        for (size_t k = from; k < stack.size(); ++k) {
          if (k > from) args += u", ";
          args += stack[k].Expression;
        }
        stack.resize(stack.size() - static_cast<size_t>(n));
        if (i == last && !AssignExp.empty()) args += (n > 0 ? u", " : u"") + AssignExp;
        String call;
        if (it.FuncType == ftFunction) {
          const bool array = c.Func ? c.Func->FunName == u"_createarray" : LowerName(c.MethodName) == u"_createarray";
          if (array)
            call = u"[" + args + u"]";
          else
            call = JScriptRoutineName(c.Func ? c.Func->Name() : c.MethodName) + u"(" + args + u")";
        } else if (c.MethodName == u"[") {
          // Indexing reads as indexing.
          call = u"[" + args + u"]";
        } else {
          call = c.MethodName + u"(" + args + u")";
        }
        if (it.FuncType != ftFunction) {
          if (c.ScriptClass) {
            // A class-qualified call: the class item before it was emptied into this one.
            call = LowerName(c.ScriptClass->Name) + u"." + call;
          } else {
            const TInfixItem obj = PopInfix(stack);
            call = obj.Expression + (c.MethodName == u"[" ? u"" : u".") + call;
          }
        }
        stack.push_back({eoNot, std::move(call)});
        break;
      }
      case xtOperation: {
        const TExOperation op = it.Operation;
        if (op == eoRef) Refuse(u"Pointer reference is not supported in JS");
        if (op == eoAddress) Refuse(u"Object is not supported in JS");
        if (op == eoNot || op == eoUnarMinus || op == eoIndex) {
          const TInfixItem x = PopInfix(stack);
          String t = Operand(x, op, false);
          // A negative literal under a minus: "--7" would read as a decrement.
          if (op == eoUnarMinus && t.starts_with(u'-')) t = u"(" + t + u")";
          stack.push_back({op, op == eoNot ? u"!" + t : op == eoUnarMinus ? u" -" + t : u"[" + t + u"]"});
        } else {
          const TInfixItem r = PopInfix(stack);
          const TInfixItem l = PopInfix(stack);
          stack.push_back({op, BinaryText(op, l, r)});
        }
        break;
      }
      default: break;
    }
  }
  return PopInfix(stack).Expression;
}

String TScriptExpression::AsString() const {
  String out;
  for (const TExItem& it : FItems) {
    switch (it.ItemType) {
      case xtOperation: out += EnumName(it.Operation) + u" "; break;
      case xtString:
        if (it.StringValue) out += *it.StringValue;
        out += u" ";
        break;
      case xtInteger: out += IntToStr(it.IntValue) + u" "; break;
      case xtInt64: out += IntToStr(it.Int64Value) + u" "; break;
      case xtFloat: out += Variant(it.FloatValue).AsString() + u" "; break;
      case xtBoolean: out += it.BoolValue ? u"-1 " : u"0 "; break;
      default: break;
    }
  }
  return out;
}

// ---- Statements ----------------------------------------------------------------------------------------------------

namespace {

// A child statement's text without the line break a sequence ends with (its container writes its own).
String Child(const TScriptStatement* S, const String& O, const String& R) {
  if (!S) return String();
  String t = S->AsJScript(O, R);
  if (t.ends_with(kBreak)) t.resize(t.size() - kBreak.size());
  return t;
}

// A nested block: opened on the current line, its statements one level deeper, closed on a line of its own.
String Block(const TScriptStatement* S, const String& O, const String& R) {
  return kBreak + O + u"  " + Child(S, O + u"  ", R) + kBreak + O;
}

String Expr(const TScriptExpressionPtr& E, const String& O) { return E ? E->AsJScript(O, String()) : String(); }

// The try statement whose except part holds S, or nullptr.
const TTryExceptStatement* EnclosingHandler(const TScriptStatement* S) {
  for (const TScriptStatement *child = S, *p = S->fParent; p; child = p, p = p->fParent)
    if (const auto* t = dynamic_cast<const TTryExceptStatement*>(p))
      if (!t->IsFinally && child == t->StExcept.get()) return t;
  return nullptr;
}

String CatchName(const TTryExceptStatement& T) { return T.ExceptVar ? JScriptName(T.ExceptVar->Name) : u"_e"; }

String AssignText(const TAssignStatement& S, const String& O) {
  const TScriptExpression& left = *S.Left;
  if (!S.Right) return left.AsJScript(O, String()) + u";";
  const std::vector<TExItem>& items = left.Items();
  const bool call = !items.empty() && items.back().ItemType == xtFunction;
  const Integer args = call ? items.back().ParamCount : 0;
  const String right = S.Right->AsJScript(O, String());
  if (call && args > 0) return left.AsJScript(O, S.Right->AsJScript(String(), String())) + u";";
  String target = left.AsJScript(O, String());
  if (call) {
    // A property read written as a call: its "()" goes.
    while (!target.empty() && target.back() == u' ') target.pop_back();
    if (target.size() >= 2 && target.ends_with(u"()")) target.resize(target.size() - 2);
  }
  static const char16_t* const kOps[] = {u" = ", u" += ", u" -= ", u" *= ", u" /= "};
  const Integer op = S.Operation >= eoNone && S.Operation <= eoDiv ? S.Operation : eoNone;
  return target + kOps[op] + right + u";";
}

String ForText(const TForStatement& S, const String& O, const String& R) {
  const String name = JScriptName(S.LoopVar ? S.LoopVar->Name : String());
  if (S.IsIn)
    return u"for (var " + name + u" in " + Expr(S.FromValue, O) + u") {" + Block(S.Loop.get(), O, R) + u"};";
  const String start = S.FromValue ? Expr(S.FromValue, O) : IntToStr(S.ConstFromValue);
  const String end = Expr(S.ToValue, O);
  const String head = S.IsDownto ? u"for (var " + name + u"=" + start + u"; " + name + u" >= " + end + u";" +
                                       name + u"--)"
                                 : u"for (var " + name + u"=" + start + u"; " + name + u" <= " + end + u";" +
                                       name + u"++)";
  return head + u"{" + Block(S.Loop.get(), O, R) + u"};";
}

String CaseText(const TCaseStatement& S, const String& O, const String& R) {
  String out = u"switch (" + Expr(S.Selector, O) + u"){";
  for (const TCaseStatement::TEntry& e : S.Cases) {
    for (const TScriptExpressionPtr& label : e.Labels) out += kBreak + O + u"  case " + Expr(label, O) + u":";
    if (e.Statement) out += kBreak + O + u"    " + Child(e.Statement.get(), O + u"    ", R);
    out += kBreak + O + u"    break;";
  }
  if (S.ElseItem) out += kBreak + O + u"  default: " + Child(S.ElseItem.get(), O + u"    ", R);
  return out + kBreak + O + u"};";
}

String TryText(const TTryExceptStatement& S, const String& O, const String& R) {
  String out = u"try {" + Block(S.StTry.get(), O, R) + u"}";
  if (S.IsFinally) return out + u" finally {" + Block(S.StExcept.get(), O, R) + u"}";
  return out + u" catch(" + CatchName(S) + u"){" + Block(S.StExcept.get(), O, R) + u"}";
}

String RaiseText(const TRaiseStatement& S, const String& O, const String& R) {
  if (S.Ex && !S.Ex->Empty()) return u"throw " + S.Ex->AsJScript(O, String()) + u";";
  // A bare raise passes the handled exception on; outside a handler it ends the routine quietly.
  if (const TTryExceptStatement* t = EnclosingHandler(&S)) return u"throw " + CatchName(*t) + u";";
  return u"return " + R + u";";
}

}  // namespace

String TScriptStatement::AsJScript(const String& O, const String& R) const {
  if (const auto* s = dynamic_cast<const TScriptStatementSequence*>(this)) {
    String out;
    for (size_t i = 0; i < s->List.size(); ++i) {
      if (i > 0) out += O;
      out += s->List[i]->AsJScript(O, R) + kBreak;
    }
    return out;
  }
  if (const auto* s = dynamic_cast<const TAssignStatement*>(this)) return AssignText(*s, O);
  if (const auto* s = dynamic_cast<const TIfStatement*>(this)) {
    String out = u"if (" + Expr(s->Condition, O) + u") {" + Block(s->StThen.get(), O, R) + u"}";
    if (s->StElse) out += u" else {" + Block(s->StElse.get(), O, R) + u"}";
    return out + u";";
  }
  if (const auto* s = dynamic_cast<const TForStatement*>(this)) return ForText(*s, O, R);
  if (const auto* s = dynamic_cast<const TWhileStatement*>(this))
    return u"while(" + Expr(s->Condition, O) + u"){" + Block(s->Loop.get(), O, R) + u"};";
  if (const auto* s = dynamic_cast<const TRepeatStatement*>(this))
    return u"do {" + Block(s->Loop.get(), O, R) + u"} while(!(" + Expr(s->Condition, O) + u"));";
  if (const auto* s = dynamic_cast<const TCaseStatement*>(this)) return CaseText(*s, O, R);
  if (const auto* s = dynamic_cast<const TFlowControlStatement*>(this)) {
    switch (s->Kind) {
      case erBreak: return u"break;";
      case erContinue: return u"continue;";
      default: return u"return " + (s->ExitExp ? Expr(s->ExitExp, O) : R) + u";";
    }
  }
  if (const auto* s = dynamic_cast<const TRaiseStatement*>(this)) return RaiseText(*s, O, R);
  if (const auto* s = dynamic_cast<const TTryExceptStatement*>(this)) return TryText(*s, O, R);
  if (const auto* s = dynamic_cast<const TTernaryStatement*>(this))
    return u"( " + Expr(s->Condition, O) + u" ? " + Expr(s->StThen, O) + u" : " + Expr(s->StElse, O) + u")";
  if (dynamic_cast<const TExCaseStatement*>(this)) Refuse(u"Inline case statement cannot be translated into JavaScript");
  return String();
}

// ---- Routines and the program --------------------------------------------------------------------------------------

String TScriptFunc::AsJScript(bool BodyOnly) const {
  String out;
  if (!BodyOnly) {
    out = u"function " + JScriptRoutineName(fName) + u"(";
    for (Integer i = 0; i < ParamCount && i < MaxScriptParams; ++i) {
      if (i > 0) out += u", ";
      // Written as the body names them.
      out += JScriptName(Params[i].Name);
    }
    out += u"){" + kBreak + u"  ";
  }
  const Integer first = std::max(ParamCount, 0) + (ResultType != 0 ? 1 : 0);
  const Integer count = LocalVars ? LocalVars->Count() : 0;
  for (Integer i = first; i < count; ++i) {
    const TExVariable* v = LocalVars->GetVar(i);
    out += u"var " + JScriptName(v->Name);
    const Variant init = static_cast<size_t>(i) < LocalVarsValues.size() ? LocalVarsValues[static_cast<size_t>(i)]
                                                                          : Variant();
    if (!init.IsEmptyOrNull()) {
      const Integer t = v->fDataType;
      try {
        if (t == 2 || t == 3 || (t >= 16 && t <= 20))
          out += u" = " + IntToStr(init.AsInt64());
        else if (t >= 4 && t <= 6)
          out += u" = " + NumberText(init.AsDouble(), 6);
        else if (t == varUString || t == varString || t == varOleStr)
          out += u" = '" + JScriptEscape(init.AsString()) + u"'";
      } catch (const Exception&) {
        // An initial value that does not convert to the declared type is left out.
      }
    }
    out += u";" + kBreak + u"  ";
  }
  if (ResultType != 0) out += u"var result;" + kBreak + u"  ";
  out += fBody ? fBody->AsJScript(u"  ", ResultType != 0 ? u"result" : u"") : String();
  if (ResultType != 0) out += u"  return result;" + kBreak;
  if (!BodyOnly) out += u"}";
  return out;
}

String THtScriptParser::AsJScript() {
  String out;
  std::unordered_set<const TScriptFunc*> done;
  for (const TScriptFunc* f : FLocalProcList) {
    // The named routines of the program, in the order they were written; anonymous ones are written where they
    // stand.
    if (f->IsExternal || f->Name().empty() || !done.insert(f).second) continue;
    out += f->AsJScript(false) + kBreak + kBreak;
  }
  if (Tree) out += Tree->AsJScript(String(), String());
  return out;
}

}  // namespace ht
