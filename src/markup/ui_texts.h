// Texts of the dialogs and toolbars: translation of English interface texts through per-language XML dictionaries,
// and the standard captions of dialog buttons.
//
// A dictionary is an XML tree whose root's children each carry the attributes name (the English text, lower-cased)
// and value (the translation); the children's tags do not matter. Dictionaries are registered under a language
// identifier, the system code page number, which is looked up anew on every translation. Until something is
// registered every text translates to itself.
//
// The button captions come from a fixed English table standing in for the system's own string resources.
#pragma once

#include <memory>

#include "platform/rtl/types.h"

namespace ht {

class THtXMLNode;

// The dictionary registered for LangId, nullptr when there is none. Dictionaries are shared: the one handed out
// stays valid while the caller holds it, even when another thread replaces or removes it meanwhile.
std::shared_ptr<const THtXMLNode> GetLanguageDocument(Integer LangId);
// The translation of S (looked up lower-cased, A-Z only) in the dictionary of the current system code page; S
// itself when there is no dictionary or no entry; empty when the entry has no value attribute.
String TranslateString(const String& S);

// Registers Doc for LangId, replacing an earlier one (freed once no caller holds it). A null Doc removes the entry.
// Any thread may register, look up and translate at the same time.
void RegisterLanguageDocument(Integer LangId, std::unique_ptr<THtXMLNode> Doc);
// Reads a dictionary from XML text and registers it (EHtXML or EHtmlParserException for text that does not read).
void LoadLanguageDocument(Integer LangId, const String& XML);
// Frees every dictionary and the registry (the layer's shut-down).
void ClearLanguageDocuments();

// The caption of a standard button by its string identifier (800 OK ... 810 Continue); empty for any other.
String LoadUser32String(Integer Ident);

class TSysTranslate {
 public:
  TSysTranslate() = delete;
  static String SOk() { return LoadUser32String(800); }
  static String SCancel() { return LoadUser32String(801); }
  static String SAbort() { return LoadUser32String(802); }
  static String SRetry() { return LoadUser32String(803); }
  static String SIgnore() { return LoadUser32String(804); }
  static String SYes() { return LoadUser32String(805); }
  static String SNo() { return LoadUser32String(806); }
  static String SClose() { return LoadUser32String(807); }
  static String SHelp() { return LoadUser32String(808); }
  static String SRepeat() { return LoadUser32String(809); }
  static String SContinue() { return LoadUser32String(810); }
};

}  // namespace ht
