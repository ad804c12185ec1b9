// The font combo from the shell, as "htcli edit" commands:
//
//   combo:font     a font combo on the editor's form under the editor, bound to it, live preview on, its fonts loaded
//                  and the caret's family selected
//   combo:drop     the list opened (the combo takes the focus first, as a click on it gives it)
//   combo:hover:N  item N becomes the open list's hot item (the pointer over it)
//   combo:pick:N   item N chosen in the open list
//   combo:close    the list closed without a choice
//   combo:exit     the combo loses the focus to the editor
//
// Queries: combo? ("combo enabled=0|1 index=N text=\"TEXT\""), combo:items? ("citem N \"TEXT\"" per item),
// combo:hint? ("hint: " and the hint's HTML).
#include "cmd_edit_combo.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "edit_tools/font_combo.h"
#include "editor/html_editor.h"
#include "htcli.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/main_loop.h"
#include "viewer/balloon_hint.h"

namespace htcli {

const char* const kEditComboUsage =
    "combo:font, combo:drop, combo:hover:N, combo:pick:N, combo:close, combo:exit, combo?, combo:items?, combo:hint?";

namespace {

void Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

ht::Integer Index(const std::string& s) {
  ht::Integer v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) throw UsageError("expected an item number, got " + s);
  return v;
}

}  // namespace

TEditComboDriver::TEditComboDriver(ht::THtmlEditor& Editor) : FEditor(Editor) {}

TEditComboDriver::~TEditComboDriver() { Release(); }

void TEditComboDriver::Release() { FCombo.reset(); }

ht::THtFontCombo& TEditComboDriver::Combo() {
  if (!FCombo) throw std::runtime_error("no combo (combo:font makes one)");
  return *FCombo;
}

bool TEditComboDriver::Run(const std::string& Name, const std::string& Arg) {
  if (Name == "combo?") {
    ht::THtFontCombo& c = Combo();
    Print("combo enabled=" + std::string(c.Enabled() ? "1" : "0") + " index=" + std::to_string(c.ItemIndex()) +
          " text=\"" + ht::Utf16ToUtf8(c.Text()) + "\"");
    return true;
  }
  if (Name != "combo") return false;
  const size_t colon = Arg.find(':');
  const std::string what = Arg.substr(0, colon);
  const std::string rest = colon == std::string::npos ? std::string() : Arg.substr(colon + 1);
  if (what == "font") {
    FCombo.reset();
    auto c = std::make_unique<ht::THtFontCombo>(FEditor.Owner());
    c->SetParent(FEditor.Parent());
    c->SetBounds(FEditor.Left(), FEditor.Top() + FEditor.Height() - 30, 200, c->Height());
    c->SetEditor(&FEditor);
    c->SetLivePreview(true);
    c->LoadFonts();
    c->OnCaretMoved(&FEditor);
    FCombo = std::move(c);
  } else if (what == "drop") {
    ht::THtFontCombo& c = Combo();
    c.SetFocus();
    c.SetDroppedDown(true);
    (void)ht::HtRunMainLoopUntil([&] { return c.DroppedDown(); }, 5000);
  } else if (what == "hover") {
    ht::THtFontCombo& c = Combo();
    c.ListHotItem(Index(rest));
    (void)ht::DrainMainThreadQueue();
  } else if (what == "pick") {
    Combo().PickItem(Index(rest));
  } else if (what == "close") {
    ht::THtFontCombo& c = Combo();
    c.SetDroppedDown(false);
    (void)ht::HtRunMainLoopUntil([&] { return !c.DroppedDown(); }, 5000);
  } else if (what == "exit") {
    Combo().Exit();
    FEditor.SetFocus();
  } else if (what == "items?") {
    ht::THtFontCombo& c = Combo();
    for (ht::Integer i = 0; i < c.Items().Count(); ++i)
      Print("citem " + std::to_string(i) + " \"" + ht::Utf16ToUtf8(c.Items()[i]) + "\"");
  } else if (what == "hint?") {
    ht::THtBalloonHint* h = Combo().HintWindow();
    Print("hint: " + (h ? ht::Utf16ToUtf8(h->Description) : std::string()));
  } else {
    throw UsageError(std::string("combo takes ") + kEditComboUsage + "; got " + Arg);
  }
  (void)ht::HtProcessMessages();
  return true;
}

}  // namespace htcli
