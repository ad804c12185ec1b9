// Control classes by name: what lets a document host a native control that its markup only names. A class is
// registered under its name with a factory that takes the owner, and with the short list of its properties that
// markup may set; the properties themselves are the class's published reflection table (run-time layer), read and
// written here by kind: integer, enumeration (Booleans included), floating point, 64-bit integer, and anything else
// through its text form.
//
// Component text ("object Name: TClass" ... "end", one "Prop = value" a line) is read by a small reader of our own:
// it sets published properties of the named class, nothing else (no nested objects, no events).
//
// Main thread only: registration happens at start-up (the chat module, a test), look-ups while documents lay out.
#pragma once

#include <functional>
#include <vector>

#include "platform/rtl/enum_names.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/reflection.h"
#include "platform/rtl/types.h"

namespace ht {

class TComponent;
class TWinControl;

// How a hosted control wants to be laid out in its parent. The document places the controls it hosts itself, so
// for them the value is only kept and reported.
HT_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom)

HT_DECLARE_EXCEPTION(EClassNotFound, Exception)

using TControlFactory = std::function<TWinControl*(TComponent* AOwner)>;

struct TControlClassInfo {
  String Name;                            // as registered ("TProgressBar")
  const TClassMeta* Class = nullptr;      // the class whose reflection table holds the properties
  TControlFactory Create;
  std::vector<String> MarkupProperties;   // the properties markup attributes may set (and read back)
};

// Registers (or replaces) a class under Name; the name is matched without regard to ASCII case.
void RegisterControlClass(const String& Name, const TClassMeta* Class, TControlFactory Factory,
                          std::vector<String> MarkupProperties);
void UnregisterControlClass(StringView Name);
// The class registered under Name, ASCII case ignored; nullptr when none.
const TControlClassInfo* FindControlClass(StringView Name);
// The registration of the control's class (or of the nearest registered ancestor class); nullptr when none.
const TControlClassInfo* ControlClassOf(const TWinControl* Control);

// Publishes the properties every window control has (Left, Top, Width, Height, Visible, Enabled, Name, Hint) in
// the reflection tables. Idempotent; the registrations above call it.
void PublishControlProperties();

// The published property (not field) of the control's class chain named Name (ASCII case ignored); nullptr when
// there is none.
const TReflectMember* FindControlProperty(const TWinControl* Control, StringView Name);
// True when the control's registered class lets markup set (and read back) the property named Name.
bool IsMarkupProperty(const TWinControl* Control, StringView Name);

// Sets property M of Control from Text by M's kind: integer (a whole number in decimal), enumeration and Boolean
// (the identifier with every "-" removed, ASCII case ignored), floating point ("." or "," as decimal point, 0 when
// Text is no number), 64-bit integer (read as a 32-bit integer), other kinds through their text form. False, with
// the property unchanged, when the text does not convert or names no identifier. Never raises for bad text.
bool SetControlPropertyText(TWinControl* Control, const TReflectMember& M, StringView Text);
// The property's current value as text: integers in decimal, enumerations by identifier (Booleans "True" or
// "False"), floating point with "." as the decimal point, other kinds in their text form.
String ControlPropertyText(const TWinControl* Control, const TReflectMember& M);

// Reads component text into Into (when given; the text's class must then be Into's class or an ancestor of it) or
// into a new control of the registered class the text names, made with Owner as owner. Raises EReadError for text
// that is not component text or sets a property that does not exist or does not convert, EClassNotFound for an
// unregistered class and EInvalidCast when the class named is not Into's. A new control is freed when reading
// fails.
TWinControl* ReadComponentText(StringView Text, TWinControl* Into, TComponent* Owner);

}  // namespace ht
