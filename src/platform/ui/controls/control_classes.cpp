// The registry of control classes, property access by kind and the component-text reader.
#include "platform/ui/controls/control_classes.h"

#include <memory>
#include <mutex>

#include "base/text_routines.h"
#include "platform/rtl/component.h"
#include "platform/rtl/strings.h"
#include "platform/ui/controls.h"

namespace ht {

namespace {

// The list is built on first use, so a registration made during static initialisation finds it
// ready. Entries sit behind unique_ptr, so a pointer returned by FindControlClass or
// ControlClassOf stays valid while the vector grows; it ends when that entry is replaced or
// unregistered.
std::vector<std::unique_ptr<TControlClassInfo>>& Registry() {
  static std::vector<std::unique_ptr<TControlClassInfo>> registry;
  return registry;
}

// The cast stops at TObject before the type is lost, so getters and setters receive the TObject
// address whatever the layout of the derived class.
void* InstanceOf(TWinControl* C) { return static_cast<void*>(static_cast<TObject*>(C)); }
const void* InstanceOf(const TWinControl* C) { return static_cast<const void*>(static_cast<const TObject*>(C)); }

// The ordinal of an identifier of an enumeration (or of False/True), "-" removed and ASCII case ignored; -1 when
// none matches.
Integer IdentifierOrdinal(const TTypeInfo* Type, StringView Text) {
  // With the dashes gone, "al-client" becomes "alclient", which matches alClient, the sixth name
  // of TAlign, and gives 5.
  String name;
  name.reserve(Text.size());
  for (Char c : Text)
    if (c != u'-') name.push_back(c);
  if (Type->Kind == vkBoolean) {
    if (SameText(name, u"False")) return 0;
    if (SameText(name, u"True")) return 1;
    return -1;
  }
  const TEnumInfo* info = Type->EnumInfo;
  if (!info) return -1;
  // The position in the name table is returned as the ordinal, so the table must be in ordinal
  // order starting at 0.
  for (Integer i = 0; i < info->Count; ++i)
    if (SameText(name, info->Name(i))) return i;
  return -1;
}

}  // namespace

void PublishControlProperties() {
  static std::once_flag once;
  // If the block throws, call_once leaves the flag unset and the next call publishes again.
  std::call_once(once, [] {
    PublishClass<TWinControl>()
        .Property(u"Left", &TWinControl::Left, &TWinControl::SetLeft)
        .Property(u"Top", &TWinControl::Top, &TWinControl::SetTop)
        .Property(u"Width", &TWinControl::Width, &TWinControl::SetWidth)
        .Property(u"Height", &TWinControl::Height, &TWinControl::SetHeight)
        .Property(u"Visible", &TWinControl::Visible, &TWinControl::SetVisible)
        .Property(u"Enabled", &TWinControl::Enabled, &TWinControl::SetEnabled)
        .Property(u"Name", &TWinControl::Name, &TWinControl::SetName)
        .Property(u"Hint", &TWinControl::Hint, &TWinControl::SetHint);
  });
}

void RegisterControlClass(const String& Name, const TClassMeta* Class, TControlFactory Factory,
                          std::vector<String> MarkupProperties) {
  PublishControlProperties();
  auto info = std::make_unique<TControlClassInfo>();
  info->Name = Name;
  info->Class = Class;
  info->Create = std::move(Factory);
  info->MarkupProperties = std::move(MarkupProperties);
  auto& registry = Registry();
  // A second registration takes over the slot of the first: "tedit" after "TEdit" leaves one
  // entry, spelled as in the later call, and frees the earlier info together with its factory.
  for (auto& entry : registry)
    if (SameText(entry->Name, Name)) {
      entry = std::move(info);
      return;
    }
  registry.push_back(std::move(info));
}

void UnregisterControlClass(StringView Name) {
  auto& registry = Registry();
  // An unknown name removes nothing. Pointers obtained earlier for an erased entry end here.
  std::erase_if(registry, [&](const auto& entry) { return SameText(entry->Name, Name); });
}

const TControlClassInfo* FindControlClass(StringView Name) {
  if (Name.empty()) return nullptr;
  for (const auto& entry : Registry())
    if (SameText(entry->Name, Name)) return entry.get();
  return nullptr;
}

const TControlClassInfo* ControlClassOf(const TWinControl* Control) {
  if (!Control) return nullptr;
  // The class chain is the outer loop, so the nearest registered ancestor wins regardless of
  // registration order. When two names share one class, the entry that comes first in the list is
  // returned.
  for (const TClassMeta* c = Control->ClassType(); c; c = c->ClassParent())
    for (const auto& entry : Registry())
      if (entry->Class == c) return entry.get();
  return nullptr;
}

const TReflectMember* FindControlProperty(const TWinControl* Control, StringView Name) {
  if (!Control || Name.empty()) return nullptr;
  PublishControlProperties();
  const TReflectMember* m = FindMember(Control->ClassType(), Name);
  // A name that resolves to a field counts as not found; the search does not go on to look for a
  // property behind it.
  return m && !m->IsField ? m : nullptr;
}

bool IsMarkupProperty(const TWinControl* Control, StringView Name) {
  // The list of the nearest registration alone decides; lists of further ancestors are not merged
  // in. A property may therefore be published and settable from component text, yet closed to
  // markup.
  const TControlClassInfo* info = ControlClassOf(Control);
  if (!info) return false;
  for (const String& p : info->MarkupProperties)
    if (SameText(p, Name)) return true;
  return false;
}

bool SetControlPropertyText(TWinControl* Control, const TReflectMember& M, StringView Text) {
  if (!Control || M.ReadOnly()) return false;
  const TTypeInfo* type = M.Type();
  TValue value;
  switch (type->Kind) {
    case vkInteger:
    case vkInt64: {
      // 64-bit properties take a 32-bit number too: nothing from markup needs more.
      Integer v = 0;
      // A number beyond the 32-bit range, such as 3000000000, ends here with False before the
      // setter is reached, also for a vkInt64 property.
      if (!TryStrToInt(Text, v)) return false;
      value = TValue(type, static_cast<Int64>(v));
      break;
    }
    case vkEnumeration:
    case vkBoolean: {
      const Integer ordinal = IdentifierOrdinal(type, Text);
      if (ordinal < 0) return false;
      value = TValue(type, static_cast<Int64>(ordinal));
      break;
    }
    case vkFloat:
      // This branch has no failure exit of its own, so for a float property True says only that
      // the setter took the value, not that the text was a number.
      value = TValue(type, FastStrToFloat(Text));
      break;
    default:
      // Conversion errors arrive as exceptions for these kinds and become False, which keeps the
      // promise that bad text does not raise.
      try {
        value = ValueFromText(type, Text);
      } catch (const Exception&) {
        return false;
      }
      break;
  }
  // A setter may refuse the value (an invalid or duplicate component name): the property then stays as it was.
  try {
    M.Setter(InstanceOf(Control), value);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

String ControlPropertyText(const TWinControl* Control, const TReflectMember& M) {
  if (!Control) return String();
  const TValue value = M.Getter(InstanceOf(Control));
  switch (value.Kind()) {
    case vkInteger:
    case vkInt64:
      return IntToStr(value.AsOrdinal());
    default:
      // Enumerations by identifier, Booleans "True"/"False", floats with ".".
      return value.AsString();
  }
}

// ---- Component text -------------------------------------------------------------------------------------------------

namespace {

// Reads the text in one forward pass, with FPos as the only cursor. It holds a view, so the text
// must outlive the reader. Properties are applied as they are read: after a failure, a control
// passed as Into keeps those set before the error.
class TComponentTextReader {
 public:
  explicit TComponentTextReader(StringView Text) : FText(Text) {}

  TWinControl* Read(TWinControl* Into, TComponent* Owner) {
    SkipBlanks();
    if (!SameText(Identifier(), u"object")) Fail(u"Component text must begin with \"object\"");
    SkipBlanks();
    String name = Identifier();
    String className;
    SkipBlanks();
    if (Peek() == u':') {
      ++FPos;
      SkipBlanks();
      className = Identifier();
    } else {
      // Without a colon the first identifier was the class after all: "object TEdit" gives class
      // TEdit and no name, while "object Edit1: TEdit" gives both.
      className = name;
      name.clear();
    }
    if (className.empty()) Fail(u"Class name expected");
    TWinControl* control = Into;
    // Owns a newly made control until the whole text has been accepted, so each Fail on the way
    // frees it. It stays empty when Into is given, and the caller's control is never freed here.
    std::unique_ptr<TWinControl> made;
    if (Into) {
      bool matches = false;
      // The name is compared with the classes of Into itself, not with the registry, so an
      // existing control can be read without its class being registered.
      for (const TClassMeta* c = Into->ClassType(); c && !matches; c = c->ClassParent())
        matches = SameText(c->ClassNameView(), className);
      if (!matches) throw EInvalidCast(u"Invalid class typecast");
    } else {
      const TControlClassInfo* info = FindControlClass(className);
      if (!info || !info->Create) throw EClassNotFound(u"Class " + className + u" not found");
      made.reset(info->Create(Owner));
      if (!made) throw EClassNotFound(u"Class " + className + u" not found");
      control = made.get();
    }
    // The name takes the same route as other properties, so one refused by the setter becomes a
    // read error.
    if (!name.empty() && !SetControlProperty(control, u"Name", name)) Fail(u"Invalid component name " + name);
    // Each round either consumes an identifier or raises, so the loop ends on any input. Line ends
    // count as blanks, which lets several properties share a line.
    for (;;) {
      SkipBlanks();
      if (AtEnd()) Fail(u"\"end\" expected");
      const String word = Identifier();
      if (word.empty()) Fail(u"Property name expected");
      if (SameText(word, u"end")) break;
      // These words are tested before "=" is looked for, so a nested component gets its own
      // message.
      if (SameText(word, u"object") || SameText(word, u"inherited") || SameText(word, u"inline"))
        Fail(u"Nested components are not supported");
      SkipBlanks();
      if (Peek() != u'=') Fail(u"\"=\" expected after " + word);
      ++FPos;
      SkipBlanks();
      const String value = Value();
      if (!SetControlProperty(control, word, value))
        Fail(u"Error reading " + className + u"." + word + u": invalid property or value");
    }
    SkipBlanks();
    if (!AtEnd()) Fail(u"Text after \"end\"");
    // Ownership passes to the caller only now, after the check for trailing text.
    made.release();
    return control;
  }

 private:
  StringView FText;
  size_t FPos = 0;

  [[noreturn]] void Fail(const String& Message) { throw EReadError(Message); }
  bool AtEnd() const { return FPos >= FText.size(); }
  // The 0 returned at the end equals none of the characters callers test for, so they need no
  // separate end check.
  Char Peek() const { return AtEnd() ? Char(0) : FText[FPos]; }
  void SkipBlanks() {
    while (!AtEnd() && FText[FPos] <= u' ') ++FPos;
  }
  static bool IsIdentChar(Char c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
  }
  // May return an empty string without moving; the caller decides whether that is an error. A dot
  // is not part of an identifier, so "Font.Name" stops after "Font" and fails at the missing "=".
  String Identifier() {
    const size_t start = FPos;
    while (!AtEnd() && IsIdentChar(FText[FPos])) ++FPos;
    return String(FText.substr(start, FPos - start));
  }
  // A quoted string ('' for a quote, #nn for a character, parts joined directly), a number or an identifier.
  String Value() {
    const Char c = Peek();
    if (c == u'\'' || c == u'#') {
      String out;
      // Parts follow each other without blanks: 'a'#13'b' yields three characters.
      while (Peek() == u'\'' || Peek() == u'#') {
        if (Peek() == u'\'') {
          ++FPos;
          for (;;) {
            if (AtEnd()) Fail(u"Unterminated string");
            const Char ch = FText[FPos++];
            if (ch == u'\'') {
              // A quote directly after a quote stands for one quote character, so 'It''s' reads as
              // It's; otherwise the part is finished.
              if (Peek() != u'\'') break;
              ++FPos;
            }
            out.push_back(ch);
          }
        } else {
          ++FPos;
          // Six digits at most keep the number well inside Integer; the range check then refuses
          // #65536. Each code is one UTF-16 unit, so a character above U+FFFF takes two codes, its
          // surrogate pair.
          const size_t start = FPos;
          while (!AtEnd() && FText[FPos] >= u'0' && FText[FPos] <= u'9' && FPos - start < 6) ++FPos;
          Integer code = 0;
          if (!TryStrToInt(FText.substr(start, FPos - start), code) || code < 0 || code > 0xFFFF)
            Fail(u"Invalid character code");
          out.push_back(static_cast<Char>(code));
        }
      }
      return out;
    }
    const size_t start = FPos;
    while (!AtEnd() && FText[FPos] > u' ') ++FPos;
    if (start == FPos) Fail(u"Property value expected");
    return String(FText.substr(start, FPos - start));
  }
  static bool SetControlProperty(TWinControl* Control, StringView Name, StringView Text) {
    const TReflectMember* m = FindControlProperty(Control, Name);
    // A missing property and an unusable value give the same False, hence the single message in
    // Read.
    return m && SetControlPropertyText(Control, *m, Text);
  }
};

}  // namespace

TWinControl* ReadComponentText(StringView Text, TWinControl* Into, TComponent* Owner) {
  PublishControlProperties();
  return TComponentTextReader(Text).Read(Into, Owner);
}

}  // namespace ht
