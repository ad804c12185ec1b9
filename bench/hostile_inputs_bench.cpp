// Hostile inputs: one chat message is up to a megabyte of someone else's HTML and CSS, and no message may hold the
// main thread for long. Each case below builds an input shaped to make one routine do more than linear work if it
// can: a row that never gets a cell, elements never closed and end tags that close nothing (each asks which open
// element it closes), attributes in descending name order, position conditions over many siblings,
// text conditions on a deep tree, sibling combinators, the of-type pseudo-classes over many distinct tags, long
// descendant chains over nested elements (matched alone and through a style pass), one rule with many custom
// properties, a long list of counted items, thousands of rules of falling weight matching one element, byte
// keys made to share one hash, and pasted RTF: deep groups, a font table used font by font, a long style sheet
// applied style by style, long runs of \u escapes and of double-byte escapes, one table row of many cells, many rows
// merging down, list paragraphs alternating two lists, deeply nested list levels, many small pictures and one large
// one; script expressions nested deeply or chaining operators (one evaluation each); whole script programs
// written out as JavaScript or compiled with the static checks; whole documents laid out, painted or paged; one
// balloon appended to a long chat under sibling conditions, a transition or an animation; frames of one page.
//
// Every case runs at n and at 8n (n = 128 KiB of input unless the one argument left after the benchmark flags gives
// another n in bytes; the descendant chain over nested divs counts divs instead, 250 and 2,000). The table printed
// at the end gives both times and their ratio: near 8 means linear, 64 quadratic. The goals are a ratio under 10
// and under 0.2 s at 1 MB (for the nested divs, at 250 divs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/dictionary.h"
#include "canvas/recording/meta_canvas.h"
#include "canvas/testing/test_canvas.h"
#include "css/css_builtin_sheets.h"
#include "css/css_parser.h"
#include "css/css_selectors.h"
#include "css/css_startup.h"
#include "css/css_style_pass.h"
#include "css/css_style_sheet.h"
#include "css/css_styled_node.h"
#include "css/css_values.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "elements/image_element.h"
#include "markup/node.h"
#include "markup/xml_node.h"
#include "markup/xpath.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "rtf/rtf_parser.h"
#include "rtf/rtf_startup.h"
#include "script/script_engine.h"
#include "script/script_expression.h"
#include "script/script_unit.h"
#include "script/script_startup.h"
#include "layout/element.h"

#include "chat_layout_input.h"

