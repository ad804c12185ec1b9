// Passes after an edit (append, delete, restyle, text change, width change, a float added before) keep the boxes
// of unchanged subtrees and only move them: their results must be exactly those of a document laid out from
// scratch with the edited markup. Every element's box, every line block and the document's sizes are compared.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "../../bench/chat_layout_input.h"
#include "layout/flow.h"
#include "layout/incremental_passes.h"
#include "layout/layout_memo.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "layout_test_helpers.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

using testing::ById;

TObject* HostControl() {
  static TObject host;
  return &host;
}

std::string Num(double V) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", V);
  return buf;
}

// Everything the layout gives: per element its label, margin box in document coordinates, inner and content
// sizes and margins; per line block its place, size, baseline and line; the document's sizes.
std::string Dump(THtDocument* Doc) {
  std::string out = "doc w=" + std::to_string(Doc->DocumentWidth) + " h=" + std::to_string(Doc->DocumentHeight) +
                    " cw=" + Num(Doc->ContentWidth) + " ch=" + Num(Doc->ContentHeight) + "\n";
  for (TElement* e = Doc; e; e = e->NextElement()) {
    out += e->IsTextNode() ? "#text '" + Utf16ToUtf8(e->Content()) + "'" : "<" + Utf16ToUtf8(e->Tag()) + ">";
    out += " x=" + Num(e->RealLeft() + e->OuterRect.Left) + " y=" + Num(e->RealTop() + e->OuterRect.Top) +
           " w=" + Num(e->OuterRect.Right - e->OuterRect.Left) + " h=" + Num(e->OuterRect.Bottom - e->OuterRect.Top) +
           " iw=" + Num(e->InnerWidth) + " ih=" + Num(e->InnerHeight) + " cw=" + Num(e->ContentWidth) +
           " ch=" + Num(e->ContentHeight) + " m=" + Num(e->MarginTop) + "/" + Num(e->MarginBottom) + "\n";
    if (e->SelfFlow) {
      const TFlow& f = *e->SelfFlow;
      out += "  flow lines=" + std::to_string(f.LineCount()) + " ch=" + Num(f.ContentHeight) +
             " cw=" + std::to_string(f.ContentWidth) + " min=" + Num(f.MinWidth) + " max=" + Num(f.MaxContentWidth) +
             " rect=" + Num(f.ContentRect.Left) + "," + Num(f.ContentRect.Top) + "," + Num(f.ContentRect.Right) + "," +
             Num(f.ContentRect.Bottom) + "\n";
      for (const THtLineInfo& l : f.Lines)
        out += "  line y=" + Num(l.Y) + " h=" + Num(l.Height) + " a=" + Num(l.Ascent) + " m=" + Num(l.TopMargin) +
               "/" + Num(l.BottomMargin) + " w=" + std::to_string(l.Width) + " o=" + std::to_string(l.LeftOffset) +
               "/" + std::to_string(l.RightOffset) + " al=" + std::to_string(static_cast<int>(l.Align)) +
               (l.IsBlock ? " block" : "") + "\n";
      // The chain of blocks, in order, by the element each belongs to.
      int n = 0;
      const THtLineBlock* last = nullptr;
      for (const THtLineBlock* b = f.FirstBlock; b; b = b->NextBlock()) {
        ++n;
        last = b;
      }
      out += "  chain=" + std::to_string(n) + (last == f.LastBlock ? "" : " (last block elsewhere)") + "\n";
    }
    for (Integer i = 0; i < e->LineBlocks->Count(); ++i) {
      const THtLineBlock* b = e->LineBlocks->GetBlock(i);
      out += "  block l=" + Num(b->Left) + " t=" + Num(b->Top) + " w=" + Num(b->LogicalWidth) +
             " h=" + Num(b->LogicalHeight) + " a=" + Num(b->Ascent) + " line=" + std::to_string(b->Line) + "\n";
    }
  }
  return out;
}

std::unique_ptr<THtDocument> Document(const String& Css, const String& Html, Integer Width,
                                      const std::function<void(THtDocument*)>& Setup = nullptr) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->Control = HostControl();
  doc->ParseStyles(Css);
  doc->SetInnerHTML(Html);
  if (Setup) Setup(doc.get());
  doc->RecalcIndexes();
  doc->RecalcStyles();
  doc->CalcSize(Width, 600);
  return doc;
}

TElement* Body(THtDocument* Doc) { return Doc->BodyElement ? Doc->BodyElement : Doc; }

String Chat(int From, int To) {
  String html;
  for (int i = From; i < To; ++i) html += htbench::ChatBalloon(i);
  return html;
}

// The first text node below E.
TElement* FirstText(TElement* E) {
  for (TElement* t = E; t; t = t->NextElement())
    if (t->IsTextNode() && !t->Content().empty()) return t;
  return nullptr;
}

void Pass(THtDocument* D) {
  D->RecalcStyles();
  D->Recalc();
}

struct TEdit {
  const char* Name;
  String Css;
  String Before;  // markup laid out first
  Integer Width;
  std::function<void(THtDocument*)> Edit;  // then edited, restyled and laid out again
  String After;   // the same markup, laid out from scratch
  Integer AfterWidth;
  std::function<void(THtDocument*)> AfterSetup = nullptr;  // what the markup cannot say, before that layout
};

const String kBlocks = u"div{margin:3px 5px}p{margin:6px 0}.c{text-align:center}.r{text-align:right}"
                       u".ib{display:inline-block;padding:2px;max-width:60%}.f{float:left;width:40px;height:30px}"
                       u".big{font-size:20px}.w{width:50%}";

