// Visualizers: variables and fields of native objects as HTML for a debugger window.
#include <map>

#include "base/color_values.h"
#include "base/graphics_routines.h"
#include "markup/html_output.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/object_handles.h"
#include "platform/rtl/reflection.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "script/script_debugger.h"
#include "script/script_tables.h"
#include "script/script_values.h"

namespace ht {

namespace {

using TRegistry = std::map<String, std::unique_ptr<THtScriptDebuggerVisualizer>>;
// Stays null until the first RegisterVisualizer call, so lookups must test it. The map owns the
// visualizers, and its keys are lower-cased type names.
TRegistry* gVisualizers = nullptr;

String Esc(const String& S) { return EscapeHTMLEntities(S); }

// A cut never ends on the first half of a surrogate pair: the HTML would carry a lone surrogate.
String Cut(String S, size_t Max) {
  // A text of exactly Max units passes whole. With Max 200, a longer text whose 200th unit is a
  // high surrogate comes back with 199 units.
  if (S.size() <= Max) return S;
  S.resize(Max);
  if (!S.empty() && S.back() >= 0xD800 && S.back() <= 0xDBFF) S.pop_back();
  return S;
}

// A line of a string list shows no more than a variable's value does: one huge line must not hand the debugger
// window megabytes of markup to lay out.
constexpr size_t kListLineMax = 200;

// The nearest class from Cls up (itself first) whose reflection declares fields; Steps counts the moves.
const TClassMeta* ClassWithFields(const TClassMeta* Cls, Integer& Steps) {
  // Steps goes on from the caller's value, so it stays a distance from the object's own class.
  // When no class has fields it has counted past the root, and the null result is what tells.
  for (; Cls; Cls = Cls->ClassParent(), ++Steps) {
    const TReflectTable* t = ClassReflection(Cls);
    if (t && !t->Fields.empty()) return Cls;
  }
  return nullptr;
}

// The explicit type wins over the callback. Null means the field has no type information, and the
// object table leaves such a field out.
const TTypeInfo* FieldType(const TReflectMember& F) {
  if (F.ExplicitType) return F.ExplicitType;
  return F.TypeOf ? F.TypeOf() : nullptr;
}

// A failing read becomes its error message, so one bad getter costs one cell and not the whole
// table.
String FieldText(const TReflectMember& F, TObject* Value) {
  try {
    return ReadMember(F, Value).AsString();
  } catch (const Exception& e) {
    return e.Message();
  }
}

String ListLines(const TStringList* L) {
  String r;
  // A missing list reads "nil", while an empty one gives an empty string.
  if (!L) return u"nil";
  // At most 21 lines, indexes 0 to 20, are shown, with no mark that more follow.
  const Integer n = L->Count() < 21 ? L->Count() : 21;
  // The cut comes before the escaping: done the other way round, it could split an entity such as
  // &amp; in the middle.
  for (Integer i = 0; i < n; ++i)
    r += u"<span style=\"color: blue\">" + IntToStr(i) + u" </span>" + Esc(Cut(L->Strings(i), kListLineMax)) + u"<br>";
  return r;
}

}  // namespace

// A null Value removes the entry. Registering a name again destroys the earlier visualizer, so
// pointers got from GetTypeVisualizer must not be kept across this call.
void THtScriptDebugger::RegisterVisualizer(const String& TypeName, std::unique_ptr<THtScriptDebuggerVisualizer> Value) {
  if (!gVisualizers) gVisualizers = new TRegistry();
  if (Value)
    (*gVisualizers)[AnsiLowerCase(TypeName)] = std::move(Value);
  else
    gVisualizers->erase(AnsiLowerCase(TypeName));
}

// The result is borrowed from the registry, and null when the name has no entry.
THtScriptDebuggerVisualizer* THtScriptDebugger::GetTypeVisualizer(const String& TypeName) {
  if (!gVisualizers) return nullptr;
  const auto it = gVisualizers->find(AnsiLowerCase(TypeName));
  return it == gVisualizers->end() ? nullptr : it->second.get();
}

// Chooses by the value as it stands, without running the get hook. The visualizer's
// GetVariableValue runs the hook afterwards, so it has to cope with a value of another kind than
// the one that chose it.
THtScriptDebuggerVisualizer* THtScriptDebugger::GetVariableVisualizer(TExVariable* EV) {
  if (!EV) return nullptr;
  const Variant& v = EV->FValue;
  if (v.VType() == varObject) {
    TObject* obj = VariantToObjectOrNil(v);
    // An object variable holding nothing is shown by the object visualizer ("nil").
    if (!obj) return GetTypeVisualizer(u"TObject");
    // The nearest registered class wins: with the standard set, a descendant of TStringList gets
    // the list view before the walk reaches TObject.
    for (const TClassMeta* c = obj->ClassType(); c; c = c->ClassParent())
      if (THtScriptDebuggerVisualizer* r = GetTypeVisualizer(c->ClassName())) return r;
    return nullptr;
  }
  if (EV->IsRecord && EV->fDataClass) return GetTypeVisualizer(EV->fDataClass->Name);
  // Several codes share one name. RegisterStandardVisualizers registers none of these four names,
  // so without a further registration DebugVariableHtml falls back to the plain base view.
  switch (v.VType()) {
    case 2: case 3: case 18: case 19: return GetTypeVisualizer(u"integer");
    case 4: case 5: case 6: return GetTypeVisualizer(u"single");
    case 7: return GetTypeVisualizer(u"tdatetime");
    case 258: return GetTypeVisualizer(u"string");
    default: return nullptr;
  }
}

String THtScriptDebuggerVisualizer::GetVariableValue(TExVariable* EV, Integer) {
  // The hook has to run before FValue is read, or the window would show the value from before it.
  EV->RunGetHook();
  const Variant& v = EV->FValue;
  const String value = v.IsEmpty() || v.IsNull() ? String() : Cut(ScriptValueText(v), 200);
  return u"<b>" + Esc(EV->Name) + u"</b>: " + Esc(value);
}

String THtScriptDebuggerVisualizer::GetFieldValue(const TReflectMember& F, TObject* Value) {
  return u"<b>" + Esc(F.Name) + u"</b>: " + Esc(FieldText(F, Value));
}

// Level is the number of steps up from the object's class. Say C derives from B and B from A, and
// only C and A declare fields: level 0 shows C, and the ancestor link carries level 2, which leads
// DebugObjectHtml back here to show A.
String THtScriptDebuggerObjectVisualizer::GetVariableValue(TExVariable* EV, Integer Level) {
  EV->RunGetHook();
  TObject* obj = VariantToObjectOrNil(EV->FValue);
  if (!obj) return u"nil";
  const TClassMeta* cls = obj->ClassType();
  for (Integer i = 0; i < Level && cls; ++i) cls = cls->ClassParent();
  // Level moves along with the search, so the ancestor's level below is counted from the class
  // really shown. If level 0 finds its fields one class up, Level becomes 1 and the ancestor
  // search starts at 2.
  cls = ClassWithFields(cls, Level);
  if (!cls) return String();
  const String handle = IntToStr(ObjectToHandle(obj));
  String r = u"<table>";
  Integer ancestorLevel = Level + 1;
  if (const TClassMeta* anc = ClassWithFields(cls->ClassParent(), ancestorLevel))
    r += u"<tr><td class=\"name\"><a href=\"" + handle + u"\" level=\"" + IntToStr(ancestorLevel) +
         u"\"><i class=\"fa fa-plus-square-o\"></i>&nbsp;<b>" + Esc(anc->ClassName()) + u"</b></td><td></td></tr>";
  // Holds this class's own fields, the inherited ones being behind the link above. The table
  // pointer is not null here, since ClassWithFields returns a class only when it has one.
  for (const TReflectMember& f : ClassReflection(cls)->Fields) {
    const TTypeInfo* t = FieldType(f);
    if (!t) continue;
    const String name = Esc(f.Name);
    if (t->Kind == vkObject) {
      // An object field becomes a link with the handle and is not expanded, so objects that refer
      // to each other cannot recurse. A read that throws leaves null and shows as nil.
      TObject* value = nullptr;
      try {
        value = ReadMember(f, obj).AsObject();
      } catch (const Exception&) {
      }
      if (value)
        r += u"<tr><td class=\"name\"><a href=\"" + IntToStr(ObjectToHandle(value)) +
             u"\"><i class=\"fa fa-plus-square-o\"></i></a>&nbsp;" + name + u"</td><td>(" + Esc(value->ClassName()) +
             u")</td></tr>";
      else
        r += u"<tr><td class=\"name\">" + name + u"</td><td>nil</td></tr>";
      continue;
    }
    r += u"<tr><td class=\"name\">" + name;
    if (t->Kind == vkStaticArray) {
      r += u"</td><td>(array)</td></tr>";
      continue;
    }
    r += u"</td>";
    // A visualizer registered for the type name goes before the enumeration and plain text
    // branches. Object and static array fields have left the loop by now.
    if (THtScriptDebuggerVisualizer* vis = THtScriptDebugger::GetTypeVisualizer(t->TypeName())) {
      r += u"<td>" + vis->GetFieldValue(f, obj) + u"</td>";
    } else if (t->Kind == vkEnumeration && t->EnumInfo) {
      String text;
      try {
        const Int64 ord = ReadMember(f, obj).AsOrdinal();
        // An ordinal outside the names leaves the cell empty: with Count 3, ordinals 0 to 2 have a
        // name and 3 has none.
        if (ord >= 0 && ord < t->EnumInfo->Count) text = String(t->EnumInfo->Name(static_cast<Integer>(ord)));
      } catch (const Exception& e) {
        text = e.Message();
      }
      r += u"<td>" + Esc(text) + u"</td>";
    } else {
      switch (t->Kind) {
        // These kinds show the name alone. Their value is not read, so no getter runs for them.
        case vkUnknown: case vkSet: case vkMethod: case vkRecord: case vkInterface: case vkDynArray:
        case vkClassRef: case vkPointer:
          break;
        default:
          r += u"<td>" + Esc(Cut(FieldText(f, obj), 100)) + u"</td>";
          break;
      }
    }
    r += u"</tr>";
  }
  return r + u"</table>";
}

String THtScriptDebuggerStringListVisualizer::GetVariableValue(TExVariable* EV, Integer) {
  EV->RunGetHook();
  TObject* obj = VariantToObjectOrNil(EV->FValue);
  // Anything but a string list (or nothing) reads as nil rather than as a list.
  return ListLines(Is<TStringList>(obj) ? static_cast<TStringList*>(obj) : nullptr);
}

String THtScriptDebuggerStringListVisualizer::GetFieldValue(const TReflectMember& F, TObject* Value) {
  TObject* obj = nullptr;
  // A failed read ends as "nil" here, not as the error message FieldText would give.
  try {
    obj = ReadMember(F, Value).AsObject();
  } catch (const Exception&) {
  }
  return ListLines(Is<TStringList>(obj) ? static_cast<TStringList*>(obj) : nullptr);
}

String THtScriptDebuggerColorVisualizer::GetFieldValue(const TReflectMember& F, TObject* Value) {
  // Also the colour shown when the read fails.
  Int64 c = 0;
  try {
    c = ReadMember(F, Value).AsOrdinal();
  } catch (const Exception&) {
  }
  // A negative colour is a system colour (its low byte the index).
  const String hex = LowerCase(ColorToHex6(WinColorToARGB(static_cast<Integer>(c))));
  return u"<span style=\"display: inline-block; vertical-align: top; border: solid gray 1px; width: 10px; height: "
         u"11px; background: " +
         hex + u"\"></span> $" + hex;
}

String THtScriptDebuggerBooleanVisualizer::GetFieldValue(const TReflectMember& F, TObject* Value) {
  // A failed read shows as an unchecked box.
  bool on = false;
  try {
    on = ReadMember(F, Value).AsBoolean();
  } catch (const Exception&) {
  }
  return String(u"<input type=\"checkbox\" readonly ") + (on ? u" checked " : u"") + u"</input>";
}

String DebugObjectHtml(Int64 Handle, Integer Level) {
  TObject* obj = HandleToObject(Handle);
  if (!obj) return u"nil";
  // A temporary variable lets the object go through the same choice of visualizer as a script
  // variable. It lives for this call alone, so a visualizer must not keep its address.
  TExVariable v(u"object");
  v.FValue = ObjectToVariant(obj);
  THtScriptDebuggerVisualizer* vis = THtScriptDebugger::GetVariableVisualizer(&v);
  // Reached when no class up the chain has an entry. With an empty registry this is null too, and
  // the answer is "nil".
  if (!vis) vis = THtScriptDebugger::GetTypeVisualizer(u"TObject");
  return vis ? vis->GetVariableValue(&v, Level) : String(u"nil");
}

String DebugVariableHtml(TExVariable* EV) {
  if (!EV) return u"nil";
  if (THtScriptDebuggerVisualizer* vis = THtScriptDebugger::GetVariableVisualizer(EV))
    return vis->GetVariableValue(EV, 0);
  // The base visualizer is made on the stack, so plain values can be shown even with no registry
  // at all.
  THtScriptDebuggerVisualizer base;
  return base.GetVariableValue(EV, 0);
}

void RegisterStandardVisualizers() {
  THtScriptDebugger::RegisterVisualizer(u"TObject", std::make_unique<THtScriptDebuggerObjectVisualizer>());
  THtScriptDebugger::RegisterVisualizer(u"TColor", std::make_unique<THtScriptDebuggerColorVisualizer>());
  THtScriptDebugger::RegisterVisualizer(u"boolean", std::make_unique<THtScriptDebuggerBooleanVisualizer>());
  THtScriptDebugger::RegisterVisualizer(u"TStringList", std::make_unique<THtScriptDebuggerStringListVisualizer>());
}

// Destroys the visualizers along with the map. Clearing the pointer makes a second call harmless
// and lets a later registration start a new map.
void FreeVisualizers() {
  delete gVisualizers;
  gVisualizers = nullptr;
}

}  // namespace ht
