// Templates: the registry of template functions with the ten built-in ones, and the editor's variable storage with
// its lookups, labels and menus.
#include "editor/editor_templates.h"

#include <exception>
#include <vector>

#include "base/date_text.h"
#include "base/dictionary.h"
#include "base/text_routines.h"
#include "document/file_access.h"
#include "document/html_global.h"
#include "editor/html_editor.h"
#include "layout/text_element.h"
#include "markup/html_parser.h"
#include "markup/html_tokenizer.h"
#include "markup/xml_node.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/popup_menu.h"

namespace ht {

HT_DEFINE_CLASS(THtTemplateFunctionContainer)
HT_DEFINE_CLASS(THtTemplateStorage)

THtTemplateFunctionContainer::THtTemplateFunctionContainer(const String& AName, THtTemplateFunction AFunction)
    : Name(AnsiLowerCase(AName)), F(AFunction), Caption(AName) {}

// ---- The built-in functions ---------------------------------------------------------------------------------------

namespace {

String TemplateUpper(const String& text) { return AnsiUpperCase(text); }
String TemplateLower(const String& text) { return AnsiLowerCase(text); }

String TemplateTrim(const String& text) {
  size_t first = 0, last = text.size();
  while (first < last && text[first] <= u' ') ++first;
  while (last > first && text[last - 1] <= u' ') --last;
  return text.substr(first, last - first);
}

// Whether a file name holds a ".." component (it would climb out of the folder it is read in).
bool ClimbsUp(const String& Name) {
  size_t start = 0;
  while (start <= Name.size()) {
    size_t slash = Name.find(u'/', start);
    if (slash == String::npos) slash = Name.size();
    if (slash - start == 2 && Name[start] == u'.' && Name[start + 1] == u'.') return true;
    start = slash + 1;
  }
  return false;
}

// The content of the file a field names, decoded as markup files are. A field's text comes from a document, so
// the file must be a regular one, not larger than kMaxTemplateIncludeSize, inside the shared object's allowed
// folders (the program's folder when none are set); a relative name is taken in each folder in turn. Any other
// name raises the file-open error, the same for a file that is missing and one that is not allowed.
String TemplateInclude(const String& text) {
  std::vector<String> folders = GetHtGlobal()->GetAllowedFolders();
  if (folders.empty()) folders.push_back(ProgramFolder());
  if (!text.empty() && text.find(u'\0') == String::npos && !ClimbsUp(text)) {
    std::vector<String> names;
    if (text[0] == u'/') {
      names.push_back(text);
    } else {
      for (const String& folder : folders)
        if (!folder.empty()) names.push_back(folder.back() == u'/' ? folder + text : folder + u"/" + text);
    }
    for (const String& name : names) {
      const String allowed = AllowedContentFile(name, folders);
      RawByteString bytes;
      if (!allowed.empty() && ReadRegularFile(allowed, bytes, kMaxTemplateIncludeSize))
        return DecodeMarkupBytes(bytes);
    }
  }
  throw EFOpenError(u"Cannot open file \"" + text + u"\".");
}

// Each character in a "div" of class "charrect", as text: markup characters are escaped, and a surrogate pair stays
// in one div (a half of one is no character).
String TemplateCharsToRects(const String& text) {
  String out;
  out.reserve(text.size() * 30);
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t n = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
    out += u"<div class=\"charrect\">";
    out += EscapeHTML(text.substr(i, n));
    out += u"</div>";
    i += n - 1;
  }
  return out;
}

// "COUNT TEXT": TEXT with blanks in front up to COUNT characters (TEXT as it is when it is that long already). An
// argument without a blank comes back unchanged; a count that is not a whole number, or above
// kMaxTemplatePadCount, raises EConvertError.
String TemplatePadLeft(const String& text) {
  const size_t blank = text.find(u' ');
  if (blank == String::npos) return text;
  const String countText = text.substr(0, blank);
  const Integer count = StrToInt(countText);
  if (count > kMaxTemplatePadCount)
    throw EConvertError(u"'" + countText + u"' is not a valid pad count (at most 65536)");
  String rest = text.substr(blank + 1);
  if (count > 0 && rest.size() < static_cast<size_t>(count)) rest.insert(0, static_cast<size_t>(count) - rest.size(), u' ');
  return rest;
}

String TemplateDate(const String& text) { return FormatDateTime(text, Now()); }

// A number with at most two decimals, its whole part in groups of three digits split by blanks ("# ### ### ##0.##"
// carried on for any number of digits, with no blanks in front), the user's decimal separator. A text that is not
// wholly a number reads as 0.
String TemplateFormatMoney(const String& text) {
  try {
    const String plain = FormatFloatDot(u"0.##", FastStrToFloat(text));
    const size_t digits = plain.starts_with(u'-') ? 1 : 0;
    size_t point = plain.find(u'.');
    if (point == String::npos) point = plain.size();
    String out = plain.substr(0, digits);
    for (size_t i = digits; i < point; ++i) {
      if (i > digits && (point - i) % 3 == 0) out.push_back(u' ');
      out.push_back(plain[i]);
    }
    if (point < plain.size()) {
      out.push_back(FormatSettings().DecimalSeparator);
      out += plain.substr(point + 1);
    }
    return out;
  } catch (...) {
    return text;
  }
}

// "DATE|PATTERN" (or "DATE PATTERN" without a "|"): the date formatted with the pattern. An argument without a
// separator, or whose date does not read, comes back unchanged; a pattern that fails gives itself.
String TemplateFormatDate(const String& text) {
  size_t sep = text.find(u'|');
  if (sep == String::npos) sep = text.find(u' ');
  if (sep == String::npos) return text;
  const String pattern = text.substr(sep + 1);
  TDateTime date = 0;
  try {
    date = StrToDateTimeMask(StringView(text).substr(0, sep), u"");
  } catch (...) {
    return text;
  }
  try {
    return FormatDateTime(pattern, date);
  } catch (...) {
    return pattern;
  }
}

// "A=B:REST": REST when A equals B exactly (the whole argument without a ":"), else empty; unchanged without "=".
String TemplateEq(const String& text) {
  const size_t eq = text.find(u'=');
  if (eq == String::npos) return text;
  const size_t colon = text.find(u':', eq + 1);
  const StringView left = StringView(text).substr(0, eq);
  const StringView right =
      colon == String::npos ? StringView() : StringView(text).substr(eq + 1, colon - eq - 1);
  if (left != right) return String();
  return colon == String::npos ? text : text.substr(colon + 1);
}

struct TRegistry {
  std::unique_ptr<THtObjectDictionary> Functions;
  Boolean Started = false;
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

void AddFunction(const String& AName, THtTemplateFunction AFunction) {
  TRegistry& r = Registry();
  if (!r.Functions)
    r.Functions = std::make_unique<THtObjectDictionary>(16, true, FieldOffset<&THtTemplateFunctionContainer::Name>);
  auto container = std::make_unique<THtTemplateFunctionContainer>(AName, AFunction);
  const String key = container->Name;
  r.Functions->Add(key, container.release());
}

void StartRegistry() {
  TRegistry& r = Registry();
  if (r.Started) return;
  r.Started = true;
  AddFunction(u"upper", &TemplateUpper);
  AddFunction(u"lower", &TemplateLower);
  AddFunction(u"trim", &TemplateTrim);
  AddFunction(u"include", &TemplateInclude);
  AddFunction(u"charstorects", &TemplateCharsToRects);
  AddFunction(u"padleft", &TemplatePadLeft);
  AddFunction(u"date", &TemplateDate);
  AddFunction(u"formatmoney", &TemplateFormatMoney);
  AddFunction(u"formatdate", &TemplateFormatDate);
  AddFunction(u"eq", &TemplateEq);
}

}  // namespace

THtObjectDictionary* TemplateFunctions() {
  StartRegistry();
  return Registry().Functions.get();
}

void RegisterTemplateFunction(const String& AName, THtTemplateFunction AFunction) {
  StartRegistry();
  AddFunction(AName, AFunction);
}

THtTemplateFunctionContainer* FindTemplateFunction(const String& AName) {
  THtObjectDictionary* functions = TemplateFunctions();
  return functions ? static_cast<THtTemplateFunctionContainer*>(functions->Find(AnsiLowerCase(AName))) : nullptr;
}

void TemplateFunctionsShutdown() {
  TRegistry& r = Registry();
  r.Functions.reset();
  r.Started = false;
}

// ---- The variable storage -----------------------------------------------------------------------------------------

namespace {

std::unique_ptr<THtXMLNode> EmptyVars() { return THtXMLNode::Create(String(u"<varibles/>")); }

bool IsVariable(const THtNode* Node) { return Node && !Node->Tag().empty() && Node->TagType == htIdent; }

// A name of a path: letters, digits, "_" and "-" (letters beyond ASCII too), nothing else.
bool IsNameChar(Char c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
         c == u'-' || c >= 0xC0;
}

// The first node in document order below Node along Names from index I: a walk over the tree that visits each
// node at most once.
THtXMLNode* FindPath(THtNode* Node, const std::vector<StringView>& Names, size_t I) {
  const Integer n = Node->Count();
  for (Integer k = 0; k < n; ++k) {
    THtNode* child = Node->GetNode(k);
    if (!IsVariable(child) || child->Tag() != Names[I]) continue;
    if (I + 1 == Names.size()) return static_cast<THtXMLNode*>(child);
    if (THtXMLNode* found = FindPath(child, Names, I + 1)) return found;
  }
  return nullptr;
}

// The names or captions from the variable up to the child of the root, joined by ".".
String JoinedUp(const THtNode* Node, bool Captions) {
  std::vector<const THtNode*> chain;
  for (const THtNode* p = Node; p && p->Parent(); p = p->Parent()) chain.push_back(p);
  String out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it != chain.rbegin()) out.push_back(u'.');
    out += Captions ? (*it)->GetAttribute(u"caption") : (*it)->Tag();
  }
  return out;
}

}  // namespace

