// The toolbars from the shell, as "htcli edit" commands:
//
//   toolbar:selection[:X,Y]  the release's toolbar step at client point X,Y (default: the caret's point): the
//                            selection and spelling toolbars hidden, the selection toolbar shown when the option
//                            eoSelectionToolbar is on and the editor is not read-only
//   toolbar:items:CLASS,...  a root toolbar filled by Add with the named item classes in that order, shown at the
//                            client origin
//   toolbar:spell            the spelling step of a release: the caret's block checked and marked, then the
//                            spelling toolbar shown under the caret's word when it is marked (else the floating
//                            toolbars hidden)
//   toolbar:use:selection|context|items|spell|math  which toolbar "tb:" means (the last shown by default;
//                            math: the open equation editor's)
//   tb:click|enter|exit:SEL  the hosting panel's event on the first element matching the CSS selector SEL (a click
//                            reaches it, then each ancestor); sub:click|enter|exit:SEL the same in the newest
//                            showing submenu
//   tb:fade:X,Y[:SCALE]      the fade with the pointer at client point X,Y and the editor's zoom SCALE (default 1)
//   tb:hide
//
// Queries: toolbar? ("toolbar NAME showing=0|1 at=X,Y window=L,T,W,H alpha=A autohide=0|1 height=H", then "item ID
// CLASS active=0|1" per rendered item and "submenu ID showing=0|1" per item with one; client pixels, the docked band
// as the window), tb:render? ("render: " and the toolbar's HTML), tb:doc? and sub:doc? ("tbdoc: "/"subdoc: " and the
// document body's inner HTML), tb:style?:SEL:GETTER and sub:style?:SEL:GETTER ("tbstyle GETTER VALUE", the getter
// named as by "htcli style"), paint? (one paint of the editor on the test canvas, its calls as "htcli paint" prints
// them).
#include "cmd_edit_toolbar.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "canvas/testing/test_canvas.h"
#include "css/css_node_queries.h"
#include "css/css_styled_node.h"
#include "document/document.h"
#include "edit_tools/context_panel.h"
#include "edit_tools/context_toolbars.h"
#include "edit_tools/math_editor.h"
#include "editor/html_editor.h"
#include "htcli.h"
#include "layout/element.h"
#include "markup/node_list.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/control_caret.h"
#include "platform/ui/dialogs/edit_dialogs.h"
#include "platform/ui/dialogs/multi_input.h"
#include "edit_tools/add_image_form.h"
#include "elements/elements_startup.h"
#include "edit_tools/char_map.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/dialogs/form_layer.h"
#include "platform/ui/dialogs/modal_form.h"
#include "viewer/viewer_panel.h"
#include "platform/ui/main_loop.h"
#include "viewer/float_window.h"
#include "viewer/viewer_panel.h"

