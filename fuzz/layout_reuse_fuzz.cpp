// Passes that keep boxes and lines of a long chat from pass to pass against passes that keep nothing: the input
// bytes choose the style rules (structural ones among them), the chat to start from and a sequence of edits
// (balloons appended and inserted, children deleted and moved, texts changed, classes and style attributes that
// change display, floating, positioning, margins and widths, blanks and nested containers, a float put before, window
// widths and zoom). Two documents take every edit; one lays out as the host does, the other forgets every record a
// pass could keep (its style pass restyles the whole tree, no memo, no kept lines) before each pass. After every
// pass every element's boxes, every flow's lines and every line block must be exactly the same in both.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "layout/flow.h"
#include "layout/incremental_passes.h"
#include "layout/layout_memo.h"
#include "layout/line_blocks.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace {

using ht::AsElement;
using ht::Integer;
using ht::String;
using ht::TElement;
using ht::THtDocument;

// Nine significant digits tell any two 32-bit floats apart, so singles that differ print
// differently. A NaN prints as text and so can equal another NaN, which a numeric comparison would
// refuse.
std::string Num(double V) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", V);
  return buf;
}

// Writes the layout as text, and Compare then only has to compare two strings. A value not written
// here is not compared, so a new layout field that reuse could get wrong has to be added to this
// text.
std::string Dump(THtDocument* Doc) {
  std::string out = "doc w=" + std::to_string(Doc->DocumentWidth) + " h=" + std::to_string(Doc->DocumentHeight) +
                    " cw=" + Num(Doc->ContentWidth) + " ch=" + Num(Doc->ContentHeight) + "\n";
  for (TElement* e = Doc; e; e = e->NextElement()) {
    out += e->IsTextNode() ? "#text '" + ht::Utf16ToUtf8(e->Content()) + "'" : "<" + ht::Utf16ToUtf8(e->Tag()) + ">";
    out += " x=" + Num(e->RealLeft() + e->OuterRect.Left) + " y=" + Num(e->RealTop() + e->OuterRect.Top) +
           " w=" + Num(e->OuterRect.Right - e->OuterRect.Left) + " h=" + Num(e->OuterRect.Bottom - e->OuterRect.Top) +
           " iw=" + Num(e->InnerWidth) + " ih=" + Num(e->InnerHeight) + " cw=" + Num(e->ContentWidth) +
           " ch=" + Num(e->ContentHeight) + " m=" + Num(e->MarginTop) + "/" + Num(e->MarginBottom) + "/" +
           Num(e->MarginLeft) + "/" + Num(e->MarginRight) + "\n";
    // An element without a flow of its own adds no flow lines, so a flow present in only one
    // document shows up as a difference.
    if (e->SelfFlow) {
      const ht::TFlow& f = *e->SelfFlow;
      out += "  flow lines=" + std::to_string(f.LineCount()) + " ch=" + Num(f.ContentHeight) +
             " cw=" + std::to_string(f.ContentWidth) + " min=" + Num(f.MinWidth) + " max=" + Num(f.MaxContentWidth) +
             " rect=" + Num(f.ContentRect.Left) + "," + Num(f.ContentRect.Top) + "," + Num(f.ContentRect.Right) + "," +
             Num(f.ContentRect.Bottom) + "\n";
      for (const ht::THtLineInfo& l : f.Lines)
        out += "  line y=" + Num(l.Y) + " h=" + Num(l.Height) + " a=" + Num(l.Ascent) + " m=" + Num(l.TopMargin) +
               "/" + Num(l.BottomMargin) + " w=" + std::to_string(l.Width) + " o=" + std::to_string(l.LeftOffset) +
               "/" + std::to_string(l.RightOffset) + " al=" + std::to_string(static_cast<int>(l.Align)) +
               (l.IsBlock ? " block" : "") + "\n";
      int n = 0;
      const ht::THtLineBlock* last = nullptr;
      // Walks the chain by its links instead of trusting LastBlock. An empty chain leaves last
      // null, which agrees with a null LastBlock. A chain that ends elsewhere adds a note to the
      // text, so the dumps differ when only one document has it.
      for (const ht::THtLineBlock* b = f.FirstBlock; b; b = b->NextBlock()) {
        ++n;
        last = b;
      }
      out += "  chain=" + std::to_string(n) + (last == f.LastBlock ? "" : " (last block elsewhere)") + "\n";
    }
    for (Integer i = 0; i < e->LineBlocks->Count(); ++i) {
      const ht::THtLineBlock* b = e->LineBlocks->GetBlock(i);
      out += "  block l=" + Num(b->Left) + " t=" + Num(b->Top) + " w=" + Num(b->LogicalWidth) +
             " h=" + Num(b->LogicalHeight) + " a=" + Num(b->Ascent) + " line=" + std::to_string(b->Line) + "\n";
    }
  }
  return out;
}

