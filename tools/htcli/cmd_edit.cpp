// The editor from the shell: "edit FILE.html [--gtk] [--width N] [--height N] [--set PROP=VALUE]... [CMD]...".
//
// The editor (THtmlEditor) sits in a shown window whose client area is N x N (600 x 400 unless given). Without --gtk
// its documents use the test canvas class (text measured as "htcli layout" measures it); with --gtk the back-end's
// canvas, and "ready X Y W H" (the client area on the screen) is printed once the first paint is done, so that
// another program may act on the window. The --set values go through the reflection table, FILE's text becomes the
// HTML, the editor is Loaded, then each CMD runs in order:
//
//   html:TEXT  focus  blur  abs:N  set:PROP=VALUE  opt:+NAME  opt:-NAME  modified:0|1  scale:P  scroll:DX,DY
//   save-caret  restore-caret  wait:MS  shot:FILE (--gtk)
//   undo  redo  change:ID:HTML (a stand-in command: the undo snapshot of element ID, then its inner HTML := HTML)
//   move:NAME  move:NAME:shift (NAME: next prev nextword prevword linestart lineend start end up down parastart
//   paraend pageup pagedown nextcell prevcell firstcell lastcell; ":shift" holds Shift, the selection's anchor
//   set first)  click:X,Y  dblclick:X,Y  drag:X0,Y0:X1,Y1 (control pixels through the editor's pointer handlers)
//   select-all  select:A,B (absolute start and end)
//   style:NAME=VALUE (a typing-style setter: bold italic underline strikeout sub sup as 0|1, color bgcolor as
//   #rrggbb, font, size as number and unit (12pt), transform none|lower|upper|capitalize)
//   tag:TAG[:ATTRS]  untag:TAG[:ATTRS]  css:DECLS  case:lower|upper|first|sentence  clear-format
//   enter (Enter: the block split at the caret)  break  softbreak (a hard or soft line break at the caret)
//   backspace  delete (the selection, else the character before or at the caret, or the join at a block
//   boundary)  delword (Ctrl+Backspace: the word before the caret)  hr (a horizontal rule at the caret)
//   para (a new paragraph after the caret's block, the caret in it)  image:URL:W:H[:ALIGN] (a picture from URL at
//   the caret, W and H in pixels, 0 for none)  footnote:TEXT (a footnote holding TEXT after the selection or at the
//   caret)
//   align:V  valign:V  heading:N  lineheight:V (the blocks at the caret or in the selection; V a CSS word)
//   list:TAG[:TYPE] (TAG ul or ol, TYPE a list-style-type)  unlist  indent  outdent  trim-paras (empty default
//   paragraphs at the body's end deleted)  schema:FILE (the editing schema from the file's XML Schema text)
//   can-add:ID:TAG (prints "can-add yes|no": may TAG stand under element ID)  analyze:HTML (prints "analyzer
//   plain=0|1 blocks=0|1 inline=0|1 cells=0|1 single=0|1 leading="TEXT" trailing="TEXT" split=0|1", split for the
//   caret's element)
//   answer:TEXT  answer:- (the next input box or dialog is answered with TEXT, or cancelled, without showing;
//   answers given before a dialog asks wait in order; a
//   dialog of several fields, as the link's, takes a JSON array of their values; the insert-image dialog a JSON
//   object naming its controls ({"URLEdit": "x.example/a.png", "AlignBackground": true, "ElementCombo": 1}), a
//   refused OK printing "dialog refused" and taking the next answer; the character map {"font": F, "char": N}
//   (the cell of N clicked in F's table, then OK); without an answer the box shows under --gtk and is cancelled
//   otherwise)
//   key:CHORD (a key chord: GDK key names joined by "+", modifiers ctrl shift alt altgr, e.g. ctrl+b, shift+Left,
//   ctrl+alt+KP_Subtract, ctrl+Shift_R; the platform's translation gives the editor the key down, key press and key
//   up the window would; with --gtk the strokes are key events on the window's queue, through GTK and the input
//   method)  keys:TEXT (each character one stroke; \n Return, \t Tab). A Tab or Return the editor does not want
//   prints "passed CHORD" without --gtk (the window's focus chain or default button takes it)
//   type:TEXT (each UTF-16 unit typed as a key, a pair as two)  string:TEXT (TEXT inserted in one piece)
//   accept (the Tab key's acceptance of the proposed word)  ime:start  ime:preedit:TEXT  ime:commit:TEXT  ime:end
//   (an input-method composition, as the window's input-method context reports it; each composition text the
//   editor is told of prints "preedit TEXT")
//   drag-over:X,Y  drag-leave  drop-html:X,Y:FILE  drop-files:X,Y:PATH|PATH... (drag and drop, cmd_edit_drop.cpp)
//   table:COLS:ROWS:HEADERS[:ATTRS]  draw-table:COLS:ROWS  cells:ID:C0,R0:C1,R1  merge  unmerge  delete-row:ID:ROW
//   report?  accept-all (tables and tracked changes, cmd_edit_tables.cpp)
//   copy  cut  paste  paste-text  paste-image  offer:TARGET=FILE  clipboard?  insert:HTML  clean:FILE  plain:TEXT
//   (the clipboard and pasted HTML: cmd_edit_clipboard.h)
//   header:HTML  footer:HTML  header?  footer?  save:FILE[:utf8|ansi|utf16]  toc?  search?:WORDS  dragend:ID:X,Y
//   resized:ID:W:H  (the document as a whole: cmd_edit_page.cpp)
//   math:open:ID  math:finalize  math:click:X,Y  math:paste  math:undo  math:redo  math:watch:MS  math?  (the
//   equation editor: cmd_edit_math.cpp; while one is open, key: and keys: go to it)
//   var:PATH  fn:NAME  menu?  fnmenu?  mode:name|caption|value  label?:ID  tfn:NAME:TEXT  regfn:NAME:AS  (templates,
//   with the options --vars FILE.xml and --allow DIR: cmd_edit_templates.cpp)
//
// The options --learn FILE (FILE's text taught to a word predictor that becomes the editor's) and --correct FROM=TO
// (repeatable: the word-correction handler answers from these pairs; WordCorrection is switched on with --set)
// serve typing. --spell FILE installs a spell checker over FILE's word list (cmd_edit_services.h) and switches
// SpellChecking on; --print-service installs a print preview service whose ShowPreview prints
// "preview "CAPTION" W H".
//
// and the queries print a line each: opts? ("opts N"), dlgcode? ("dlgcode N"), caret? ("caret X Y H USERX" and
// "sys X Y W H VISIBLE" of the drawn caret in device pixels, or "sys -"), scale? ("scale N"), events? ("events change=N afterload=N
// caretmoved=N afteraction=N"), style? ("style bold=0|1 italic= underline= strike= sub= sup= color=#rrggbb bg=#rrggbb font="NAME"
// size=SIZE transform=none|lower|upper|capitalize pending=0|1") and painter? (the format picked up from the
// selection: "painter DECLS") and predicted? ("predicted WORD TAIL", or "predicted -" when nothing is proposed). A
// command that raises prints "error: MESSAGE" and the next one runs. At the end:
//
//   html: INNER     (the body's inner HTML, CR and LF as \r and \n)
//   caret: ABS LABEL CHAR   (or "caret: -1 - 0" without a current element)
//   sel: START END  (or "sel: -")
//   undo: N redo: N modified: 0|1
#include <deque>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/backends_startup.h"
#include "base/color_values.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "edit_tools/edit_tools_startup.h"
#include "edit_tools/word_predictor.h"
#include "editor/core/editor_history.h"
#include "editor/core/html_analyzer.h"
#include "editor/editor_math_editor.h"
#include "editor/html_editor.h"
#include "elements/elements_startup.h"
#include "cmd_edit_clipboard.h"
#include "cmd_edit_combo.h"
#include "cmd_edit_services.h"
#include "cmd_edit_toolbar.h"
#include "edit_tools/context_panel.h"
#include "edit_tools/context_toolbars.h"
#include "edit_tools/math_editor.h"
#include "htcli.h"
#include "markup/ui_texts.h"
#include "markup/xml_node.h"
#include "platform/rtl/code_pages.h"
#include "platform/ui/dialogs/edit_dialogs.h"
#include "markup/editor_services.h"
#include "platform/gfx/gfx_startup.h"
#include "platform/gfx/surface.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/reflection.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/control_caret.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs/input_box.h"
#include "platform/ui/key_translation.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/viewer_window.h"

