// The editor's toolbars over any HTML: the first two bytes place the caret (and the low bit of the first selects
// everything), the rest is the editor's document. Every built item is rendered into one toolbar, which is shown and
// updated; each list is opened, every entry of it hovered and left, and the list closed again; the border panel and
// the table settings are opened once more and every control of them clicked (the table's after a preview from its
// first picker cell). The document after the closed lists must be the one before them. Then, with a spell checker
// that rejects every word holding a "q" (its suggestions include another item's id and markup), the walk to the
// next misspelled word shows the spelling toolbar, and each of its faces is clicked. Nothing may crash, raise
// anything but the editor's own errors, or leak.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backends/backends_startup.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "edit_tools/context_panel.h"
#include "edit_tools/context_toolbars.h"
#include "edit_tools/border_items.h"
#include "edit_tools/command_items.h"
#include "edit_tools/table_items.h"
#include "edit_tools/formatting_item_classes.h"
#include "edit_tools/text_styles.h"
#include "editor/html_editor.h"
#include "elements/elements_startup.h"
#include "layout/element.h"
#include "markup/editor_services.h"
#include "platform/gfx/gfx_startup.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs/edit_dialogs.h"
#include "platform/ui/dialogs/input_box.h"
#include "platform/ui/main_loop.h"

namespace {

// Every word holding a "q" is wrong; its suggestions are words that are also markup or another item's id.
class TFuzzChecker final : public ht::IHtLiveSpellChecker {
 public:
  bool CheckWord(const ht::String& W, const ht::String&) override {
    return W.find(u'q') == ht::String::npos || Added.count(W) > 0;
  }
  std::vector<ht::String> Suggest(const ht::String& W, const ht::String&) override {
    return {u"break", u"a<b>\"c", W + u"s", u"spellnext"};
  }
  bool Autocorrect(const ht::String&, ht::String&, const ht::String&) override { return false; }
  void AddWord(const ht::String& W) override { Added.insert(W); }
  std::set<ht::String> Added;
};

class TFuzzPrint final : public ht::IHtPrintPreviewService {
 public:
  void ShowPreview(ht::TObject*, ht::TObject*, const ht::String&, ht::Integer, ht::Integer) override {}
};

struct TFixture {
  TFixture() {
    setenv("FONTCONFIG_FILE", TAMBERLOOK_FONTS_CONF, 0);
    ht::SetMainThread();
    ht::HtRequireDisplay();
    ht::gfx::GfxStartup();
    ht::ElementsStartup();
    ht::BackendsStartup();
    ht::InstallEditorToolbars();
    // No dialog ever shows: every one is cancelled.
    ht::SetEditDialogHook([](const ht::String&, const ht::String&, ht::String&, ht::Boolean& Handled) {
      Handled = true;
      return false;
    });
    ht::SetInputQueryHook([](const ht::String&, const ht::String&, ht::String&, ht::Boolean& Handled) {
      Handled = true;
      return false;
    });
    ht::CreateStyleBook();
    Form = new ht::TCustomForm(nullptr);
    Form->SetBounds(0, 0, 400, 300);
    Editor = new ht::THtmlEditor(Form);
    Editor->SetCanvasClass(ht::THtTestCanvas::ClassRef());
    Editor->SetBounds(0, 0, 400, 300);
    Editor->SetParent(Form);
    Editor->Loaded();
    ht::LiveSpellChecker = std::make_shared<TFuzzChecker>();
    ht::PrintPreviewService = std::make_shared<TFuzzPrint>();
    Editor->SetSpellChecking(true);
    Form->Show();
    (void)ht::HtProcessMessages();
  }
  ht::TCustomForm* Form;
  ht::THtmlEditor* Editor;
};

void Elements(ht::THtNode* N, std::vector<ht::TElement*>& Out, size_t Limit = 60) {
  if (!N || Out.size() >= Limit) return;
  if (auto* e = dynamic_cast<ht::TElement*>(N)) Out.push_back(e);
  for (ht::Integer i = 0; i < N->Count(); ++i) Elements(N->GetNode(i), Out, Limit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFixture* fixture = new TFixture();
  if (size < 2 || size > 4096) return 0;
  ht::THtmlEditor& editor = *fixture->Editor;
  ht::TStringList lines;
  lines.SetText(ht::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data) + 2, size - 2)));
  editor.SetHTML(lines);
  try {
    editor.SetAbsoluteCaretPosition(data[1] % 64);
    editor.UpdateCaret();
    if (data[0] & 1) editor.SelectAll();
  } catch (const ht::Exception&) {
  }
  auto panel = std::make_unique<ht::THtEditContextPanel>(&editor, nullptr);
  panel->AllowCollapse = (data[0] & 2) != 0;
  for (ht::CHtEditContextItem c : ht::EditContextItemClasses()) panel->Add(c);
  for (ht::CHtEditContextItem c : ht::FormattingItemClasses()) panel->Add(c);
  for (ht::CHtEditContextItem c : ht::CommandItemClasses()) panel->Add(c);
  panel->Show(0, 0, nullptr);
  panel->UpdateItemsState();
  for (ht::Integer i = 0; i < panel->Count(); ++i) {
    ht::THtEditContextItem* item = panel->Items(i);
    if (!item->Rendered || item->Id.empty()) continue;
    ht::TElement* face = nullptr;
    try {
      face = item->SelfElement();
    } catch (const ht::Exception&) {
      continue;
    }
    const ht::String before = editor.Doc() && editor.Doc()->Body() ? editor.Doc()->Body()->GetInnerHTML() : ht::String();
    try {
      panel->OnElementEnter(face);
      panel->OnElementClick(face, ht::mbLeft, ht::TShiftState());
      if (item->SubmenuShown()) {
        ht::THtEditContextPanel* list = item->Submenu();
        std::vector<ht::TElement*> entries;
        Elements(list->Document(), entries);
        for (ht::TElement* e : entries) {
          list->OnElementEnter(e);
          list->OnElementExit(e);
        }
        item->HideSubmenu();
        const ht::String after = editor.Doc() && editor.Doc()->Body() ? editor.Doc()->Body()->GetInnerHTML() : ht::String();
        if (after != before) abort();  // a preview outlived its list
        // The border panel and the table settings write at every click: each control once, on whatever element
        // the caret found (the table's picker cells last, since one of them commits and closes the list).
        if (dynamic_cast<ht::THtEditContextBorder*>(item) || dynamic_cast<ht::THtEditContextAddTable*>(item)) {
          item->OnClick(face, ht::mbLeft, ht::TShiftState());
          if (item->SubmenuShown()) {
            // Shown again, the panel has a new document.
            // The hover rewrites the picker's title: the controls are collected after it.
            if (ht::TElement* cell = ht::FindElementById(list->Document(), u"1")) list->OnElementEnter(cell);
            std::vector<ht::TElement*> controls;
            Elements(list->Document(), controls, 400);
            std::stable_partition(controls.begin(), controls.end(),
                                  [](ht::TElement* e) { return e->Tag() != u"td"; });
            for (ht::TElement* e : controls) {
              if (!item->SubmenuShown()) break;
              list->OnElementClick(e, ht::mbLeft, ht::TShiftState());
            }
          }
          item->HideSubmenu();
        }
      }
      panel->OnElementExit(face);
    } catch (const ht::Exception&) {
      // The editor's own refusals (an empty selection, an element not found) are answers, not faults.
      item->HideSubmenu();
    }
  }
  panel.reset();
  // The spelling toolbar: shown under the next misspelled word, every face clicked (a click may hide it).
  try {
    editor.ShowNextMisspelledWord();
    if (auto* spell = dynamic_cast<ht::THtEditContextPanel*>(editor.SpellToolbar)) {
      std::vector<ht::TElement*> faces;
      Elements(spell->Document(), faces);
      for (ht::TElement* e : faces)
        if (editor.SpellToolbar == spell) spell->OnElementClick(e, ht::mbLeft, ht::TShiftState());
    }
  } catch (const ht::Exception&) {
  }
  static_cast<TFuzzChecker*>(ht::LiveSpellChecker.get())->Added.clear();
  if (editor.DisableHistory() || (editor.Doc() && editor.Doc()->HideSelection)) abort();
  return 0;
}