String Blocks(const String& Extra = String(), const String& Middle = u"<p>middle paragraph</p>") {
  return Extra + u"<div id=a><p>one two three four</p><div class=c><span class=ib>inline box</span> after</div></div>" +
         u"<div id=b class=w>" + Middle + u"<div class=r>right <b>bold</b></div></div>" +
         u"<div id=c><p>last words of the text</p></div>";
}

std::vector<TEdit> Edits() {
  const String chatCss = htbench::ChatLayoutCss();
  std::vector<TEdit> e;
  e.push_back({"chat: one balloon appended", chatCss, Chat(0, 6), 800,
               [](THtDocument* D) { Body(D)->AddHTML(htbench::ChatBalloon(6)); }, Chat(0, 7), 800});
  e.push_back({"chat: two balloons appended one by one", chatCss, Chat(0, 5), 800,
               [](THtDocument* D) {
                 Body(D)->AddHTML(htbench::ChatBalloon(5));
                 D->RecalcStyles();
                 D->Recalc();
                 Body(D)->AddHTML(htbench::ChatBalloon(6));
               },
               Chat(0, 7), 800});
  e.push_back({"chat: a balloon in the middle deleted", chatCss, Chat(0, 6), 800,
               [](THtDocument* D) { Body(D)->DeleteChild(Body(D)->GetNode(2)); }, Chat(0, 2) + Chat(3, 6), 800});
  e.push_back({"chat: the first balloon deleted", chatCss, Chat(0, 6), 800,
               [](THtDocument* D) { Body(D)->DeleteChild(Body(D)->GetNode(0)); }, Chat(1, 6), 800});
  e.push_back({"chat: a message's text changed", chatCss, Chat(0, 6), 800,
               [](THtDocument* D) {
                 AsElement(Body(D)->GetNode(3))->GetNode(0)->GetNode(0)->GetNode(0)->SetContent(u"Carol");
               },
               [&] {
                 String h = Chat(0, 6);
                 const size_t at = h.find(u"Bob", h.find(u"Message 3") - 40);
                 return h.replace(at, 3, u"Carol");
               }(),
               800});
  e.push_back({"chat: a balloon restyled by its class", chatCss, Chat(0, 6), 800,
               [](THtDocument* D) { AsElement(Body(D)->GetNode(1))->SetAttr(u"class", u"msg in"); },
               [&] {
                 String h = Chat(0, 6);
                 const size_t at = h.find(u"msg out");
                 return h.replace(at, 7, u"msg in");
               }(),
               800});
  // The bold and link boxes of the message take the line height of the new font in the first pass after the
  // change, not the one their text had before it.
  e.push_back({"chat: a balloon's font made larger, then one appended", chatCss + u".big{font-size:20px}", Chat(0, 6),
               800,
               [](THtDocument* D) {
                 AsElement(Body(D)->GetNode(1))->SetAttr(u"class", u"msg out big");
                 Pass(D);
                 Body(D)->AddHTML(htbench::ChatBalloon(6));
               },
               [&] {
                 String h = Chat(0, 7);
                 const size_t at = h.find(u"msg out");
                 return h.replace(at, 7, u"msg out big");
               }(),
               800});
  // More changed balloons than the body notes between two passes: every balloon is asked, and the lines up to the
  // first changed one are kept.
  e.push_back({"chat: more balloons changed than are noted", chatCss, Chat(0, 72), 800,
               [](THtDocument* D) {
                 Body(D)->AddHTML(htbench::ChatBalloon(72));
                 Pass(D);
                 for (int i = 71; i >= 3; --i) FirstText(AsElement(Body(D)->GetNode(i)))->SetContent(u"Eve");
               },
               [] {
                 String h;
                 for (int i = 0; i < 73; ++i) {
                   String b = htbench::ChatBalloon(i);
                   if (i >= 3 && i <= 71) b.replace(b.find(i % 2 ? u"Bob" : u"Alice"), i % 2 ? 3 : 5, u"Eve");
                   h += b;
                 }
                 return h;
               }(),
               800});
  e.push_back({"chat: narrower window", chatCss, Chat(0, 6), 800, [](THtDocument*) {}, Chat(0, 6), 300});
  // A window a little narrower or wider leaves the balloons their widths: what must still force their content to be
  // laid out again, together with the new width.
  const auto widthAnd = [](Integer W, std::function<void(THtDocument*)> Then) {
    return [W, Then](THtDocument* D) {
      D->CalcSize(W, 600);
      if (Then) Then(D);
    };
  };
  const auto replaced = [](String H, const char16_t* What, const char16_t* By) {
    return H.replace(H.find(What), std::char_traits<char16_t>::length(What), By);
  };
  // Balloons narrower than their largest width (at 70% the test canvas's longer messages reach it).
  const String wideCss = chatCss + u".balloon{max-width:95%}";
  const String vw = wideCss + u".author{margin-left:2vw}.time{width:12vw}";
  e.push_back({"chat: a pixel narrower window", wideCss, Chat(0, 6), 800, [](THtDocument*) {}, Chat(0, 6), 799});
  e.push_back({"chat: a pixel narrower, then back", wideCss, Chat(0, 6), 800, widthAnd(799, nullptr), Chat(0, 6), 800});
  e.push_back({"chat: a pixel wider, then wider", wideCss, Chat(0, 6), 800, widthAnd(801, nullptr), Chat(0, 6), 1200});
  e.push_back({"chat: lengths in viewport units, a narrower window", vw, Chat(0, 6), 800, [](THtDocument*) {},
               Chat(0, 6), 700});
  e.push_back({"chat: lengths in viewport units, narrower and back", vw, Chat(0, 6), 800, widthAnd(640, nullptr),
               Chat(0, 6), 800});
  e.push_back({"chat: a narrower window, then a message's text changed", wideCss, Chat(0, 6), 800,
               widthAnd(799, [](THtDocument* D) { FirstText(AsElement(Body(D)->GetNode(2)))->SetContent(u"Eve"); }),
               replaced(Chat(0, 6), u"Alice</div><p>Message 2", u"Eve</div><p>Message 2"), 797});
  e.push_back({"chat: a narrower window, then a balloon's font made larger", wideCss + u".big{font-size:20px}",
               Chat(0, 6), 800,
               widthAnd(799, [](THtDocument* D) { AsElement(Body(D)->GetNode(2))->SetAttr(u"class", u"msg in big"); }),
               replaced(Chat(0, 6), u"msg in\"><div class=\"balloon\"><div class=\"author\">Alice</div><p>Message 2",
                        u"msg in big\"><div class=\"balloon\"><div class=\"author\">Alice</div><p>Message 2"),
               798});
  e.push_back({"chat: a narrower window, then a word added to a balloon", wideCss, Chat(0, 6), 800,
               widthAnd(799, [](THtDocument* D) {
                 AsElement(AsElement(AsElement(Body(D)->GetNode(3))->GetNode(0))->GetNode(2))->AddHTML(u"<i>more</i>");
               }),
               replaced(Chat(0, 6), u"12:13</div>", u"12:13<i>more</i></div>"), 798});
  e.push_back({"chat: a narrower window, then a balloon's author removed", wideCss, Chat(0, 6), 800,
               widthAnd(799, [](THtDocument* D) {
                 TElement* balloon = AsElement(AsElement(Body(D)->GetNode(4))->GetNode(0));
                 balloon->DeleteChild(balloon->GetNode(0));
               }),
               replaced(Chat(0, 6), u"<div class=\"author\">Alice</div><p>Message 4", u"<p>Message 4"), 799});
  e.push_back({"chat: zoomed with a narrower window", wideCss, Chat(0, 6), 800,
               [](THtDocument* D) {
                 D->FZoom = 1.25f;
                 D->RecalcStyles();
               },
               Chat(0, 6), 799, [](THtDocument* D) { D->FZoom = 1.25f; }});
  e.push_back({"chat: the last balloon deleted", chatCss, Chat(0, 6), 800,
               [](THtDocument* D) { Body(D)->DeleteChild(Body(D)->GetNode(5)); }, Chat(0, 5), 800});
  e.push_back({"chat: a balloon appended below a float", chatCss + u".f{float:right;width:120px;height:90px}",
               u"<div class=f>pinned</div>" + Chat(0, 4), 800,
               [](THtDocument* D) { Body(D)->AddHTML(htbench::ChatBalloon(4)); },
               u"<div class=f>pinned</div>" + Chat(0, 5), 800});
  e.push_back({"chat: a narrower window, then a balloon appended", chatCss, Chat(0, 6), 800,
               [](THtDocument* D) {
                 D->CalcSize(420, 600);
                 Body(D)->AddHTML(htbench::ChatBalloon(6));
               },
               Chat(0, 7), 420});
  // Lines kept from pass to pass: every edit below meets a body (or a container) whose lines were kept before.
  e.push_back({"chat: balloons appended one by one, each laid out", chatCss, Chat(0, 4), 800,
               [](THtDocument* D) {
                 for (int i = 4; i < 9; ++i) {
                   Body(D)->AddHTML(htbench::ChatBalloon(i));
                   Pass(D);
                 }
                 Body(D)->AddHTML(htbench::ChatBalloon(9));
               },
               Chat(0, 10), 800});
  e.push_back({"chat: appended, then an early message's text changed", chatCss, Chat(0, 6), 800,
               [](THtDocument* D) {
                 Body(D)->AddHTML(htbench::ChatBalloon(6));
                 Pass(D);
                 FirstText(AsElement(Body(D)->GetNode(1)))->SetContent(u"Carol and Dave");
               },
               [&] {
                 String h = Chat(0, 7);
                 const size_t at = h.find(u"Bob");
                 return h.replace(at, 3, u"Carol and Dave");
               }(),
               800});
  e.push_back({"chat: appended, then an early balloon's class changed, then appended", chatCss, Chat(0, 6), 800,
               [](THtDocument* D) {
                 Body(D)->AddHTML(htbench::ChatBalloon(6));
                 Pass(D);
                 AsElement(Body(D)->GetNode(2))->SetAttr(u"class", u"msg out");
                 Pass(D);
                 Body(D)->AddHTML(htbench::ChatBalloon(7));
               },
               [&] {
                 String h = Chat(0, 8);
                 const size_t at = h.find(u"msg in", h.find(u"msg in") + 1);
                 return h.replace(at, 6, u"msg out");
               }(),
               800});
  e.push_back({"chat: appended, then a narrower window, then appended", chatCss, Chat(0, 6), 800,
               [](THtDocument* D) {
                 Body(D)->AddHTML(htbench::ChatBalloon(6));
                 Pass(D);
                 D->CalcSize(333, 600);
                 Body(D)->AddHTML(htbench::ChatBalloon(7));
                 D->RecalcStyles();
                 D->CalcSize(333, 600);
                 Body(D)->AddHTML(htbench::ChatBalloon(8));
               },
               Chat(0, 9), 333});
  e.push_back({"chat: the last balloons deleted, then one appended", chatCss, Chat(0, 6), 800,
               [](THtDocument* D) {
                 Body(D)->DeleteChild(Body(D)->GetNode(5));
                 Body(D)->DeleteChild(Body(D)->GetNode(4));
                 Pass(D);
                 Body(D)->AddHTML(htbench::ChatBalloon(9));
               },
               Chat(0, 4) + htbench::ChatBalloon(9), 800});
  e.push_back({"chat: a balloon in the middle deleted after an append", chatCss, Chat(0, 6), 800,
               [](THtDocument* D) {
                 Body(D)->AddHTML(htbench::ChatBalloon(6));
                 Pass(D);
                 Body(D)->DeleteChild(Body(D)->GetNode(3));
               },
               Chat(0, 3) + Chat(4, 7), 800});
  e.push_back({"chat: the body restyled, then a balloon appended", chatCss + u".roomy{margin:12px 30px}", Chat(0, 6),
               800,
               [](THtDocument* D) {
                 Body(D)->AddHTML(htbench::ChatBalloon(6));
                 Pass(D);
                 Body(D)->SetAttr(u"class", u"roomy");
                 Pass(D);
                 Body(D)->AddHTML(htbench::ChatBalloon(7));
               },
               Chat(0, 8), 800, [](THtDocument* D) { Body(D)->SetAttr(u"class", u"roomy"); }});
  // Line heights read once per style and pass: a changed declaration, near or far above, reaches every line.
  e.push_back({"chat: a balloon's line height changed by its class", chatCss + u".tall{line-height:40px}", Chat(0, 6),
               800, [](THtDocument* D) { AsElement(Body(D)->GetNode(1))->SetAttr(u"class", u"msg out tall"); },
               [&] {
                 String h = Chat(0, 6);
                 const size_t at = h.find(u"msg out");
                 return h.replace(at, 7, u"msg out tall");
               }(),
               800});
  e.push_back({"chat: the body's line height changed, every balloon inheriting it", chatCss + u".airy{line-height:3}",
               Chat(0, 6), 800, [](THtDocument* D) { Body(D)->SetAttr(u"class", u"airy"); }, Chat(0, 6), 800,
               [](THtDocument* D) { Body(D)->SetAttr(u"class", u"airy"); }});
  e.push_back({"chat: the first balloon's margin passes into the body", chatCss + u"body{margin:2px 0}.msg{margin:9px}",
               Chat(0, 5), 800,
               [](THtDocument* D) {
                 Body(D)->AddHTML(htbench::ChatBalloon(5));
                 Pass(D);
                 Body(D)->AddHTML(htbench::ChatBalloon(6));
               },
               Chat(0, 7), 800});
  e.push_back({"chat: blanks between the balloons", chatCss, Chat(0, 3) + u" \n " + Chat(3, 5), 800,
               [](THtDocument* D) {
                 Body(D)->AddHTML(htbench::ChatBalloon(5));
                 Pass(D);
                 Body(D)->AddHTML(htbench::ChatBalloon(6));
               },
               Chat(0, 3) + u" \n " + Chat(3, 7), 800});
  for (const char16_t* box : {u"<div id=box style='padding:1px 3px'>", u"<div id=box>"})
    e.push_back({"chat: balloons appended to a container", chatCss, String(u"<p>top</p>") + box + Chat(0, 5) + u"</div>",
                 800,
                 [](THtDocument* D) {
                   ById(D, u"box")->AddHTML(htbench::ChatBalloon(5));
                   Pass(D);
                   ById(D, u"box")->AddHTML(htbench::ChatBalloon(6));
                   Pass(D);
                   FirstText(AsElement(ById(D, u"box")->GetNode(4)))->SetContent(u"Eve");
                 },
                 [&] {
                   String h = String(u"<p>top</p>") + box + Chat(0, 7) + u"</div>";
                   const size_t at = h.find(u"Alice", h.find(u"Message 3"));
                   return h.replace(at, 5, u"Eve");
                 }(),
                 800});
  // Reorders that reach no parent's notes (an exchange, a node moved in its parent): the lines kept for the append
  // after them must not be those of the old order.
  e.push_back({"chat: two balloons exchanged, then a balloon appended", chatCss, Chat(0, 5), 800,
               [](THtDocument* D) {
                 TElement* b = Body(D);
                 b->Exchange(b->GetNode(1), b->GetNode(3));
                 b->AddHTML(htbench::ChatBalloon(5));
               },
               Chat(0, 1) + Chat(3, 4) + Chat(2, 3) + Chat(1, 2) + Chat(4, 6), 800});
  e.push_back({"chat: a balloon moved in its parent, then a balloon appended", chatCss, Chat(0, 5), 800,
               [](THtDocument* D) {
                 TElement* b = Body(D);
                 b->MoveNode(b->GetNode(0), b->GetNode(2));
                 b->AddHTML(htbench::ChatBalloon(5));
               },
               Chat(1, 3) + Chat(0, 1) + Chat(3, 6), 800});
  // Boxes whose paragraph's margins pass through them (no padding or border between) stand where the blocks before
  // them put them: kept with the lines before them, laid out again when one of those changes.
  const auto through = [](const String& Text) { return u"<div class=\"msg in\"><p>" + Text + u"</p></div>"; };
  const String head = through(u"rules"), mid = through(u"between");
  const String passing = head + Chat(0, 3) + mid + Chat(3, 5);
  static const String kLongAuthor =
      u"Alice, who writes a name long enough to wrap within the balloon, and longer still, and longer again, "
      u"until it takes more than one line of the window at its widest";
  e.push_back({"chat with margins passing through: a balloon appended", chatCss, passing, 800,
               [](THtDocument* D) { Body(D)->AddHTML(htbench::ChatBalloon(5)); }, passing + Chat(5, 6), 800});
  e.push_back({"chat with margins passing through: a balloon inserted first", chatCss, passing, 800,
               [](THtDocument* D) { Body(D)->InsertHTML(htbench::ChatBalloon(9)); }, Chat(9, 10) + passing, 800});
  e.push_back({"chat with margins passing through: the balloon before one grows", chatCss, passing, 800,
               [](THtDocument* D) {
                 FirstText(AsElement(AsElement(Body(D)->GetNode(3))->GetNode(0)))->SetContent(kLongAuthor);
               },
               [&] {
                 String h = passing;
                 const size_t at = h.find(u"Alice", h.find(u"Message 1"));  // balloon 2's author
                 return h.replace(at, 5, kLongAuthor);
               }(),
               800});
  e.push_back({"chat with margins passing through: its paragraph's text changed", chatCss, passing, 800,
               [](THtDocument* D) {
                 FirstText(AsElement(Body(D)->GetNode(4)))->SetContent(u"between them a much longer line of words");
               },
               head + Chat(0, 3) + through(u"between them a much longer line of words") + Chat(3, 5), 800});
  e.push_back({"chat with margins passing through: the last one, then a balloon appended", chatCss,
               passing + mid, 800, [](THtDocument* D) { Body(D)->AddHTML(htbench::ChatBalloon(5)); },
               passing + mid + Chat(5, 6), 800});
  e.push_back({"blocks: nothing changed", kBlocks, Blocks(), 500, [](THtDocument*) {}, Blocks(), 500});
  e.push_back({"blocks: a float added before", kBlocks, Blocks(), 500,
               [](THtDocument* D) { Body(D)->InsertHTML(u"<div class=f>float</div>"); },
               Blocks(u"<div class=f>float</div>"), 500});
  e.push_back({"blocks: the middle block's text changed", kBlocks, Blocks(), 500,
               [](THtDocument* D) { FirstText(ById(D, u"b"))->SetContent(u"a much longer middle paragraph now"); },
               Blocks(String(), u"<p>a much longer middle paragraph now</p>"), 500});
  e.push_back({"blocks: the first block restyled larger", kBlocks, Blocks(), 500,
               [](THtDocument* D) { ById(D, u"a")->SetAttr(u"class", u"big"); },
               [] {
                 String h = Blocks();
                 return h.replace(h.find(u"<div id=a>"), 10, u"<div id=a class=big>");
               }(),
               500});
  e.push_back({"blocks: an inline style on the last block", kBlocks, Blocks(), 500,
               [](THtDocument* D) { ById(D, u"c")->SetAttr(u"style", u"margin:20px"); },
               [] {
                 String h = Blocks();
                 return h.replace(h.find(u"<div id=c>"), 10, u"<div id=c style='margin:20px'>");
               }(),
               500});
  e.push_back({"blocks: wider window", kBlocks, Blocks(), 300, [](THtDocument*) {}, Blocks(), 700});
  e.push_back({"blocks: a block appended at the end", kBlocks, Blocks(), 500,
               [](THtDocument* D) { Body(D)->AddHTML(u"<div><p>new one</p></div>"); },
               Blocks() + u"<div><p>new one</p></div>", 500});
  return e;
}

