/*
 * Keeps the lookup tables of the script engine: functions grouped by name into overload buckets,
 * class properties, classes and constants. Names are folded with ScriptFoldName before a lookup,
 * so entries have to be stored under folded names too. A TScriptClass carries its own function and
 * property lists, while THtClassList finds classes by name and, through a second map, by native
 * class reference. The two class indexes have to be changed together.
 */
#include "script/script_statements.h"
#include "script/script_tables.h"

#include "platform/rtl/reflection.h"
#include "script/script_exception.h"
#include "script/script_function.h"
#include "script/script_values.h"

namespace ht {

HT_DEFINE_CLASS(TScriptClass)
HT_DEFINE_CLASS(THtProcBucket)
HT_DEFINE_CLASS(THtClassProperty)

TScriptClass::TScriptClass(const String& AName, THtScriptParser* AParser)
    : Methods(std::make_unique<THtProcList>()),
      fParser(AParser),
      Name(ScriptFoldName(AName)),
      Declaration(AName),
      Properties(std::make_unique<THtClassPropertyList>()) {}

TScriptClass::~TScriptClass() = default;

// The bucket owns its functions, so a pointer may sit in one bucket only, and only once.
THtProcBucket::~THtProcBucket() {
  for (TScriptFunc* f : Items) delete f;
}

// ---- THtProcList -------------------------------------------------------------------------------------------------

THtProcList::THtProcList() : FTable(255, true, FieldOffset<&THtProcBucket::Name>) {}

// Overloads keep the order in which they were added, and both searches below return the first
// match in that order.
void THtProcList::AddProc(TScriptFunc* Item) {
  const String key = ScriptFoldName(Item->FunName);
  auto* bucket = static_cast<THtProcBucket*>(FTable.Find(key));
  if (!bucket) {
    bucket = new THtProcBucket(key);
    FTable.AddItem(bucket);
  }
  // A function added twice would be deleted twice by the bucket's destructor.
  for (TScriptFunc* f : bucket->Items)
    if (f == Item) return;
  bucket->Items.push_back(Item);
}

TScriptFunc* THtProcList::FindProc(StringView Name, bool ClassOnly, bool RegisteredOnly) const {
  const auto* bucket = static_cast<const THtProcBucket*>(FTable.Find(ScriptFoldName(Name)));
  if (!bucket) return nullptr;
  for (TScriptFunc* f : bucket->Items) {
    if (RegisteredOnly && f->RttiMethod) continue;
    // With ClassOnly, a function is passed over only if it has an ObjectPtr but no ClassPtr and is
    // not a constructor.
    if (!ClassOnly || f->IsConstructor || f->ClassPtr || !f->ObjectPtr) return f;
  }
  return nullptr;
}

// Takes the first overload that fits, not the closest one, so the order of adding decides between
// several that accept the arguments.
TScriptFunc* THtProcList::FindOverload(StringView Name, const Word* ArgTypes, Integer LastIndex,
                                       bool ClassOnly) const {
  const auto* bucket = static_cast<const THtProcBucket*>(FTable.Find(ScriptFoldName(Name)));
  if (!bucket) return nullptr;
  // LastIndex is the index of the last argument: -1 means a call without arguments, and ArgTypes
  // is then not read.
  const Integer count = LastIndex + 1;
  for (TScriptFunc* f : bucket->Items) {
    if (ClassOnly && !f->IsConstructor && !f->ClassPtr && f->ObjectPtr) continue;
    // Parameters beyond the given arguments are not checked. With LastIndex 1, count is 2, so a
    // function taking 1 to 3 parameters passes here and has its first two types compared.
    if (count < f->MinParamCount || count > f->ParamCount) continue;
    bool fits = true;
    for (Integer i = 0; i < count && fits; ++i) fits = ScriptTypeAccepts(f->Params[i].ParamType, ArgTypes[i]);
    if (fits) return f;
  }
  return nullptr;
}

bool THtProcList::HasName(StringView Name) const { return FTable.Find(ScriptFoldName(Name)) != nullptr; }

// Works on the whole bucket: all overloads of the name go together.
bool THtProcList::RemoveProc(StringView Name) {
  const String key = ScriptFoldName(Name);
  if (!FTable.Find(key)) return false;
  FTable.Remove(key);
  return true;
}

// Appends to List without clearing it. Overloads of a name stay adjacent, but the names come in
// the table's walking order.
void THtProcList::GetAll(std::vector<TScriptFunc*>& List) const {
  Integer pos = 0;
  while (TObject* o = FTable.GetNext(pos))
    for (TScriptFunc* f : static_cast<THtProcBucket*>(o)->Items) List.push_back(f);
}

// ---- THtClassPropertyList ---------------------------------------------------------------------------------------

THtClassPropertyList::THtClassPropertyList() : FTable(127, true, FieldOffset<&THtClassProperty::LName>) {}
THtClassPropertyList::~THtClassPropertyList() = default;

// Takes over AProp, which may be gone on return, so the caller must not use it afterwards. LName
// is looked up as it stands and must already be folded, or FindProperty would miss it.
void THtClassPropertyList::AddProperty(THtClassProperty* AProp) {
  if (FTable.Find(AProp->LName)) {
    // Never found behind the first of its name: dropped at once.
    delete AProp;
    return;
  }
  FTable.AddItem(AProp);
  // The second list keeps the order of adding, which GetAll returns.
  FOrder.push_back(AProp);
}

THtClassProperty* THtClassPropertyList::FindProperty(StringView Name) const {
  return static_cast<THtClassProperty*>(FTable.Find(ScriptFoldName(Name)));
}

void THtClassPropertyList::GetAll(std::vector<THtClassProperty*>& List) const {
  List.insert(List.end(), FOrder.begin(), FOrder.end());
}

// ---- THtClassList ------------------------------------------------------------------------------------------------

THtClassList::THtClassList() : FTable(511, true, FieldOffset<&TScriptClass::Name>) {}

void THtClassList::AddClass(TScriptClass* AClass) {
  if (TObject* old = FTable.Find(AClass->Name)) {
    // The map is keyed by class reference, so the entries of the earlier class of this name have
    // to be searched by value. Otherwise FindByClassRef could still return it after the name has
    // passed on.
    for (auto it = FByRef.begin(); it != FByRef.end();)
      it = it->second == old ? FByRef.erase(it) : std::next(it);
  }
  FTable.AddItem(AClass);
  // A later class with the same ClassPtr takes over the reference; one without a ClassPtr is found
  // by name only.
  if (AClass->ClassPtr) FByRef[AClass->ClassPtr] = AClass;
}

// Enters the class by name only, so FindByClassRef keeps returning the class registered for that
// reference.
void THtClassList::AddAlias(TScriptClass* AClass) {
  if (TObject* old = FTable.Find(AClass->Name)) {
    for (auto it = FByRef.begin(); it != FByRef.end();)
      it = it->second == old ? FByRef.erase(it) : std::next(it);
  }
  FTable.AddItem(AClass);
}

TScriptClass* THtClassList::FindClass(StringView Name) const {
  return static_cast<TScriptClass*>(FTable.Find(ScriptFoldName(Name)));
}

TScriptClass* THtClassList::FindByClassRef(TClass Ref) const {
  const auto it = FByRef.find(Ref);
  return it == FByRef.end() ? nullptr : it->second;
}

void THtClassList::GetAll(std::vector<TScriptClass*>& List) const {
  Integer pos = 0;
  while (TObject* o = FTable.GetNext(pos)) List.push_back(static_cast<TScriptClass*>(o));
}

// ---- THtConstList ------------------------------------------------------------------------------------------------

void THtConstList::AddConst(StringView Name, const Variant& Value) {
  const String key = ScriptFoldName(Name);
  const auto it = FMap.find(key);
  if (it == FMap.end()) {
    FMap.emplace(key, Value);
    return;
  }
  // Repeating a constant is harmless if type and value agree: 5 twice in the same type passes, 5
  // and then 6 throws. An equal number in another variant type also counts as a conflict.
  bool same = it->second.VType() == Value.VType();
  if (same && !Value.IsEmptyOrNull()) {
    try {
      same = VarSameValue(it->second, Value);
    } catch (const Exception&) {
      // Values that cannot be compared count as different, so the caller gets the script exception
      // below.
      same = false;
    }
  }
  if (!same) throw EHtScriptException(ScriptFormat(u"Constant %s already registered", {Name}));
}

const Variant* THtConstList::Find(StringView Name) const {
  const auto it = FMap.find(ScriptFoldName(Name));
  return it == FMap.end() ? nullptr : &it->second;
}

// Value is left untouched when the name is unknown.
bool THtConstList::FindConst(StringView Name, Variant& Value) const {
  const Variant* v = Find(Name);
  if (v) Value = *v;
  return v != nullptr;
}

}  // namespace ht