namespace htcli {

const char* const kEditToolbarUsage =
    "toolbar:selection[:X,Y], toolbar:items:CLASS,..., toolbar:spell, toolbar:use:selection|context|items|spell|math, tb:click|enter|exit:SEL, "
    "sub:click|enter|exit:SEL, tb:fade:X,Y[:SCALE], tb:hide, toolbar?, tb:render?, tb:doc?, sub:doc?, "
    "tb:style?:SEL:GETTER, sub:style?:SEL:GETTER, paint?";

namespace {

void Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string Num(long long v) { return std::to_string(v); }

ht::Integer Whole(const std::string& s) {
  const double v = ParseNumber(s);
  if (v < -1e9 || v > 1e9) throw UsageError("number out of range: " + s);
  return static_cast<ht::Integer>(v);
}

// "X,Y" as two numbers.
ht::TPoint PointArg(const std::string& s) {
  const size_t comma = s.find(',');
  if (comma == std::string::npos) throw UsageError("expected X,Y, got " + s);
  return ht::TPoint{Whole(s.substr(0, comma)), Whole(s.substr(comma + 1))};
}

ht::TElement* FirstMatch(ht::THtDocument* D, const std::string& Selector) {
  if (!D) throw std::runtime_error("the toolbar has no document");
  const ht::TJQueryProcessor query(FromUtf8(Selector));
  ht::THtNodeList found(false);
  if (!query.Rule || !ht::FindMatches(query, D, found, true) || found.Count() == 0)
    throw std::runtime_error("no element matches " + Selector);
  auto* e = dynamic_cast<ht::TElement*>(static_cast<ht::TObject*>(found.Get(0)));
  if (!e) throw std::runtime_error("no element matches " + Selector);
  return e;
}

}  // namespace

TEditToolbarDriver::TEditToolbarDriver(ht::THtmlEditor& Editor) : FEditor(Editor) {}

TEditToolbarDriver::~TEditToolbarDriver() { Release(); }

void TEditToolbarDriver::Release() { FItems.reset(); }

ht::THtEditContextPanel* TEditToolbarDriver::Current() {
  const std::string use = FUse.empty() ? FLastShown : FUse;
  ht::THtEditContextPanel* p = nullptr;
  if (use == "selection")
    p = dynamic_cast<ht::THtEditContextPanel*>(FEditor.SelectionToolbar);
  else if (use == "context")
    p = dynamic_cast<ht::THtEditContextPanel*>(FEditor.ContextToolbar);
  else if (use == "items")
    p = FItems.get();
  else if (use == "spell")
    p = dynamic_cast<ht::THtEditContextPanel*>(FEditor.SpellToolbar);
  else if (use == "math")
    if (auto* m = dynamic_cast<ht::THtMathEditor*>(FEditor.MathEditor)) p = m->ToolBar.get();
  if (!p) throw std::runtime_error("no toolbar" + (use.empty() ? std::string() : " " + use));
  return p;
}

ht::THtEditContextPanel* TEditToolbarDriver::NewestSubmenu() {
  // The deepest showing submenu under the toolbar.
  ht::THtEditContextPanel* p = Current();
  ht::THtEditContextPanel* found = nullptr;
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (ht::Integer i = 0; i < p->Count(); ++i)
      if (p->Items(i)->SubmenuShown()) {
        found = p = p->Items(i)->Submenu();
        deeper = true;
        break;
      }
  }
  if (!found) throw std::runtime_error("no submenu is showing");
  return found;
}

void TEditToolbarDriver::Events(ht::THtEditContextPanel* P, const std::string& Kind, const std::string& Selector) {
  ht::TElement* e = FirstMatch(P->Document(), Selector);
  if (Kind == "click") {
    // As the hosting panel reports a click: the element, then each ancestor. The toolbar may go meanwhile (a
    // choice that ends it): the chain stops with it.
    std::vector<ht::TElement*> chain;
    for (ht::THtNode* n = e; n; n = n->Parent())
      if (auto* el = dynamic_cast<ht::TElement*>(n)) chain.push_back(el);
    ht::THtDocument* d = P->Document();
    for (ht::TElement* el : chain) {
      if (P->Document() != d) break;
      P->OnElementClick(el, ht::mbLeft, ht::TShiftState());
    }
  } else if (Kind == "enter") {
    P->OnElementEnter(e);
  } else if (Kind == "exit") {
    P->OnElementExit(e);
  } else {
    throw UsageError("expected click, enter or exit, got " + Kind);
  }
}

void TEditToolbarDriver::PrintToolbar() {
  const std::string use = FUse.empty() ? FLastShown : FUse;
  ht::THtEditContextPanel* p = Current();
  const ht::TPoint origin = FEditor.ClientToScreen(ht::TPoint{0, 0});
  ht::TRect w{0, 0, 0, 0};
  ht::Integer alpha = 255;
  if (p->FWindow && p->FWindow->Form()) {
    ht::THtFloatForm* f = p->FWindow->Form();
    w = ht::TRect{f->Left() - origin.X, f->Top() - origin.Y, f->Width(), f->Height()};
    alpha = p->FWindow->AlphaBlend();
  } else if (use == "context") {
    const ht::Integer top = FEditor.ContextToolbarTop();
    w = ht::TRect{0, top, FEditor.ClientWidth(), FEditor.ClientHeight() - top};
  }
  Print("toolbar " + use + " showing=" + (p->Showing() ? "1" : "0") + " at=" + Num(w.Left) + "," + Num(w.Top) +
        " window=" + Num(w.Left) + "," + Num(w.Top) + "," + Num(w.Right) + "," + Num(w.Bottom) +
        " alpha=" + Num(alpha) + " autohide=" + (p->AutoHide ? "1" : "0") + " height=" + Num(p->Height()));
  ht::THtDocument* d = p->Document();
  for (ht::Integer i = 0; i < p->Count(); ++i) {
    ht::THtEditContextItem* item = p->Items(i);
    if (!item->Rendered) continue;
    ht::TElement* face = nullptr;
    if (d && !item->Id.empty()) {
      try {
        face = item->SelfElement();
      } catch (const ht::Exception&) {
      }
    }
    Print("item " + ht::Utf16ToUtf8(item->Id) + " " + ht::Utf16ToUtf8(item->ClassName()) +
          " active=" + (face && face->HasClass(u"active") ? "1" : "0"));
  }
  for (ht::Integer i = 0; i < p->Count(); ++i)
    if (ht::THtEditContextItem* item = p->Items(i); item->Submenu())
      Print("submenu " + ht::Utf16ToUtf8(item->Id) + " showing=" + (item->SubmenuShown() ? "1" : "0"));
}