TEST(LayoutReuse, EditedDocumentsLayOutAsFromScratch) {
  // Each edit on the markup as it stands (laid out in the document's own flow) and inside a body (whose lines are
  // kept from pass to pass).
  for (const Boolean inBody : {false, true})
    for (const TEdit& c : Edits()) {
      SCOPED_TRACE(std::string(c.Name) + (inBody ? " (in a body)" : ""));
      const auto wrap = [&](const String& H) { return inBody ? u"<html><body>" + H + u"</body></html>" : H; };
      auto doc = Document(c.Css, wrap(c.Before), c.Width);
      doc->Recalc();  // a second pass, so that the edit meets boxes kept from a pass before
      c.Edit(doc.get());
      doc->RecalcStyles();
      doc->CalcSize(c.AfterWidth, 600);
      auto fresh = Document(c.Css, wrap(c.After), c.AfterWidth, c.AfterSetup);
      EXPECT_EQ(Dump(doc.get()), Dump(fresh.get()));
      // One more pass without a change keeps everything where it is.
      const std::string kept = Dump(doc.get());
      doc->RecalcStyles();
      doc->Recalc();
      EXPECT_EQ(Dump(doc.get()), kept);
    }
}

TEST(LayoutReuse, UnchangedBalloonsKeepTheirLayoutWhenOneIsAppended) {
  auto doc = Document(htbench::ChatLayoutCss(), u"<html><body>" + Chat(0, 8) + u"</body></html>", 800);
  ASSERT_TRUE(doc->BodyElement);
  TElement* first = AsElement(Body(doc.get())->GetNode(0));
  const Int64 before = first->FEditStamp;
  ASSERT_TRUE(first->FLayoutMemo && first->FLayoutMemo->Valid);
  Body(doc.get())->AddHTML(htbench::ChatBalloon(8));
  doc->RecalcStyles();
  // The style pass left the old balloons alone.
  EXPECT_EQ(first->FEditStamp, before);
  const Single top = first->OuterRect.Top;
  doc->Recalc();
  EXPECT_EQ(first->OuterRect.Top, top);
  EXPECT_FALSE(first->FReuseArmed);
  // The body's lines of the old balloons were kept: the line breaking resumed at the new one.
  ASSERT_TRUE(Body(doc.get())->SelfFlow->Resume);
  EXPECT_EQ(Body(doc.get())->SelfFlow->Resume->Kept, 8);
  EXPECT_EQ(Dump(doc.get()),
            Dump(Document(htbench::ChatLayoutCss(), u"<html><body>" + Chat(0, 9) + u"</body></html>", 800).get()));
}

