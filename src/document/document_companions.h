// The small objects that travel with a document: the script bridge (and the class documents make it from), the
// current mouse event, and the caches of parsed style sheets that documents with shared styles take their sheets
// from.
#pragma once

#include <memory>
#include <mutex>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/dictionary.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"
#include "platform/ui/ui_types.h"

namespace ht {

class TCSSStyleSheet;
class TElement;
class THtDocument;
class THtScriptAdapter;

// ---- Script bridge --------------------------------------------------------------------------------------------

// A value handed to or returned by script code. Elements travel as opaque handles (THtDocument::ElementHandle),
// never as addresses. The empty alternative is the unassigned value.
using THtScriptValue = std::variant<std::monostate, Boolean, Int64, uint64_t, Double, String>;
using THtScriptValues = std::vector<THtScriptValue>;

// The name of a script function, handed where a node operation takes an object (node-set sorting and Each).
class THtScriptFunctionName : public TObject {
  HT_DECLARE_CLASS(THtScriptFunctionName, TObject)

 public:
  explicit THtScriptFunctionName(String AName = String()) : Name(std::move(AName)) {}
  String Name;
};

// The class reference of script adapters: its Create is the adapter's virtual constructor.
class THtScriptAdapterMeta : public TClassMeta {
 public:
  using TClassMeta::TClassMeta;
  using TClassMeta::Create;
  virtual std::unique_ptr<THtScriptAdapter> CreateAdapter(THtDocument* ADocument) const;
};

template <class T>
class THtScriptAdapterMetaImpl : public TClassMetaImpl<T, THtScriptAdapterMeta> {
 public:
  using TClassMetaImpl<T, THtScriptAdapterMeta>::TClassMetaImpl;
  using THtScriptAdapterMeta::Create;
  std::unique_ptr<THtScriptAdapter> CreateAdapter(THtDocument* ADocument) const override {
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, THtDocument*>)
      return Construct<T>(ADocument);
    else
      this->RaiseAbstract();
  }
};

using THtScriptAdapterClass = const THtScriptAdapterMeta*;
using CHtScriptAdapter = THtScriptAdapterClass;

// The document's script bridge. The base runs no script: a script engine derives from it and the host installs
// its class in the shared object (html_global.h). The only thing the base does is the "form." call of Run.
class THtScriptAdapter : public TObject {
  HT_DECLARE_CLASS_META(THtScriptAdapter, TObject, THtScriptAdapterMeta, THtScriptAdapterMetaImpl)

 public:
  explicit THtScriptAdapter(THtDocument* ADocument = nullptr) : Document(ADocument) {}

  // Takes the text of a script element.
  virtual void AddScript(const String& Script, const String& ScriptType);
  // Compiles what AddScript gathered.
  virtual void Compile();
  // Forgets every script.
  virtual void Clear();
  // Runs once per document, at the first layout pass at which the document holds the adapter.
  virtual void OnLoad(THtDocument* ADocument);
  // Runs a script text for an element and an event. The base answers only "form.NAME" (any case of "form."): the
  // method NAME of the owner of the document's host control is called with Element, when the owner publishes it
  // with one object argument and the host allowed NAME (AllowFormMethod). Document text can name any method, so
  // nothing the host has not listed is ever reached; anything else is ignored.
  virtual void Run(TElement* Element, const String& Event, const String& Script);
  // Makes a native object known to scripts under a name.
  virtual void RegisterObject(const String& Name, TObject* Value);
  // Calls the named script function with the arguments and stores its result (unassigned in the base).
  virtual void RunFunction(THtScriptValue& Result, TElement* Element, const String& FunctionName,
                           const THtScriptValues& Params);
  // Calls a function object (a listener's handler); the result is unassigned in the base.
  virtual void RunFunction(THtScriptValue& Result, TElement* Element, TObject* Func, const THtScriptValues& Params);
  // Whether the adapter does anything with script texts: false for the base, so that script elements are neither
  // fetched nor handed over for it. A script engine answers true.
  virtual Boolean TakesScriptText() const { return false; }

  // The host's list of form methods that "form." scripts may call (names compare without regard to ASCII case);
  // empty until the host adds to it. Process-wide, safe from any thread.
  static void AllowFormMethod(const String& Name);
  static void ForbidFormMethod(const String& Name);
  static Boolean FormMethodAllowed(StringView Name);
  static void ClearFormMethods();

  THtDocument* Document;
};

// ---- Mouse event --------------------------------------------------------------------------------------------------

// The document's current mouse event: filled by the pointer handling, read by scripts and element events.
class THtMouseEvent : public TObject {
  HT_DECLARE_CLASS(THtMouseEvent, TObject)

 public:
  THtMouseEvent() = default;
  // Ends the element-event run at the current element.
  void StopPropagation() { PropagationStopped = true; }

  // The button of the event being dispatched: 1 left, 2 middle, 3 right, 0 none.
  Integer Button = 0;
  Integer PageX = 0, PageY = 0;      // document coordinates
  Integer ClientX = 0, ClientY = 0;  // viewport coordinates
  TElement* Target = nullptr;
  Boolean PropagationStopped = false;
  TShiftState Shift;
};

// ---- Shared style sheets ----------------------------------------------------------------------------------------

// Parsed style sheets shared by their text: one sheet per key, the sheet's Key holding it; the dictionary owns the
// sheets and frees them with itself. Documents that style on threads of their own (threaded documents) share the
// two process-wide instances, so AddSS, FindSS and SheetCount take the dictionary's lock; a sheet, once stored,
// stays until the dictionary goes and is never changed.
class TSelfStyles : public THtObjectDictionary {
 public:
  TSelfStyles();

  // The stored sheet. When Key is already present StyleSheet is freed and the stored one returned; otherwise
  // StyleSheet is stored under Key (its Key set) and returned. A stored sheet carries one holder of its own in
  // RefCounter, so that the holders that release it never free it.
  TCSSStyleSheet* AddSS(const String& Key, TCSSStyleSheet* StyleSheet);
  // True with the stored sheet when Key is present, else false with nil.
  Boolean FindSS(const String& Key, TCSSStyleSheet*& StyleSheet);
  Integer SheetCount();

 private:
  std::mutex FLock;
};

// The process-wide dictionaries: sheets parsed from style attributes (keyed by the attribute text) and from whole
// style texts of documents (keyed by the text). Made by the layer's start-up, freed by its last shut-down; nil
// outside.
TSelfStyles* InlineSelfStyles();
TSelfStyles* DocumentSelfStyles();

}  // namespace ht
