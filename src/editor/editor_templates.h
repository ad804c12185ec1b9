// Templates: the fields a host fills in form letters. A field in a document is an "xtemplate" element whose text is
// "{{" + the dotted path of a template variable + "}}", possibly wrapped in function markers ("{{#name}}" before,
// "{{/name}}" after; the function applied last is outermost).
//
// THtTemplateStorage is the editor's tree of template variables (the host registers them as XML elements under a
// root "varibles"; a variable's child elements are its members, its "caption" and "sample" attributes its label
// in the caption and value modes), with the lookup of a variable by its path, the field labels the editor shows,
// and the two menus through which the user inserts a field or wraps the field at the caret in a function.
//
// The process-wide registry of template functions holds the ten built-in functions ("upper", "lower", "trim",
// "include", "charstorects", "padleft", "date", "formatmoney", "formatdate", "eq", registered in this order when
// the registry is first used) and whatever a host adds. The editor never calls a function itself: it lists them in
// the function menu and names them in labels; a host that fills templates calls them.
//
// Field texts come from documents, which may come from anyone: a path is only ever a dotted list of names (never a
// query), "include" reads only regular files inside the shared object's allowed folders (the program's folder when
// none are set), "charstorects" escapes what it wraps, and "padleft" refuses counts it would not allocate.
#pragma once

#include <memory>

#include "editor/core/editor_types.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

class THtObjectDictionary;
class THtXMLNode;
class THtmlEditor;
class TMenuItem;

// A template function: a plain function of one text.
using THtTemplateFunction = String (*)(const String& text);

// One registered function.
class THtTemplateFunctionContainer : public TObject {
  HT_DECLARE_CLASS(THtTemplateFunctionContainer, TObject)

 public:
  THtTemplateFunctionContainer(const String& AName, THtTemplateFunction AFunction);
  // The name lower-cased (the registry's key); the function; the name as registered (menu caption and marker).
  String Name;
  THtTemplateFunction F = nullptr;
  String Caption;
};

// The registry, keyed by the containers' Name, enumerated in its slot order. The ten built-in functions are
// registered on its first use; it lives until TemplateFunctionsShutdown (or the end of the process).
THtObjectDictionary* TemplateFunctions();
// Adds AFunction under AName lower-cased; a name registered again replaces (and frees) the earlier container.
void RegisterTemplateFunction(const String& AName, THtTemplateFunction AFunction);
// The container registered under AName in any letter case; nil when none is.
THtTemplateFunctionContainer* FindTemplateFunction(const String& AName);
// Frees the registry with its containers; a later use starts it again with the built-in functions.
void TemplateFunctionsShutdown();

// The largest count "padleft" pads to; a larger one raises EConvertError.
inline constexpr Integer kMaxTemplatePadCount = 65536;
// The largest file "include" reads.
inline constexpr Int64 kMaxTemplateIncludeSize = Int64(4) << 20;

class THtTemplateStorage : public TObject {
  HT_DECLARE_CLASS(THtTemplateStorage, TObject)

 public:
  explicit THtTemplateStorage(THtmlEditor* AEditor);
  ~THtTemplateStorage() override;

  // The root "varibles", owned, and the editor that owns the storage.
  THtXMLNode* Vars() const { return FVars.get(); }
  THtmlEditor* Editor = nullptr;

  // Frees every variable: an empty root takes the old one's place.
  void Clear();
  // Appends AData as the last variable; the storage owns it from then on.
  void RegisterVariable(std::unique_ptr<THtXMLNode> AData);
  // The variable at a dotted path (anything from the first "(" on is ignored): names of letters, digits, "_" and
  // "-" joined by "."; nil for any other text and for a path that matches nothing. The first match in document
  // order, so a path may pass through the second of two variables of one name.
  THtXMLNode* FindVariable(const String& AName) const;
  // The path of a variable: its tags from the root's child down, joined by ".".
  static String VariablePath(const THtXMLNode* Node);

  // AMenuItem's sub-items cleared and filled with the variable tree (captions from "caption"); the items of
  // variables without members insert their field when clicked.
  void CreateMenu(TMenuItem* AMenuItem);
  // One sub-item per registered function appended (the item is not cleared), in the registry's slot order.
  void CreateFunctionMenu(TMenuItem* AMenuItem);
  // The click of a variable's item: inside a field the field's text becomes the variable's (a text element raises
  // EInvalidCast otherwise), elsewhere a new field goes in at the caret; each is one undo step. An item of a tree
  // that was cleared since the menu was made does nothing.
  void VariableClick(TObject* Sender);
  // The click of a function's item: the field at the caret wrapped in the function's markers, one undo step;
  // nothing outside a field. Neither click changes a read-only editor.
  void FunctionClick(TObject* Sender);

  // The label of the field text Param in Mode: the registered function names of its leading markers, each with
  // "(", the variable's label and as many ")"; empty when its variable is not found.
  String FieldLabel(const String& Param, THtTemplateMode Mode) const;

 private:
  std::unique_ptr<THtXMLNode> FVars;
  // Whether Node is still one of the tree's nodes (a menu item may outlive the tree it was made from).
  Boolean HoldsNode(const THtXMLNode* Node) const;
  void AddMenuItems(TMenuItem* AMenuItem, THtXMLNode* Parent);
};

}  // namespace ht
