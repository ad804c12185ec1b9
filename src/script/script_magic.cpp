// The built-ins that work on the evaluator's run stack directly: they change script variables, take any number or
// type of arguments, or need the engine.
#include "markup/node.h"
#include "markup/node_list.h"
#include "platform/rtl/object.h"
#include "platform/rtl/strings.h"
#include "script/script_classes.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_library.h"
#include "script/script_values.h"

namespace ht {

namespace {

// The arguments of one call, in call order.
class TMagicArgs {
 public:
  TMagicArgs(THtScriptParser* Sender, TScriptStack& Params, Integer StackTop, Integer Count)
      : S(Sender), P(Params), Top(StackTop), N(Count) {}
  TExVariable* Var(Integer i) const { return P[static_cast<size_t>(Top - N + 1 + i)]; }
  Variant Value(Integer i) const { return Var(i)->Value(); }
  // A fixed-count built-in given fewer arguments than it reads (named as the script called it).
  void Require(Integer Count) const {
    if (N < Count) S->RuntimeErrorFmt(u"Parameter count mismatch for function %s", {S->DebugStack.back()->Name()});
  }
  // The argument must be a script variable (not a computed value).
  TExVariable* Target(Integer i, StringView Procedure) const {
    TExVariable* v = Var(i);
    if (v->IsTemp()) S->RuntimeErrorFmt(u"Variable required for %s procedure", {Procedure});
    return v;
  }
  THtScriptParser* S;
  TScriptStack& P;
  Integer Top, N;
};

bool IsStringKind(const Variant& v) { return v.IsString(); }

void MagicHigh(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) {
  TMagicArgs a(S, P, Top, N);
  a.Require(1);
  const Variant v = a.Value(0);
  if (v.IsArray()) {
    Res = Variant(v.ArrayHigh());
  } else if (v.VType() == varInteger) {
    // High(integer): the argument is the type's code.
    switch (v.VInteger()) {
      case varSmallint: Res = Variant(Integer{32767}); break;
      case varInteger: Res = Variant(Integer{2147483647}); break;
      case varByte: Res = Variant(Integer{255}); break;
      case varWord: Res = Variant(Integer{65535}); break;
      case varLongWord: Res = Variant::FromLongWord(4294967295u); break;
      case varInt64: Res = Variant(Int64{INT64_MAX}); break;
      case varUInt64: Res = Variant::FromUInt64(UINT64_MAX); break;
      default: break;
    }
  } else if (IsStringKind(v)) {
    Res = Variant(static_cast<Integer>(v.StrView().size()));
  } else {
    Res = Variant(-1);
  }
}

void MagicLength(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) {
  TMagicArgs a(S, P, Top, N);
  a.Require(1);
  const Variant v = a.Value(0);
  if (v.IsArray())
    Res = Variant(v.ArrayCount());
  else if (IsStringKind(v))
    Res = Variant(static_cast<Integer>(v.StrView().size()));
  else
    Res = Variant(-1);
}

void MagicIif(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) {
  TMagicArgs a(S, P, Top, N);
  a.Require(3);
  Res = a.Value(0).AsBoolean() ? a.Value(1) : a.Value(2);
}

void MagicDecode(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) {
  TMagicArgs a(S, P, Top, N);
  a.Require(1);
  const Variant v = a.Value(0);
  for (Integer i = 1; i + 1 < N; i += 2)
    if (VarSameValue(a.Value(i), v)) {
      Res = a.Value(i + 1);
      return;
    }
  Res = N % 2 == 0 ? a.Value(N - 1) : Variant::Null();
}

void MagicDelete(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) {
  (void)Res;
  TMagicArgs a(S, P, Top, N);
  a.Require(3);
  TExVariable* s = a.Target(0, u"Delete");
  String text = s->Value().AsString();
  Delete(text, a.Value(1).AsInteger(), a.Value(2).AsInteger());
  s->SetValue(Variant(text));
}

void MagicInsert(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) {
  (void)Res;
  TMagicArgs a(S, P, Top, N);
  a.Require(3);
  TExVariable* dest = a.Target(1, u"Insert");
  String text = dest->Value().AsString();
  Insert(a.Value(0).AsString(), text, a.Value(2).AsInteger());
  dest->SetValue(Variant(text));
}

// The new value of Inc as its result: an integer for numbers, the value itself otherwise.
Variant IncResult(const Variant& v) { return v.IsNumeric() || v.VType() == varBoolean ? Variant(v.AsInteger()) : v; }

void MagicInc(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) {
  TMagicArgs a(S, P, Top, N);
  a.Require(1);
  TExVariable* x = a.Target(0, u"Inc");
  x->RunGetHook();
  Variant& v = x->FValue;
  if (N < 2) {
    if (v.VType() == varInteger)
      v.SetInteger(static_cast<Integer>(static_cast<uint32_t>(v.VInteger()) + 1u));
    else
      v.SetInteger(static_cast<Integer>(static_cast<uint32_t>(v.AsInteger()) + 1u));
  } else {
    const Variant d = a.Value(1);
    if (v.VType() == varInteger)
      v.SetInteger(static_cast<Integer>(static_cast<uint32_t>(v.VInteger()) + static_cast<uint32_t>(d.AsInteger())));
    else if (v.VType() == varInt64)
      v.SetInt64(static_cast<Int64>(static_cast<uint64_t>(v.VInt64()) + static_cast<uint64_t>(Int64{d.AsInteger()})));
    else
      VarAddInPlace(v, d);
  }
  x->RunSetHook();
  Res = IncResult(v);
}

void MagicDec(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) {
  TMagicArgs a(S, P, Top, N);
  a.Require(1);
  TExVariable* x = a.Target(0, u"Dec");
  Variant v = x->Value();
  VarSubInPlace(v, N < 2 ? Variant(1) : a.Value(1));
  x->SetValue(v);
  Res = x->FValue;
}

void MagicAssigned(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) {
  TMagicArgs a(S, P, Top, N);
  a.Require(1);
  const Variant v = a.Value(0);
  if (v.VType() == varInteger)
    Res = Variant(v.VInteger() != 0);
  else if (v.VType() == varObject)
    Res = Variant(v.VObject() != nullptr);  // a handle whose object died is not assigned
  else if (v.VType() == varAny)
    Res = Variant(v.VBits() != 0);
  else
    Res = Variant(!v.IsEmptyOrNull());
}

void MagicInRange(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) {
  TMagicArgs a(S, P, Top, N);
  a.Require(3);
  const Variant v = a.Value(0);
  const TVariantRelationship lo = VarCompareValue(v, a.Value(1));
  if (lo != vrGreaterThan && lo != vrEqual) {
    Res = Variant(false);
    return;
  }
  const TVariantRelationship hi = VarCompareValue(v, a.Value(2));
  Res = Variant(hi == vrLessThan || hi == vrEqual);
}

bool IsSmallIntegerKind(const Variant& v) {
  const Word t = v.VType();
  return t == varSmallint || t == varInteger || t == varWord || t == varLongWord;
}

void MaxMin(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res, bool Max) {
  TMagicArgs a(S, P, Top, N);
  a.Require(2);
  const Variant x = a.Value(0), y = a.Value(1);
  if (IsSmallIntegerKind(x) && IsSmallIntegerKind(y)) {
    const Int64 i = x.AsInt64(), j = y.AsInt64();
    Res = Variant(static_cast<Integer>(Max ? std::max(i, j) : std::min(i, j)));
    return;
  }
  const TVariantRelationship r = VarCompareValue(x, y);
  Res = (Max ? r == vrGreaterThan : r == vrLessThan) ? x : y;
}
void MagicMax(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) { MaxMin(S, P, Top, N, Res, true); }
void MagicMin(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) { MaxMin(S, P, Top, N, Res, false); }

void MagicStrIn(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) {
  TMagicArgs a(S, P, Top, N);
  a.Require(1);
  const Variant s = a.Value(0);
  for (Integer i = 1; i < N; ++i)
    if (VarSameValue(a.Value(i), s)) {
      Res = Variant(true);
      return;
    }
  Res = Variant(false);
}

// Format(Fmt, [a, b]) or Format(Fmt, a): the arguments are the array's elements, or the one value.
void MagicFormat(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) {
  TMagicArgs a(S, P, Top, N);
  a.Require(1);
  std::vector<Variant> args;
  if (N >= 2) {
    const Variant v = a.Value(1);
    if (v.IsArray())
      args.assign(v.ArrayData(), v.ArrayData() + v.ArrayCount());
    else
      args.push_back(v);
  }
  Res = Variant(FormatValues(a.Value(0).AsString(), args));
}

void MagicExceptionMessage(THtScriptParser* S, TScriptStack&, Integer, Integer, Variant& Res) {
  Res = Variant(S->CurrentException);
}

void MagicEval(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) {
  TMagicArgs a(S, P, Top, N);
  a.Require(1);
  Res = S->Evaluate(a.Value(0).AsString());
}

void MagicSetLength(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) {
  (void)Res;
  TMagicArgs a(S, P, Top, N);
  a.Require(2);
  TExVariable* x = a.Var(0);
  const Integer length = std::max(0, a.Value(1).AsInteger());
  x->RunGetHook();
  Variant& v = x->FValue;
  if (v.IsArray()) {
    // In place, without hooks; new elements are zero.
    v.ArrayResize(length);
  } else if (x->DataType() & varArray) {
    const Word element = static_cast<Word>(x->DataType() & varTypeMask);
    const bool text = element == varOleStr || element == varString || element == varUString;
    x->SetValue(Variant::CreateArray(length, text ? varVariant : element));
  } else if (v.IsString()) {
    if (v.VType() == varOleStr) v = Variant(v.AsString());
    v.SetStringLength(length);
  } else {
    S->RuntimeError(u"SetLength works for string or array variables only");
  }
}

}  // namespace

void MagicMakeArray(THtScriptParser*, TScriptStack& Params, Integer StackTop, Integer ParamCount, Variant& Res) {
  Variant a = Variant::CreateArray(ParamCount, varVariant);
  Variant* items = a.MutableArrayData();
  const Integer first = StackTop - ParamCount + 1;
  for (Integer i = 0; i < ParamCount; ++i) {
    Variant v = Params[static_cast<size_t>(first + i)]->Value();
    if (v.VType() == varObject) {
      // An object goes in as its handle (never its address), which object slots accept while it lives.
      items[i] = Variant(static_cast<Int64>(v.VBits()));
    } else if (v.VType() == varRange) {
      // A range becomes the pair [low, high].
      Variant pair = Variant::CreateArray(2, varVariant);
      Variant* bounds = pair.MutableArrayData();
      bounds[0] = Variant(static_cast<Int64>(v.RangeLow()));
      bounds[1] = Variant(static_cast<Int64>(v.RangeHigh()));
      items[i] = std::move(pair);
    } else {
      items[i] = std::move(v);
    }
  }
  Res = std::move(a);
}

namespace {

// ReleaseObject(Object): the engine lets the object go to the host, which frees it from now on (the result is the
// object itself). An object the engine does not own is left as it is.
void MagicReleaseObject(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) {
  if (N < 1) S->RuntimeErrorFmt(u"Parameter count mismatch for function %s", {u"ReleaseObject"});
  const Variant v = P[static_cast<size_t>(Top)]->Value();
  // Where an object is expected, integers stand for handles (nil is one): only a live one reaches an object.
  if (TObject* obj = VariantToObjectOrNil(v)) S->HandOverObject(obj);
  Res = v;
}

// $(Query) or $(Node, Query): the nodes the query selects below the context node (the document's, unless one is
// given), or, when the query is a node itself, a list of just that node. The list belongs to the engine; it holds
// its nodes without owning them. A node of a kind that answers no queries gives an empty list.
void MagicJQuery(THtScriptParser* S, TScriptStack& P, Integer Top, Integer N, Variant& Res) {
  TMagicArgs a(S, P, Top, N);
  if (N < 1) S->RuntimeErrorFmt(u"Parameter count mismatch for function %s", {u"$"});
  const Variant query = a.Value(N - 1);
  THtmlNode* context = nullptr;
  if (N >= 2) {
    context = As<THtmlNode>(VariantToObject(a.Value(N - 2)));
  } else {
    TExVariable* doc = S->FindVariable(u"document", false);
    TObject* obj = doc ? VariantToObjectOrNil(doc->Value()) : nullptr;
    if (!obj) S->RuntimeError(u"JQuery $() function is available only inside HTML document");
    context = As<THtmlNode>(obj);
  }
  // The script keeps the list as long as it likes while the document changes: it holds its nodes by handle.
  auto held = std::make_unique<THtScriptNodeList>();
  TObject* asked = query.VType() == varObject ? VariantToObject(query) : nullptr;
  if (asked && Is<THtNode>(asked)) {
    held->AddLive(static_cast<THtNode*>(asked));
  } else if (std::unique_ptr<THtNodeList> found = context->GetJQueryList(query.AsString(), false)) {
    held->AddNodes(*found);
  }
  Res = ObjectToVariant(S->CreateObject(held.release()));
}

}  // namespace

void THtScriptGlobal::RegisterMagicFunctions() {
  const struct {
    const char16_t* Name;
    TMagicFunc Func;
    Integer Count;
    Word Result;
    const char16_t* Declaration;
  } table[] = {
      {u"makearray", MagicMakeArray, -1, varArray, u"function MakeArray(item1, ..itemN): array"},
      {u"releaseobject", MagicReleaseObject, -1, 0, u"function ReleaseObject(Object: TObject)"},
      {u"jquery", MagicJQuery, -1, varObject, u"function JQuery([Node: THtmlNode,] Query: string): THtNodeList"},
      {u"high", MagicHigh, 1, varInteger, u"function High(Value): integer"},
      {u"length", MagicLength, 1, varInteger, u"function Length(Variable: array or string): integer"},
      {u"Iif", MagicIif, 3, varVariant, u"function Iif(Condition: boolean; ValueYes, ValueNo): variant"},
      {u"IfThen", MagicIif, 3, varVariant, u"function IfThen(Condition: boolean; ValueYes, ValueNo): variant"},
      {u"Decode", MagicDecode, -1, varVariant, u"function Decode(Value1, Result1, [ValueN, ResultN,] [Result]): variant"},
      {u"Delete", MagicDelete, 3, 0, u"procedure Delete(var s: string; Start, Count: integer)"},
      {u"Insert", MagicInsert, 3, 0, u"procedure Insert(Source: string; var Dest: sttring; Index: integer)"},
      {u"Inc", MagicInc, -1, varInteger, u"function Inc(var X): integer"},
      {u"Dec", MagicDec, -1, varInteger, u"function Dec(var X): integer"},
      {u"Assigned", MagicAssigned, 1, varBoolean, u"function Assigned(X): boolean"},
      {u"InRange", MagicInRange, 3, varBoolean, u"function InRange(Value, MinMax: integer): boolean"},
      {u"Max", MagicMax, 2, varVariant, u"function Max(A, B: variant): variant"},
      {u"Min", MagicMin, 2, varVariant, u"function Min(A, B: variant): variant"},
      {u"StrIn", MagicStrIn, -1, varBoolean, u"function StrIn(s: string; a1, .. aN: string): boolean"},
      {u"Format", MagicFormat, 2, varUString, u"function Format(AFormat: string; Values: array of variant]): string"},
      {u"ExceptionMessage", MagicExceptionMessage, 0, varUString, u"function ExceptionMessage: string"},
      {u"Eval", MagicEval, 1, varVariant, u"function Eval(Expression: string): variant"},
      {u"SetLength", MagicSetLength, 2, 0, u"procedure SetLength(a: array or string; NewLength: integer)"},
  };
  for (const auto& m : table) RegisterMagicFunc(m.Name, m.Func, m.Count, m.Declaration)->ResultType = m.Result;
  RegisterAsyncFunctions(this);
}

}  // namespace ht

namespace ht {

void MagicFreeAndNil(THtScriptParser* Sender, TScriptStack& Params, Integer StackTop, Integer, Variant&) {
  TExVariable* v = Params[static_cast<size_t>(StackTop)];
  TObject* obj = VariantToObjectOrNil(v->Value());
  if (obj) Sender->FreeScriptObject(obj);
  if (!v->IsTemp()) v->SetNull();
}

}  // namespace ht