THtTemplateStorage::THtTemplateStorage(THtmlEditor* AEditor) : Editor(AEditor), FVars(EmptyVars()) {}

THtTemplateStorage::~THtTemplateStorage() = default;

void THtTemplateStorage::Clear() { FVars = EmptyVars(); }

void THtTemplateStorage::RegisterVariable(std::unique_ptr<THtXMLNode> AData) {
  if (AData) FVars->AddNode(std::move(AData));
}

THtXMLNode* THtTemplateStorage::FindVariable(const String& AName) const {
  StringView path = AName;
  if (const size_t paren = path.find(u'('); paren != StringView::npos) path = path.substr(0, paren);
  std::vector<StringView> names;
  size_t start = 0;
  for (;;) {
    size_t dot = path.find(u'.', start);
    if (dot == StringView::npos) dot = path.size();
    const StringView name = path.substr(start, dot - start);
    if (name.empty()) return nullptr;
    for (Char c : name)
      if (!IsNameChar(c)) return nullptr;
    names.push_back(name);
    if (dot == path.size()) break;
    start = dot + 1;
  }
  return FindPath(FVars.get(), names, 0);
}

String THtTemplateStorage::VariablePath(const THtXMLNode* Node) { return JoinedUp(Node, false); }

Boolean THtTemplateStorage::HoldsNode(const THtXMLNode* Node) const {
  if (!Node) return false;
  // Compared by address only: the node may be gone.
  std::vector<const THtNode*> stack{FVars.get()};
  while (!stack.empty()) {
    const THtNode* n = stack.back();
    stack.pop_back();
    if (n == Node) return true;
    const Integer count = n->Count();
    for (Integer k = 0; k < count; ++k) stack.push_back(n->GetNode(k));
  }
  return false;
}

