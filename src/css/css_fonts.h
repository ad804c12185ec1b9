// @font-face records of a style sheet, and the registry of extra style sheets that hosts key to class names.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/object.h"

namespace ht {

class THtObjectList;
class THtStringList;

class TCSSCustomFont : public TObject {
 public:
  TCSSCustomFont(const String& AFamilyName, const String& ASrc, const String& ALoadedName);
  String FamilyName;  // lower-cased, beyond ASCII too
  String Src;         // the src value's text
  String LoadedName;  // the name the loaded font was registered under; empty until loaded
};

// Lower-cases a family name: ASCII and the common cased scripts (Latin-1, Latin Extended-A, Greek, Cyrillic).
String FontFamilyLowerCase(StringView S);

// The style sheet class sits above this file; it tells the registry how to make a sheet from CSS text and how to
// merge one sheet into another when it starts.
struct TCSSExtensionSheetHooks {
  // A new sheet holding Text parsed with weights by specificity.
  std::function<std::unique_ptr<TObject>(const String& Text)> CreateSheet;
  // Merges Source's rules into Target.
  std::function<void(TObject* Target, TObject* Source)> Assign;
};
extern TCSSExtensionSheetHooks CSSExtensionSheetHooks;

class TCSSExtension : public TObject {
 public:
  ~TCSSExtension() override;
  std::vector<String> KeyClasses;
  std::unique_ptr<TObject> CSS;  // the parsed sheet (nil until the sheet class has installed its hooks)
  String CSSText;                // the text as registered

  static void RegisterExtension(const std::vector<String>& AKeyClasses, const String& ACSS);
  // Merges into StyleSheet, in registration order, each extension one of whose key classes is in ClassList.
  static void AddExtensions(const THtStringList& ClassList, TObject* StyleSheet);
  // The same with any merge routine (for hosts and tests without a sheet class).
  static void AddExtensions(const THtStringList& ClassList, const std::function<void(TCSSExtension&)>& Merge);
};

// The registered extensions, in registration order; nil before the first registration.
THtObjectList* CSSExtensions();
// Frees the registry (engine shut-down).
void FreeCSSExtensions();

}  // namespace ht