namespace htcli {

// Drag and drop commands (cmd_edit_drop.cpp): True when Name is one of them.
bool EditDropCommand(ht::THtmlEditor& E, const std::string& Name, const std::string& Arg, const char* Usage);
void HookEditDrops(ht::THtmlEditor& E);
// Table and tracked-change commands (cmd_edit_tables.cpp): True when Name is one of them.
bool EditTableCommand(ht::THtmlEditor& E, const std::string& Name, const std::string& Arg, const char* Usage);
// Commands on the document as a whole (cmd_edit_page.cpp): True when Name is one of them.
bool EditPageCommand(ht::THtmlEditor& E, const std::string& Name, const std::string& Arg, const char* Usage);
// Templates (cmd_edit_templates.cpp): the variables of --vars and the folders of --allow set up; True when Name is
// one of the commands.
void SetupEditTemplates(ht::THtmlEditor& E, const std::vector<std::string>& VarFiles,
                        const std::vector<std::string>& AllowDirs);
bool EditTemplateCommand(ht::THtmlEditor& E, const std::string& Name, const std::string& Arg, const char* Usage);
// The equation editor (cmd_edit_math.cpp): True when Name is one of its commands.
bool EditMathCommand(ht::THtmlEditor& E, const std::string& Name, const std::string& Arg, const char* Usage);

namespace {

constexpr const char* kEditUsage =
    "edit FILE.html [--gtk] [--width N] [--height N] [--set PROP=VALUE]... [CMD]... (CMD: html:TEXT, focus, blur, "
    "abs:N, set:PROP=VALUE, opt:+NAME, opt:-NAME, modified:0|1, scale:P, scroll:DX,DY, save-caret, restore-caret, "
    "wait:MS, shot:FILE, undo, redo, change:ID:HTML, move:NAME[:shift], click:X,Y, dblclick:X,Y, drag:X0,Y0:X1,Y1, select-all, select:A,B, style:NAME=VALUE, tag:TAG[:ATTRS], untag:TAG[:ATTRS], css:DECLS, "
    "case:lower|upper|first|sentence, clear-format, enter, break, softbreak, backspace, delete, delword, hr, para, image:URL:W:H[:ALIGN], footnote:TEXT, align:V, valign:V, heading:N, lineheight:V, list:TAG[:TYPE], unlist, indent, outdent, trim-paras, schema:FILE, can-add:ID:TAG, analyze:HTML, answer:TEXT, answer:-, key:CHORD, keys:TEXT, type:TEXT, string:TEXT, accept, "
    "ime:start, ime:preedit:TEXT, ime:commit:TEXT, ime:end, copy, cut, paste, paste-text, paste-image, "
    "offer:TARGET=FILE, clipboard?, insert:HTML, clean:FILE, plain:TEXT, drag-over:X,Y, drag-leave, drop-html:X,Y:FILE, "
    "drop-files:X,Y:PATH|PATH..., table:COLS:ROWS:HEADERS[:ATTRS], draw-table:COLS:ROWS, cells:ID:C0,R0:C1,R1, merge, "
    "unmerge, delete-row:ID:ROW, report?, accept-all, header:HTML, footer:HTML, header?, footer?, "
    "save:FILE[:utf8|ansi|utf16], toc?, search?:WORDS, dragend:ID:X,Y, resized:ID:W:H, math:open:ID, math:finalize, "
    "math:click:X,Y, math:paste, math:undo, math:redo, math:watch:MS, math?, var:PATH, fn:NAME, menu?, "
    "fnmenu?, mode:name|caption|value, label?:ID, tfn:NAME:TEXT, regfn:NAME:AS, opts?, dlgcode?, caret?, scale?, "
    "events?, style?, painter?, predicted?) "
    "[--learn FILE] [--correct FROM=TO]... [--spell FILE] [--print-service] [--dpi N] [--lang FILE] [--vars FILE.xml]... [--allow DIR]...";

void Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string Num(long long v) { return std::to_string(v); }

// Splits "NAME=VALUE"; throws UsageError without "=".
std::pair<std::string, std::string> Assignment(const std::string& s) {
  const size_t eq = s.find('=');
  if (eq == std::string::npos || eq == 0) throw UsageError("expected PROP=VALUE, got " + s + "; usage: htcli " + kEditUsage);
  return {s.substr(0, eq), s.substr(eq + 1)};
}

ht::Integer IntArg(const std::string& s) {
  const double v = ParseNumber(s);
  if (v < -1e9 || v > 1e9) throw UsageError("number out of range: " + s);
  return static_cast<ht::Integer>(v);
}

// The window: a borderless form whose client area is the editor, with a one-pixel control beneath it that takes the
// focus when the editor gives it away ("blur").
class TEditWindow : public ht::TCustomForm {
 public:
  TEditWindow(ht::Integer W, ht::Integer H) : ht::TCustomForm(nullptr) {
    SetBorderStyle(ht::bsNone);
    SetBounds(0, 0, W, H);
    Other = new ht::TWinControl(this);
    Other->SetBounds(0, 0, 1, 1);
    Other->TabStop = true;
    Other->SetParent(this);
    Editor = new ht::THtmlEditor(this);
    Editor->SetBounds(0, 0, W, H);
  }
  ht::THtmlEditor* Editor = nullptr;
  ht::TWinControl* Other = nullptr;
};

struct TEventCounts {
  int Change = 0, AfterLoad = 0, CaretMoved = 0, AfterAction = 0;
};

class TEditRun {
 public:
  TEditRun(TEditWindow& W, bool Gtk) : FWindow(W), FEditor(*W.Editor), FGtk(Gtk), FToolbars(*W.Editor), FCombos(*W.Editor) {}
  // The toolbars filled by the commands go before the editor.
  void ReleaseToolbars() {
    FToolbars.Release();
    FCombos.Release();
  }