// Both documents get this same object as their Control, so it can't be a source of differences.
// Being static, it outlives the documents of each run.
ht::TObject* Host() {
  static ht::TObject host;
  return &host;
}

String Balloon(int I) {
  const String n = ht::IntToStr(I);
  const bool in = I % 2 == 0;
  return String(u"<div class=\"msg ") + (in ? u"in" : u"out") + u"\"><div class=\"balloon\"><div class=\"author\">" +
         (in ? u"Alice" : u"Bob") + u"</div><p>Message " + n + u": hello <b>there</b>, have a look at <a href=\"x" + n +
         u"\">this link</a> soon.</p><div class=\"time\">12:" + ht::IntToStr(10 + I % 50) + u"</div></div></div>";
}

// These rules come first in the sheet, so a chosen rule of equal specificity wins over them:
// .msg{margin:9px} replaces the 4px 8px here. The percentage in max-width ties a balloon's width
// to its surroundings, so a width change reaches inside it.
const char16_t* const kBaseCss =
    u".msg{margin:4px 8px}.out{text-align:right}"
    u".balloon{display:inline-block;max-width:70%;padding:6px 10px;text-align:left}"
    u".author{font-weight:bold;font-size:12px}.time{font-size:10px}p{margin:2px 0}"
    u".fl{float:left;width:60px;height:45px}.fr{float:right;width:90px;height:120px}"
    u".abs{position:absolute;top:10px;left:5px}.rel{position:relative;top:3px}.none{display:none}"
    u".ib{display:inline-block}.wide{width:300px}.m{margin:20px 0 -5px 3px}.big{font-size:20px}"
    u".box{padding:1px 3px}.tall{height:25px}.clr{clear:both}";

// Rules chosen by the bits of the first byte(s).
const char16_t* const kRules[] = {
    u".msg:first-child{margin-top:7px}",
    u".msg:last-child{margin-bottom:11px}",
    u".msg:nth-child(2n){padding-left:3px}",
    u".msg:nth-last-child(2) .balloon{max-width:50%}",
    u".msg:only-child{border:1px solid}",
    u"div:first-of-type{padding-top:2px}",
    u"div:last-of-type{margin-left:12px}",
    u"body{margin:2px 0}.msg{margin:9px}",
    u".msg:nth-child(3){display:none}",
    u"p:last-child{margin-bottom:6px}",
    u"div:nth-last-of-type(1){padding-bottom:1px}",
    u"body{margin:0;padding:0}",
};

// The entry "box" does more than restyle: Containers looks for exactly that class, so a child
// given it can receive the edits of later steps, and a box given another class no longer can.
const char16_t* const kClasses[] = {u"msg in", u"msg out", u"msg fl", u"msg abs", u"msg none", u"msg ib",
                                    u"msg wide", u"msg m", u"msg rel", u"box", u"msg big", u"msg fr",
                                    u"msg tall", u"msg clr", u""};