void THtTemplateStorage::AddMenuItems(TMenuItem* AMenuItem, THtXMLNode* Parent) {
  const Integer n = Parent->Count();
  for (Integer k = 0; k < n; ++k) {
    THtNode* child = Parent->GetNode(k);
    if (!IsVariable(child)) continue;
    auto made = std::make_unique<TMenuItem>();
    made->Tag = static_cast<Int64>(reinterpret_cast<intptr_t>(child));
    made->Caption = child->GetAttribute(u"caption");
    TMenuItem* item = AMenuItem->Add(std::move(made));
    AddMenuItems(item, static_cast<THtXMLNode*>(child));
    if (item->Count() == 0) item->OnClick = [this](TObject* Sender) { VariableClick(Sender); };
  }
}

void THtTemplateStorage::CreateMenu(TMenuItem* AMenuItem) {
  if (!AMenuItem) return;
  AMenuItem->Clear();
  AddMenuItems(AMenuItem, FVars.get());
}

void THtTemplateStorage::CreateFunctionMenu(TMenuItem* AMenuItem) {
  THtObjectDictionary* functions = TemplateFunctions();
  if (!AMenuItem || !functions) return;
  Integer pos = 0;
  while (TObject* o = functions->GetNext(pos)) {
    auto made = std::make_unique<TMenuItem>();
    made->Caption = static_cast<THtTemplateFunctionContainer*>(o)->Caption;
    made->OnClick = [this](TObject* Sender) { FunctionClick(Sender); };
    AMenuItem->Add(std::move(made));
  }
}

