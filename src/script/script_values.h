// Named variables of scripts: a variant with a name, an optional declared type that converts every assignment, and
// hooks through which the host sees reads and writes; the variable tables of an engine and of each routine; and the
// helpers that move native objects in and out of values.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/rtl/types.h"
#include "platform/rtl/variant.h"

namespace ht {

class TExVariable;
class THtScriptParser;
class TObject;
class TScriptClass;

// The host's read or write hook; a variable refers to the engine's hook field, so a handler set later applies to
// every existing variable.
using THtGetSetVarEvent = std::function<void(TExVariable& V)>;
using PHtGetSetVarEvent = const THtGetSetVarEvent*;

class TExVariable {
 public:
  TExVariable() = default;
  explicit TExVariable(const String& AName) : Name(AName) {}
  TExVariable(const TExVariable&) = delete;
  TExVariable& operator=(const TExVariable&) = delete;

  // Read: the read hook runs, then a copy of the value.
  Variant Value() {
    RunGetHook();
    return FValue;
  }
  // Assignment converted to the declared type; a failed conversion leaves the value as it was and runs no hook.
  void SetValue(const Variant& V);
  // The same, taking V's value over when no conversion is needed.
  void SetValue(Variant&& V) {
    if (fDataType == 0 || (fDataType == V.VType() && fDataType != varOleStr)) {
      FValue = std::move(V);
      RunSetHook();
    } else {
      SetValue(static_cast<const Variant&>(V));
    }
  }
  // The object the value holds ("Object %s is null" for none, "Object instance expected" for a non-object kind).
  TObject* GetAsObject();
  void SetAsObject(TObject* Value);
  bool IsObject() const { return FValue.VType() == varObject; }
  bool IsTemp() const { return fIsTemp; }
  Integer DataType() const { return fDataType; }
  // Stores Null directly: no conversion, no hook.
  void SetNull() { FValue.SetNull(); }
  // The declared type as text (a declared class's declaration for an object type).
  String DataTypeAsString() const;

  void RunGetHook() {
    if (!fIsTemp && fOnGetVar && *fOnGetVar) (*fOnGetVar)(*this);
  }
  void RunSetHook() {
    if (!fIsTemp && fOnSetVar && *fOnSetVar) (*fOnSetVar)(*this);
  }

  Cardinal NameHash = 0;
  PHtGetSetVarEvent fOnGetVar = nullptr;
  PHtGetSetVarEvent fOnSetVar = nullptr;
  bool fIsTemp = false;
  bool IsRecord = false;
  Integer fDataType = 0;
  TScriptClass* fDataClass = nullptr;
  // The checking object of an object variable, set by the static checks' assignment check.
  std::shared_ptr<class IScriptMetaClass> MetaObject;
  String Name;
  Variant FValue;
};

// The evaluator's run stack: references to variables (script variables themselves, or temporaries).
using TScriptStack = std::vector<TExVariable*>;

// A name as the variable tables compare it: lower-cased by the run-time layer's Unicode case mapping.
String ScriptFoldName(StringView Name);
// StrCRC32 of the folded name.
Cardinal ScriptNameHash(StringView Name);

class TExVariables {
 public:
  explicit TExVariables(THtScriptParser* AScript) : fScript(AScript) {}
  TExVariables(const TExVariables&) = delete;
  TExVariables& operator=(const TExVariables&) = delete;

  ~TExVariables();
  Integer Count() const { return static_cast<Integer>(FList.size()); }
  // The variables in order, for walking them without a range check per step.
  TExVariable* const* Items() const { return FList.data(); }
  // The variable at Index; EListError "Variable index out of bound" outside 0 .. Count - 1.
  TExVariable* GetVar(Integer Index) const;
  // The first variable of that name (case ignored), or nullptr; with Add a missing one is appended.
  TExVariable* GetVariable(StringView Name, bool Add = false);
  // An untyped variable with the engine's hooks (a global variable).
  TExVariable* AddVariable(StringView Name);
  // A variable of a declared type without hooks (a parameter or local); never merged with one of the same name.
  TExVariable* AddLocalVariable(StringView Name, Integer DataType);

 private:
  void RebuildIndex();

  std::vector<TExVariable*> FList;  // owned
  THtScriptParser* fScript;
  // Past a few dozen variables, lookups go through an index of folded names (a script declaring thousands of
  // globals would otherwise make every lookup scan them all).
  static constexpr size_t kIndexFrom = 24;
  std::unordered_map<String, TExVariable*> FIndex;
};

// Object values: code 22 with the object's handle as payload. Where an object is required, Integer and Int64 values
// are taken as handles too; only a live handle reaches an object, anything else reads as nil.
Variant ObjectToVariant(TObject* Obj);
TObject* ObjectOfPayload(const Variant& V) noexcept;
TObject* VariantToObject(const Variant& V);       // "Object instance expected", "Object is nul"
TObject* VariantToObjectOrNil(const Variant& V);  // Empty and Null give nullptr
bool VariantIsAssignedObject(const Variant& V);   // "Variant is not of object type"
Cardinal VariantToSetBits(const Variant& V);      // "\"Set of\" value expected"

// The engine's text of a value as the driver prints it: Empty "", Null "Null", arrays "[a, b]", ranges "L..H",
// objects "nil" or "(ClassName)", anything else its string conversion. Deeply nested or huge arrays are cut short.
String ScriptValueText(const Variant& V);

}  // namespace ht