  void Run(const std::string& Cmd) {
    try {
      Dispatch(Cmd);
    } catch (const UsageError&) {
      throw;
    } catch (const ht::Exception& e) {
      Print("error: " + ht::Utf16ToUtf8(e.Message()));
    } catch (const std::exception& e) {
      Print(std::string("error: ") + e.what());
    }
    (void)ht::HtProcessMessages();
  }

  void Hook() {
    FEditor.fOnChange = [this](ht::TObject*) { ++FCounts.Change; };
    FEditor.fAfterLoad = [this](ht::TObject*) { ++FCounts.AfterLoad; };
    FEditor.fOnCaretMoved = [this](ht::TObject*) { ++FCounts.CaretMoved; };
    FEditor.OnAfterAction() = [this](ht::THtmlEditor*, ht::TObject*) { ++FCounts.AfterAction; };
    FEditor.fOnImePreedit = [](const ht::String& Text) { Print("preedit " + ht::Utf16ToUtf8(Text)); };
  }

  void PrintState() {
    ht::THtDocument* doc = FEditor.Doc();
    ht::TElement* body = doc ? doc->Body() : nullptr;
    Print("html: " + (body ? EscapedLineBreaks(body->GetInnerHTML()) : std::string()));
    if (FEditor.Current())
      Print("caret: " + Num(FEditor.GetAbsoluteCaretPosition()) + " " + ElementLabel(doc, FEditor.Current()) + " " +
            Num(FEditor.Caret.CurrentChar));
    else
      Print("caret: -1 - 0");
    ht::TDocSelection* sel = FEditor.Selection();
    if (sel && !sel->Empty())
      Print("sel: " + Num(sel->AbsoluteStart()) + " " + Num(sel->AbsoluteEnd()));
    else
      Print("sel: -");
    Print("undo: " + Num(FEditor.History->Count()) + " redo: " + Num(FEditor.RedoHistory->Count()) +
          " modified: " + std::string(FEditor.Modified() ? "1" : "0"));
  }