void THtTemplateStorage::VariableClick(TObject* Sender) {
  TMenuItem* item = dynamic_cast<TMenuItem*>(Sender);
  THtmlEditor* e = Editor;
  if (!item || !e || e->GetReadOnly()) return;
  const auto* node = reinterpret_cast<const THtXMLNode*>(static_cast<intptr_t>(item->Tag));
  if (!HoldsNode(node) || node == FVars.get()) return;
  const String path = VariablePath(node);
  const String field = u"{{" + path + u"}}";
  if (e->fCurrent && e->fCurrent->HasParentTag(u"xtemplate")) {
    // The field's text becomes the variable's, markers and all: one undo step of the field's parent.
    TTextElement* text = e->CurrentText();
    TElement* top = AsElement(e->fCurrent->UpTo(u"xtemplate")->Parent());
    e->DocChanged(top, eopOther, true);
    text->SetContent(field);
    e->Refresh(true);
    return;
  }
  if (e->Selected()) e->DeleteSelection(true, false, true);
  // A lone blank the caret stands in front of (an empty paragraph's placeholder) gives way to the field.
  if (e->CurrentIsText() && e->fCurrent->Content() == u" " && e->Caret.CurrentChar == 1)
    e->CurrentText()->SetAndPrepareContent(String());
  e->AddHTMLAtCursor(u"<xtemplate>" + EscapeHTML(field) + u"</xtemplate>");
}

void THtTemplateStorage::FunctionClick(TObject* Sender) {
  TMenuItem* item = dynamic_cast<TMenuItem*>(Sender);
  THtmlEditor* e = Editor;
  if (!item || !e || e->GetReadOnly() || !e->fCurrent) return;
  TElement* field = AsElement(e->fCurrent->UpTo(u"xtemplate"));
  if (!field) return;
  const String name = EscapeHTML(item->Caption);
  e->DocChanged(AsElement(field->Parent()), eopOther, true);
  field->SetInnerHTML(u"{{#" + name + u"}}" + field->GetInnerHTML() + u"{{/" + name + u"}}");
  e->Refresh(true);
  // The caret left with the text it stood in: it goes back into the field, so that a further function wraps it.
  for (TElement* t = field->NextElement(); t && t->HasAsParent(field); t = t->NextElement())
    if (t->IsTextNode() && e->CarettoElement(t, 1, true, false)) break;
}

String THtTemplateStorage::FieldLabel(const String& Param, THtTemplateMode Mode) const {
  StringView work = Param;
  String prefix;
  Integer count = 0;
  while (work.starts_with(u"{{#")) {
    work.remove_prefix(3);
    const size_t close = work.find(u"}}");
    if (close == StringView::npos) return String();
    const String name(work.substr(0, close));
    work.remove_prefix(close + 2);
    if (FindTemplateFunction(name)) {
      prefix += name + u"(";
      ++count;
    }
  }
  const size_t open = work.find(u"{{");
  if (open == StringView::npos) return String();
  const size_t close = work.find(u"}}", open + 2);
  if (close == StringView::npos) return String();
  const THtXMLNode* v = FindVariable(String(work.substr(open + 2, close - open - 2)));
  if (!v) return String();
  String label;
  switch (Mode) {
    case htmName: label = JoinedUp(v, false); break;
    case htmCaption: label = JoinedUp(v, true); break;
    case htmValue: label = v->GetAttribute(u"sample"); break;
  }
  return prefix + label + String(static_cast<size_t>(count), u')');
}

}  // namespace ht