TEST(LayoutReuse, ABalloonsContentIsKeptAtAnotherWindowWidthUnlessItReadsTheViewport) {
  // A window one pixel narrower leaves a balloon narrower than its largest width as wide as it was: its author line
  // is not laid out again, unless a length in it is in viewport units. A balloon at its largest width narrows.
  const String css = htbench::ChatLayoutCss();
  const String wide = u".balloon{max-width:95%}";
  for (const auto& [extra, kept] :
       {std::pair<String, bool>{wide, true}, {u"", false}, {wide + u".author{margin-left:2vw}", false},
        {wide + u".author{width:20vw}", false}}) {
    SCOPED_TRACE(Utf16ToUtf8(extra));
    const String html = u"<html><body>" + Chat(0, 4) + u"</body></html>";
    auto doc = Document(css + extra, html, 800);
    TElement* author = AsElement(AsElement(AsElement(Body(doc.get())->GetNode(0))->GetNode(0))->GetNode(0));
    ASSERT_TRUE(author && author->FLayoutMemo && author->FLayoutMemo->Valid);
    const Int64 stamp = author->FLayoutMemo->Stamp;
    doc->CalcSize(799, 600);
    EXPECT_EQ(author->FLayoutMemo->Stamp == stamp, kept);
    EXPECT_EQ(Dump(doc.get()), Dump(Document(css + extra, html, 799).get()));
  }
}