 private:
  void Dispatch(const std::string& Cmd) {
    const size_t colon = Cmd.find(':');
    const std::string name = colon == std::string::npos ? Cmd : Cmd.substr(0, colon);
    const std::string arg = colon == std::string::npos ? std::string() : Cmd.substr(colon + 1);
    if (FToolbars.Run(name, arg)) return;
    if (FCombos.Run(name, arg)) return;
    if (name == "html") {
      ht::TStringList lines;
      lines.SetText(FromUtf8(arg));
      FEditor.SetHTML(lines);
    } else if (name == "focus") {
      FEditor.SetFocus();
      // The focus event arrives once the window is active.
      (void)ht::HtRunMainLoopUntil([&] { return FEditor.Focused() && FWindow.Active(); }, 5000);
    } else if (name == "blur") {
      FWindow.Other->SetFocus();
      (void)ht::HtRunMainLoopUntil([&] { return !FEditor.Focused(); }, 5000);
    } else if (name == "abs") {
      FEditor.SetAbsoluteCaretPosition(IntArg(arg));
      FEditor.UpdateCaret();
    } else if (name == "set") {
      const auto [prop, value] = Assignment(arg);
      ht::SetMemberText(&FEditor, FromUtf8(prop), FromUtf8(value));
    } else if (name == "opt") {
      if (arg.size() < 2 || (arg[0] != '+' && arg[0] != '-'))
        throw UsageError("opt takes +NAME or -NAME; usage: htcli " + std::string(kEditUsage));
      const ht::Integer ord = ht::EnumValueByName<ht::THtEditorOption>(FromUtf8(arg.substr(1)), u"");
      if (ord < 0) throw std::runtime_error("unknown option " + arg.substr(1));
      ht::THtEditorOptions o = FEditor.Options();
      if (arg[0] == '+')
        o.Include(static_cast<ht::THtEditorOption>(ord));
      else
        o.Exclude(static_cast<ht::THtEditorOption>(ord));
      FEditor.SetOptions(o);
    } else if (name == "modified") {
      FEditor.SetModified(arg == "1");
    } else if (name == "scale") {
      FEditor.SetScale(IntArg(arg));
    } else if (name == "scroll") {
      const size_t comma = arg.find(',');
      if (comma == std::string::npos) throw UsageError("scroll takes DX,DY; usage: htcli " + std::string(kEditUsage));
      FEditor.Scroll(static_cast<ht::Single>(IntArg(arg.substr(0, comma))),
                     static_cast<ht::Single>(IntArg(arg.substr(comma + 1))), true);
    } else if (name == "save-caret") {
      FEditor.SaveCaret();
    } else if (name == "restore-caret") {
      FEditor.RestoreCaret();
      FEditor.UpdateCaret();
    } else if (name == "wait") {
      const ht::Integer ms = IntArg(arg);
      (void)ht::HtRunMainLoopUntil([] { return false; }, static_cast<ht::Cardinal>(std::max(ms, 0)));
    } else if (name == "shot") {
      if (!FGtk) throw UsageError("shot needs --gtk; usage: htcli " + std::string(kEditUsage));
      Shot(arg);
    } else if (name == "move") {
      Move(arg);
    } else if (name == "click" || name == "dblclick") {
      const ht::TPoint p = PointArg(arg);
      Press(p, ht::TShiftState{ht::ssLeft});
      if (name == "dblclick") Press(p, ht::TShiftState{ht::ssLeft, ht::ssDouble});
    } else if (name == "drag") {
      const size_t colon2 = arg.find(':');
      if (colon2 == std::string::npos) throw UsageError("drag takes X0,Y0:X1,Y1; usage: htcli " + std::string(kEditUsage));
      const ht::TPoint a = PointArg(arg.substr(0, colon2)), b = PointArg(arg.substr(colon2 + 1));
      const ht::TShiftState left{ht::ssLeft};
      FEditor.MouseDown(ht::mbLeft, left, a.X, a.Y);
      // The pointer travels in steps, as a hand moves it.
      for (int i = 1; i <= 4; ++i)
        FEditor.MouseMove(left, a.X + (b.X - a.X) * i / 4, a.Y + (b.Y - a.Y) * i / 4);
      FEditor.MouseUp(ht::mbLeft, ht::TShiftState{}, b.X, b.Y);
    } else if (name == "select-all") {
      FEditor.SelectAll();
    } else if (name == "select") {
      const ht::TPoint p = PointArg(arg);
      ht::TDocSelection* sel = FEditor.Selection();
      if (!sel) throw std::runtime_error("no document");
      sel->SetAbsoluteStart(p.X);
      sel->SetAbsoluteEnd(p.Y);
      FEditor.Repaint();
    } else if (name == "style") {
      Style(arg);
    } else if (name == "tag" || name == "untag") {
      const size_t colon2 = arg.find(':');
      const ht::String tag = FromUtf8(arg.substr(0, colon2));
      const ht::String attrs = colon2 == std::string::npos ? ht::String() : FromUtf8(arg.substr(colon2 + 1));
      if (tag.empty()) throw UsageError(name + " takes TAG[:ATTRS]; usage: htcli " + std::string(kEditUsage));
      if (name == "tag")
        FEditor.TagSelection(tag, attrs);
      else
        FEditor.UntagSelection(tag, attrs);
    } else if (name == "css") {
      FEditor.SetSelectionCSS(FromUtf8(arg));
    } else if (name == "case") {
      const std::pair<const char*, ht::TTextCaseAction> actions[] = {
          {"lower", ht::tcaLower}, {"upper", ht::tcaUpper}, {"first", ht::tcaFirstUpper}, {"sentence", ht::tcaSentense}};
      bool found = false;
      for (const auto& [n, a] : actions)
        if (arg == n) {
          FEditor.SetSelectionCase(a);
          found = true;
        }
      if (!found) throw UsageError("case takes lower, upper, first or sentence; usage: htcli " + std::string(kEditUsage));
    } else if (name == "answer") {
      FAnswers.push_back(arg);
    } else if (name == "clear-format") {
      FEditor.ClearSelectionFormatting();
    } else if (name == "style?") {
      const ht::THtEditorTextStyle& t = FEditor.TextStyle;
      const char* transforms[] = {"none", "lower", "upper", "capitalize"};
      Print(std::string("style bold=") + (t.fBold ? "1" : "0") + " italic=" + (t.fItalic ? "1" : "0") +
            " underline=" + (t.fUnderline ? "1" : "0") + " strike=" + (t.fStrikeout ? "1" : "0") +
            " sub=" + (t.fSubscript ? "1" : "0") + " sup=" + (t.fSuperscript ? "1" : "0") +
            " color=" + ht::Utf16ToUtf8(ht::ARGBToHtmlColor(t.fColor)) + " bg=" +
            ht::Utf16ToUtf8(ht::ARGBToHtmlColor(t.fBgColor)) + " font=\"" + ht::Utf16ToUtf8(t.fFontName) + "\" size=" +
            ht::Utf16ToUtf8(t.fFontSize.AsString()) + " transform=" + transforms[static_cast<int>(t.fTextTransform) & 3] +
            " pending=" + (t.fStyleChanged ? "1" : "0"));
    } else if (name == "painter?") {
      FEditor.GetFormatFromSelection();
      Print("painter " + ht::Utf16ToUtf8(FEditor.FFormatPainter));
    } else if (name == "enter") {
      (void)FEditor.SplitBlockAtCursor(true);
    } else if (name == "break" || name == "softbreak") {
      (void)FEditor.AddLineBreak(nullptr, true, name == "softbreak");
    } else if (name == "backspace" || name == "delete") {
      if (FEditor.Selected())
        FEditor.DeleteSelection(true, true, true);
      else if (name == "backspace")
        FEditor.DeletePreviousChar();
      else
        FEditor.DeleteChar(FEditor.Current(), FEditor.Caret.CurrentChar);
    } else if (name == "hr") {
      (void)FEditor.AddHR();
    } else if (name == "align") {
      FEditor.SetAlignment(FromUtf8(arg));
    } else if (name == "valign") {
      FEditor.SetVerticalAlignment(FromUtf8(arg));
    } else if (name == "heading") {
      FEditor.SetHeaderLevel(IntArg(arg));
    } else if (name == "lineheight") {
      FEditor.SetLineHeight(FromUtf8(arg));
    } else if (name == "list") {
      const size_t colon2 = arg.find(':');
      FEditor.SetListStyle(FromUtf8(arg.substr(0, colon2)),
                           colon2 == std::string::npos ? ht::String() : FromUtf8(arg.substr(colon2 + 1)));
    } else if (name == "unlist") {
      FEditor.UnListSelection();
    } else if (name == "indent") {
      FEditor.IncreaseIdent();
    } else if (name == "outdent") {
      FEditor.DecreaseIdent();
    } else if (name == "trim-paras") {
      FEditor.RemoveTrailingEmptyPara();
    } else if (name == "schema") {
      FEditor.SetEditSchema(ht::DecodeMarkupBytes(ReadInput(arg)));
    } else if (name == "can-add") {
      std::string tag;
      ht::TElement* e = ElementAndRest(arg, "can-add takes ID:TAG", tag);
      Print(std::string("can-add ") + (FEditor.CanAddTag(FromUtf8(tag), e) ? "yes" : "no"));
    } else if (name == "analyze") {
      const ht::THtmlAnalyzer a(FromUtf8(arg));
      auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
      Print("analyzer plain=" + flag(a.PlainText()) + " blocks=" + flag(a.HasBlocks()) + " inline=" +
            flag(a.HasInline()) + " cells=" + flag(a.HasTableCells()) + " single=" + flag(a.SingleBlock()) +
            " leading=" + Quoted(a.LeadingText()) + " trailing=" + Quoted(a.TrailingText()) +
            " split=" + flag(FEditor.Current() && a.NeedsBlockSplit(FEditor.Current())));
    } else if (name == "delword") {
      FEditor.DeletePreviousWord();
    } else if (name == "para") {
      AddParagraph();
    } else if (name == "image") {
      AddImage(arg);
    } else if (name == "footnote") {
      (void)FEditor.InsertFootnote(FromUtf8(arg));
    } else if (name == "undo") {
      FEditor.Undo();
    } else if (name == "redo") {
      FEditor.Redo();
    } else if (name == "change") {
      std::string html;
      ht::TElement* e = ElementAndRest(arg, "change takes ID:HTML", html);
      FEditor.DocChanged(e, ht::eopOther, true);
      e->SetInnerHTML(FromUtf8(html));
      FEditor.Refresh(true);
    } else if (name == "key" || name == "keys") {
      if (arg.empty()) throw UsageError(name + " takes a key or a text; usage: htcli " + std::string(kEditUsage));
      const ht::String text = FromUtf8(arg);
      SendKeys(name == "key" ? ht::ParseKeyChord(text) : ht::KeyStrokesOfText(text), arg);
    } else if (name == "scale?") {
      Print("scale " + Num(FEditor.Scale()));
    } else if (name == "type") {
      struct TEnd {
        ht::THtmlEditor& E;
        ~TEnd() { E.EndMessageState(); }
      } end{FEditor};
      FEditor.BeginMessageState(ht::TShiftState{});
      for (ht::Char c : FromUtf8(arg)) FEditor.AddChar(c);
    } else if (name == "string") {
      FEditor.AddString(FromUtf8(arg));
    } else if (name == "accept") {
      (void)FEditor.AcceptPrediction();
    } else if (name == "ime") {
      Ime(arg);
    } else if (name == "predicted?") {
      if (FEditor.FPredictedWord.empty())
        Print("predicted -");
      else
        Print("predicted " + ht::Utf16ToUtf8(FEditor.FPredictedWord) + " " + ht::Utf16ToUtf8(FEditor.FPredictedTail));
    } else if (name == "opts?") {
      Print("opts " + Num(FEditor.OptionsValue()));
    } else if (name == "dlgcode?") {
      Print("dlgcode " + Num(FEditor.WMGetDlgCode()));
    } else if (name == "caret?") {
      Print("caret " + Num(FEditor.Caret.X) + " " + Num(FEditor.Caret.Y) + " " + Num(FEditor.Caret.Height) + " " +
            Num(FEditor.Caret.UserX));
      const ht::THtControlCaret* c = FEditor.SystemCaret();
      if (c && c->Exists())
        Print("sys " + Num(c->X()) + " " + Num(c->Y()) + " " + Num(c->Width()) + " " + Num(c->Height()) + " " +
              (c->Visible() ? "1" : "0"));
      else
        Print("sys -");
    } else if (name == "events?") {
      Print("events change=" + Num(FCounts.Change) + " afterload=" + Num(FCounts.AfterLoad) +
            " caretmoved=" + Num(FCounts.CaretMoved) + " afteraction=" + Num(FCounts.AfterAction));
    } else if (EditDropCommand(FEditor, name, arg, kEditUsage) || EditTableCommand(FEditor, name, arg, kEditUsage) ||
               EditPageCommand(FEditor, name, arg, kEditUsage) || EditTemplateCommand(FEditor, name, arg, kEditUsage) ||
               EditMathCommand(FEditor, name, arg, kEditUsage)) {
      // Done there.
    } else if (!FClipboard.Command(FEditor, name, arg)) {
      throw UsageError("unknown command " + Cmd + "; usage: htcli " + std::string(kEditUsage));
    }
  }

