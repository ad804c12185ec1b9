// "htcli edit" options and commands on templates:
//
//   --vars FILE.xml  (each child element of the file's root registered as a template variable; repeatable)
//   --allow DIR  (a folder of the shared object's allowed folders, where "include" may read; repeatable)
//   var:PATH  (the leaf of the variable menu whose variable has that path, clicked)  fn:NAME  (the item of the
//   function menu captioned NAME, clicked)  menu?  (the variable menu: 'menu DEPTH "CAPTION" click=0|1' per item,
//   depth first)  fnmenu?  (the function menu: 'fnmenu "CAPTION"' per item)  mode:name|caption|value  (the
//   editor's TemplateMode)  label?:ID  (prints 'label "TEXT"', the label of the field of id ID)  tfn:NAME:TEXT
//   (prints 'tfn "RESULT"' of the registered function NAME, or the error)  regfn:NAME:AS  (registers NAME with
//   the function registered as AS)
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/html_global.h"
#include "editor/editor_templates.h"
#include "editor/html_editor.h"
#include "htcli.h"
#include "layout/text_element.h"
#include "markup/html_parser.h"
#include "markup/xml_node.h"
#include "platform/ui/dialogs/popup_menu.h"

namespace htcli {

namespace {

// The item of Menu's tree that holds the variable with that path; nil when none does.
ht::TMenuItem* VariableItem(ht::TMenuItem& Menu, const ht::String& Path) {
  for (ht::Integer i = 0; i < Menu.Count(); ++i) {
    ht::TMenuItem* item = Menu.Items(i);
    const auto* node = reinterpret_cast<const ht::THtXMLNode*>(static_cast<intptr_t>(item->Tag));
    if (node && ht::THtTemplateStorage::VariablePath(node) == Path) return item;
    if (ht::TMenuItem* found = VariableItem(*item, Path)) return found;
  }
  return nullptr;
}

void PrintMenu(const ht::TMenuItem& Menu, int Depth) {
  for (ht::Integer i = 0; i < Menu.Count(); ++i) {
    const ht::TMenuItem* item = Menu.Items(i);
    PrintLine("menu " + std::to_string(Depth) + " " + JsonQuoted(item->Caption) +
              (item->OnClick ? " click=1" : " click=0"));
    PrintMenu(*item, Depth + 1);
  }
}

// "NAME:REST" split at the first ":".
std::pair<std::string, std::string> NameAndRest(const std::string& Arg, const std::string& Usage) {
  const size_t colon = Arg.find(':');
  if (colon == std::string::npos || colon == 0) throw UsageError(Usage);
  return {Arg.substr(0, colon), Arg.substr(colon + 1)};
}

}  // namespace

void SetupEditTemplates(ht::THtmlEditor& E, const std::vector<std::string>& VarFiles,
                        const std::vector<std::string>& AllowDirs) {
  if (!AllowDirs.empty()) {
    std::vector<ht::String> folders;
    for (const std::string& d : AllowDirs) folders.push_back(FromUtf8(d));
    ht::GetHtGlobal()->SetAllowedFolders(folders);
  }
  for (const std::string& file : VarFiles) {
    std::unique_ptr<ht::THtXMLNode> root = ht::THtXMLNode::Create(ht::DecodeMarkupBytes(ReadInput(file)));
    // The document node may hold the root element (and what stands around it) or be the root itself.
    ht::THtXMLNode* top = root.get();
    if (top->Tag().empty())
      for (ht::Integer i = 0; i < top->Count(); ++i)
        if (!top->GetNode(i)->Tag().empty() && top->GetNode(i)->TagType == ht::htIdent) {
          top = static_cast<ht::THtXMLNode*>(top->GetNode(i));
          break;
        }
    while (top->Count() > 0) {
      ht::THtNode* child = top->GetNode(0);
      auto* xml = static_cast<ht::THtXMLNode*>(child);
      top->Extract(xml);
      std::unique_ptr<ht::THtXMLNode> owned(xml);
      if (!owned->Tag().empty() && owned->TagType == ht::htIdent) E.Templates->RegisterVariable(std::move(owned));
    }
  }
}

bool EditTemplateCommand(ht::THtmlEditor& E, const std::string& Name, const std::string& Arg, const char* Usage) {
  const std::string usage = std::string("usage: htcli ") + Usage;
  ht::THtTemplateStorage& t = *E.Templates;
  if (Name == "var") {
    ht::TMenuItem menu;
    t.CreateMenu(&menu);
    ht::TMenuItem* item = VariableItem(menu, FromUtf8(Arg));
    if (!item || !item->OnClick) throw std::runtime_error("no variable item " + Arg);
    item->OnClick(item);
  } else if (Name == "fn") {
    ht::TMenuItem menu;
    t.CreateFunctionMenu(&menu);
    for (ht::Integer i = 0; i < menu.Count(); ++i)
      if (menu.Items(i)->Caption == FromUtf8(Arg)) {
        menu.Items(i)->OnClick(menu.Items(i));
        return true;
      }
    throw std::runtime_error("no function item " + Arg);
  } else if (Name == "menu?") {
    ht::TMenuItem menu;
    t.CreateMenu(&menu);
    PrintMenu(menu, 0);
  } else if (Name == "fnmenu?") {
    ht::TMenuItem menu;
    t.CreateFunctionMenu(&menu);
    for (ht::Integer i = 0; i < menu.Count(); ++i) PrintLine("fnmenu " + JsonQuoted(menu.Items(i)->Caption));
  } else if (Name == "mode") {
    const char* names[] = {"name", "caption", "value"};
    const ht::THtTemplateMode modes[] = {ht::htmName, ht::htmCaption, ht::htmValue};
    for (int i = 0; i < 3; ++i)
      if (Arg == names[i]) {
        E.SetTemplateMode(modes[i]);
        return true;
      }
    throw UsageError("mode takes name, caption or value; " + usage);
  } else if (Name == "label?") {
    ht::TElement* field = E.Doc() ? E.Doc()->GetElementbyId(FromUtf8(Arg)) : nullptr;
    if (!field) throw std::runtime_error("no element with id " + Arg);
    // The field's text as written, asked for its label as layout asks.
    ht::String param;
    ht::TElement* text = nullptr;
    for (ht::Integer i = 0; i < field->Count(); ++i)
      if (auto* te = dynamic_cast<ht::TTextElement*>(field->GetNode(i))) {
        text = te;
        param += te->Template().empty() ? te->Content() : te->Template();
      }
    PrintLine("label " + JsonQuoted(E.DoGetParam(text ? text : field, param)));
  } else if (Name == "tfn") {
    const auto [fn, text] = NameAndRest(Arg, "tfn takes NAME:TEXT; " + usage);
    ht::THtTemplateFunctionContainer* c = ht::FindTemplateFunction(FromUtf8(fn));
    if (!c) throw std::runtime_error("no template function " + fn);
    PrintLine("tfn " + JsonQuoted(c->F(FromUtf8(text))));
  } else if (Name == "regfn") {
    const auto [fn, as] = NameAndRest(Arg, "regfn takes NAME:AS; " + usage);
    ht::THtTemplateFunctionContainer* c = ht::FindTemplateFunction(FromUtf8(as));
    if (!c) throw std::runtime_error("no template function " + as);
    ht::RegisterTemplateFunction(FromUtf8(fn), c->F);
  } else {
    return false;
  }
  return true;
}

}  // namespace htcli
