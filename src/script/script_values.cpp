/*
 * Stores script values under names, converts them to a declared type on assignment, and finds them
 * again without regard to case. Lookups compare hashes of folded names in a small table and use a
 * map of folded names in a larger one; both return the first variable added under a name. Object
 * helpers turn a value back into a native object or raise a script error, and the last part
 * renders a value as text of limited depth and length.
 */
#include "script/script_values.h"

#include "base/text_routines.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/object.h"
#include "platform/rtl/object_handles.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_tables.h"

namespace ht {

namespace {
// Being noreturn, it can end a function that returns a value, as in VariantIsAssignedObject.
[[noreturn]] void ValueError(StringView Msg) { throw EHtScriptException(String(Msg)); }

bool IsAsciiLowerName(StringView s) {
  for (Char c : s)
    if (c >= 0x80 || (c >= u'A' && c <= u'Z')) return false;
  return true;
}
}  // namespace

// Names already in lower-case ASCII are returned as they are, and other ASCII names need one pass
// over s. A single character from 0x80 up discards that pass and folds again from Name.
String ScriptFoldName(StringView Name) {
  String s(Name);
  if (IsAsciiLowerName(Name)) return s;
  bool ascii = true;
  for (Char& c : s) {
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
    if (c >= 0x80) ascii = false;
  }
  if (ascii) return s;
  // Folded as the run-time layer's case-insensitive comparison folds (lower of upper), so that two names it calls
  // the same fold to the same key.
  String out;
  out.reserve(Name.size());
  for (size_t i = 0; i < Name.size(); ++i) {
    char32_t cp = Name[i];
    if (IsHighSurrogate(Name[i]) && i + 1 < Name.size() && IsLowSurrogate(Name[i + 1])) {
      // Joins a surrogate pair into one code point: D801 DC00 gives 0x10000 + (1 << 10) + 0 =
      // 0x10400. An unpaired surrogate keeps its own value.
      cp = 0x10000 + ((static_cast<char32_t>(Name[i]) - 0xD800) << 10) + (Name[i + 1] - 0xDC00);
      ++i;
    }
    AppendCodePoint(out, UnicodeLower(UnicodeUpper(cp)));
  }
  return out;
}

Cardinal ScriptNameHash(StringView Name) {
  // Both branches hash the folded form, so "Count" and "count" get the same hash; the first merely
  // saves building a string.
  return IsAsciiLowerName(Name) ? StrCRC32(Name) : StrCRC32(ScriptFoldName(Name));
}

// ---- TExVariable -------------------------------------------------------------------------------------------------

void TExVariable::SetValue(const Variant& V) {
  // Each branch finishes its conversion before FValue is replaced, and the hook runs last, so the
  // host sees the converted value. Type 0, meaning undeclared, falls to the default branch and is
  // stored unchanged.
  switch (fDataType) {
    case varOleStr:
    case varUString:
    case varString:
      // Empty and Null store the empty string; wide strings are kept as the engine's ordinary string.
      if (V.IsEmptyOrNull())
        FValue.SetString(u"");
      else if (fDataType == varString)
        FValue = V.AsType(varString);
      else if (V.VType() == varUString)
        FValue = V;
      else
        FValue.SetString(V.AsString());
      break;
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
      FValue = V.AsType(static_cast<Word>(fDataType));
      break;
    default:
      FValue = V;
      break;
  }
  RunSetHook();
}

TObject* TExVariable::GetAsObject() {
  // The hook comes before the checks, so a value that the host supplies in it is the one examined.
  RunGetHook();
  const Word t = FValue.VType();
  if (t != varObject && t != varInteger && t != varInt64) ValueError(u"Object instance expected");
  TObject* obj = ObjectOfPayload(FValue);
  if (!obj) ValueError(ScriptFormat(u"Object %s is null", {Name}));
  return obj;
}

void TExVariable::SetAsObject(TObject* Value) {
  SetValue(ObjectToVariant(Value));
  // Cleared only after SetValue succeeds; the write hook inside that call still sees the earlier
  // flag.
  IsRecord = false;
}

String TExVariable::DataTypeAsString() const {
  if (fDataType == varObject && fDataClass) return fDataClass->Declaration;
  return VarTypeText(fDataType);
}

// ---- TExVariables ------------------------------------------------------------------------------------------------

TExVariables::~TExVariables() {
  for (TExVariable* v : FList) delete v;
}

TExVariable* TExVariables::GetVar(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(u"Variable index out of bound");
  return FList[static_cast<size_t>(Index)];
}

TExVariable* TExVariables::GetVariable(StringView Name, bool Add) {
  // Up to 24 variables are scanned; from the 25th on, the first lookup builds the index and
  // AddLocalVariable keeps it current. Name must not change once a variable is in the table, since
  // NameHash and the index key are computed from it only once.
  if (FList.size() > kIndexFrom) {
    if (FIndex.empty()) RebuildIndex();
    const auto it = FIndex.find(ScriptFoldName(Name));
    if (it != FIndex.end()) return it->second;
  } else {
    const Cardinal hash = ScriptNameHash(Name);
    // The hash rejects most names cheaply; the name comparison after it is still needed because
    // different names can share a CRC.
    for (TExVariable* v : FList)
      if (v->NameHash == hash && (v->Name == Name || AnsiSameText(v->Name, Name))) return v;
  }
  return Add ? AddVariable(Name) : nullptr;
}

void TExVariables::RebuildIndex() {
  FIndex.clear();
  // Since emplace does not overwrite, walking the list in order leaves the earliest variable under
  // each key, matching what the scan finds.
  for (TExVariable* v : FList) FIndex.emplace(ScriptFoldName(v->Name), v);
}

TExVariable* TExVariables::AddLocalVariable(StringView Name, Integer DataType) {
  auto v = std::make_unique<TExVariable>(String(Name));
  v->NameHash = ScriptNameHash(Name);
  v->fDataType = DataType;
  // These two string types start as an empty string; variables of other types keep the default
  // Variant until their first assignment.
  if (DataType == varString || DataType == varUString) v->FValue.SetString(u"");
  // Capacity grows by half, at least by four.
  if (FList.size() == FList.capacity()) FList.reserve(FList.size() + std::max<size_t>(4, FList.size() / 2));
  // The unique_ptr still owns the variable here, so it is freed if growing the list throws;
  // ownership passes to FList only after the push.
  FList.push_back(v.get());
  TExVariable* added = v.release();
  // The index keeps the first variable of a name: a later one of the same name is never found.
  if (!FIndex.empty()) FIndex.emplace(ScriptFoldName(Name), added);
  return added;
}

TExVariable* TExVariables::AddVariable(StringView Name) {
  TExVariable* v = AddLocalVariable(Name, 0);
  if (fScript) {
    // These point at the engine's own hook fields, so the engine must outlive any use of the
    // variable. Without an engine both stay null and no hook runs.
    v->fOnGetVar = &fScript->fOnGetVar;
    v->fOnSetVar = &fScript->fOnSetVar;
  }
  return v;
}

// ---- Object values -----------------------------------------------------------------------------------------------

Variant ObjectToVariant(TObject* Obj) { return Variant::FromObject(Obj); }

// An object value, an Integer or an Int64 stands for an object only as a live handle: a forged number, or a copy
// of a handle whose object died, reads as nil.
TObject* ObjectOfPayload(const Variant& V) noexcept {
  if (V.VType() == varObject) return V.VObject();
  if (V.VType() == varInt64) return HandleToObject(V.VInt64());
  return nullptr;
}

TObject* VariantToObject(const Variant& V) {
  const Word t = V.VType();
  if (t != varObject && t != varInteger && t != varInt64) ValueError(u"Object instance expected");
  TObject* obj = ObjectOfPayload(V);
  if (!obj) ValueError(u"Object is nul");
  return obj;
}

// Unlike VariantToObject, a missing object is no error here, but a value of another kind, such as
// a string, still raises one.
TObject* VariantToObjectOrNil(const Variant& V) {
  const Word t = V.VType();
  if (t == varEmpty || t == varNull) return nullptr;
  if (t != varObject && t != varInteger && t != varInt64) ValueError(u"Object instance expected");
  return ObjectOfPayload(V);
}

bool VariantIsAssignedObject(const Variant& V) {
  if (V.VType() == varObject) return V.VObject() != nullptr;
  // Only Empty counts as unassigned; Null falls through to the error, as does an integer.
  if (V.IsEmpty()) return false;
  ValueError(u"Variant is not of object type");
}

Cardinal VariantToSetBits(const Variant& V) {
  if (!V.IsArray()) ValueError(u"\"Set of\" value expected");
  Cardinal bits = 0;
  // Each element sets one bit: [1, 3] gives 2 | 8 = 10, and an empty array gives 0. The mask keeps
  // the shift within 32 bits, so 33 sets the same bit as 1.
  for (Integer i = 0; i < V.ArrayCount(); ++i) bits |= Cardinal{1} << (static_cast<Cardinal>(V.ArrayGet(i).AsInteger()) & 31);
  return bits;
}

// ---- Value text --------------------------------------------------------------------------------------------------

namespace {
constexpr Integer kTextDepth = 32;
// A soft limit, tested between elements: one long string can still carry the text past it.
constexpr size_t kTextBudget = size_t{1} << 20;

void AppendValueText(String& out, const Variant& V, Integer depth) {
  if (out.size() > kTextBudget) return;
  if (V.IsArray()) {
    // Depth starts at 0, so 32 nested levels are written out and an array at the 33rd becomes
    // "[...]".
    if (depth >= kTextDepth) {
      out += u"[...]";
      return;
    }
    out += u'[';
    for (Integer i = 0; i < V.ArrayCount(); ++i) {
      if (i) out += u", ";
      // The separator is already written, so a cut array ends in ", ...]". Enclosing arrays with
      // elements left stop the same way, and their brackets still close.
      if (out.size() > kTextBudget) {
        out += u"...";
        break;
      }
      AppendValueText(out, V.ArrayGet(i), depth + 1);
    }
    out += u']';
    return;
  }
  switch (V.VType()) {
    case varEmpty:
      // Empty adds no text but keeps its place in an array: Empty followed by 1 reads "[, 1]".
      return;
    case varNull:
      out += u"Null";
      return;
    case varObject:
      if (!V.VObject())
        out += u"nil";
      else
        out += u"(" + V.VObject()->ClassName() + u")";
      return;
    default:
      out += V.AsString();
  }
}
}  // namespace

String ScriptValueText(const Variant& V) {
  String out;
  AppendValueText(out, V, 0);
  return out;
}

}  // namespace ht