bool TEditToolbarDriver::Run(const std::string& GivenName, const std::string& GivenArg) {
  // The queries "tb:render?", "tb:doc?", "tb:style?:..." and those of "sub:" by their whole names.
  std::string Name = GivenName, Arg = GivenArg;
  if (Name == "tb" || Name == "sub") {
    const size_t colon = Arg.find(':');
    const std::string kind = Arg.substr(0, colon);
    if (!kind.empty() && kind.back() == '?') {
      Name += ":" + kind;
      Arg = colon == std::string::npos ? std::string() : Arg.substr(colon + 1);
    }
  }
  if (Name == "toolbar") {
    const size_t colon = Arg.find(':');
    const std::string what = Arg.substr(0, colon);
    const std::string rest = colon == std::string::npos ? std::string() : Arg.substr(colon + 1);
    if (what == "selection") {
      ht::TPoint p;
      if (!rest.empty()) {
        p = PointArg(rest);
      } else if (const ht::THtControlCaret* c = FEditor.SystemCaret(); c && c->Exists()) {
        p = ht::TPoint{c->X(), c->Y()};
      } else {
        p = ht::TPoint{FEditor.Caret.X, FEditor.Caret.Y};
      }
      FEditor.HideAllToolbars();
      if (FEditor.Options().Contains(ht::eoSelectionToolbar) && !FEditor.GetReadOnly())
        FEditor.ShowSelectionToolbar(p.X, p.Y, 1.0f);
      FLastShown = "selection";
    } else if (what == "items") {
      FItems.reset();
      auto panel = std::make_unique<ht::THtEditContextPanel>(&FEditor, nullptr);
      size_t start = 0;
      while (start <= rest.size()) {
        const size_t comma = rest.find(',', start);
        const std::string name = rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!name.empty()) {
          ht::CHtEditContextItem cls = ht::FindEditContextItemClass(FromUtf8(name));
          if (!cls) throw std::runtime_error("unknown item class " + name);
          panel->Add(cls);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      FItems = std::move(panel);
      const ht::TPoint o = FEditor.ClientToScreen(ht::TPoint{0, 0});
      FItems->Show(o.X, o.Y, nullptr);
      FLastShown = "items";
    } else if (what == "spell") {
      // The marks of the caret's block as its paint would set them, then the release's spelling step.
      if (ht::TElement* cur = FEditor.Current())
        if (auto* c = dynamic_cast<ht::TElement*>(cur->Container)) c->ProcessSpellcheck();
      FEditor.ShowSpellcheckerSuggestions();
      FLastShown = "spell";
    } else if (what == "use") {
      if (rest != "selection" && rest != "context" && rest != "items" && rest != "spell" && rest != "math")
        throw UsageError("toolbar:use takes selection, context, items, spell or math");
      FUse = rest;
    } else {
      throw UsageError("toolbar takes selection, items, spell or use; got " + what);
    }
    (void)ht::HtProcessMessages();
    return true;
  }
  if (Name == "toolbar?") {
    PrintToolbar();
    return true;
  }
  if (Name == "paint?") {
    // One paint of the whole client area (the docked band and its blur included), its canvas calls as "htcli paint"
    // prints them.
    ht::THtDocument* d = FEditor.Doc();
    auto* surface = d ? dynamic_cast<ht::THtTestCanvas*>(d->Surface.get()) : nullptr;
    if (!surface) throw std::runtime_error("paint? needs the test canvas (not --gtk) and a painted editor");
    const std::shared_ptr<ht::THtCanvasLog> saved = surface->SharedLog();
    auto log = std::make_shared<ht::THtCanvasLog>();
    surface->SetLog(log);
    struct TPutBack {
      ht::THtTestCanvas* S;
      std::shared_ptr<ht::THtCanvasLog> L;
      ~TPutBack() { S->SetLog(L); }
    } putBack{surface, saved};
    FEditor.PaintTo(nullptr, ht::TRect{});
    const std::string text = ht::Utf16ToUtf8(log->Text());
    std::fwrite(text.data(), 1, text.size(), stdout);
    return true;
  }
  if (Name == "tb" || Name == "sub") {
    const size_t colon = Arg.find(':');
    const std::string kind = Arg.substr(0, colon);
    const std::string rest = colon == std::string::npos ? std::string() : Arg.substr(colon + 1);
    if (kind == "fade" && Name == "tb") {
      const size_t c2 = rest.find(':');
      const ht::TPoint p = FEditor.ClientToScreen(PointArg(rest.substr(0, c2)));
      const double scale = c2 == std::string::npos ? 1.0 : ParseNumber(rest.substr(c2 + 1));
      Current()->UpdateState(p.X, p.Y, static_cast<ht::Single>(scale));
    } else if (kind == "hide" && Name == "tb") {
      Current()->Hide();
    } else {
      Events(Name == "tb" ? Current() : NewestSubmenu(), kind, rest);
    }
    (void)ht::HtProcessMessages();
    return true;
  }
  if (Name == "tb:render?") {
    Print("render: " + EscapedLineBreaks(Current()->Render(ht::String())));
    return true;
  }
  if (Name == "tb:doc?" || Name == "sub:doc?") {
    ht::THtEditContextPanel* p = Name == "tb:doc?" ? Current() : NewestSubmenu();
    ht::THtDocument* d = p->Document();
    ht::TElement* body = d ? d->Body() : nullptr;
    Print(std::string(Name == "tb:doc?" ? "tbdoc: " : "subdoc: ") +
          (body ? EscapedLineBreaks(body->GetInnerHTML()) : std::string()));
    return true;
  }
  if (Name == "tb:style?" || Name == "sub:style?") {
    const size_t last = Arg.rfind(':');
    if (last == std::string::npos) throw UsageError(Name + " takes SEL:GETTER");
    ht::THtEditContextPanel* p = Name == "tb:style?" ? Current() : NewestSubmenu();
    ht::TElement* e = FirstMatch(p->Document(), Arg.substr(0, last));
    const std::string getter = Arg.substr(last + 1);
    Print("tbstyle " + getter + " " + ht::Utf16ToUtf8(ComputedStyleValue(*e, FromUtf8(getter))));
    return true;
  }
  return false;
}

}  // namespace htcli

