// The registration tables of an engine: routines by name (overloads together), script classes by name and by
// native class, and named constants. Every name is found without regard to case.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "base/dictionary.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"
#include "platform/rtl/variant.h"

namespace ht {

class THtScriptParser;
class TScriptFunc;
class THtProcList;
class THtScriptEnumerator;
class TScriptClass;
class THtClassPropertyList;
struct TReflectMethod;
struct TNativeCode;
struct THtTypeStackItem;
struct TExItem;

// Makes the enumerator of for .. in over a collection object (script_classes.h).
using CHtScriptEnumerator = std::unique_ptr<THtScriptEnumerator> (*)(TObject* Instance);

// A class's handler of member calls, reads and stores on its objects, asked before anything else: true when it
// handled the member (Res then holds the result, or for a store the value stored).
using THtGenericMethodHandler = bool (*)(THtScriptParser* Sender, TObject* Instance, const String& MethodName,
                                         std::vector<class TExVariable*>& Params, Integer StackTop,
                                         Integer AParamCount, bool IsSetter, Variant& Res);

// What the checks and code insight may ask a class about its members, beyond its tables (a host's classes whose
// members are known only at run time). The default answers nothing special.
class IScriptMetaClass {
 public:
  virtual ~IScriptMetaClass() = default;
  // Asked by the static checks about a member of an object typed with this class: with AMethod nullptr when the
  // member was not found (true: it is acceptable), else after the arguments were checked (the answer is ignored).
  // ResType may be set to the result's static type.
  virtual bool CheckMethod(class TScriptExpression* Sender, TScriptFunc* AMethod,
                           const std::vector<THtTypeStackItem>& AParams, Integer Line, const TExItem* Item,
                           THtTypeStackItem& ResType) = 0;
  // Fills L with member names that begin with Filter; true when it did.
  virtual bool GetCompletionList(THtScriptParser* Sender, std::vector<String>& L, StringView Filter) = 0;
};
class TScriptMetaClass : public IScriptMetaClass {
 public:
  // Clears ResType and accepts.
  bool CheckMethod(TScriptExpression* Sender, TScriptFunc* AMethod, const std::vector<THtTypeStackItem>& AParams,
                   Integer Line, const TExItem* Item, THtTypeStackItem& ResType) override;
  bool GetCompletionList(THtScriptParser*, std::vector<String>&, StringView) override { return false; }
};
// Makes an instance of a meta class whenever the engine needs one.
using CScriptMetaClass = std::unique_ptr<IScriptMetaClass> (*)();

// True when an index argument of type code ArgType fits an indexed property whose first index type is IndexType:
// integers take integers, floating types floating values, strings strings; any other index type takes everything.
bool IndexTypeMatches(Word IndexType, Word ArgType);
// True when an argument of type code Arg may be passed to a parameter declared with code Declared (0 on either
// side: not known, accepted).
bool ScriptTypeAccepts(Word Declared, Word Arg);

// A property or field of a script class. A registered property's accessors are routines of the class (the setter's
// name ends in "__set"); an imported plain property or field is read and written through the native class's
// reflection, an imported indexed one through accessor routines made from it.
class THtClassProperty : public TObject {
  HT_DECLARE_CLASS(THtClassProperty, TObject)
 public:
  String LName;
  String Name;
  String Declaration;
  std::vector<Word> IndexTypes;  // one per index; empty for a plain property
  Word ResultType = 0;
  TScriptClass* ResultClass = nullptr;
  TScriptFunc* Getter = nullptr;  // owned by the class's Methods
  TScriptFunc* Setter = nullptr;
  bool IsDefault = false;
  bool IsField = false;
  bool Indexed() const { return !IndexTypes.empty(); }
};

// A class scripts see: a native class (or a helper type of simple values) with its methods and properties.
class TScriptClass : public TObject {
  HT_DECLARE_CLASS(TScriptClass, TObject)
 public:
  TScriptClass(const String& AName, THtScriptParser* AParser);
  ~TScriptClass() override;

  TClass ClassPtr = nullptr;
  std::unique_ptr<THtProcList> Methods;
  THtScriptParser* fParser = nullptr;
  String Name;         // lower case: the key in the class table
  String Declaration;  // as registered
  TScriptClass* Parent = nullptr;
  bool IsOrdinalHelper = false;
  // The enumerator of for .. in and of the in test over objects of this class (inherited by descendants).
  CHtScriptEnumerator EnumeratorClass = nullptr;
  THtGenericMethodHandler fGenericHandler = nullptr;
  // The handler that applies to this class: its own, or the nearest registered ancestor's.
  THtGenericMethodHandler fInheritedGenericHandler = nullptr;
  void SetGenericHandler(THtGenericMethodHandler Value) {
    fGenericHandler = Value;
    if (Value) fInheritedGenericHandler = Value;
  }
  std::unique_ptr<THtClassPropertyList> Properties;
  // Set by a host; a class without one uses its direct parent's.
  CScriptMetaClass FMetaClass = nullptr;
  CScriptMetaClass GetMetaClass() const;