namespace {

using ht::Integer;
using ht::String;

Integer gBase = 128 * 1024;  // n, in bytes

// "a%07d" as in the generators of the fault report.
std::string Name7(const char* prefix, long i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%07ld", prefix, i);
  return buf;
}

// Repeats Piece until the text holds Bytes bytes (at least one piece), between Head and Tail.
std::string Repeat(const std::string& Head, const std::string& Piece, const std::string& Tail, Integer Bytes) {
  std::string s = Head;
  do s += Piece;
  while (static_cast<Integer>(s.size() + Piece.size() + Tail.size()) <= Bytes);
  return s + Tail;
}

// Names "a0000123" in descending order (the order that made every sorted insertion shift the whole list), each
// written as Before + name + After, separated by Sep, between Open and Close, about Bytes in all.
std::string DescendingNames(const std::string& Open, const std::string& Before, const std::string& After,
                            const std::string& Sep, const std::string& Close, Integer Bytes) {
  const long count = Bytes / static_cast<long>(8 + Before.size() + After.size() + Sep.size());
  std::string s = Open;
  for (long i = 0; i < count; ++i) s += (i ? Sep : std::string()) + Before + Name7("a", count - i) + After;
  return s + Close;
}

std::unique_ptr<ht::THtmlNode> ParseHtml(const std::string& Text) {
  auto root = ht::THtmlNode::CreateTagged(u"");
  root->Parse(ht::Utf8ToUtf16(Text));
  return root;
}

void CollectElements(ht::THtNode* Root, std::vector<ht::THtNode*>& Out) {
  std::vector<ht::THtNode*> pending{Root};
  while (!pending.empty()) {
    ht::THtNode* n = pending.back();
    pending.pop_back();
    if (ht::IsElementNode(n)) Out.push_back(n);
    for (Integer i = n->Count() - 1; i >= 0; --i) pending.push_back(n->GetNode(i));
  }
}

// --- The cases ------------------------------------------------------------------------------------------------

void ParseCase(benchmark::State& state, const std::string& text) {
  const String html = ht::Utf8ToUtf16(text);
  for (auto _ : state) {
    auto root = ht::THtmlNode::CreateTagged(u"");
    root->Parse(html);
    benchmark::DoNotOptimize(root->Count());
  }
}

void RowWithoutCell(benchmark::State& state, Integer Bytes) {
  ParseCase(state, Repeat("<table><tr>", "<span></span>", "", Bytes));
}

// Elements that are never closed: every start tag asks which open element it closes.
void UnclosedDivs(benchmark::State& state, Integer Bytes) { ParseCase(state, Repeat("", "<div>", "", Bytes)); }

// End tags that close nothing, under a deep stack of open elements: every one asks which element it closes.
void StrayEndTags(benchmark::State& state, Integer Bytes) {
  std::string open;
  for (int i = 0; i < 300; ++i) open += "<span>";
  ParseCase(state, Repeat(open, "</x>", "", Bytes));
}

void HtmlAttributesDescending(benchmark::State& state, Integer Bytes) {
  ParseCase(state, DescendingNames("<a ", "", "=1", " ", ">", Bytes));
}

void XmlAttributesDescending(benchmark::State& state, Integer Bytes) {
  const String xml = ht::Utf8ToUtf16(DescendingNames("<a ", "", "=\"1\"", " ", "/>", Bytes));
  for (auto _ : state) benchmark::DoNotOptimize(ht::THtXMLNode::Create(xml));
}

void JsonMembersDescending(benchmark::State& state, Integer Bytes) {
  const String json = ht::Utf8ToUtf16(DescendingNames("{", "\"", "\":1", ",", "}", Bytes));
  for (auto _ : state) benchmark::DoNotOptimize(ht::THtXMLNode::CreatefromJSON(json));
}

void QueryCase(benchmark::State& state, const std::string& text, const String& path) {
  auto root = ParseHtml(text);
  Integer found = 0;
  for (auto _ : state) {
    found = ht::NodeXPath(*root, path)->GetCount();
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = found;
}

void XPathPosition(benchmark::State& state, Integer Bytes) {
  QueryCase(state, Repeat("<div>", "<a></a>", "</div>", Bytes), u"//a[1]");
}

void XPathTextDeep(benchmark::State& state, Integer Bytes) {
  QueryCase(state, Repeat("", "<b>x", "", Bytes), u"//b[text()='x']");
}

// The whole match pass: every element of the tree against the selector.
void MatchCase(benchmark::State& state, const std::string& text, const char* selector) {
  auto root = ParseHtml(text);
  std::vector<ht::THtNode*> nodes;
  CollectElements(root.get(), nodes);
  ht::TCSSParser parser(ht::Utf8ToUtf16(std::string(selector) + "{}"), true);
  parser.ParseSection();
  std::unique_ptr<ht::TCSSSection> rule(parser.Section.release());
  const auto* s = static_cast<const ht::TCSSSelector*>(rule->Selectors->GetItem(0));
  Integer matched = 0;
  for (auto _ : state) {
    matched = 0;
    ht::TCSSMatchPass pass;
    for (ht::THtNode* n : nodes) matched += ht::SelectorChainMatches(s, n, &ht::StructuralPseudoState, &pass) ? 1 : 0;
    benchmark::DoNotOptimize(matched);
  }
  state.counters["elements"] = static_cast<double>(nodes.size());
  state.counters["matched"] = matched;
}

void GeneralSibling(benchmark::State& state, Integer Bytes) {
  MatchCase(state, Repeat("<div>", "<a></a>", "</div>", Bytes), "b ~ a");
}

void AdjacentSibling(benchmark::State& state, Integer Bytes) {
  MatchCase(state, Repeat("<div>", "<a></a>", "</div>", Bytes), "a + a");
}

void NthChild(benchmark::State& state, Integer Bytes) {
  MatchCase(state, Repeat("<div>", "<a></a>", "</div>", Bytes), ":nth-child(2)");
}

std::string DistinctTags(Integer Bytes) {
  std::string s = "<div>";
  for (long i = 0; static_cast<Integer>(s.size()) < Bytes - 32; ++i) {
    const std::string tag = Name7("t", i);
    s.append(1, '<').append(tag).append("></").append(tag).append(1, '>');
  }
  return s + "</div>";
}

void FirstOfType(benchmark::State& state, Integer Bytes) { MatchCase(state, DistinctTags(Bytes), ":first-of-type"); }
void OnlyOfType(benchmark::State& state, Integer Bytes) { MatchCase(state, DistinctTags(Bytes), ":only-of-type"); }

constexpr const char* kTenCompounds = "p div div div div div div div div div";

void NestedDivs(benchmark::State& state, Integer Divs) {
  std::string text;
  for (Integer i = 0; i < Divs; ++i) text += "<div>";
  MatchCase(state, text, kTenCompounds);
}

// The same chain through the cascade: a style pass over a tree of styled nodes, the chain in the document's sheet.
void NestedDivsStylePass(benchmark::State& state, Integer Divs) {
  std::string text;
  for (Integer i = 0; i < Divs; ++i) text += "<div>";
  auto root = ht::THtmlNode::CreateTagged(ht::TStyledHTMLNode::ClassRef(), u"");
  root->Parse(ht::Utf8ToUtf16(text));
  ht::TCSSStyleSheet sheet;
  sheet.Parse(ht::Utf8ToUtf16(std::string(kTenCompounds) + "{color:red}"), -1);
  sheet.TestMediaSets(ht::cmScreen, 1024, 0);
  ht::DefaultStyleSheet()->TestMediaSets(ht::cmScreen, 1024, 0);
  for (auto _ : state) {
    ht::TStylePass pass(&sheet);
    pass.StyleTree(ht::AsStyledNode(root.get()));
  }
}

void NestedDivBytes(benchmark::State& state, Integer Bytes) {
  MatchCase(state, Repeat("", "<div>", "", Bytes), kTenCompounds);
}

std::string CustomProperties(Integer Bytes) {
  std::string s;
  for (long i = 0; static_cast<Integer>(s.size()) < Bytes - 16; ++i) s += "--v" + std::to_string(i) + ":1;";
  return s;
}

void CustomPropertiesSheet(benchmark::State& state, Integer Bytes) {
  const String css = ht::Utf8ToUtf16("a{" + CustomProperties(Bytes) + "}");
  for (auto _ : state) {
    ht::TCSSParser parser(css, true);
    Integer values = 0;
    while (parser.ParseSection()) values += parser.Section->Values.Count();
    benchmark::DoNotOptimize(values);
  }
}

void CustomPropertiesCompile(benchmark::State& state, Integer Bytes) {
  const String css = ht::Utf8ToUtf16(CustomProperties(Bytes));
  for (auto _ : state) {
    ht::TCSSSection rule(true);
    benchmark::DoNotOptimize(ht::AddDeclarations(rule, css));
  }
}

// A list of counted items through a style pass: each item increments the list's counter.
void CountedListItems(benchmark::State& state, Integer Bytes) {
  auto root = ht::THtmlNode::CreateTagged(ht::TStyledHTMLNode::ClassRef(), u"");
  root->Parse(ht::Utf8ToUtf16(Repeat("<ol>", "<li>x</li>", "</ol>", Bytes)));
  ht::TCSSStyleSheet sheet;
  sheet.Parse(u"ol { counter-reset: item } li { counter-increment: item }", -1);
  sheet.TestMediaSets(ht::cmScreen, 1024, 0);
  ht::DefaultStyleSheet()->TestMediaSets(ht::cmScreen, 1024, 0);
  for (auto _ : state) {
    ht::TStylePass pass(&sheet);
    pass.StyleTree(ht::AsStyledNode(root.get()));
  }
}

// Half the bytes in rules by id, half in rules by class, all matching one element: the lookup visits the id rules
// first, so that every class rule's declaration weighs less than all those already listed.
void RulesOfFallingWeight(benchmark::State& state, Integer Bytes) {
  auto root = ParseHtml("<p id=t class=c>x</p>");
  ht::THtNode* p = root->FindNode(u"p");
  ht::TCSSStyleSheet sheet;
  sheet.Parse(ht::Utf8ToUtf16(Repeat("", "#t{color:red}", "", Bytes / 2) + Repeat("", ".c{color:red}", "", Bytes / 2)),
              -1);
  for (auto _ : state) {
    ht::TCSSWeightList list;
    sheet.GetElementSelectors(p, list, sheet.Main.get(), ht::TCSSPseudo());
    benchmark::DoNotOptimize(list.Count());
  }
}

// Byte keys of eight-letter blocks that an unkeyed multiply-and-add hash maps alike from any state: every key made
// of such blocks would share one hash, and one slot of the table.
void CollidingByteKeys(benchmark::State& state, Integer Bytes) {
  const long count = std::max<long>(2, Bytes / 64);
  int blocks = 1;
  while ((1L << blocks) < count) ++blocks;
  struct TRec {
    std::string Key;
  };
  std::vector<TRec> recs(static_cast<size_t>(count));
  for (long i = 0; i < count; ++i)
    for (int b = 0; b < blocks; ++b) recs[static_cast<size_t>(i)].Key += (i >> b) & 1 ? "wuqmzhod" : "qisaqdis";
  for (auto _ : state) {
    ht::THtUTF8Dictionary table(0, ht::FieldOffset<&TRec::Key>);
    for (TRec& r : recs) table.AddItem(&r);
    benchmark::DoNotOptimize(table.Count());
  }
}

// 12. RTF pasted from someone else's document.
void RtfCase(benchmark::State& state, const std::string& text) {
  const String rtf = ht::Utf8ToUtf16(text);
  for (auto _ : state) benchmark::DoNotOptimize(ht::RTFtoHTML(rtf).size());
}

void RtfDeepGroups(benchmark::State& state, Integer Bytes) {
  const std::string open = Repeat("{\\rtf1 ", "{", "", Bytes / 2);
  RtfCase(state, open + "\\b x" + std::string(open.size(), '}'));
}

// A font table of many fonts, then each font selected once.
void RtfFontsUsed(benchmark::State& state, Integer Bytes) {
  std::string table = "{\\rtf1{\\fonttbl", body;
  for (long i = 0; static_cast<Integer>(table.size() + body.size()) < Bytes; ++i) {
    table += "{\\f" + std::to_string(i) + " " + Name7("F", i) + ";}";
    body += "\\f" + std::to_string(i) + " x";
  }
  RtfCase(state, table + "}" + body + "}");
}

// A style sheet of many styles, then each style applied to a paragraph.
void RtfStyles(benchmark::State& state, Integer Bytes) {
  std::string sheet = "{\\rtf1{\\stylesheet", body;
  for (long i = 0; static_cast<Integer>(sheet.size() + body.size()) < Bytes; ++i) {
    sheet += "{\\s" + std::to_string(i) + "\\qc\\sb" + std::to_string(i % 500) + " S;}";
    body += "\\s" + std::to_string(i) + " x\\par ";
  }
  RtfCase(state, sheet + "}" + body + "}");
}

void RtfUnicodeRun(benchmark::State& state, Integer Bytes) { RtfCase(state, Repeat("{\\rtf1 ", "\\u1055?", "}", Bytes)); }

void RtfDoubleByteRun(benchmark::State& state, Integer Bytes) {
  RtfCase(state, Repeat("{\\rtf1\\ansicpg932 ", "\\'82\\'a0", "}", Bytes));
}

// The list table and overrides of two lists, 1 (bullets, then numbers) and 2.
const char* kRtfLists =
    "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc23}{\\listlevel\\levelnfc0}\\listid1}"
    "{\\list{\\listlevel\\levelnfc4}\\listid2}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}"
    "{\\listoverride\\listid2\\ls2}}";

void RtfRowOfCells(benchmark::State& state, Integer Bytes) {
  std::string row = "{\\rtf1\\trowd", cells = "\\pard\\intbl ";
  for (long i = 1; static_cast<Integer>(row.size() + cells.size()) < Bytes; ++i) {
    row += "\\cellx" + std::to_string(i * 30);
    cells += "c\\cell ";
  }
  RtfCase(state, row + cells + "\\row}");
}

void RtfRowsMergingDown(benchmark::State& state, Integer Bytes) {
  RtfCase(state, Repeat("{\\rtf1\\trowd\\cellx1440\\cellx2880\\pard\\intbl top\\cell b\\cell\\row",
                        "\\trowd\\clvmrg\\cellx1440\\cellx2880\\pard\\intbl\\cell b\\cell\\row", "}", Bytes));
}

void RtfAlternatingLists(benchmark::State& state, Integer Bytes) {
  RtfCase(state, Repeat(kRtfLists, "\\pard\\ls1 a\\par\\pard\\ls2 b\\par", "}", Bytes));
}

void RtfNestedListLevels(benchmark::State& state, Integer Bytes) {
  std::string s = kRtfLists;
  for (long i = 0; static_cast<Integer>(s.size()) < Bytes; ++i) s += "\\pard\\ls1\\ilvl" + std::to_string(i) + " a\\par";
  RtfCase(state, s + "}");
}

void RtfSmallPictures(benchmark::State& state, Integer Bytes) {
  RtfCase(state, Repeat("{\\rtf1 ", "{\\pict\\pngblip\\picwgoal150\\pichgoal150 89504e470d0a1a0a}", "}", Bytes));
}

void RtfLargePicture(benchmark::State& state, Integer Bytes) {
  RtfCase(state, Repeat("{\\rtf1{\\pict\\pngblip ", "0123456789abcdef", "}}", Bytes));
}

// 14. A script expression parsed and evaluated once: brackets nested n deep, array constructors nested inside each
// other, a chain of binary operators, a run of prefix operators. Nesting past the parser's bound ends in the error
// "Nesting too deep", which is the defence being timed.
void ScriptCase(benchmark::State& state, const std::string& text) {
  const String expr = ht::Utf8ToUtf16(text);
  for (auto _ : state) {
    try {
      auto e = ht::TScriptExpression::CreateAndParse(expr);
      benchmark::DoNotOptimize(e->Calc());
    } catch (const ht::Exception&) {
    }
  }
}

// Half the bytes open, one operand, the other half close.
std::string ScriptNested(Integer Bytes, char open, char close) {
  const size_t half = static_cast<size_t>(Bytes / 2);
  return std::string(half, open) + "1" + std::string(half, close);
}
void ScriptNestedBrackets(benchmark::State& state, Integer Bytes) { ScriptCase(state, ScriptNested(Bytes, '(', ')')); }
void ScriptNestedArrays(benchmark::State& state, Integer Bytes) { ScriptCase(state, ScriptNested(Bytes, '[', ']')); }
void ScriptOperatorChain(benchmark::State& state, Integer Bytes) {
  ScriptCase(state, Repeat("1", " + 1 * 2", "", Bytes));
}
void ScriptPrefixRun(benchmark::State& state, Integer Bytes) { ScriptCase(state, Repeat("", "not ", "1", Bytes)); }

// A whole program of loops, routines, strings and members, written out as JavaScript, or compiled in tolerant mode
// (each line gives the static checks a warning to report).
std::string ScriptProgram(Integer Bytes) {
  return Repeat("function f(a: integer): integer; begin result := a * 2 end;\n",
                "for i := 1 to 3 do begin s := s + 'it''s' + n; x := (x - (y - f(1))) div 2; o.Items[i] := x; "
                "repeat x += 1 until x > 5 end;\n",
                "", Bytes);
}
void ScriptJScript(benchmark::State& state, Integer Bytes) {
  const String text = ht::Utf8ToUtf16(ScriptProgram(Bytes));
  for (auto _ : state) {
    ht::THtScriptParser engine(text);
    engine.Parse();
    benchmark::DoNotOptimize(engine.AsJScript());
  }
}
void ScriptTolerantCompile(benchmark::State& state, Integer Bytes) {
  const String text = ht::Utf8ToUtf16(ScriptProgram(Bytes));
  for (auto _ : state) {
    ht::THtScriptParser engine(text);
    engine.TolerantMode = true;
    engine.Parse();
    engine.Compile();
    benchmark::DoNotOptimize(engine.MainUnit->Warnings());
  }
}

// 15. Whole documents laid out (and painted) on the test canvas, as a chat balloon is: the width changes at every
// run, so that no box is kept from the run before and the whole pass runs.
struct TLaidOut {
  std::unique_ptr<ht::THtDocument> Doc;
  int Width = 800;
  explicit TLaidOut(const std::string& Html, const std::string& Css = std::string()) {
    Doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
    Doc->Control = Host();
    if (!Css.empty()) Doc->ParseStyles(ht::Utf8ToUtf16(Css));
    Doc->Parse(ht::Utf8ToUtf16(Html));
  }
  void Layout() {
    Width = Width == 800 ? 801 : 800;
    Doc->CalcSize(Width, 600);
  }
  // The whole style pass again.
  void Restyle() {
    Doc->SetStyleCalculated(false);
    benchmark::DoNotOptimize(Doc->CalcStyle(Doc->Styles.get()));
  }
  void Paint() {
    ht::TObject target;
    const ht::TRect view{0, 0, 800, 600};
    Doc->Draw(&target, view, view, 0, 0, 0);
  }
  static ht::TObject* Host() {
    static ht::TObject host;
    return &host;
  }
};

void LayoutCase(benchmark::State& state, const std::string& html, const std::string& css = std::string()) {
  TLaidOut d(html, css);
  for (auto _ : state) {
    d.Layout();
    benchmark::DoNotOptimize(d.Doc->DocumentHeight);
  }
}

// The paint of a laid-out document (hit tests and the pointer paint first, so they cost as much).
void PaintCase(benchmark::State& state, const std::string& html, const std::string& css = std::string()) {
  TLaidOut d(html, css);
  d.Layout();
  for (auto _ : state) d.Paint();
}

std::string Nested(Integer Depth, const std::string& Open, const std::string& Inner, const std::string& Close) {
  std::string s;
  for (Integer i = 0; i < Depth; ++i) s += Open;
  s += Inner;
  for (Integer i = 0; i < Depth; ++i) s += Close;
  return s;
}

// Absolutely positioned boxes nested Depth deep: each asks its container where it lies.
void NestedAbsolute(benchmark::State& state, Integer Depth) {
  LayoutCase(state, Nested(Depth, "<div style=\"position:absolute;left:1px;top:1px\">", "x", "</div>"));
}

// Flex containers nested Depth deep: each lays its item out.
void NestedFlex(benchmark::State& state, Integer Depth) {
  LayoutCase(state, Nested(Depth, "<div style=\"display:flex\">", "x", "</div>"));
}

// Positioned boxes, each of its own z-index: one stacking layer each.
void DistinctZIndexes(benchmark::State& state, Integer Bytes) {
  std::string s;
  for (long i = 0; static_cast<Integer>(s.size()) < Bytes; ++i)
    s += "<div style=\"position:relative;z-index:" + std::to_string(i % 100000) + "\">x</div>";
  PaintCase(state, s);
}

// z-index on boxes that are not positioned: no layer at all.
void StaticZIndexes(benchmark::State& state, Integer Bytes) {
  std::string s;
  for (long i = 0; static_cast<Integer>(s.size()) < Bytes; ++i)
    s += "<div style=\"z-index:" + std::to_string(i % 100000) + "\">x</div>";
  PaintCase(state, s);
}

// Relative boxes nested Depth deep: one layer each.
void NestedRelative(benchmark::State& state, Integer Depth) {
  PaintCase(state, Nested(Depth, "<div style=\"position:relative\">", "x", "</div>"));
}

// Left floats side by side and line after line: each float and each line looks at the floats of its side.
void LeftFloats(benchmark::State& state, Integer Bytes) {
  LayoutCase(state, Repeat("", "<div style=\"float:left;width:3px;height:3px\"></div>", "", Bytes));
}

// Floats stacked one under the other (each clears the one before).
void StackedFloats(benchmark::State& state, Integer Bytes) {
  LayoutCase(state, Repeat("", "<div style=\"float:left;clear:left;width:3px;height:3px\"></div>", "", Bytes));
}

// One long custom property read through var() in a colour by every paragraph (the style pass).
void VarInColour(benchmark::State& state, Integer Bytes) {
  std::string value;
  for (Integer i = 0; static_cast<Integer>(value.size()) < Bytes / 4; ++i) value += "a ";
  const std::string css = ":root{--v:" + value + "} p{color:var(--v, red)}";
  auto doc = std::make_unique<TLaidOut>(Repeat("", "<p>x</p>", "", Bytes - static_cast<Integer>(css.size())), css);
  for (auto _ : state) {
    doc->Restyle();
  }
}

// n rules [title="vN"] over n elements titled so, through the style pass.
void ExactAttributeRules(benchmark::State& state, Integer Bytes) {
  std::string css, html;
  for (long i = 0; static_cast<Integer>(css.size() + html.size()) < Bytes; ++i) {
    const std::string v = Name7("v", i);
    css += "[title=\"" + v + "\"]{color:red}";
    html += "<p title=\"" + v + "\">x</p>";
  }
  TLaidOut d(html, css);
  for (auto _ : state) {
    d.Restyle();
  }
}

// Many bodies, each merged into the first (the parse and the tree's normalisation).
void ManyBodies(benchmark::State& state, Integer Bytes) {
  const String html = ht::Utf8ToUtf16(Repeat("", "<body><p>x</p></body>", "", Bytes));
  for (auto _ : state) {
    auto doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
    doc->Parse(html);
    benchmark::DoNotOptimize(doc->Count());
  }
}

// As many paragraphs as the many bodies hold at Bytes, without the bodies around each: the yardstick they are held to.
void ManyParagraphs(benchmark::State& state, Integer Bytes) {
  const std::string piece = "<p>x</p>";
  const Integer bodyPiece = static_cast<Integer>(std::string("<body><p>x</p></body>").size());
  const String html = ht::Utf8ToUtf16(Repeat("", piece, "", Bytes / bodyPiece * static_cast<Integer>(piece.size())));
  for (auto _ : state) {
    auto doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
    doc->Parse(html);
    benchmark::DoNotOptimize(doc->Count());
  }
}

// A table whose every row starts a cell spanning two rows.
void RowspanRows(benchmark::State& state, Integer Bytes) {
  LayoutCase(state, Repeat("<table>", "<tr><td rowspan=2>a</td><td>b</td></tr>", "</table>", Bytes));
}

// Divs nested Depth deep around a paragraph each: ancestor walks per element cost the depth.
void DeepDivs(benchmark::State& state, Integer Depth) {
  LayoutCase(state, Nested(Depth, "<div>", "", "</div>"));
}

// The whole style pass over divs nested Depth deep, each holding a paragraph, under a body that sets the inherited
// font, colour, line height and alignment: every read of an inherited property from deep down finds it far up.
void DeepDivsRestyle(benchmark::State& state, Integer Depth) {
  TLaidOut d(Nested(Depth, "<div><p>x</p>", "", "</div>"),
             "body{color:#123456;font-family:serif;line-height:1.5;text-align:right}");
  d.Layout();
  for (auto _ : state) {
    d.Restyle();
  }
}

// Paragraphs of one line each, printed page after page on the recording canvas (measured with the test canvas):
// each page lays out, marks and styles only what is not yet printed, not the whole document again.
void PagedParagraphs(benchmark::State& state, Integer Bytes) {
  const String html = ht::Utf8ToUtf16(Repeat("", "<p>a</p>", "", Bytes));
  const ht::THtCanvasClass saved = ht::HtMetaRefCanvasClass;
  ht::HtMetaRefCanvasClass = ht::THtTestCanvas::ClassRef();
  Integer pages = 0;
  for (auto _ : state) {
    auto doc = ht::Construct<ht::THtDocument>(ht::THtMetaCanvas::ClassRef());
    doc->Parse(html, ht::heDefault, 0);
    doc->GeneratePagesForPrint(0, 0, false, 0);
    pages = doc->Page + 1;
  }
  ht::HtMetaRefCanvasClass = saved;
  state.counters["pages"] = pages;
}

// A chat of balloons filling Bytes, the first carrying Rule in a <style> of its own, to which one balloon more is
// appended, styled and laid out per iteration (and taken away again outside the time). With the rule or without,
// the append costs the new balloon alone.
void AppendToChat(benchmark::State& state, Integer Bytes, const std::string& Rule) {
  std::string html = "<html><body><div class=\"msg in\"><style>" + Rule + "</style><p>rules</p></div>";
  for (int i = 0; static_cast<Integer>(html.size()) < Bytes; ++i) html += ht::Utf16ToUtf8(htbench::ChatBalloon(i));
  TLaidOut d(html + "</body></html>", ht::Utf16ToUtf8(htbench::ChatLayoutCss()));
  d.Doc->Visible = false;  // no animation step between the iterations
  d.Doc->RecalcStyles();
  d.Doc->CalcSize(800, 600);
  ht::TElement* body = d.Doc->BodyElement ? d.Doc->BodyElement : d.Doc.get();
  const ht::String balloon = htbench::ChatBalloon(7);
  for (auto _ : state) {
    body->AddHTML(balloon);
    d.Doc->RecalcStyles();
    d.Doc->Recalc();
    state.PauseTiming();
    body->DeleteChild(body->GetNode(body->Count() - 1));
    d.Doc->RecalcStyles();
    d.Doc->Recalc();
    state.ResumeTiming();
  }
  state.counters["balloons"] = static_cast<double>(body->Count());
}

void AppendPlain(benchmark::State& state, Integer Bytes) { AppendToChat(state, Bytes, ""); }
void AppendNthChild(benchmark::State& state, Integer Bytes) { AppendToChat(state, Bytes, ":nth-child(2){color:red}"); }
void AppendSibling(benchmark::State& state, Integer Bytes) { AppendToChat(state, Bytes, "p ~ div{color:red}"); }
void AppendTransition(benchmark::State& state, Integer Bytes) {
  AppendToChat(state, Bytes, "p{transition:color 1s}");
}
void AppendAnimation(benchmark::State& state, Integer Bytes) {
  AppendToChat(state, Bytes, "@keyframes k{from{color:red}to{color:blue}} .in p{animation:k 1s infinite}");
}

// Rowspan rows under a first row of MaxTableColumns - 1 cells: the grid is that wide for every row.
void RowspanRowsWide(benchmark::State& state, Integer Bytes) {
  std::string head = "<table><tr>";
  for (int i = 0; i < 2046; ++i) head += "<td></td>";
  LayoutCase(state, Repeat(head + "</tr>", "<tr><td rowspan=2>a</td><td>b</td></tr>", "</table>", Bytes));
}

// Inline frames of one 20 KB page, each iteration a new document parsed, laid out and painted: the page is read
// once per document, and the frames of one document build documents from a bounded amount of page text (the
// frames past it stay empty).
void FramesOfOnePage(benchmark::State& state, Integer Frames) {
  const ht::String page = ht::Utf8ToUtf16(Repeat("<html><body>", "<p>some words of the page</p>", "</body></html>",
                                                 20 * 1024));
  std::string html;
  for (Integer i = 0; i < Frames; ++i) html += "<iframe src=\"page.html\"></iframe>";
  const ht::String text = ht::Utf8ToUtf16(html);
  Integer fetches = 0, built = 0;
  for (auto _ : state) {
    auto doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
    doc->Control = TLaidOut::Host();
    doc->OnGetUrl = [&](ht::THtDocument*, const ht::String&, ht::TElement*) {
      ++fetches;
      return page;
    };
    doc->Parse(text);
    doc->CalcSize(800, 600);
    ht::TObject target;
    const ht::TRect view{0, 0, 800, 600};
    doc->Draw(&target, view, view, 0, 0, 0);
    built = ht::TIFrameElement::LiveDocuments();
  }
  state.counters["fetches/doc"] = static_cast<double>(fetches) / static_cast<double>(state.iterations());
  state.counters["frame docs"] = static_cast<double>(built);
}

// Lines of one letter each, broken by <br>.
void BrokenLines(benchmark::State& state, Integer Bytes) { LayoutCase(state, Repeat("", "a<br>", "", Bytes)); }

// --- Registration and the summary table ---------------------------------------------------------------------------

struct TCase {
  const char* Name;
  std::function<void(benchmark::State&, Integer)> Run;
  bool CountsDivs = false;  // sizes are nested divs (250 and 2,000), not bytes
  Integer Depth = 0;        // sizes are Depth and 8 Depth nested boxes, not bytes
};

// n of a case: bytes, unless it counts divs or nested boxes.
Integer SizeOf(const TCase& c) { return c.Depth ? c.Depth : c.CountsDivs ? 250 : gBase; }

const std::vector<TCase>& Cases() {
  static const std::vector<TCase> cases = {
      {"1 row without cell", RowWithoutCell},
      {"1 unclosed divs", UnclosedDivs},
      {"1 stray end tags", StrayEndTags},
      {"2 html attributes desc", HtmlAttributesDescending},
      {"2 xml attributes desc", XmlAttributesDescending},
      {"2 json members desc", JsonMembersDescending},
      {"3 xpath //a[1]", XPathPosition},
      {"4 xpath text() deep", XPathTextDeep},
      {"5 b ~ a", GeneralSibling},
      {"5 a + a", AdjacentSibling},
      {"5 :nth-child(2)", NthChild},
      {"6 :first-of-type", FirstOfType},
      {"6 :only-of-type", OnlyOfType},
      {"7 ten compounds, divs", NestedDivs, true},
      {"7 ten compounds, bytes", NestedDivBytes},
      {"7 ten compounds, styled", NestedDivsStylePass, true},
      {"8 custom props, sheet", CustomPropertiesSheet},
      {"8 custom props, compile", CustomPropertiesCompile},
      {"9 counted list items", CountedListItems},
      {"10 rules, falling weight", RulesOfFallingWeight},
      {"11 colliding byte keys", CollidingByteKeys},
      {"12 rtf deep groups", RtfDeepGroups},
      {"12 rtf fonts used by \\f", RtfFontsUsed},
      {"12 rtf styles used by \\s", RtfStyles},
      {"12 rtf \\u run", RtfUnicodeRun},
      {"12 rtf double-byte run", RtfDoubleByteRun},
      {"13 rtf row of cells", RtfRowOfCells},
      {"13 rtf rows merging down", RtfRowsMergingDown},
      {"13 rtf alternating lists", RtfAlternatingLists},
      {"13 rtf nested list levels", RtfNestedListLevels},
      {"13 rtf small pictures", RtfSmallPictures},
      {"13 rtf large picture", RtfLargePicture},
      {"14 script brackets", ScriptNestedBrackets},
      {"14 script arrays", ScriptNestedArrays},
      {"14 script operators", ScriptOperatorChain},
      {"14 script prefixes", ScriptPrefixRun},
      {"14 script --js", ScriptJScript},
      {"14 script tolerant compile", ScriptTolerantCompile},
      {"15 nested absolute", NestedAbsolute, false, 3},
      {"15 nested flex", NestedFlex, false, 2},
      {"15 nested flex, deep", NestedFlex, false, 16},
      {"16 z-index, positioned", DistinctZIndexes},
      {"16 z-index, static", StaticZIndexes},
      {"16 nested relative", NestedRelative, false, 30},
      {"17 left floats", LeftFloats},
      {"17 stacked floats", StackedFloats},
      {"18 var() in a colour", VarInColour},
      {"19 [title=\"vN\"] rules", ExactAttributeRules},
      {"20 deep divs, layout", DeepDivs, false, 2500},
      {"21 many bodies", ManyBodies},
      {"21 paragraphs, one body", ManyParagraphs},
      {"22 rowspan rows", RowspanRows},
      {"23 deep divs, restyle", DeepDivsRestyle, false, 1000},
      {"24 paged paragraphs", PagedParagraphs},
      {"25 append, plain", AppendPlain},
      {"25 append, :nth-child", AppendNthChild},
      {"25 append, p ~ div", AppendSibling},
      {"25 append, transition", AppendTransition},
      {"25 append, animation", AppendAnimation},
      {"26 rowspan rows, 2047 cols", RowspanRowsWide},
      {"27 frames of one page", FramesOfOnePage, false, 32},
      {"28 a<br> lines", BrokenLines},
  };
  return cases;
}

// Processor seconds per iteration of every run, by benchmark name: the least of the repetitions. Processor time,
// not wall time: on a shared machine the wall time mostly measures the other processes (single-threaded work takes
// as much of the one as of the other on an idle machine), and their work only ever adds time.
class TCollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& r : reports) {
      if (r.run_type != Run::RT_Iteration || r.iterations <= 0) continue;
      const double seconds = r.cpu_accumulated_time / static_cast<double>(r.iterations);
      const std::string name = r.run_name.str();
      const auto it = Seconds.find(name);
      if (it == Seconds.end() || seconds < it->second) Seconds[name] = seconds;
    }
  }
  std::map<std::string, double> Seconds;
};

