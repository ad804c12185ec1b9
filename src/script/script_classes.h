// Native classes in scripts: the bridge that calls reflected methods (THtRTTIMethod), reads and stores properties,
// indexed properties, fields and events of native objects, converts values between the two sides, and the
// enumerators of for .. in over native collections.
//
// Objects cross into scripts as handles (object_handles.h), never as addresses: a forged number or a copy kept after
// the object died reads as nil. Every object that crosses back is checked against the class the native side
// declares, and a script frees only the objects its own engine made and still owns.
#pragma once

#include <memory>
#include <vector>

#include "markup/node_list.h"
#include "platform/rtl/object.h"
#include "platform/rtl/reflection.h"
#include "platform/rtl/types.h"
#include "platform/rtl/variant.h"
#include "script/script_tables.h"
#include "script/script_values.h"

namespace ht {

class THtScriptParser;
class TScriptClass;
class TScriptFunc;

// The kinds of native member an item resolves to (kept in the item's cache).
enum TNativeMemberKind : Byte {
  nmNone,
  nmScriptFunc,   // a routine registered on the script class (TScriptFunc)
  nmMethod,       // a reflected method (THtRTTIMethod)
  nmProperty,     // a reflected property or field (TReflectMember)
  nmIndexed,      // a reflected indexed property (TReflectIndexed)
  nmEvent,        // a reflected event (TReflectEvent)
  nmFree,         // Free or a destructor
  nmConstructor,  // a constructor reached through an object: an error
};

// The value type code of a native type.
Word RttiTypeToVarType(const TTypeInfo* Type);
// True when an argument of type code ArgType may be passed to a parameter of native type Type.
bool RttiParamAccepts(const TTypeInfo* Type, Word ArgType);
// The script declaration of a reflected method ("function IndexOf(S: string): integer") and of one parameter.
String RttiMethodDeclaration(const TReflectMethod& M);
String RttiParamDeclaration(const TReflectMethod& M, Integer Index);
// The name declarations give a native type ("integer", "string", a class's name).
String RttiTypeText(const TTypeInfo* Type);

// A script value as a native value of Type. Context names the call or the store for messages: an object of the
// wrong class raises "Cannot cast %s to %s when calling %s" (or "when setting %s" with Storing).
TValue ScriptValueToNative(const Variant& V, const TTypeInfo* Type, StringView Context, bool Storing = false);
// A native value as a script value: objects as object values (handles), typed arrays as arrays of their elements,
// records as a THtRecordWrapper made for Owner (Null without one).
Variant NativeValueToScript(const TValue& V, THtScriptParser* Owner = nullptr);

// A record value handed to a script: a copy of the record, whose fields scripts read by name. The engine it was made
// for owns it, like other objects its scripts make.
class THtRecordWrapper : public TObject {
  HT_DECLARE_CLASS(THtRecordWrapper, TObject)
 public:
  THtRecordWrapper() = default;
  // Takes a record value (its data is shared, never written).
  void Wrap(const TValue& V) { FValue = V; }
  const TTypeInfo* TypeInfo() const { return FValue.Type(); }
  const void* Data() const { return FValue.RecordData(); }
  String TypeName() const;

 private:
  TValue FValue;
};
// The field Name of a wrapped record as a script value (records in it wrapped for Parser); false when the record
// type has no such field.
bool GetRecordField(THtScriptParser* Parser, const THtRecordWrapper& Wrapper, StringView Name, Variant& Value);

// A reflected method as scripts call it: its descriptor analysed once and reused by every call site.
class THtRTTIMethod {
 public:
  explicit THtRTTIMethod(const TReflectMethod* AMethod);
  // Calls the method on Obj with the N arguments ending at StackTop; Res receives the result (untouched for a
  // procedure).
  void DoInvoke(THtScriptParser* Sender, TObject* Obj, TScriptStack& RunStack, Integer StackTop, Integer N,
                Variant& Res) const;
  // The N arguments ending at StackTop converted to the parameters' native types (the count checked first).
  void ReadArguments(THtScriptParser* Sender, TScriptStack& RunStack, Integer StackTop, Integer N,
                     std::vector<TValue>& Args) const;
  // The one-integer-in-one-result shape without argument vectors; false when the method has another shape.
  bool DoSimpleCaller(TObject* Obj, TScriptStack& RunStack, Integer StackTop, Variant& Res) const;