namespace htcli {
namespace {

const char* const kDialogUsage =
    "dialog color [#RRGGBB] | dialog multi CAPTION PROMPT=VALUE... [--edit-width N] | dialog addimage [--tags "
    "TAG,...] | dialog charmap [--cell N]";

std::string Rect(const ht::TRect& R) {
  return Num(R.Left) + " " + Num(R.Top) + " " + Num(R.Right - R.Left) + " " + Num(R.Bottom - R.Top);
}

// A text between double quotes, its quotes and backslashes escaped.
std::string Quoted(const ht::String& S) {
  std::string out = "\"";
  for (char c : ht::Utf16ToUtf8(S)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// dialog multi CAPTION PROMPT=VALUE... [--edit-width N]: the real multi-input dialog (edit width 250 by default);
// "shown L T W H" (its client area on the screen) once it is there, a "control NAME L T W H" line per label, edit
// and button in client pixels ("label1", "edit1" ..., "ok", "cancel"), and when it closes "result ok" or "result
// cancel" and a "value "TEXT"" line per prompt.
int MultiDialog(const Args& args) {
  if (args.size() < 3) throw UsageError(std::string("usage: htcli ") + kDialogUsage);
  const ht::String caption = FromUtf8(args[1]);
  std::vector<ht::String> prompts, values;
  ht::Integer editWidth = 250;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--edit-width") {
      if (i + 1 >= args.size()) throw UsageError("--edit-width takes a number");
      editWidth = Whole(args[++i]);
      if (editWidth < 1 || editWidth > 4000) throw UsageError("--edit-width out of range: " + args[i]);
      continue;
    }
    const size_t eq = args[i].find('=');
    if (eq == std::string::npos) throw UsageError("expected PROMPT=VALUE, got " + args[i]);
    prompts.push_back(FromUtf8(args[i].substr(0, eq)));
    values.push_back(FromUtf8(args[i].substr(eq + 1)));
  }
  if (prompts.empty()) throw UsageError(std::string("usage: htcli ") + kDialogUsage);
  ht::HtRequireDisplay();
  const bool ok = ht::MultiInputQuery(caption, prompts, values, editWidth, nullptr,
                                      [](const ht::TRect& Screen, const ht::TMultiInputLayout& L) {
                                        Print("shown " + Rect(Screen));
                                        for (size_t i = 0; i < L.Labels.size(); ++i) {
                                          Print("control label" + Num(static_cast<long long>(i + 1)) + " " +
                                                Rect(L.Labels[i]));
                                          Print("control edit" + Num(static_cast<long long>(i + 1)) + " " +
                                                Rect(L.Edits[i]));
                                        }
                                        Print("control ok " + Rect(L.Ok));
                                        Print("control cancel " + Rect(L.Cancel));
                                      });
  Print(ok ? "result ok" : "result cancel");
  for (const ht::String& v : values) Print("value " + Quoted(v));
  return 0;
}

std::string Flag(bool V) { return V ? "1" : "0"; }

void PrintControls(ht::TCustomForm& F) {
  for (const ht::TFormControlInfo& c : ht::DescribeFormControls(F))
    Print("control " + ht::Utf16ToUtf8(c.Name) + " " + Rect(c.Bounds) + " visible=" + Flag(c.Visible) +
          " enabled=" + Flag(c.Enabled) + " checked=" + Flag(c.Checked) + " text=" + Quoted(c.Text));
}

// The form's client area on the screen.
std::string ShownRect(ht::TCustomForm& F) {
  const ht::TPoint o = F.ClientToScreen(ht::TPoint{0, 0});
  return Rect(ht::TRect{o.X, o.Y, o.X + F.ClientWidth(), o.Y + F.ClientHeight()});
}

// dialog addimage [--tags TAG,...]: the real insert-image dialog (the element list filled with the tags, the first
// chosen); "shown L T W H" (its client area on the screen) and a "control NAME L T W H visible=0|1 enabled=0|1
// checked=0|1 text="TEXT"" line per control in client pixels once it is there; when it closes "result ok" or
// "result cancel" and the control lines again.
struct TFormsRun {
  BackendsUse Backends;
  TFormsRun() { ht::ElementsStartup(); }
  ~TFormsRun() { ht::ElementsShutdown(); }
};

int AddImageDialog(const Args& args) {
  TFormsRun started;
  ht::TAddImageForm form;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--tags" && i + 1 < args.size()) {
      const std::string& tags = args[++i];
      size_t start = 0;
      for (size_t k = 0; k <= tags.size(); ++k)
        if (k == tags.size() || tags[k] == ',') {
          if (k > start) form.ElementCombo->Items().Add(FromUtf8(tags.substr(start, k - start)));
          start = k + 1;
        }
      continue;
    }
    throw UsageError(std::string("usage: htcli ") + kDialogUsage);
  }
  if (form.ElementCombo->Items().Count() > 0) form.ElementCombo->SetItemIndex(0);
  ht::HtRequireDisplay();
  ht::SetModalFormShownHook([](ht::TModalForm& F) {
    Print("shown " + ShownRect(F));
    PrintControls(F);
  });
  const ht::TModalResult r = form.ShowModal();
  ht::SetModalFormShownHook(nullptr);
  Print(r == ht::mrOk ? "result ok" : "result cancel");
  PrintControls(form);
  return 0;
}