TEST(LayoutReuse, AnAppendedBalloonBreaksOneLineHoweverLongTheChat) {
  // As the chat benchmark builds it: parsed whole, the first balloon a box whose paragraph's margins pass through
  // it. The body's lines before the new balloon are kept, so the lines broken do not grow with the chat.
  const auto LinesBroken = [](int Balloons) {
    std::string html = "<html><body><div class=\"msg in\"><style></style><p>rules</p></div>";
    for (int i = 0; i < Balloons; ++i) html += Utf16ToUtf8(htbench::ChatBalloon(i));
    auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    doc->Control = HostControl();
    doc->ParseStyles(htbench::ChatLayoutCss());
    doc->Parse(Utf8ToUtf16(html + "</body></html>"));
    doc->RecalcStyles();
    doc->CalcSize(800, 600);
    TElement* body = Body(doc.get());
    body->AddHTML(htbench::ChatBalloon(7));
    doc->RecalcStyles();
    doc->Recalc();
    const TFlow& f = *body->SelfFlow;
    return f.Resume ? f.LineCount() - f.Resume->Kept : f.LineCount();
  };
  EXPECT_EQ(LinesBroken(50), 1);
  EXPECT_EQ(LinesBroken(400), 1);
}

TEST(LayoutReuse, TheLinesKeptForAnAppendAreFoundWithoutAskingEveryBalloon) {
  // The box step finds the head of the body's lines it keeps from the changes noted since the last pass, not by
  // asking each balloon again: the children and lines it looks at for one append are as many at 50 balloons as at
  // 400, and the lines it keeps are all but the new one. Also after a balloon was deleted in between.
  struct TCase {
    const char* Name;
    Boolean DeleteFirst;
  };
  for (const TCase& c : {TCase{"an append", false}, TCase{"a deletion, then an append", true}}) {
    SCOPED_TRACE(c.Name);
    const auto Walked = [&](int Balloons) {
      auto doc = Document(htbench::ChatLayoutCss(), u"<html><body>" + Chat(0, Balloons) + u"</body></html>", 800);
      TElement* body = Body(doc.get());
      if (c.DeleteFirst) {
        body->DeleteChild(body->GetNode(Balloons - 3));
        Pass(doc.get());
      }
      const Int64 before = ChildWalkSteps();
      body->AddHTML(htbench::ChatBalloon(7));
      doc->Recalc();
      const Int64 steps = ChildWalkSteps() - before;
      EXPECT_EQ(body->SelfFlow->Resume->Kept, body->Count() - 1);
      return steps;
    };
    const Int64 small = Walked(50);
    EXPECT_GT(small, 0);
    EXPECT_EQ(Walked(400), small);
  }
}

