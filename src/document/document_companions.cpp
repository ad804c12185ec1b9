/*
 * Supplies default script handling, which can fire a published handler on the owner of the
 * document's control, and a locked cache of shared style sheets. Run takes scripts such as
 * "form.Save", checks the name against a process-wide allow-list, then finds and invokes the
 * method by reflection. That list starts empty, so a name must be allowed before a script can
 * reach it. The cache keeps the first sheet stored under a key and hands it to later callers.
 */
#include "document/document_companions.h"

#include <algorithm>
#include <set>

#include "css/css_style_sheet.h"
#include "document/document.h"
#include "platform/rtl/component.h"
#include "platform/rtl/reflection.h"
#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(THtScriptFunctionName)
HT_DEFINE_CLASS(THtScriptAdapter)
HT_DEFINE_CLASS(THtMouseEvent)

// ---- Script adapter ---------------------------------------------------------------------------------------------

std::unique_ptr<THtScriptAdapter> THtScriptAdapterMeta::CreateAdapter(THtDocument*) const { RaiseAbstract(); }

namespace {

String AsciiLowered(StringView S) {
  String lowered(S);
  for (Char& c : lowered) c = AsciiLower(c);
  return lowered;
}

struct TFormMethods {
  std::mutex Lock;
  std::set<String, std::less<>> Names;  // ASCII lower-cased
};

TFormMethods& FormMethods() {
  static TFormMethods* methods = new TFormMethods();  // reached from any thread until the process ends
  return *methods;
}

// The published method Name of Owner that takes one object of a class Sender has (a notify-event handler); nil
// otherwise.
const TReflectMethod* NotifyMethod(TObject* Owner, StringView Name, const TObject* Sender) {
  const TReflectMethod* m = FindMethod(Owner->ClassType(), Name);
  // Run passes one object and ignores any return value, so only a method with no result and
  // exactly one parameter qualifies.
  if (!m || m->ResultType || m->Params.size() != 1) return nullptr;
  const TTypeInfo* param = m->Params[0]();
  if (!param || param->Kind != vkObject) return nullptr;
  // The || binds tighter than the ?:, so m is returned either when the parameter names no class or
  // when Sender's class descends from it.
  return !param->ClassRef || Sender->ClassType()->InheritsFrom(param->ClassRef) ? m : nullptr;
}

}  // namespace

void THtScriptAdapter::AddScript(const String&, const String&) {}
void THtScriptAdapter::Compile() {}
void THtScriptAdapter::Clear() {}
void THtScriptAdapter::OnLoad(THtDocument*) {}
void THtScriptAdapter::RegisterObject(const String&, TObject*) {}

void THtScriptAdapter::Run(TElement* Element, const String&, const String& Script) {
  constexpr StringView prefix = u"form.";
  // The prefix is five characters and matches in any ASCII case: "FORM.Save" goes on with "Save",
  // while "form." alone is dropped for having no name.
  if (!Element || Script.size() <= prefix.size() || AsciiLowered(StringView(Script).substr(0, prefix.size())) != prefix)
    return;
  THtDocument* doc = Element->Document;
  if (!doc || !Is<TComponent>(doc->Control)) return;
  TComponent* owner = static_cast<TComponent*>(doc->Control)->Owner();
  const StringView name = StringView(Script).substr(prefix.size());
  // The allow-list is consulted before reflection, so an unlisted name is ignored even if the
  // owner publishes it.
  if (!owner || !FormMethodAllowed(name)) return;
  if (const TReflectMethod* m = NotifyMethod(owner, name, Element))
    m->Invoke(static_cast<void*>(owner), {TValue::FromObject(Element)});
}

void THtScriptAdapter::RunFunction(THtScriptValue& Result, TElement*, const String&, const THtScriptValues&) {
  Result = THtScriptValue();
}
void THtScriptAdapter::RunFunction(THtScriptValue& Result, TElement*, TObject*, const THtScriptValues&) {
  Result = THtScriptValue();
}

void THtScriptAdapter::AllowFormMethod(const String& Name) {
  TFormMethods& m = FormMethods();
  std::lock_guard<std::mutex> guard(m.Lock);
  // Names form a set, so allowing one twice has no added effect and a single ForbidFormMethod
  // removes it.
  m.Names.insert(AsciiLowered(Name));
}

void THtScriptAdapter::ForbidFormMethod(const String& Name) {
  TFormMethods& m = FormMethods();
  std::lock_guard<std::mutex> guard(m.Lock);
  m.Names.erase(AsciiLowered(Name));
}

Boolean THtScriptAdapter::FormMethodAllowed(StringView Name) {
  const String key = AsciiLowered(Name);
  TFormMethods& m = FormMethods();
  std::lock_guard<std::mutex> guard(m.Lock);
  return m.Names.contains(key);
}

void THtScriptAdapter::ClearFormMethods() {
  TFormMethods& m = FormMethods();
  std::lock_guard<std::mutex> guard(m.Lock);
  m.Names.clear();
}

// ---- Shared style sheets ----------------------------------------------------------------------------------------

namespace {
StringView SheetKey(const TObject* Obj) { return static_cast<const TCSSStyleSheet*>(Obj)->Key; }
}  // namespace

TSelfStyles::TSelfStyles() : THtObjectDictionary(8191, true, &SheetKey) {}

// Takes ownership of StyleSheet whatever the outcome. If Key is already stored, the new sheet is
// deleted and the stored one returned, so callers must continue with the result. Because given is
// declared before guard, that deletion happens after the lock is released.
TCSSStyleSheet* TSelfStyles::AddSS(const String& Key, TCSSStyleSheet* StyleSheet) {
  std::unique_ptr<TCSSStyleSheet> given(StyleSheet);
  std::lock_guard<std::mutex> guard(FLock);
  if (TObject* stored = Find(Key)) return static_cast<TCSSStyleSheet*>(stored);
  if (!given) return nullptr;
  // Must precede AddItem, because the dictionary reads an item's key from the sheet itself through
  // SheetKey.
  given->Key = Key;
  // The dictionary's own hold: holders that release the sheet never bring its count to zero, so never free it.
  given->RefCounter.fetch_add(1);
  TCSSStyleSheet* sheet = given.release();
  AddItem(sheet);
  return sheet;
}

Boolean TSelfStyles::FindSS(const String& Key, TCSSStyleSheet*& StyleSheet) {
  std::lock_guard<std::mutex> guard(FLock);
  // A miss overwrites StyleSheet with null; a hit leaves RefCounter unchanged.
  StyleSheet = static_cast<TCSSStyleSheet*>(Find(Key));
  return StyleSheet != nullptr;
}

Integer TSelfStyles::SheetCount() {
  std::lock_guard<std::mutex> guard(FLock);
  return Count();
}

}  // namespace ht