// The empty first entry takes back a style set by an earlier step, so elements also return to what
// the sheet gives them.
const char16_t* const kStyles[] = {u"",
                                   u"margin:0",
                                   u"display:none",
                                   u"float:left;width:50px",
                                   u"position:absolute;top:5px",
                                   u"width:200px",
                                   u"display:inline",
                                   u"margin-top:15px;margin-bottom:-3px",
                                   u"padding:4px",
                                   u"position:relative;top:3px",
                                   u"display:inline-block",
                                   u"height:2px",
                                   u"clear:both",
                                   u"float:right;width:30px;height:200px",
                                   u"overflow:hidden",
                                   u"margin:0 auto;width:100px",
                                   u"position:fixed;top:0",
                                   u"display:flex"};
// The empty and the blank text are here for text nodes that may take no room in a line, the long
// one for a change in the number of lines.
const char16_t* const kTexts[] = {u"Carol", u"a much longer text that will wrap across the lines of the balloon now",
                                  u"", u" ", u"x", u"Bob"};
// The last width, 64, is less than the 90px of .fr and the 300px of .wide, so content wider than
// the window is laid out too.
const Integer kWidths[] = {800, 420, 333, 1000, 250, 64};
const ht::Single kZooms[] = {1, 1.5f, 0.75f, 2};

// Reads the input front to back without owning it. Once it is used up, Byte gives 0 and moves no
// pointer, so reading on stays inside the data.
struct TInput {
  const uint8_t* P;
  size_t N;
  uint8_t Byte() {
    if (!N) return 0;
    --N;
    return *P++;
  }
};

// Kept goes through its passes with whatever it has stored, Whole is put through Forget before
// each of its layouts. Both must take the same edits in the same order, or Compare reports a
// difference that reuse did not cause.
struct TPair {
  std::unique_ptr<THtDocument> Kept, Whole;
  Integer Width = 800;
  int Next = 0;
};

// Stops before Recalc on purpose of order: the caller lays out Kept directly, but first clears the
// records that the style pass here may have left in Whole.
std::unique_ptr<THtDocument> Make(const String& Css, const String& Html, Integer Width) {
  auto doc = ht::Construct<THtDocument>(ht::THtTestCanvas::ClassRef());
  doc->Control = Host();
  doc->ParseStyles(Css);
  doc->SetInnerHTML(Html);
  doc->RecalcIndexes();
  doc->RecalcStyles();
  doc->CalcSize(Width, 600);
  return doc;
}

// Falls back to the document itself, so callers have an element to start from even without a body.
TElement* Body(THtDocument* D) { return D->BodyElement ? D->BodyElement : D; }

// The containers (the body and every .box), in document order.
std::vector<TElement*> Containers(THtDocument* D) {
  // The body goes in first, so the list is not empty and the caller may take a remainder by its
  // size.
  std::vector<TElement*> out{Body(D)};
  for (TElement* e = Body(D)->NextElement(); e; e = e->NextElement())
    if (!e->IsTextNode() && e->GetAttribute(u"class") == u"box") out.push_back(e);
  return out;
}

// Gives either the text nodes or the elements, starting after the body, so the steps that restyle
// any element leave the body itself alone.
std::vector<TElement*> All(THtDocument* D, bool Texts) {
  std::vector<TElement*> out;
  for (TElement* e = Body(D)->NextElement(); e; e = e->NextElement())
    if (e->IsTextNode() == Texts) out.push_back(e);
  return out;
}

// Has to run before RecalcStyles, because StyleInputs serves the style pass, and before Recalc for
// the memos and the flows' Resume. If passes start to keep another record, it must be dropped here
// as well; otherwise Whole reuses it too and a mistake in it shows in both dumps alike.
void Forget(THtDocument* D) {
  D->Passes().StyleInputs.clear();
  for (TElement* e = D; e; e = e->NextElement()) {
    e->FLayoutMemo.reset();
    if (e->SelfFlow) e->SelfFlow->Resume.reset();
  }
}