TEST(LayoutReuse, AChildAppendedRestylesTheOneBeforeAsAWholePassWould) {
  // A rule on the last child: the one before the new last child is styled again (the pass takes structural
  // states in and never away, so it keeps last-child, as the whole pass leaves it). Its twin is styled whole.
  const String css = u"p{margin:2px}p:last-child{margin-bottom:30px}p:first-child{margin-top:9px}";
  auto doc = Document(css, u"<div id=d><p>one</p><p>two</p></div>", 400);
  auto twin = Document(css, u"<div id=d><p>one</p><p>two</p></div>", 400);
  for (THtDocument* d : {doc.get(), twin.get()}) {
    // Without inputs of a last whole pass, every style pass of the twin styles the whole tree.
    if (d == twin.get()) d->Passes().StyleInputs.clear();
    ById(d, u"d")->AddHTML(u"<p>three</p>");
    if (d == twin.get()) d->Passes().StyleInputs.clear();
    ById(d, u"d")->InsertHTML(u"<p>zero</p>");
    if (d == twin.get()) d->Passes().StyleInputs.clear();
    d->RecalcStyles();
    d->Recalc();
  }
  EXPECT_EQ(Dump(doc.get()), Dump(twin.get()));
  EXPECT_FALSE(twin->Passes().StyleInputs.empty());
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

TEST(LayoutReuse, EditsAtEitherEndRestyleAsAWholePassWould) {
  // Rules on the first and last balloon, on positions from either end, on earlier siblings: after an edit only the
  // children at either end and those the sibling conditions reach are asked about their states again, and the pass
  // looks at the last few children alone when only they were noted, so every edit must leave the styles a whole
  // pass leaves after the same edits. Its twin is styled whole at every pass.
  const std::vector<std::pair<const char*, const char16_t*>> sheets = {
      {"first and last child", u".msg:last-child{margin-bottom:25px}.msg:first-child{padding-top:11px}"},
      {"positions", u".msg:nth-child(3n+1){margin-left:13px}.msg:nth-last-child(2){padding-bottom:7px}"
                    u".msg:only-child{margin-top:21px}"},
      {"general sibling", u".in ~ .out{margin-left:5px}.x ~ .msg{padding-left:3px}"},
      {"adjacent sibling", u".in + .out{margin-right:6px}.x + .msg{padding-top:4px}"},
      {"transition", u"p{transition:color 1s}.x p{color:red}"},
  };
  using TStep = std::function<void(TElement*)>;
  const auto Drop = [](Integer At) -> TStep { return [At](TElement* B) { B->DeleteChild(B->GetNode(At)); }; };
  const auto Add = [](int I) -> TStep { return [I](TElement* B) { B->AddHTML(htbench::ChatBalloon(I)); }; };
  const auto Mark = [](Integer At) -> TStep {
    return [At](TElement* B) { AsElement(B->GetNode(At))->SetAttribute(u"class", u"msg out x"); };
  };
  const TStep pass = nullptr;  // a style pass and a layout between two edits
  struct TCase {
    const char* Name;
    int Balloons;
    std::vector<TStep> Steps;
  };
  const std::vector<TCase> cases = {
      {"one balloon appended", 6, {Add(6)}},
      {"two appended, a pass between", 6, {Add(6), pass, Add(7)}},
      {"the last balloon deleted", 6, {Drop(5)}},
      {"the first balloon deleted", 6, {Drop(0)}},
      {"a balloon inserted first", 6, {[](TElement* B) { B->InsertHTML(htbench::ChatBalloon(9)); }}},
      {"the last two deleted, then two appended", 6, {Drop(5), Drop(4), pass, Add(7), pass, Add(8)}},
      {"all but one deleted", 6, {Drop(5), Drop(4), Drop(3), Drop(2), Drop(1)}},
      {"all but one deleted, then one appended", 6, {Drop(5), Drop(4), Drop(3), Drop(2), Drop(1), pass, Add(6)}},
      // Past the last few children: a change further up makes the pass look at every child.
      {"a balloon far up marked, one appended", 48, {Mark(10), Add(48)}},
      {"one appended, then a balloon far up marked", 48, {Add(48), pass, Mark(10)}},
      {"a balloon far up deleted, one appended", 48, {Drop(10), Add(48)}},
      {"the last balloon deleted, one appended", 48, {Drop(47), Add(48)}},
      {"the one before the last marked, one appended", 48, {Mark(46), Add(48), pass, Add(49)}},
  };
  for (const auto& [sheet, rules] : sheets)
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(sheet) + ": " + c.Name);
      const String css = String(htbench::ChatLayoutCss()) + rules;
      auto doc = Document(css, u"<html><body>" + Chat(0, c.Balloons) + u"</body></html>", 800);
      auto twin = Document(css, u"<html><body>" + Chat(0, c.Balloons) + u"</body></html>", 800);
      for (THtDocument* d : {doc.get(), twin.get()}) {
        d->Visible = false;  // no animation step between the passes compared
        const auto whole = [&] {
          if (d == twin.get()) d->Passes().StyleInputs.clear();
        };
        for (const TStep& step : c.Steps) {
          whole();
          if (step) {
            step(Body(d));
          } else {
            d->RecalcStyles();
            d->Recalc();
          }
        }
        whole();
        d->RecalcStyles();
        d->Recalc();
      }
      EXPECT_EQ(Dump(doc.get()), Dump(twin.get()));
    }
}


