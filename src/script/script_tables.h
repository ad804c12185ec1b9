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

// Makes the enumerator of for .. in over a collection object (script_classes.h).
using CHtScriptEnumerator = std::unique_ptr<THtScriptEnumerator> (*)(TObject* Instance);

// A class's handler of member calls, reads and stores on its objects, asked before anything else: true when it
// handled the member (Res then holds the result, or for a store the value stored).
using THtGenericMethodHandler = bool (*)(THtScriptParser* Sender, TObject* Instance, const String& MethodName,
                                         std::vector<class TExVariable*>& Params, Integer StackTop,
                                         Integer AParamCount, bool IsSetter, Variant& Res);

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
  TScriptFunc* FindProc(StringView Name, bool ClassOnly = false) const;
  // Removes and frees every overload of the name; false when there was none.
  bool RemoveProc(StringView Name);
  void GetAll(std::vector<TScriptFunc*>& List) const;
  Integer Count() const { return FTable.Count(); }
  void Resize(Integer ACapacity) { FTable.Resize(ACapacity); }

 private:
  THtObjectDictionary FTable;
};

class THtClassList {
 public:
  THtClassList();
  THtClassList(const THtClassList&) = delete;
  THtClassList& operator=(const THtClassList&) = delete;
  // Stores AClass under its name (replacing and freeing an earlier entry) and under its native class.
  void AddClass(TScriptClass* AClass);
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
