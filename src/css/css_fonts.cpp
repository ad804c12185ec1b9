/*
 * Lower-cases font family names by fixed code ranges, and keeps one registry of extra style sheets
 * keyed by class names. Registering parses a sheet once; merging later walks the registry and
 * hands each entry with a matching key class to a callback. The overload that takes a style sheet
 * is a thin callback over that same walk.
 */
#include "css/css_fonts.h"

#include "base/dictionary.h"
#include "base/object_list.h"
#include "css/css_style_sheet.h"

namespace ht {

namespace {

Char LowerChar(Char c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<Char>(c + 32) : c;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<Char>(c + 32);
  // Capitals and small letters alternate in these ranges, but the parity of the capital differs:
  // 0x100 gives 0x101, while 0x139 gives 0x13A.
  if (c >= 0x100 && c <= 0x137 && (c & 1) == 0) return static_cast<Char>(c + 1);
  if (c >= 0x139 && c <= 0x148 && (c & 1) == 1) return static_cast<Char>(c + 1);
  if (c >= 0x14A && c <= 0x177 && (c & 1) == 0) return static_cast<Char>(c + 1);
  if (c == 0x178) return 0xFF;
  if (c >= 0x179 && c <= 0x17E && (c & 1) == 1) return static_cast<Char>(c + 1);
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<Char>(c + 32);
  if (c >= 0x400 && c <= 0x40F) return static_cast<Char>(c + 80);
  if (c >= 0x410 && c <= 0x42F) return static_cast<Char>(c + 32);
  return c;
}

std::unique_ptr<THtObjectList> Registry;

}  // namespace

String FontFamilyLowerCase(StringView S) {
  String r(S);
  for (Char& c : r) c = LowerChar(c);
  return r;
}

TCSSCustomFont::TCSSCustomFont(const String& AFamilyName, const String& ASrc, const String& ALoadedName)
    : FamilyName(FontFamilyLowerCase(AFamilyName)), Src(ASrc), LoadedName(ALoadedName) {}

TCSSExtension::~TCSSExtension() = default;

THtObjectList* CSSExtensions() { return Registry.get(); }

// Pointers obtained from CSSExtensions() dangle after this; a later registration starts a new,
// empty registry.
void FreeCSSExtensions() { Registry.reset(); }

void TCSSExtension::RegisterExtension(const std::vector<String>& AKeyClasses, const String& ACSS) {
  if (!Registry) Registry = std::make_unique<THtObjectList>(true);
  auto* e = new TCSSExtension;
  e->KeyClasses = AKeyClasses;
  e->CSSText = ACSS;
  // The registry owns the entry from here on; e is only borrowed for the parsing below.
  Registry->Add(e);
  e->CSS = std::make_unique<TCSSStyleSheet>();
  e->CSS->Parse(ACSS, -1, false);
}

void TCSSExtension::AddExtensions(const THtStringList& ClassList, const std::function<void(TCSSExtension&)>& Merge) {
  // Calling an empty std::function would throw, so a missing Merge ends here.
  if (!Registry || !Merge) return;
  for (Integer i = 0; i < Registry->Count(); ++i) {
    auto* e = static_cast<TCSSExtension*>(Registry->Get(i));
    for (const String& key : e->KeyClasses) {
      if (ClassList.Contains(key)) {
        Merge(*e);
        break;  // merged once, whatever other key classes the document has
      }
    }
  }
}

void TCSSExtension::AddExtensions(const THtStringList& ClassList, TCSSStyleSheet* StyleSheet) {
  if (!StyleSheet) return;
  AddExtensions(ClassList, [StyleSheet](TCSSExtension& e) {
    if (e.CSS) StyleSheet->Assign(*e.CSS);
  });
}

}  // namespace ht