// A balloon's class list taken away, given other classes and then its own again lays out as it did: a node without
// classes has none to match, and one whose list was rewritten matches by the new list alone.
TEST(LayoutReuse, ClassesRemovedAndGivenBackLayOutAsBefore) {
  const String css = htbench::ChatLayoutCss();
  auto doc = Document(css, u"<html><body>" + Chat(0, 6) + u"</body></html>", 800);
  const std::string before = Dump(doc.get());
  std::vector<std::pair<TElement*, String>> classed;
  for (TElement* e = Body(doc.get()); e; e = e->NextElement())
    if (!e->IsTextNode() && !e->GetAttribute(u"class").empty()) classed.emplace_back(e, e->GetAttribute(u"class"));
  ASSERT_FALSE(classed.empty());
  const auto relaid = [&](const std::function<String(const String&)>& Value) {
    for (auto& [e, cls] : classed) e->SetAttribute(u"class", Value(cls));
    doc->RecalcStyles();
    doc->Recalc();
    return Dump(doc.get());
  };
  EXPECT_NE(relaid([](const String&) { return String(); }), before);
  EXPECT_NE(relaid([](const String&) { return String(u"x  y"); }), before);
  EXPECT_EQ(relaid([](const String& Own) { return Own; }), before);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// A window resized step by step lays out as a document laid out at each size from scratch, whatever in the balloons
// reads the window's size: lengths in viewport units in any property, media queries, heights of the window.
// A box laid out again around a child it keeps (an edit beside the child) does not read the viewport for the child:
// what the kept child read still counts for the box, which is then kept only in the same view.
TEST(LayoutReuse, AKeptChildsViewportLengthsStayWithTheBoxAroundIt) {
  const String html = u"<div class=box><div class=wrap><div class=a>author</div><div id=t>text</div></div></div>";
  for (const auto& [rule, free] : {std::pair<const char16_t*, bool>{u".a{height:30px}", true}, {u".a{height:5vh}", false},
                                   {u".a{max-height:calc(2vw + 10px)}", false}}) {
    SCOPED_TRACE(Utf16ToUtf8(rule));
    auto doc = Document(String(u".box{width:300px}") + rule, u"<html><body>" + html + u"</body></html>", 800);
    doc->Recalc();
    TElement* text = ById(doc.get(), u"t");
    TElement* wrap = AsElement(text->Parent());
    TElement* a = AsElement(wrap->GetNode(0));
    ASSERT_TRUE(a->FLayoutMemo && a->FLayoutMemo->Valid);
    const Int64 stamp = a->FLayoutMemo->Stamp;
    FirstText(text)->SetContent(u"other text");
    Pass(doc.get());
    ASSERT_EQ(a->FLayoutMemo->Stamp, stamp);  // the child was kept
    ASSERT_TRUE(wrap->FLayoutMemo && wrap->FLayoutMemo->Valid);
    EXPECT_EQ(wrap->FLayoutMemo->ViewportFree, free);
  }
}

TEST(LayoutReuse, ResizedStepByStepLaysOutAsFromScratch) {
  const String chat = String(htbench::ChatLayoutCss()) + u".balloon{max-width:95%}";
  const std::vector<std::pair<const char*, String>> sheets = {
      {"plain", u""},
      {"font-size vw", u".author{font-size:2vw}"},
      {"font-size vmin", u"p{font-size:calc(8px + 1vmin)}"},
      {"line-height vh", u"p{line-height:4vh}"},
      {"margins vh", u"p{margin:1vh 0}"},
      {"padding vw", u".author{padding-left:1.5vw}"},
      {"border vw", u"p{border-left:0.5vw solid red}"},
      {"width calc vw", u".author{width:calc(50% - 2vw)}"},
      {"text-indent vw", u"p{text-indent:3vw}"},
      {"letter-spacing vw", u"p{letter-spacing:0.1vw}"},
      {"word-spacing vw", u"p{word-spacing:0.5vw}"},
      {"min()", u".author{width:min(200px, 20vw)}"},
      {"max()", u".author{width:max(50px, 10vw)}"},
      {"clamp()", u".author{width:clamp(40px, 15vw, 300px)}"},
      {"height vh", u".time{height:5vh}"},
      {"min-height vmax", u".time{min-height:2vmax}"},
      {"root font vw, rem", u"html{font-size:2vw}p{font-size:1rem}"},
      {"em of a vw font", u".balloon{font-size:1.5vw}p{margin-left:1em}"},
      {"media max-width", u"@media (max-width:700px){.author{font-size:20px}p{margin:9px}}"},
      {"media min-width", u"@media (min-width:800px){p{padding-left:13px}}"},
      {"media height", u"@media (max-height:550px){.time{font-size:18px}}"},
      {"inline-block vw", u".time b{display:inline-block;width:5vw}"},
      {"justify", u".balloon{text-align:justify}p{text-align:justify}"},
      {"center", u".balloon{text-align:center}"},
      {"percent heights", u"html,body{height:100%}.msg{height:20%}"},
      {"balloon max-width crossed", u".balloon{max-width:300px}"},
  };
  struct TSize {
    Integer W, H;
  };
  const std::vector<TSize> sizes = {{800, 600}, {799, 600}, {640, 600}, {800, 600}, {800, 500},
                                    {801, 500}, {1200, 700}, {350, 700}, {800, 600}};
  String html = Chat(0, 6);
  html.replace(html.find(u"12:11"), 5, u"12:11 <b>x</b>");
  for (const Boolean inBody : {false, true})
    for (const auto& [name, extra] : sheets) {
      const String css = chat + extra;
      const String h = inBody ? u"<html><body>" + html + u"</body></html>" : html;
      auto doc = Document(css, h, sizes[0].W);
      for (size_t i = 1; i < sizes.size(); ++i) {
        SCOPED_TRACE(std::string(name) + (inBody ? " (in a body)" : "") + " at " + std::to_string(sizes[i].W) + "x" +
                     std::to_string(sizes[i].H) + " step " + std::to_string(i));
        doc->RecalcStyles();
        doc->CalcSize(sizes[i].W, sizes[i].H);
        auto fresh = Construct<THtDocument>(THtTestCanvas::ClassRef());
        fresh->Control = HostControl();
        fresh->ParseStyles(css);
        fresh->SetInnerHTML(h);
        fresh->RecalcIndexes();
        fresh->RecalcStyles();
        fresh->CalcSize(sizes[i].W, sizes[i].H);
        EXPECT_EQ(Dump(doc.get()), Dump(fresh.get()));
      }
    }
}

}  // namespace
}  // namespace ht