std::string RunName(const TCase& c, Integer size) { return std::string(c.Name) + "/" + std::to_string(size); }

void PrintTable(const TCollectingReporter& reporter) {
  std::printf("\n%-26s %10s %10s %10s %10s %7s  (processor time)\n", "case", "n", "t(n) s", "8n", "t(8n) s",
              "ratio");
  for (const TCase& c : Cases()) {
    const Integer n = SizeOf(c);
    const auto small = reporter.Seconds.find(RunName(c, n));
    const auto large = reporter.Seconds.find(RunName(c, 8 * n));
    if (small == reporter.Seconds.end() || large == reporter.Seconds.end()) continue;
    std::printf("%-26s %10d %10.4f %10d %10.4f %7.2f\n", c.Name, n, small->second, 8 * n, large->second,
                small->second > 0 ? large->second / small->second : 0.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ht::CssStartup();
  ht::RtfStartup();
  ht::ScriptStartup();
  ht::ElementsStartup();
  benchmark::Initialize(&argc, argv);
  if (argc > 1) {
    char* end = nullptr;
    const long n = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0') {
      std::fprintf(stderr, "unknown argument: %s (give n in bytes)\n", argv[1]);
      return 1;
    }
    gBase = static_cast<Integer>(n < 64 ? 64 : n > (1 << 27) ? (1 << 27) : n);
  }
  for (const TCase& c : Cases()) {
    const Integer n = SizeOf(c);
    for (Integer size : {n, 8 * n})
      benchmark::RegisterBenchmark(RunName(c, size).c_str(), [&c, size](benchmark::State& s) { c.Run(s, size); })
          ->Unit(benchmark::kMillisecond);
  }
  TCollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable(reporter);
  benchmark::Shutdown();
  ht::ElementsShutdown();
  ht::ScriptShutdown();
  ht::RtfShutdown();
  ht::CssShutdown();
  return 0;
}
