// The members of a script class: routines and properties registered by a host, and those imported from the native
// class's reflection when the class is registered, with the look-ups the checks, code insight and hosts use
// (overloads by argument types, default indexed properties by index type).
#include <memory>
#include <vector>

#include "platform/rtl/object_handles.h"
#include "platform/rtl/reflection.h"
#include "platform/rtl/strings.h"
#include "script/script_classes.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_function.h"
#include "script/script_native.h"
#include "script/script_tables.h"

namespace ht {

namespace {

bool IsIntegerCode(Word T) { return T == varSmallint || T == varInteger || (T >= varShortInt && T <= varUInt64); }
bool IsFloatCode(Word T) {
  return T == varSingle || T == varDouble || T == varCurrency || T == varDate || T == varError;
}
// 72 is the platform's GUID-as-text code, which indexes like a string.
bool IsStringCode(Word T) { return T == varOleStr || T == 72 || T == varString || T == varUString; }

}  // namespace

bool IndexTypeMatches(Word IndexType, Word ArgType) {
  if (IsIntegerCode(IndexType)) return IsIntegerCode(ArgType);
  if (IsFloatCode(IndexType)) return IsFloatCode(ArgType);
  if (IsStringCode(IndexType)) return IsStringCode(ArgType);
  return true;
}

bool ScriptTypeAccepts(Word Declared, Word Arg) {
  // Unknown types, variants and Null go anywhere; the call itself converts or reports.
  if (Declared == varEmpty || Arg == varEmpty || Arg == varNull) return true;
  if (Declared == varVariant || Declared == varAny || Arg == varVariant || Arg == varAny) return true;
  if (Declared & varArray) return (Arg & varArray) != 0;
  if (Arg & varArray) return false;
  if (IsIntegerCode(Declared)) return IsIntegerCode(Arg);
  if (IsFloatCode(Declared)) return IsIntegerCode(Arg) || IsFloatCode(Arg);
  if (Declared == varBoolean) return Arg == varBoolean;
  // A character takes a string (its first character) or a character code.
  if (Declared == varWord) return IsStringCode(Arg) || IsIntegerCode(Arg);
  if (IsStringCode(Declared)) return IsStringCode(Arg);
  if (Declared == varObject) return Arg == varObject;
  return true;
}

// ---- Registered members ------------------------------------------------------------------------------------------

CScriptMetaClass TScriptClass::GetMetaClass() const {
  if (FMetaClass) return FMetaClass;
  return Parent ? Parent->FMetaClass : nullptr;
}

TScriptFunc* TScriptClass::RegisterMethod(StringView ADeclaration, const TNativeCode& Addr, bool AutoFreeResult) {
  TScriptFunc* f = fParser->RegisterFunc(ADeclaration, Addr, nullptr, nullptr, false, AutoFreeResult, true);
  Methods->AddProc(f);
  return f;
}

THtClassProperty* TScriptClass::RegisterProperty(StringView AName, StringView PropType, const TNativeCode& Getter,
                                                 const TNativeCode* Setter, StringView IndexType, bool IsDefault) {
  THtClassProperty* p = Properties->FindProperty(AName);
  if (!p) {
    auto made = std::make_unique<THtClassProperty>();
    made->Name = String(AName);
    made->LName = ScriptFoldName(AName);
    made->ResultType = TypeNameToVarType(ScriptFoldName(PropType));
    made->IsDefault = IsDefault;
    p = made.get();
    Properties->AddProperty(made.release());
  }
  const String name(AName), type(PropType), index(IndexType);
  if (!IndexType.empty()) {
    p->Declaration = u"property " + name + u"[index: " + index + u"]: " + type;
    p->IndexTypes = {TypeNameToVarType(ScriptFoldName(IndexType))};
    p->Getter = RegisterMethod(name + u"(index: " + index + u"): " + type, Getter);
    if (Setter) p->Setter = RegisterMethod(name + u"__set(index: " + index + u"; v: " + type + u")", *Setter);
  } else {
    p->Declaration = u"property " + name + u": " + type;
    p->Getter = RegisterMethod(name + u": " + type, Getter);
    if (Setter) p->Setter = RegisterMethod(name + u"__set(v: " + type + u")", *Setter);
  }
  return p;
}

TScriptFunc* TScriptClass::FindMethod(StringView AName, bool ClassOnly, bool AllowInherited) const {
  for (const TScriptClass* c = this; c; c = AllowInherited ? c->Parent : nullptr)
    if (TScriptFunc* f = c->Methods->FindProc(AName, ClassOnly)) return f;
  return nullptr;
}

TScriptFunc* TScriptClass::FindMethod(StringView AName, const std::vector<Word>& AParamTypes, bool ClassOnly) const {
  const Integer last = static_cast<Integer>(AParamTypes.size()) - 1;
  if (TScriptFunc* f = Methods->FindOverload(AName, AParamTypes.data(), last, ClassOnly)) return f;
  // An own routine of that name hides the ancestors' overloads, even when none of its own fits.
  if (Methods->HasName(AName) || !Parent) return nullptr;
  return Parent->FindMethod(AName, AParamTypes, false);
}

THtClassProperty* TScriptClass::FindProperty(StringView AName) const {
  for (const TScriptClass* c = this; c; c = c->Parent)
    if (THtClassProperty* p = c->Properties->FindProperty(AName)) return p;
  return nullptr;
}

THtClassProperty* TScriptClass::FindDefaultProperty(Word DataType) const {
  std::vector<THtClassProperty*> all;
  for (const TScriptClass* c = this; c; c = c->Parent) {
    all.clear();
    c->Properties->GetAll(all);
    for (THtClassProperty* p : all)
      if (p->IsDefault && p->Indexed() && IndexTypeMatches(p->IndexTypes[0], DataType)) return p;
  }
  return nullptr;
}

bool TScriptClass::HasMethod(StringView AName) const {
  if (FindMethod(AName)) return true;
  return ClassPtr && !IsOrdinalHelper && ht::FindMethod(ClassPtr, AName) != nullptr;
}

void TScriptClass::GetDeclarations(std::vector<String>& L, bool ClassMethods, StringView Filter) const {
  const String filter = ScriptFoldName(Filter);
  auto wanted = [&filter](const String& LowerName) {
    return StringView(LowerName).substr(0, filter.size()) == StringView(filter);
  };
  std::vector<TScriptFunc*> funcs;
  Methods->GetAll(funcs);
  for (TScriptFunc* f : funcs) {
    if (f->FunName.size() >= 5 && StringView(f->FunName).substr(f->FunName.size() - 5) == StringView(u"__set"))
      continue;
    if (!wanted(f->FunName)) continue;
    if (ClassMethods && !f->ClassPtr && f->ObjectPtr) continue;
    L.push_back(f->Declaration);
  }
  if (ClassMethods) return;
  std::vector<THtClassProperty*> props;
  Properties->GetAll(props);
  for (THtClassProperty* p : props)
    if (wanted(p->LName)) L.push_back(p->Declaration);
  if (Parent && Parent->ClassPtr != TObject::ClassRef()) Parent->GetDeclarations(L, false, Filter);
}

// ---- Import from reflection --------------------------------------------------------------------------------------

TScriptClass* TScriptClass::ClassOfType(TClass Ref) {
  if (!Ref) return nullptr;
  if (Ref == ClassPtr) return this;
  if (TScriptClass* c = fParser->FindClassByNativeClass(Ref)) return c;
  return fParser->RegisterClass(Ref);
}

TScriptFunc* TScriptClass::AddRTTIMethod(const TReflectMethod& M) {
  const Integer n = static_cast<Integer>(M.Params.size());
  if (n > MaxScriptParams) return nullptr;
  auto f = std::make_unique<TScriptFunc>(true);
  // 1. What the routine is: an instance method takes a receiver; class-level routines and constructors the class.
  f->IsMethod = M.Kind == mkMethod || M.Kind == mkDestructor;
  if (M.Kind == mkClassMethod || M.Kind == mkConstructor) f->ClassPtr = ClassPtr;
  f->RttiMethod = &M;
  f->RttiOwner = ClassPtr;
  // 2. Name, kind and parameters (no optional ones: the minimum is the count).
  f->SetName(M.Name);
  f->IsConstructor = M.Kind == mkConstructor;
  f->IsDestructor = M.Kind == mkDestructor;
  f->AutoFreeResult = f->IsConstructor;
  f->ParamCount = f->MinParamCount = n;
  for (Integer i = 0; i < n; ++i) {
    TFuncParam& p = f->Params[i];
    const TTypeInfo* type = M.Params[static_cast<size_t>(i)]();
    const TParamFlags flags =
        static_cast<size_t>(i) < M.ParamFlags.size() ? M.ParamFlags[static_cast<size_t>(i)] : TParamFlags();
    p.Name = u"A" + IntToStr(i + 1);
    p.ParamType = RttiTypeToVarType(type);
    if (flags.Contains(pfOpenArray)) p.ParamType |= varArray;
    if (type && type->Kind == vkObject) p.ParamClass = ClassOfType(type->ClassRef);
    p.VarFlag = flags.Contains(pfVar) || flags.Contains(pfOut);
  }
  // 3. The result: a constructor's object of this class, nothing for procedures and destructors.
  if (f->IsConstructor) {
    f->ResultType = varObject;
    f->ResultClass = this;
  } else if (M.ResultType && !f->IsDestructor) {
    const TTypeInfo* type = M.ResultType();
    f->ResultType = RttiTypeToVarType(type);
    if (type && type->Kind == vkObject) f->ResultClass = ClassOfType(type->ClassRef);
  }
  f->Declaration = RttiMethodDeclaration(M);
  // 4. An overload already there that takes these parameter types serves instead.
  std::vector<Word> types(static_cast<size_t>(n));
  for (Integer i = 0; i < n; ++i) types[static_cast<size_t>(i)] = f->Params[i].ParamType;
  if (TScriptFunc* same = Methods->FindOverload(f->FunName, types.data(), n - 1, false)) {
    if (same->Declaration.empty()) same->Declaration = f->Declaration;
    return same;
  }
  TScriptFunc* result = f.get();
  Methods->AddProc(f.release());
  return result;
}

void TScriptClass::GetClassMethods() {
  if (IsOrdinalHelper || !ClassPtr) return;
  // 1. The root class gives its constructor only: every other member reaches scripts through its descendants.
  if (ClassPtr == TObject::ClassRef()) {
    if (const TReflectTable* t = ClassReflection(ClassPtr))
      for (const TReflectMethod& m : t->Methods)
        if (m.Kind == mkConstructor && SameText(m.Name, u"create")) AddRTTIMethod(m);
    return;
  }
  // 2. The methods the class declares itself, then its properties and fields.
  const TReflectTable* t = ClassReflection(ClassPtr);
  if (!t) return;
  for (const TReflectMethod& m : t->Methods) AddRTTIMethod(m);
  AddRTTIProperties();
}

void TScriptClass::AddRTTIProperties() {
  const TReflectTable* own = ClassReflection(ClassPtr);
  auto describe = [this](THtClassProperty& p, const TTypeInfo* type) {
    p.ResultType = RttiTypeToVarType(type);
    if (type && type->Kind == vkObject) p.ResultClass = ClassOfType(type->ClassRef);
  };
  // 1. The properties the class declares.
  if (own)
    for (const TReflectMember& m : own->Properties) {
      auto p = std::make_unique<THtClassProperty>();
      p->Name = m.Name;
      p->LName = ScriptFoldName(m.Name);
      p->Declaration = u"property " + m.Name + u": " + RttiTypeText(m.Type());
      describe(*p, m.Type());
      Properties->AddProperty(p.release());
    }
  // 2. Indexed properties, the ancestors' too: their accessors become routines of the class (an accessor already
  // among the methods with these parameter types serves as it is).
  for (TClass c = ClassPtr; c; c = c->ClassParent()) {
    const TReflectTable* t = ClassReflection(c);
    if (!t) continue;
    for (const TReflectIndexed& ip : t->IndexedProperties) {
      if (Properties->FindProperty(ip.Name)) continue;
      auto p = std::make_unique<THtClassProperty>();
      p->Name = ip.Name;
      p->LName = ScriptFoldName(ip.Name);
      const TTypeInfo* type = ip.TypeOf();
      p->Declaration =
          u"property " + ip.Name + u"[index: " + RttiTypeText(ip.IndexType()) + u"]: " + RttiTypeText(type);
      describe(*p, type);
      p->IndexTypes = {RttiTypeToVarType(ip.IndexType())};
      p->IsDefault = ip.IsDefault;
      const TReflectIndexed* source = &ip;
      auto getter = std::make_unique<TReflectMethod>();
      getter->Name = ip.Name;
      getter->Params = {ip.IndexType};
      getter->ParamFlags.assign(1, TParamFlags());
      getter->ResultType = ip.TypeOf;
      getter->Invoke = [source](void* Instance, const std::vector<TValue>& Args) {
        return source->Getter(Instance, Args.at(0));
      };
      fAccessors.push_back(std::move(getter));
      p->Getter = AddRTTIMethod(*fAccessors.back());
      if (ip.Setter) {
        auto setter = std::make_unique<TReflectMethod>();
        setter->Name = ip.Name + u"__set";
        setter->Params = {ip.IndexType, ip.TypeOf};
        setter->ParamFlags.assign(2, TParamFlags());
        setter->Invoke = [source](void* Instance, const std::vector<TValue>& Args) {
          source->Setter(Instance, Args.at(0), Args.at(1));
          return TValue();
        };
        fAccessors.push_back(std::move(setter));
        p->Setter = AddRTTIMethod(*fAccessors.back());
      }
      Properties->AddProperty(p.release());
    }
  }
  // 3. The fields the class declares.
  if (own)
    for (const TReflectMember& m : own->Fields) {
      auto p = std::make_unique<THtClassProperty>();
      p->Name = m.Name;
      p->LName = ScriptFoldName(m.Name);
      const String type = RttiTypeText(m.Type());
      p->Declaration = u"field " + m.Name + (type.empty() ? String() : u": " + type);
      p->IsField = true;
      describe(*p, m.Type());
      Properties->AddProperty(p.release());
    }
}

// ---- Calls of imported methods -----------------------------------------------------------------------------------

void CallImportedMethod(THtScriptParser* Sender, TScriptFunc* F, TObject* AObject, TScriptStack& Stack,
                        Integer StackTop, Integer AParamCount, Variant& Res) {
  const TReflectMethod& m = *F->RttiMethod;
  if (m.Kind == mkDestructor) {
    // Freeing goes through the engine: only what the script owns, never an object in use.
    Sender->FreeScriptObject(AObject);
    Res.Clear();
    return;
  }
  THtRTTIMethod* method = RttiMethodFor(&m);
  if (m.Kind == mkConstructor || m.Kind == mkClassMethod || m.Kind == mkStatic) {
    std::vector<TValue> args;
    method->ReadArguments(Sender, Stack, StackTop, AParamCount, args);
    TCallingEngineScope scope(Sender);
    if (m.Kind == mkConstructor) {
      // The class the call names builds itself (a constructor imported for an ancestor builds the descendant).
      TObject* obj = m.Construct(F->ClassPtr ? F->ClassPtr : F->RttiOwner, args);
      Sender->CreateObject(obj);
      Res = ObjectToVariant(obj);
      return;
    }
    const TClassMeta* cls = F->ClassPtr ? F->ClassPtr : F->RttiOwner;
    TValue r = m.Invoke(m.Kind == mkClassMethod ? const_cast<TClassMeta*>(cls) : nullptr, args);
    if (m.ResultType) Res = NativeValueToScript(r, Sender);
    return;
  }
  // An instance method runs only on a live object of its class.
  if (!AObject) Sender->RuntimeError(u"Object is nul");
  if (F->RttiOwner && !AObject->InheritsFrom(F->RttiOwner))
    Sender->RuntimeErrorFmt(u"Cannot cast %s to %s when calling %s",
                            {AObject->ClassName(), F->RttiOwner->ClassName(), m.Name});
  TObjectInUse busy(AObject);
  method->DoInvoke(Sender, AObject, Stack, StackTop, AParamCount, Res);
}

}  // namespace ht
