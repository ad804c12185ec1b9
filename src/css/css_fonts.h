// @font-face records of a style sheet, and the registry of extra style sheets that hosts key to class names.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/object.h"

namespace ht {

class THtObjectList;
class THtStringList;
class TCSSStyleSheet;

class TCSSCustomFont : public TObject {
 public:
  TCSSCustomFont(const String& AFamilyName, const String& ASrc, const String& ALoadedName);
  String FamilyName;  // lower-cased, beyond ASCII too
  String Src;         // the src value's text
  String LoadedName;  // the name the loaded font was registered under; empty until loaded
};

// Lower-cases a family name: ASCII and the common cased scripts (Latin-1, Latin Extended-A, Greek, Cyrillic).
String FontFamilyLowerCase(StringView S);

class TCSSExtension : public TObject {
 public:
  ~TCSSExtension() override;
  std::vector<String> KeyClasses;
  std::unique_ptr<TCSSStyleSheet> CSS;  // the parsed sheet (weights by specificity)
  String CSSText;                       // the text as registered

  static void RegisterExtension(const std::vector<String>& AKeyClasses, const String& ACSS);
  // Merges into StyleSheet, in registration order, each extension one of whose key classes is in ClassList.
  static void AddExtensions(const THtStringList& ClassList, TCSSStyleSheet* StyleSheet);
  // The same with any merge routine.
  static void AddExtensions(const THtStringList& ClassList, const std::function<void(TCSSExtension&)>& Merge);
};

// The registered extensions, in registration order; nil before the first registration.
THtObjectList* CSSExtensions();
// Frees the registry (engine shut-down).
void FreeCSSExtensions();

}  // namespace ht