// dialog charmap [--cell N]: the real character map; "shown L T W H" once it is there (with --cell, then "cell N X
// Y": the screen point at the middle of that character's cell in the first table, scrolled into view, or "cell N -"
// without one);
// when it closes "result ok" or "result cancel" and "symbol N font "F"" (N the picked code point, 0 for none).
int CharmapDialog(const Args& args) {
  long long cell = -1;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--cell" && i + 1 < args.size()) {
      cell = Whole(args[++i]);
      continue;
    }
    throw UsageError(std::string("usage: htcli ") + kDialogUsage);
  }
  TFormsRun started;
  ht::THtCharMap map;
  ht::HtRequireDisplay();
  ht::SetModalFormShownHook([&map, cell](ht::TModalForm& F) {
    Print("shown " + ShownRect(F));
    if (cell < 0) return;
    // The table is laid out before the window shows; the cell's div names its character.
    ht::String ch;
    ht::AppendCodePoint(ch, static_cast<char32_t>(cell));
    std::function<ht::TElement*(ht::THtNode*)> find = [&](ht::THtNode* N) -> ht::TElement* {
      if (auto* e = dynamic_cast<ht::TElement*>(N); e && e->Tag() == u"div" && e->HasAttribute(u"data-xhint") &&
                                                    e->GetAttribute(u"data-xhint") == ch)
        return e;
      for (ht::Integer i = 0; N && i < N->Count(); ++i)
        if (ht::TElement* f = find(N->GetNode(i))) return f;
      return nullptr;
    };
    ht::TElement* e = map.Map && map.Map->Doc() ? find(map.Map->Doc()) : nullptr;
    if (!e) {
      Print("cell " + Num(cell) + " -");
      return;
    }
    // Brought into view first (a deep row lies below the window), then read where it stands now.
    map.Map->ScrollIntoView(e);
    (void)ht::HtProcessMessages();
    const ht::TRectF r = e->GetBoundingClientRect();
    const ht::TPoint p = map.Map->ClientToScreen(
        ht::TPoint{static_cast<ht::Integer>((r.Left + r.Right) / 2), static_cast<ht::Integer>((r.Top + r.Bottom) / 2)});
    Print("cell " + Num(cell) + " " + Num(p.X) + " " + Num(p.Y));
  });
  const bool ok = map.ShowModal();
  ht::SetModalFormShownHook(nullptr);
  Print(ok ? "result ok" : "result cancel");
  char32_t cp = 0;
  if (!map.Symbol.empty()) {
    cp = map.Symbol[0];
    if (cp >= 0xD800 && cp <= 0xDBFF && map.Symbol.size() > 1) cp = 0x10000 + ((cp - 0xD800) << 10) + (map.Symbol[1] - 0xDC00);
  }
  Print("symbol " + Num(static_cast<long long>(cp)) + " font " + Quoted(map.SymbolFont));
  return 0;
}