  // "ID:REST": the element with that id (an error without one) and the rest; Usage says what the command takes.
  ht::TElement* ElementAndRest(const std::string& Arg, const std::string& Usage, std::string& Rest) {
    const size_t colon = Arg.find(':');
    if (colon == std::string::npos || colon == 0) throw UsageError(Usage + "; usage: htcli " + std::string(kEditUsage));
    ht::THtDocument* doc = FEditor.Doc();
    ht::TElement* e = doc ? doc->GetElementbyId(FromUtf8(Arg.substr(0, colon))) : nullptr;
    if (!e) throw std::runtime_error("no element with id " + Arg.substr(0, colon));
    Rest = Arg.substr(colon + 1);
    return e;
  }

  // "ime:start", "ime:preedit:TEXT", "ime:commit:TEXT", "ime:end": the editor's input-method handlers in the
  // order the context calls them.
  void Ime(const std::string& Arg) {
    const size_t colon = Arg.find(':');
    const std::string what = Arg.substr(0, colon);
    const std::string text = colon == std::string::npos ? std::string() : Arg.substr(colon + 1);
    if (what == "start" && colon == std::string::npos)
      FEditor.WMIMEStartComposition();
    else if (what == "preedit")
      FEditor.WMIMEComposition(FromUtf8(text));
    else if (what == "commit")
      FEditor.ImeCommit(FromUtf8(text));
    else if (what == "end" && colon == std::string::npos)
      FEditor.WMIMEEndComposition();
    else
      throw UsageError("ime takes start, preedit:TEXT, commit:TEXT or end; usage: htcli " + std::string(kEditUsage));
  }