  const TReflectMethod* Method;
  Integer ParamCount = 0;
  bool IsConstructor = false;
  bool IsStatic = false;
  String Declaration;
};
// Runs a method imported from a class's reflection (TScriptFunc::RttiMethod): a destructor frees the receiver as a
// script's Free does, a constructor builds the class the routine is bound to, an instance method checks its
// receiver's class first.
void CallImportedMethod(THtScriptParser* Sender, TScriptFunc* F, TObject* AObject, TScriptStack& Stack,
                        Integer StackTop, Integer AParamCount, Variant& Res);
// The shared wrapper of a descriptor (made on first use, freed with the process-wide engine).
THtRTTIMethod* RttiMethodFor(const TReflectMethod* M);

// The member of class Cls that Name with N arguments of the given codes reaches, looked up as member access does:
// routines registered on the script classes of Cls and its ancestors, then reflected properties and fields (no
// arguments), indexed properties (arguments), events, and methods (an own name hides the ancestors' overloads).
// With ForStore, the member a store reaches: a writable property or field, an event, or an indexed property.
TNativeMemberKind FindNativeMember(THtScriptParser* Parser, TClass Cls, StringView Name, const Word* ArgTypes,
                                   Integer N, const void*& Member, bool ForStore = false);
// The constructor, static or class method of that name a class-qualified call reaches (nullptr when none).
const TReflectMethod* FindClassMethod(TClass Cls, StringView Name, const Word* ArgTypes, Integer N);
// The handler that runs a script routine when a native event of type TypeName fires; it does nothing once the
// engine or the routine is gone. False when the event type has no adapter.
bool SetScriptEvent(const TReflectEvent& Event, TObject* Obj, THtScriptParser* Engine, TScriptFunc* Func);
// The number of member look-ups made so far (a cached item makes none).
Int64 ScriptMemberResolutions() noexcept;

// The engine whose script is calling native code on this thread (nullptr outside such a call), for native
// operations that take over an object and must know it is the script's to give.
THtScriptParser* CallingScriptEngine() noexcept;
class TCallingEngineScope {
 public:
  explicit TCallingEngineScope(THtScriptParser* Engine) noexcept;
  ~TCallingEngineScope();
  TCallingEngineScope(const TCallingEngineScope&) = delete;
  TCallingEngineScope& operator=(const TCallingEngineScope&) = delete;

 private:
  THtScriptParser* FSaved;
};

// Marks an object busy on this thread while a native member of it runs, or while a script handles an event it
// fired: a script that frees it meanwhile gets "Object %s is in use" instead of leaving the member to go on in freed
// memory.
class TObjectInUse {
 public:
  explicit TObjectInUse(const TObject* Obj) noexcept;
  ~TObjectInUse();
  TObjectInUse(const TObjectInUse&) = delete;
  TObjectInUse& operator=(const TObjectInUse&) = delete;

 private:
  friend bool IsObjectInUse(const TObject* Obj) noexcept;
  const TObject* FObj;
  TObjectInUse* FOuter;
};
bool IsObjectInUse(const TObject* Obj) noexcept;

// True when the object is held by a native owner (a node with a parent): freeing it is its owner's business.
bool IsOwnedElsewhere(TObject* Obj);

// The enumerators of for .. in and of the in test.
class THtScriptEnumerator : public TObject {
  HT_DECLARE_CLASS(THtScriptEnumerator, TObject)
 public:
  // Advances; false when there is no further element (or the collection died meanwhile).
  virtual bool Next() = 0;
  virtual void GetCurrent(Variant& Value) = 0;
};
// The enumerator makers (CHtScriptEnumerator); each raises EInvalidCast for an object of another class.
// A node list as scripts hold it (what $() gives them): its nodes by handle, never by address, so a node that the
// document frees while the script keeps the list reads as nil instead of as freed memory. The list underneath stays
// empty, so no native walk over it can reach a freed node either; scripts reach the nodes through Count, Items and
// for .. in, which ScriptNodeListCount and ScriptNodeListItem answer for every kind of node list.
class THtScriptNodeList final : public THtNodeList {
 public:
  THtScriptNodeList() : THtNodeList(false) {}
  // Takes the nodes of List in order (each gets a handle if it has none).
  void AddNodes(const THtNodeList& List);
  void AddLive(THtNode* Node);
  Integer NodeCount() const noexcept { return static_cast<Integer>(FHandles.size()); }
  // The node at Index while it lives, nullptr once it is freed; EListError outside 0 .. NodeCount - 1.
  THtNode* LiveNode(Integer Index) const;

 private:
  std::vector<Int64> FHandles;
};
// The number of entries and the entry at Index of a node list a script holds (a node's own child list, a list the
// script made, a query's result).
Integer ScriptNodeListCount(const THtNodeList* List);
THtNode* ScriptNodeListItem(const THtNodeList* List, Integer Index);

std::unique_ptr<THtScriptEnumerator> NewStringListEnumerator(TObject* Instance);
std::unique_ptr<THtScriptEnumerator> NewListEnumerator(TObject* Instance);
std::unique_ptr<THtScriptEnumerator> NewNodesEnumerator(TObject* Instance);
std::unique_ptr<THtScriptEnumerator> NewNodeListEnumerator(TObject* Instance);

// Publishes the library classes (string list, list, markup nodes) to reflection and registers them with the
// process-wide engine.
void RegisterScriptLibraryClasses(THtScriptParser* Global);

}  // namespace ht