// dialog color [#RRGGBB]: the real colour dialog with that colour chosen; "shown L T W H" once it is on the screen,
// then "result ok #rrggbb" or "result cancel" when it closes.
int DialogCommand(const Args& args) {
  if (!args.empty() && args[0] == "multi") return MultiDialog(args);
  if (!args.empty() && args[0] == "addimage") return AddImageDialog(args);
  if (!args.empty() && args[0] == "charmap") return CharmapDialog(args);
  static const char* const usage = kDialogUsage;
  RequireArgs(args, 1, 2, usage);
  if (args[0] != "color") throw UsageError(std::string("usage: htcli ") + usage);
  ht::Cardinal color = 0xFF000000u;
  if (args.size() > 1) {
    std::string hex = args[1];
    if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
    unsigned v = 0;
    const auto r = std::from_chars(hex.data(), hex.data() + hex.size(), v, 16);
    if (hex.size() != 6 || r.ec != std::errc() || r.ptr != hex.data() + hex.size())
      throw UsageError("expected #RRGGBB, got " + args[1]);
    color |= v;
  }
  ht::HtRequireDisplay();
  const bool ok = ht::HtColorDialog(color, nullptr, [](const ht::TRect& R) {
    Print("shown " + Num(R.Left) + " " + Num(R.Top) + " " + Num(R.Right - R.Left) + " " + Num(R.Bottom - R.Top));
  });
  if (!ok) {
    Print("result cancel");
    return 0;
  }
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(color & 0xFFFFFFu));
  Print(std::string("result ok ") + buf);
  return 0;
}

}  // namespace

HTCLI_COMMAND("dialog", kDialogUsage, DialogCommand);

}  // namespace htcli