  // Text in double quotes, its quotes and backslashes escaped and its line breaks as \r and \n.
  static std::string Quoted(const ht::String& S) {
    std::string out = "\"";
    for (char c : ht::Utf16ToUtf8(S)) {
      if (c == '\r')
        out += "\\r";
      else if (c == '\n')
        out += "\\n";
      else if (c == '"' || c == '\\')
        out += std::string("\\") + c;
      else
        out += c;
    }
    return out + "\"";
  }

  // "X,Y" in control pixels.
  ht::TPoint PointArg(const std::string& S) {
    const size_t comma = S.find(',');
    if (comma == std::string::npos) throw UsageError("expected X,Y, got " + S + "; usage: htcli " + std::string(kEditUsage));
    return ht::TPoint{IntArg(S.substr(0, comma)), IntArg(S.substr(comma + 1))};
  }

  // One press and release of the left button at P.
  void Press(const ht::TPoint& P, ht::TShiftState Down) {
    FEditor.MouseDown(ht::mbLeft, Down, P.X, P.Y);
    ht::TShiftState up = Down;
    up.Exclude(ht::ssLeft);
    FEditor.MouseUp(ht::mbLeft, up, P.X, P.Y);
  }

  // "style:NAME=VALUE": one setter of the typing style, as a toolbar calls it.
  void Style(const std::string& Arg) {
    const auto assignment = Assignment(Arg);
    const std::string& prop = assignment.first;
    const std::string& value = assignment.second;
    ht::THtEditorTextStyle& t = FEditor.TextStyle;
    auto flag = [&]() {
      if (value != "0" && value != "1") throw UsageError("style:" + prop + " takes 0 or 1; usage: htcli " + std::string(kEditUsage));
      return value == "1";
    };
    auto colour = [&]() -> ht::Cardinal {
      if (value.size() != 7 || value[0] != '#' || value.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        throw UsageError("style:" + prop + " takes #rrggbb; usage: htcli " + std::string(kEditUsage));
      return 0xFF000000u | static_cast<ht::Cardinal>(std::stoul(value.substr(1), nullptr, 16));
    };
    if (prop == "bold") {
      t.SetBold(flag());
    } else if (prop == "italic") {
      t.SetItalic(flag());
    } else if (prop == "underline") {
      t.SetUnderline(flag());
    } else if (prop == "strikeout") {
      t.SetStrikeout(flag());
    } else if (prop == "sub") {
      t.SetSubscript(flag());
    } else if (prop == "sup") {
      t.SetSuperscript(flag());
    } else if (prop == "color") {
      t.SetColor(colour());
    } else if (prop == "bgcolor") {
      t.SetBgColor(colour());
    } else if (prop == "font") {
      t.SetFontName(FromUtf8(value));
    } else if (prop == "size") {
      ht::TMeasure m;
      m.Parse(FromUtf8(value));
      if (m.GetAuto() || m.MUnit() == ht::muNone) throw UsageError("style:size takes a number and a unit (12pt); usage: htcli " + std::string(kEditUsage));
      t.SetFontSizeValue(m.Value(), m.MUnit());
    } else if (prop == "transform") {
      const std::pair<const char*, ht::TCSSTextTransform> values[] = {
          {"none", ht::cttNone}, {"lower", ht::cttLowerCase}, {"upper", ht::cttUpperCase}, {"capitalize", ht::cttCapitalize}};
      for (const auto& [n, v] : values)
        if (value == n) return t.SetTextTransform(v);
      throw UsageError("style:transform takes none, lower, upper or capitalize; usage: htcli " + std::string(kEditUsage));
    } else {
      throw UsageError("unknown style " + prop + "; usage: htcli " + std::string(kEditUsage));
    }
  }

  // "para": a new paragraph after the caret's block holding a no-break space, the caret in it, one undo step (of the
  // body: the paragraph may go after a list or inside a box of its own).
  void AddParagraph() {
    ht::THtDocument* doc = FEditor.Doc();
    if (!doc || !doc->Body() || !FEditor.Current()) return;
    FEditor.DocChanged(doc->Body(), ht::eopOther, true);
    ht::TElement* p = FEditor.AddPara();
    if (!p) {
      FEditor.History->DeleteLastState();
      return;
    }
    p->SetInnerHTML(u"&nbsp;");
    FEditor.Refresh(true);
    FEditor.CarettoStartof(p);
    FEditor.UpdateCaret();
  }

  // "image:URL:W:H[:ALIGN]": the URL may hold colons, so the numbers (and the alignment) are taken from the right.
  void AddImage(const std::string& Arg) {
    std::vector<std::string> parts;
    std::string rest = Arg;
    const auto isNumber = [](const std::string& s) {
      return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
    };
    for (int i = 0; i < 3; ++i) {
      const size_t c = rest.rfind(':');
      if (c == std::string::npos) break;
      parts.insert(parts.begin(), rest.substr(c + 1));
      rest = rest.substr(0, c);
    }
    std::string align;
    if (parts.size() == 3 && !isNumber(parts[2])) {
      align = parts[2];
      parts.pop_back();
    } else if (parts.size() == 3) {
      // No alignment: the first part taken belongs to the URL.
      rest += ":" + parts[0];
      parts.erase(parts.begin());
    }
    if (rest.empty() || parts.size() != 2 || !isNumber(parts[0]) || !isNumber(parts[1]))
      throw UsageError("image takes URL:W:H[:ALIGN]; usage: htcli " + std::string(kEditUsage));
    (void)FEditor.AddImageAtCursor(FromUtf8(rest), IntArg(parts[0]), IntArg(parts[1]), FromUtf8(align));
  }

  // One caret move as the key map makes it: the held keys stated for the move, the selection's anchor first.
  void Move(const std::string& Arg) {
    const size_t colon = Arg.find(':');
    const std::string move = Arg.substr(0, colon);
    const std::string mod = colon == std::string::npos ? std::string() : Arg.substr(colon + 1);
    if (!mod.empty() && mod != "shift") throw UsageError("move takes NAME or NAME:shift; usage: htcli " + std::string(kEditUsage));
    ht::THtmlEditor& e = FEditor;
    const std::pair<const char*, std::function<void()>> moves[] = {
        {"next", [&] { (void)e.CaretNext(); }},         {"prev", [&] { (void)e.CaretPrevious(false); }},
        {"nextword", [&] { e.CaretNextWord(); }},        {"prevword", [&] { e.CaretPreviousWord(); }},
        {"linestart", [&] { e.CaretLineStart(); }},      {"lineend", [&] { e.CaretLineEnd(); }},
        {"start", [&] { e.CaretStart(); }},              {"end", [&] { e.CaretEnd(); }},
        {"up", [&] { (void)e.CaretUp(); }},              {"down", [&] { (void)e.CaretDown(); }},
        {"parastart", [&] { e.CaretParaStart(); }},      {"paraend", [&] { e.CaretParaEnd(); }},
        {"pageup", [&] { e.CaretPageUp(); }},            {"pagedown", [&] { e.CaretPageDown(); }},
        {"nextcell", [&] { e.CaretNextCell(); }},        {"prevcell", [&] { e.CaretPreviousCell(); }},
        {"firstcell", [&] { e.CaretFirstCell(); }},      {"lastcell", [&] { e.CaretLastCell(); }},
    };
    for (const auto& [n, f] : moves) {
      if (move != n) continue;
      const ht::TShiftState shift = mod == "shift" ? ht::TShiftState{ht::ssShift} : ht::TShiftState{};
      struct TEnd {
        ht::THtmlEditor& E;
        ~TEnd() { E.EndMessageState(); }
      } end{e};
      e.BeginMessageState(shift);
      e.UpdateShiftAnchor(shift);
      f();
      return;
    }
    throw UsageError("unknown move " + move + "; usage: htcli " + std::string(kEditUsage));
  }

  // The strokes to the editor (or to its open equation editor, which holds the focus) as their window would hand
  // them on, or with --gtk on the window's event queue.
  void SendKeys(const std::vector<ht::THtKeyStroke>& Strokes, const std::string& Chord) {
    for (const ht::THtKeyStroke& s : Strokes) {
      ht::TWinControl* target = FEditor.MathEditor ? static_cast<ht::TWinControl*>(FEditor.MathEditor) : &FEditor;
      if (FGtk) {
        if (!ht::PostKeyStroke(s)) throw std::runtime_error("no window takes keys");
        (void)ht::HtProcessMessages();
      } else if (!ht::DeliverKeyStroke(*target, s)) {
        Print("passed " + Chord);
      }
    }
  }

  void Shot(const std::string& File) {
    ht::HtSyncDisplay();
    (void)ht::HtProcessMessages();
    const ht::TPoint o = FEditor.ClientToScreen(ht::TPoint{0, 0});
    const ht::Integer w = FEditor.ClientWidth(), h = FEditor.ClientHeight();
    const std::vector<uint32_t> px = ht::HtReadScreenPixels(ht::TRect{o.X, o.Y, o.X + w, o.Y + h});
    if (px.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) throw std::runtime_error("the screen gave no pixels");
    ht::gfx::TGfxSurface s(w, h);
    for (ht::Integer y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(s.TopRow() + y * s.Stride());
      for (ht::Integer x = 0; x < w; ++x) row[x] = 0xFF000000u | px[static_cast<size_t>(y) * w + x];
    }
    s.SavePNG(File);
  }

  TEditWindow& FWindow;
  ht::THtmlEditor& FEditor;
  bool FGtk;
  TEditToolbarDriver FToolbars;
  TEditComboDriver FCombos;
  TEditClipboard FClipboard;
  // The answers given and not yet taken, in order (a refused dialog asks again and takes the next one).
  std::deque<std::string> FAnswers;

 public:
  // The input box's answer from the command line: the pending answer once, else the real box under --gtk.
  bool AnswerInputBox(const ht::String& Caption, const ht::String& Prompt, ht::String& Value, bool& Handled) {
    Print("input " + ht::Utf16ToUtf8(Caption) + " | " + ht::Utf16ToUtf8(Prompt) + " | " + ht::Utf16ToUtf8(Value));
    return TakeAnswer(Value, Handled);
  }
  // A dialog of the editing tools: printed as it opens, answered like the input box ("#rrggbb" for a colour).
  bool AnswerDialog(const ht::String& Kind, const ht::String& Caption, ht::String& Value, bool& Handled) {
    // A refused OK (the insert-image dialog on blanks) keeps the dialog open for the next answer.
    if (Kind == u"refused")
      Print("dialog refused");
    else
      Print("dialog " + ht::Utf16ToUtf8(Kind) + " \"" + ht::Utf16ToUtf8(Caption) + "\"");
    return TakeAnswer(Value, Handled);
  }

 private:
  // The pending answer, used once: "-" cancels; without one the real window shows under --gtk.
  bool TakeAnswer(ht::String& Value, bool& Handled) {
    if (FAnswers.empty()) {
      Handled = !FGtk;
      return false;
    }
    const std::string answer = FAnswers.front();
    FAnswers.pop_front();
    Handled = true;
    if (answer == "-") return false;
    Value = FromUtf8(answer);
    return true;
  }

 private:
  TEventCounts FCounts;
};

int EditCommand(const Args& args) {
  if (args.empty()) throw UsageError(std::string("usage: htcli ") + kEditUsage);
  bool gtk = false;
  ht::Integer width = 600, height = 400;
  std::vector<std::pair<std::string, std::string>> sets;
  std::vector<std::string> cmds;
  std::string learn, spellList;
  bool printService = false;
  ht::Integer dpi = 0;
  std::string lang;
  std::vector<std::pair<std::string, std::string>> corrections;
  std::vector<std::string> varFiles, allowDirs;
  // The options may stand anywhere; the first other argument is the file, the rest are commands.
  std::string file;
  bool haveFile = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--gtk") {
      gtk = true;
    } else if (a == "--learn" && i + 1 < args.size()) {
      learn = args[++i];
    } else if (a == "--spell" && i + 1 < args.size()) {
      spellList = args[++i];
    } else if (a == "--print-service") {
      printService = true;
    } else if (a == "--dpi" && i + 1 < args.size()) {
      dpi = std::max<ht::Integer>(1, SizeArgument(args[++i], kEditUsage));
    } else if (a == "--lang" && i + 1 < args.size()) {
      lang = args[++i];
    } else if ((a == "--vars" || a == "--allow") && i + 1 < args.size()) {
      (a == "--vars" ? varFiles : allowDirs).push_back(args[++i]);
    } else if (a == "--correct" && i + 1 < args.size()) {
      corrections.push_back(Assignment(args[++i]));
    } else if ((a == "--width" || a == "--height" || a == "--set") && i + 1 < args.size()) {
      const std::string& v = args[++i];
      if (a == "--set")
        sets.push_back(Assignment(v));
      else
        (a == "--width" ? width : height) = std::max<ht::Integer>(1, SizeArgument(v, kEditUsage));
    } else if (a.rfind("--", 0) == 0) {
      throw UsageError("unknown option " + a + "; usage: htcli " + kEditUsage);
    } else if (!haveFile) {
      file = a;
      haveFile = true;
    } else {
      cmds.push_back(a);
    }
  }
  if (!haveFile) throw UsageError(std::string("usage: htcli ") + kEditUsage);
  const std::string text = ReadInput(file);
  BackendsUse backends;
  ht::ElementsStartup();
  struct TStop {
    ~TStop() { ht::ElementsShutdown(); }
  } stop;
  // The word predictor taught from a text file, the editor's for the run.
  struct TPredictor {
    bool Started = false;
    ~TPredictor() {
      ht::WordPredictor.reset();
      if (Started) ht::EditToolsShutdown();
    }
  } predictor;
  if (!learn.empty()) {
    const std::string words = ReadInput(learn);
    ht::EditToolsStartup();
    predictor.Started = true;
    auto p = std::make_shared<ht::THtWordPredictor>();
    p->Parse(FromUtf8(words));
    ht::WordPredictor = p;
  }
  // The word-list checker and the print reporter, the run's services.
  struct TServices {
    bool Checker = false, Print = false;
    ~TServices() { RemoveEditServices(Checker, Print); }
  } services;
  if (!spellList.empty()) {
    InstallWordListChecker(ReadInput(spellList));
    services.Checker = true;
  }
  if (printService) {
    InstallPrintReporter();
    services.Print = true;
  }
  ht::HtRequireDisplay();
  ht::PublishEditorProperties();
  // The toolbars of the editor, their screen scale and the language they translate into.
  ht::InstallEditorToolbars();
  ht::InstallMathEditor();
  struct TToolbarsOff {
    ~TToolbarsOff() {
      ht::RemoveMathEditor();
      ht::RemoveEditorToolbars();
      ht::SetEditContextScreenDPI(0);
      ht::RegisterLanguageDocument(static_cast<ht::Integer>(ht::GetACP()), nullptr);
    }
  } toolbarsOff;
  if (dpi > 0) ht::SetEditContextScreenDPI(dpi);
  if (!lang.empty()) ht::LoadLanguageDocument(static_cast<ht::Integer>(ht::GetACP()), ht::DecodeMarkupBytes(ReadInput(lang)));
  int result = 0;
  {
    auto window = std::make_unique<TEditWindow>(width, height);
    ht::THtmlEditor& editor = *window->Editor;
    if (!gtk) editor.SetCanvasClass(ht::THtTestCanvas::ClassRef());
    if (dpi > 0) editor.CurrentDPI = dpi;
    if (!spellList.empty()) editor.SetSpellChecking(true);
    for (const auto& [prop, value] : sets) ht::SetMemberText(&editor, FromUtf8(prop), FromUtf8(value));
    editor.SetParent(window.get());
    // The file's text becomes the HTML without a reload of its own; Loaded then loads it.
    {
      ht::TNotifyEvent keep = std::move(editor.HTML().OnChange);
      editor.HTML().OnChange = nullptr;
      editor.HTML().SetText(ht::DecodeMarkupBytes(text));
      editor.HTML().OnChange = std::move(keep);
    }
    if (!corrections.empty())
      editor.fOnWordCorrection = [&corrections](ht::TElement*, const ht::String& Word, ht::String& NewWord) {
        for (const auto& [from, to] : corrections)
          if (FromUtf8(from) == Word) {
            NewWord = FromUtf8(to);
            return true;
          }
        return false;
      };
    TEditRun run(*window, gtk);
    run.Hook();
    HookEditDrops(editor);
    SetupEditTemplates(editor, varFiles, allowDirs);
    ht::SetInputQueryHook([&run](const ht::String& C, const ht::String& P, ht::String& V, ht::Boolean& Handled) {
      bool h = false;
      const bool ok = run.AnswerInputBox(C, P, V, h);
      Handled = h;
      return ok;
    });
    ht::SetEditDialogHook([&run](const ht::String& K, const ht::String& C, ht::String& V, ht::Boolean& Handled) {
      bool h = false;
      const bool ok = run.AnswerDialog(K, C, V, h);
      Handled = h;
      return ok;
    });
    struct TUnhook {
      ~TUnhook() {
        ht::SetInputQueryHook(nullptr);
        ht::SetEditDialogHook(nullptr);
      }
    } unhook;
    editor.Loaded();
    window->Show();
    if (!ht::HtRunMainLoopUntil([&] { return editor.Doc() && editor.Doc()->PaintCount > 0; }, 10000))
      throw std::runtime_error("the editor was not painted");
    if (gtk) {
      const ht::TPoint o = editor.ClientToScreen(ht::TPoint{0, 0});
      Print("ready " + Num(o.X) + " " + Num(o.Y) + " " + Num(editor.ClientWidth()) + " " + Num(editor.ClientHeight()));
    }
    for (const std::string& c : cmds) run.Run(c);
    run.PrintState();
    run.ReleaseToolbars();
    window.reset();
    (void)ht::HtProcessMessages();
  }
  return result;
}

}  // namespace

HTCLI_COMMAND("edit", kEditUsage, EditCommand);

}  // namespace htcli