// The trace is written before the comparison, so it covers passes that agree as well, with the
// step's name in the file name. The dumps further down are written only after a difference. A file
// that can't be opened is skipped without affecting the result.
void Compare(TPair& P, const char* Step) {
  const std::string a = Dump(P.Kept.get()), b = Dump(P.Whole.get());
  if (const char* trace = std::getenv("LAYOUT_REUSE_TRACE"))
    for (const auto& [name, text] : {std::pair{"-kept.txt", &a}, std::pair{"-whole.txt", &b}})
      if (FILE* f = std::fopen((std::string(trace) + "/" + Step + name).c_str(), "w")) {
        std::fputs(text->c_str(), f);
        std::fclose(f);
      }
  if (a == b) return;
  // The first lines that differ, to find the element.
  size_t i = 0, line = 0;
  // Stops at the first differing character, with line at the start of its line. For "doc\n<p> x=1"
  // against "doc\n<p> x=2", i ends at 10 and line at 4. The offset lies in the common beginning,
  // so it is valid for substr in both, even if one dump is a prefix of the other.
  while (i < a.size() && i < b.size() && a[i] == b[i]) {
    if (a[i] == '\n') line = i + 1;
    ++i;
  }
  std::fprintf(stderr, "after %s the kept layout differs from the whole one:\nkept:  %s\nwhole: %s\n", Step,
               a.substr(line, 400).c_str(), b.substr(line, 400).c_str());
  // Both dumps whole, for a diff, when asked for.
  if (const char* dir = std::getenv("LAYOUT_REUSE_DUMPS")) {
    for (const auto& [name, text] : {std::pair{"/kept.txt", &a}, std::pair{"/whole.txt", &b}})
      if (FILE* f = std::fopen((std::string(dir) + name).c_str(), "w")) {
        std::fputs(text->c_str(), f);
        std::fclose(f);
      }
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ElementsStartup(), true);
  (void)started;
  // Three bytes are the least: two for the rules and one for the shape. At 200 bytes, the 197 left
  // make at most 98 steps.
  if (size < 3 || size > 200) return 0;
  TInput in{data, size};
  const unsigned rules = in.Byte() | (in.Byte() << 8);
  String css = kBaseCss;
  // Bit i adds rule i, so 0x0005 adds the :first-child and the :nth-child(2n) rule. There are
  // twelve rules; the upper four bits change nothing.
  for (size_t i = 0; i < std::size(kRules); ++i)
    if (rules & (1u << i)) css += kRules[i];
  const uint8_t shape = in.Byte();
  TPair p;
  String html = u"<html><body>";
  if (shape & 0x80) html += u"<div class=fl>pinned</div>";
  // A long chat: structural states are then read from near siblings, not from a table of all children.
  const int n = (shape & 0x0f) + ((shape & 0x10) ? 36 : 0);
  for (int i = 0; i < n; ++i) {
    html += Balloon(p.Next++);
    if ((shape & 0x40) && i == 1) html += u" \n ";
  }
  if (shape & 0x20) html += u"<div class=box>" + Balloon(p.Next++) + Balloon(p.Next++) + u"</div>";
  html += u"</body></html>";
  // Both documents are made from one string, so their trees match at the start and an index picks
  // the same element in each.
  p.Kept = Make(css, html, p.Width);
  p.Whole = Make(css, html, p.Width);
  p.Kept->Recalc();
  Forget(p.Whole.get());
  p.Whole->RecalcStyles();
  p.Whole->Recalc();
  Compare(p, "the start");

  // A step takes two bytes, and a single byte left at the end is ignored.
  for (int index = 0; in.N >= 2; ++index) {
    const uint8_t op = in.Byte();
    const uint8_t arg = in.Byte();
    std::string step = "step " + std::to_string(index) + " op " + std::to_string(op % 16) + " arg " + std::to_string(arg);
    // The top bit of op puts the passes off, so several edits can pile up before one layout has to
    // deal with them together.
    bool layout = !(op & 0x80);
    // Taken once, outside the loop over the documents, so both get the same number. It advances
    // even when the step adds no balloon.
    const int balloon = p.Next++;
    for (THtDocument* d : {p.Kept.get(), p.Whole.get()}) {
      std::vector<TElement*> boxes = Containers(d);
      // Bits 4 to 6 pick the container. An op of 0x95 is edit 5 on container 1, if there are at
      // least two, with its layout put off.
      TElement* c = boxes[(op >> 4 & 7) % boxes.size()];
      const Integer count = c->Count();
      TElement* child = count ? AsElement(c->GetNode(arg % count)) : nullptr;
      // Null for a text node as well as for an empty container, so class and style are set on
      // elements only.
      TElement* elementChild = child && !child->IsTextNode() ? child : nullptr;
      switch (op % 16) {
        case 0:
          c->AddHTML(Balloon(balloon));
          break;
        case 1:
          c->AddHTML(u" \n ");
          break;
        case 2:
          // Neither child nor elementChild is used after this, and the next step collects its
          // containers anew.
          if (child) c->DeleteChild(child);
          break;
        case 3: {
          const std::vector<TElement*> texts = All(d, true);
          // One argument picks both: with ten text nodes, 37 picks node 7 and, by 37 >> 4 = 2, the
          // empty text.
          if (!texts.empty()) texts[arg % texts.size()]->SetContent(kTexts[(arg >> 4) % std::size(kTexts)]);
          break;
        }
        case 4:
          // With ten children, an argument of 75 turns child 5 into a box, since 75 >> 3 is 9.
          if (elementChild) elementChild->SetAttr(u"class", kClasses[(arg >> 3) % std::size(kClasses)]);
          break;
        case 5:
          if (elementChild) elementChild->SetAttr(u"style", kStyles[(arg >> 3) % std::size(kStyles)]);
          break;
        case 6:
          c->InsertHTML(Balloon(balloon));
          break;
        case 7:
          // A child moved before another.
          if (count > 1) {
            // With five children, an argument of 33 moves child 3 before child 2. When both picks
            // fall on the same child, nothing moves.
            TElement* other = AsElement(c->GetNode((arg >> 4) % count));
            if (other && child && other != child) c->InsertBefore(child, other);
          }
          break;
        case 8:
          // The 1000 keeps the second number apart from the running ones, which stay below 200 for
          // the longest input, and being even it leaves both balloons on the same side.
          c->AddHTML(u"<div class=box>" + Balloon(balloon) + Balloon(balloon + 1000) + u"</div>");
          break;
        case 9:
          d->CalcSize(kWidths[arg % std::size(kWidths)], 600);
          break;
        case 10:
          d->FZoom = kZooms[arg % std::size(kZooms)];
          break;
        case 11:
          // Goes into the body whatever container was picked.
          Body(d)->InsertHTML((arg & 1) ? u"<div class=fl>float</div>" : u"<div class=fr>float</div>");
          break;
        case 12: {
          const std::vector<TElement*> els = All(d, false);
          // Unlike edit 5, this reaches elements at any depth, such as the paragraph or link
          // inside a balloon.
          if (!els.empty()) els[arg % els.size()]->SetAttr(u"style", kStyles[(arg >> 2) % std::size(kStyles)]);
          break;
        }
        case 13:
          c->AddHTML((arg & 1) ? u"loose words in the flow" : u"<span>inline</span>");
          break;
        case 14: {
          const std::vector<TElement*> els = All(d, false);
          if (!els.empty()) els[arg % els.size()]->SetAttr(u"class", kClasses[(arg >> 2) % std::size(kClasses)]);
          break;
        }
        default:
          // Only 15 gets here: a step without an edit that lays out even when the top bit asks to
          // wait.
          layout = true;
          break;
      }
    }
    if ((op % 16) == 9) p.Width = kWidths[arg % std::size(kWidths)];
    if (!layout) continue;
    p.Kept->RecalcStyles();
    p.Kept->Recalc();
    // Comes after the edits and before the style pass, so nothing recorded earlier is left for
    // Whole to reuse.
    Forget(p.Whole.get());
    p.Whole->RecalcStyles();
    p.Whole->Recalc();
    Compare(p, step.c_str());
  }
  // A last pass without a change keeps everything where it stands.
  p.Kept->RecalcStyles();
  // Edits still put off when the input ended are laid out here as well.
  p.Kept->Recalc();
  Forget(p.Whole.get());
  p.Whole->RecalcStyles();
  p.Whole->Recalc();
  Compare(p, "the last pass");
  return 0;
}