  // A native routine of the class from its declaration ("Name(a: integer): string").
  TScriptFunc* RegisterMethod(StringView ADeclaration, const TNativeCode& Addr, bool AutoFreeResult = false);
  // A property over accessor routines: "Name: type" and "Name__set(v: type)", or with an index type "Name(index:
  // type): type" and "Name__set(index: type; v: type)". The getter is registered even without native code.
  THtClassProperty* RegisterProperty(StringView AName, StringView PropType, const TNativeCode& Getter,
                                     const TNativeCode* Setter, StringView IndexType = {}, bool IsDefault = false);
  // By name: the first overload (ClassOnly: class-level ones only), through the ancestors with AllowInherited.
  TScriptFunc* FindMethod(StringView AName, bool ClassOnly = false, bool AllowInherited = true) const;
  // By name and argument types: an own name hides the ancestors' overloads even when none of its own fits.
  TScriptFunc* FindMethod(StringView AName, const std::vector<Word>& AParamTypes, bool ClassOnly) const;
  THtClassProperty* FindProperty(StringView AName) const;
  // The default indexed property whose first index accepts an index of type DataType (ancestors too).
  THtClassProperty* FindDefaultProperty(Word DataType) const;
  // True when the class or its native type has a method of that name.
  bool HasMethod(StringView AName) const;
  // Declaration texts for code insight: class-level methods only, or every method and property (ancestors too,
  // down to the root class); names beginning with Filter; property setters never.
  void GetDeclarations(std::vector<String>& L, bool ClassMethods, StringView Filter) const;
  // Imports the members the native class declares (public and published): methods, then properties, indexed
  // properties and fields.
  void GetClassMethods();
  // Imports one native method as a routine of the class (an equal overload already there is reused).
  TScriptFunc* AddRTTIMethod(const TReflectMethod& M);
  void AddRTTIProperties();

 private:
  TScriptClass* ClassOfType(TClass Ref);
  // The accessor methods made for imported indexed properties (the routines made from them point here).
  std::vector<std::unique_ptr<TReflectMethod>> fAccessors;
};

// All overloads registered under one lower-case name, in registration order; owns them.
class THtProcBucket : public TObject {
  HT_DECLARE_CLASS(THtProcBucket, TObject)
 public:
  explicit THtProcBucket(const String& AName) : Name(AName) {}
  ~THtProcBucket() override;
  String Name;
  std::vector<TScriptFunc*> Items;
};

class THtProcList {
 public:
  THtProcList();
  THtProcList(const THtProcList&) = delete;
  THtProcList& operator=(const THtProcList&) = delete;

  // Adds Item under its own lower-case name (once); the list owns it.
  void AddProc(TScriptFunc* Item);
  // The first overload of the name; with ClassOnly the first that is a constructor, has a class or is bound to no
  // object.
  // RegisteredOnly passes over methods imported from the native class (member access reaches those through the
  // class's reflection).
  TScriptFunc* FindProc(StringView Name, bool ClassOnly = false, bool RegisteredOnly = false) const;
  // The first overload of the name whose parameter counts and types accept the arguments (LastIndex: the argument
  // count minus one); no ranking by closeness.
  TScriptFunc* FindOverload(StringView Name, const Word* ArgTypes, Integer LastIndex, bool ClassOnly = false) const;
  bool HasName(StringView Name) const;
  // Removes and frees every overload of the name; false when there was none.
  bool RemoveProc(StringView Name);
  void GetAll(std::vector<TScriptFunc*>& List) const;
  Integer Count() const { return FTable.Count(); }
  void Resize(Integer ACapacity) { FTable.Resize(ACapacity); }

 private:
  THtObjectDictionary FTable;
};

// Properties and fields by lower-case name; only the first of a name is found (an earlier one shadows later ones).
class THtClassPropertyList {
 public:
  THtClassPropertyList();
  THtClassPropertyList(const THtClassPropertyList&) = delete;
  THtClassPropertyList& operator=(const THtClassPropertyList&) = delete;
  ~THtClassPropertyList();
  // Takes AProp (the list owns it); a name already there keeps its first entry.
  void AddProperty(THtClassProperty* AProp);
  THtClassProperty* FindProperty(StringView Name) const;
  // In table order.
  void GetAll(std::vector<THtClassProperty*>& List) const;

 private:
  THtObjectDictionary FTable;
  std::vector<THtClassProperty*> FOrder;
};

class THtClassList {
 public:
  THtClassList();
  THtClassList(const THtClassList&) = delete;
  THtClassList& operator=(const THtClassList&) = delete;
  // Stores AClass under its name (replacing and freeing an earlier entry) and under its native class.
  void AddClass(TScriptClass* AClass);
  // Stores AClass under its name only: another name for a native class whose own script class answers for it.
  void AddAlias(TScriptClass* AClass);
  TScriptClass* FindClass(StringView Name) const;
  TScriptClass* FindByClassRef(TClass Ref) const;
  void GetAll(std::vector<TScriptClass*>& List) const;
  void Resize(Integer ACapacity) { FTable.Resize(ACapacity); }

 private:
  THtObjectDictionary FTable;
  std::unordered_map<TClass, TScriptClass*> FByRef;
};

class THtConstList {
 public:
  // Adds a constant; an equal value under an existing name is accepted, a different one raises "Constant %s
  // already registered".
  void AddConst(StringView Name, const Variant& Value);
  bool FindConst(StringView Name, Variant& Value) const;
  const Variant* Find(StringView Name) const;

 private:
  std::unordered_map<String, Variant> FMap;
};

}  // namespace ht
