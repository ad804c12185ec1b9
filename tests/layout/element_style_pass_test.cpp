// The element style pass: layer values and stacking contexts, display corrections, structural pseudo-classes,
// generated content of ::before, ::after and ::marker boxes, change flags, and hostile markup and CSS.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "css/css_computed_style.h"
#include "css/css_container_memo.h"
#include "css/css_style_lookup.h"
#include "css/css_style_sheet.h"
#include "layout/element_style.h"
#include "layout/incremental_passes.h"
#include "layout/text_element.h"
#include "layout_test_helpers.h"
#include "styled_document.h"
#include "document/html_global.h"

namespace ht {
namespace {

using testing::ById;
using testing::NewDocument;
using testing::NewElement;
using testing::Styled;
using testing::StyleOfId;

// Gives generated boxes a printable text. A missing box reads as "<no box>" rather than as an
// empty string, so a comparison with "" passes for a box that exists and holds no text, and fails
// where no box was built.
String BoxText(TStyledHTMLNode* Box) { return Box ? Box->Content() : String(u"<no box>"); }

// ---- Layers --------------------------------------------------------------------------------------------------------

struct TLayerCase {
  // Kept as text because several rows hold values that do not fit the declared range of the
  // property, and 99999999999 does not even fit a 32-bit integer. The parser and the clamp are
  // thus exercised together.
  const char* ZIndex;
  Integer Expected;
};

// Each row pairs a declared z-index with the layer the style pass stores. The stored value is
// three times the declared one after a clamp to 100000000 on either side: 5 gives 15, -2 gives -6,
// 200000000 is held to 100000000 and gives 300000000. A declared 0 is the exception and gives 1,
// the same layer as a positioned box without a z-index.
class LayerTable : public ::testing::TestWithParam<TLayerCase> {};

TEST_P(LayerTable, DeclaredZIndexBecomesThreeLayersHeldToTheLimit) {
  // The child declares z-index 1 in each row, so its expected layer is 3 whatever the parent
  // holds. If layers were summed across a stacking context, the row "5" would give 18 instead.
  const std::string html = std::string("<div id=x style=\"position:relative;z-index:") + GetParam().ZIndex +
                           "\"><span id=c style=\"position:relative;z-index:1\"></span></div>";
  auto doc = Styled(Utf8ToUtf16(html));
  EXPECT_EQ(StyleOfId(doc.get(), u"x").ZIndex, GetParam().Expected);
  // The element opens a stacking context of its own: its child's layer is its own, not a sum.
  EXPECT_EQ(StyleOfId(doc.get(), u"c").ZIndex, 3);
}

INSTANTIATE_TEST_SUITE_P(
    ZIndex, LayerTable,
    ::testing::Values(TLayerCase{"5", 15}, TLayerCase{"200000000", 300000000}, TLayerCase{"-2", -6},
                      TLayerCase{"-2147483648", -300000000}, TLayerCase{"2147483647", 300000000},
                      TLayerCase{"99999999999", 300000000}, TLayerCase{"0", 1}));

TEST(ElementStylePass, PositionedElementsWithoutZIndexTakeTheirContainersLayerPlusOne) {
  // Four kinds of box are set side by side: a positioned one at 1, a positioned one inside it at 1
  // + 1 = 2, a float at 1, and a static one that stays at its container's 0. The document itself
  // is the base and stays at 0.
  auto doc = Styled(u"<div id=r style='position:relative'><div id=c style='position:relative'></div></div>"
                    u"<div id=f style='float:left'></div><div id=s></div>");
  EXPECT_EQ(StyleOfId(doc.get(), u"r").ZIndex, 1);
  EXPECT_EQ(StyleOfId(doc.get(), u"c").ZIndex, 2);
  EXPECT_EQ(StyleOfId(doc.get(), u"f").ZIndex, 1);
  EXPECT_EQ(StyleOfId(doc.get(), u"s").ZIndex, 0);
  EXPECT_EQ(doc->Style()->ZIndex, 0);
}

TEST(ElementStylePass, NestedLayersSaturateInsteadOfOverflowing) {
  // Twenty containers that open no stacking context, each adding its layer to the next.
  String html;
  // Each wrapper is positioned but declares no z-index, so it adds 1 to the layer and passes the
  // sum on. The declared 100000000 is already the largest accepted value and becomes 300000000, to
  // which the twenty wrappers add 20. The limit therefore applies to the declared part and not to
  // the sum.
  for (int i = 0; i < 20; ++i) html += u"<div style='position:relative'>";
  html += u"<div id=deep style='position:absolute;z-index:100000000'></div>";
  for (int i = 0; i < 20; ++i) html += u"</div>";
  auto doc = Styled(html);
  EXPECT_EQ(StyleOfId(doc.get(), u"deep").ZIndex, 300000000 + 20);
}

TEST(ElementStylePass, TheRootListsEveryLayerOnceInAscendingOrder) {
  // Five boxes give three distinct layers: z-index 5 appears twice and is listed once as 15, the
  // two boxes without a z-index share 1, and -2 becomes -6. The 0 is the root's own layer.
  auto doc = Styled(u"<div style='position:relative;z-index:5'></div><div style='position:relative'></div>"
                    u"<div style='position:absolute;z-index:-2'></div><div style='position:relative;z-index:5'></div>"
                    u"<p style='position:relative'></p>");
  EXPECT_TRUE(doc->Flags.Contains(efStackingContext));
  // The order matters as much as the content: the vectors are compared element by element, so a
  // list with the right layers in another order fails.
  EXPECT_EQ(doc->FZIndexes, (std::vector<Integer>{-6, 0, 1, 15}));
}

TEST(ElementStylePass, AddZIndexKeepsTheListAscendingAndDistinct) {
  auto doc = NewDocument();
  // The list is cleared first so that the layers a new document may already hold do not mix with
  // the ones added here.
  doc->FZIndexes.clear();
  // The input holds both duplicates, 5 and -3, and values that belong at the front, in the middle
  // and at the end, so each insertion position is tried: seven calls leave five entries.
  for (Integer z : {5, -3, 5, 0, 100, -3, 7}) doc->AddZIndex(z);
  EXPECT_EQ(doc->FZIndexes, (std::vector<Integer>{-3, 0, 5, 7, 100}));
}

TEST(ElementStylePass, StackingContextsOpenForOpacityTransformZIndexAndAbsolutePositions) {
  // The first four boxes each have one reason to open a stacking context. The last is positioned
  // without a z-index, which gives it a layer but no context.
  auto doc = Styled(u"<div id=o style='opacity:0.5'></div><div id=t style='transform:scale(2)'></div>"
                    u"<div id=z style='position:relative;z-index:0'></div><div id=a style='position:absolute'></div>"
                    u"<div id=n style='position:relative'></div>");
  for (const char16_t* id : {u"o", u"t", u"z", u"a"}) {
    TElement* e = ById(doc.get(), id);
    EXPECT_TRUE(e->Flags.Contains(efStackingContext)) << Utf16ToUtf8(id);
    // A fresh context starts with the single layer 0 for its own content. These boxes have no
    // children, so nothing else may appear in the list.
    EXPECT_EQ(e->FZIndexes, std::vector<Integer>{0}) << Utf16ToUtf8(id);
  }
  EXPECT_FALSE(ById(doc.get(), u"n")->Flags.Contains(efStackingContext));
}

TEST(ElementStylePass, ZIndexCountsOnlyOnPositionedBoxesAndFlexItems) {
  // The same z-index of 7 is put on a static box, a float, a flex item and a positioned box. Where
  // it counts the layer is 7 * 3 = 21. Where it does not, the box keeps the layer it would have
  // without the declaration: 0 for the static box and 1 for the float.
  auto doc = Styled(u"<div id=s style='z-index:7'><p id=in style='position:relative'></p></div>"
                    u"<div id=fl style='float:left;z-index:7'></div>"
                    u"<div style='display:flex'><div id=item style='z-index:7'></div></div>"
                    u"<div id=r style='position:relative;z-index:7'></div>");
  // A static box or a float: no stacking context, and no layer of its own in the root's list.
  EXPECT_FALSE(ById(doc.get(), u"s")->Flags.Contains(efStackingContext));
  EXPECT_EQ(StyleOfId(doc.get(), u"s").ZIndex, 0);
  // The paragraph sits in the static box whose z-index is ignored, so it takes the root's layer
  // plus one. Had the 7 leaked through, it would be 22.
  EXPECT_EQ(StyleOfId(doc.get(), u"in").ZIndex, 1);
  EXPECT_FALSE(ById(doc.get(), u"fl")->Flags.Contains(efStackingContext));
  EXPECT_EQ(StyleOfId(doc.get(), u"fl").ZIndex, 1);
  // A flex item and a positioned box: both.
  for (const char16_t* id : {u"item", u"r"}) {
    EXPECT_TRUE(ById(doc.get(), id)->Flags.Contains(efStackingContext)) << Utf16ToUtf8(id);
    EXPECT_EQ(StyleOfId(doc.get(), id).ZIndex, 21) << Utf16ToUtf8(id);
  }
  // The 1 comes from the paragraph and the float, the 21 from the flex item and the positioned
  // box. A stray 7-based layer of an ignored declaration would show up here even if the single
  // styles were right.
  EXPECT_EQ(doc->FZIndexes, (std::vector<Integer>{0, 1, 21}));
}

// ---- Display corrections -----------------------------------------------------------------------------------------

struct TDisplayCase {
  const char16_t* Style;
  TDisplayStyle Expected;
};

// Each row holds an inline style for a span and the display the pass must end with. The rows cover
// floats, absolute and fixed positions, and table parts on an element that is not in a table.
class DisplayTable : public ::testing::TestWithParam<TDisplayCase> {};

TEST_P(DisplayTable, ComputedDisplayIsCorrectedForFloatsAndPositions) {
  // The span under test follows the flex container and is not inside it, so the correction for
  // flex children does not blur the result. Only its own declarations, given by the row, decide
  // the outcome.
  auto doc = Styled(u"<div id=box style='display:flex'><span id=in></span></div><span id=x style='" +
                    String(GetParam().Style) + u"'></span>");
  EXPECT_EQ(StyleOfId(doc.get(), u"x").Display(), GetParam().Expected) << Utf16ToUtf8(GetParam().Style);
}

// Floating or taking a box out of the flow turns inline, flex and list-item displays into a block,
// while table and none survive. Relative positioning leaves the inline display alone. Without a
// float or position, a row group becomes a block and a cell becomes an inline block.
INSTANTIATE_TEST_SUITE_P(
    Display, DisplayTable,
    ::testing::Values(TDisplayCase{u"float:left", dsBlock}, TDisplayCase{u"float:right;display:inline-block", dsBlock},
                      TDisplayCase{u"position:absolute;display:flex", dsBlock},
                      TDisplayCase{u"position:fixed;display:inline-flex", dsBlock},
                      TDisplayCase{u"position:absolute;display:table", dsTable},
                      TDisplayCase{u"position:absolute;display:none", dsNone},
                      TDisplayCase{u"float:left;display:list-item", dsBlock},
                      TDisplayCase{u"position:relative", dsInline},
                      TDisplayCase{u"display:table-row-group", dsBlock},
                      TDisplayCase{u"display:table-cell", dsInlineBlock}));

TEST(ElementStylePass, InlineChildOfAFlexContainerBecomesInlineBlock) {
  // The span declares no display of its own, so the change from inline to inline block comes from
  // its parent being a flex container.
  auto doc = Styled(u"<div id=box style='display:flex'><span id=in></span></div>");
  EXPECT_EQ(StyleOfId(doc.get(), u"in").Display(), dsInlineBlock);
}

TEST(ElementStylePass, TableCellDisplayOnAPlainElementMarksItAsCell) {
  // The corrected display of such a span is inline block, as the display table shows, so the flag
  // is what still tells later steps that a table cell was asked for.
  auto doc = Styled(u"<span id=x style='display:table-cell'></span>");
  EXPECT_TRUE(ById(doc.get(), u"x")->Flags.Contains(efTableCell));
}

// ---- Structural pseudo-classes ------------------------------------------------------------------------------------

TEST(ElementStylePass, ALoneChildIsFirstLastOnlyChildAndFirstOnlyOfType) {
  // A lone child meets both ends of the sibling list at once. The loop names the failing
  // pseudo-class in its message, because five checks share one line.
  auto doc = Styled(u"<div><span id=a></span></div>");
  const TCSSPseudo pc = StyleOfId(doc.get(), u"a").CurrentPC;
  for (TCSSPseudoClass p : {pcFirstChild, pcLastChild, pcOnlyChild, pcFirstOfType, pcOnlyOfType})
    EXPECT_TRUE(pc.Contains(p)) << Utf16ToUtf8(EnumName(p));
}

TEST(ElementStylePass, SiblingsGetTheirPositionsAndTypes) {
  // The text between the elements must not count as a sibling. Elements a and c share the tag b,
  // while the i element between them is the only one of its type. So a is first of its type but
  // not the only one, c is neither, and the i element is both without being first or last child.
  auto doc = Styled(u"<div><b id=a></b>text<i id=b></i><b id=c></b></div>");
  const TCSSPseudo a = StyleOfId(doc.get(), u"a").CurrentPC;
  const TCSSPseudo b = StyleOfId(doc.get(), u"b").CurrentPC;
  const TCSSPseudo c = StyleOfId(doc.get(), u"c").CurrentPC;
  EXPECT_TRUE(a.Contains(pcFirstChild) && a.Contains(pcFirstOfType));
  EXPECT_FALSE(a.Contains(pcOnlyOfType) || a.Contains(pcLastChild));
  EXPECT_TRUE(b.Contains(pcOnlyOfType) && b.Contains(pcFirstOfType));
  EXPECT_FALSE(b.Contains(pcFirstChild) || b.Contains(pcLastChild));
  EXPECT_TRUE(c.Contains(pcLastChild));
  EXPECT_FALSE(c.Contains(pcFirstOfType) || c.Contains(pcOnlyOfType));
}

TEST(ElementStylePass, AnElementMovedFromTheFrontKeepsItsFirstChildBit) {
  auto doc = Styled(u"<div id=p><i id=a></i></div>");
  TElement* p = ById(doc.get(), u"p");
  // The new element is held by a smart pointer until it is inserted. The release() hands the raw
  // pointer over, since the tree now holds the node and a second owner would free it when the test
  // ends.
  auto e = NewElement(doc.get(), u"b", u"n");
  p->InsertBefore(ById(doc.get(), u"a"), e.release());
  doc->RecalcStyles();
  // Both elements are expected to carry the bit after the insertion: the new first child gains it,
  // and the former first child is not stripped of it by this pass. Code that reads the bit after
  // an edit has to reckon with this.
  EXPECT_TRUE(StyleOfId(doc.get(), u"a").CurrentPC.Contains(pcFirstChild));
  EXPECT_TRUE(StyleOfId(doc.get(), u"n").CurrentPC.Contains(pcFirstChild));
}

TEST(ElementStylePass, ManySiblingsCostOneWalkOfTheirParent) {
  // Thousands of children of one parent: the structural facts come from one table, not a walk per child.
  String html = u"<div>";
  // The last element has its own tag, so after 3000 spans it is both the last child and the only
  // one of its type. Both answers depend on facts about the whole sibling list.
  for (int i = 0; i < 3000; ++i) html += u"<span></span>";
  html += u"<b id=last></b></div>";
  auto doc = Styled(html);
  const TCSSPseudo pc = StyleOfId(doc.get(), u"last").CurrentPC;
  EXPECT_TRUE(pc.Contains(pcLastChild) && pc.Contains(pcOnlyOfType));
}

// ---- Passes after edits under sibling conditions -----------------------------------------------------------------

// Every element's colour and display, in document order.
std::string StyleDump(THtDocument* Doc) {
  // The dump is a plain string so that two passes can be compared in one check and a mismatch
  // prints both states. A rule that sets anything but color or display, such as background, leaves
  // no trace in it.
  std::string out;
  for (TElement* e = Doc; e; e = e->NextElement()) {
    // Text nodes and elements that do not own a style are left out, so a line stands for an
    // element with a style of its own.
    if (e->IsTextNode() || !e->OwnsStyle()) continue;
    // The longest result is a space, eight hex digits, a slash, a signed integer of up to eleven
    // characters and a newline, which with the terminator is 23 bytes and well within the buffer.
    char buf[48];
    std::snprintf(buf, sizeof buf, " %08X/%d\n", static_cast<unsigned>(e->Style()->TextColor()),
                  static_cast<int>(e->Style()->Display()));
    out += Utf16ToUtf8(e->Tag()) + "." + Utf16ToUtf8(e->GetAttribute(u"class")) + buf;
  }
  return out;
}

// Computes the reference styles: clearing the document's calculated mark makes the next CalcStyle
// start at the root again instead of relying on what the last incremental pass left.
void WholePass(THtDocument* Doc) {
  Doc->SetStyleCalculated(false);
  (void)Doc->CalcStyle(Doc->Styles.get());
}

// Name serves as the suffix of the generated test name, so it has to consist of letters, digits or
// underscores and differ from the other rows.
struct TSiblingSheetCase {
  const char* Name;
  const char16_t* Css;
};

// Each row is a style sheet whose rules make one element's style depend on its siblings. Editing
// the list can therefore restyle elements that were not touched themselves.
class SiblingSheetTable : public ::testing::TestWithParam<TSiblingSheetCase> {};

// After each edit the pass styles only what changed and what the sheet's sibling conditions reach from there: the
// styles must be those a pass over the whole tree gives.
TEST_P(SiblingSheetTable, StylesAfterEachEditEqualAWholePass) {
  auto doc = NewDocument();
  doc->Visible = false;  // no animation step between the two passes compared
  doc->ParseStyles(GetParam().Css);
  // The list mixes two tags and one class so that type, class and position conditions pick
  // different elements. The paragraph after it lies outside the edited parent and must stay as it
  // is.
  doc->SetInnerHTML(u"<ul id=p><li>0</li><li class=a>1</li><li>2</li><b>3</b><li>4</li></ul><p>after</p>");
  doc->RecalcIndexes();
  doc->RecalcStyles();
  TElement* p = ById(doc.get(), u"p");
  ASSERT_NE(p, nullptr);
  // Looks the child up anew at each call, since the edits insert and delete nodes and a stored
  // pointer could refer to a deleted one.
  const auto child = [&](Integer I) { return AsElement(p->GetNode(I)); };
  // The edits run in this order on one and the same list, so each index refers to the children as
  // the earlier edits left them. Adding, removing or moving an entry shifts the targets of those
  // after it.
  const std::vector<std::pair<const char*, std::function<void()>>> edits = {
      {"li appended", [&] { p->AddHTML(u"<li>5</li>"); }},
      {"b appended", [&] { p->AddHTML(u"<b>6</b>"); }},
      {"two appended", [&] { p->AddHTML(u"<li>7</li><li>8</li>"); }},
      {"li put in front", [&] { p->InsertHTML(u"<li>f</li>"); }},
      {"middle child deleted", [&] { p->DeleteChild(p->GetNode(2)); }},
      {"last child deleted", [&] { p->DeleteChild(p->GetNode(p->Count() - 1)); }},
      {"first child deleted", [&] { p->DeleteChild(p->GetNode(0)); }},
      {"class given", [&] { child(0)->SetAttribute(u"class", u"a"); }},
      {"class taken", [&] { child(2)->SetAttribute(u"class", u""); }},
      {"only b deleted", [&] {
         for (Integer i = 0; i < p->Count(); ++i)
           if (child(i) && child(i)->Tag() == u"b") {
             // The function returns straight after the deletion, because the indexes and the count
             // that the loop runs on have changed with it.
             p->DeleteChild(p->GetNode(i));
             return;
           }
       }},
  };
  // The incremental result is dumped before the whole pass runs, as that pass overwrites the
  // styles. The next edit then starts from the whole pass's styles, so a difference is reported
  // under the edit that caused it and not carried into later ones.
  for (const auto& [name, edit] : edits) {
    edit();
    doc->RecalcStyles();
    const std::string after = StyleDump(doc.get());
    WholePass(doc.get());
    EXPECT_EQ(after, StyleDump(doc.get())) << name;
  }
}

// The rows cover counting from the front and from the back, formulas, namespaced selectors, the
// general and adjacent combinators, and chains of two. The last two add a transition and an
// animation, which could otherwise make an incremental pass and a whole pass end in different
// colours.
INSTANTIATE_TEST_SUITE_P(
    Sheets, SiblingSheetTable,
    ::testing::Values(TSiblingSheetCase{"NthChild", u"li:nth-child(2){color:red} :nth-child(odd){display:inline}"},
                      TSiblingSheetCase{"NthLastChild", u"li:nth-last-child(2){color:red}"},
                      TSiblingSheetCase{"NthFormula", u"li:nth-child(2n+1){color:red} :nth-child(-n+2){display:inline}"
                                                      u" li:nth-of-type(3n){background:blue}"},
                      TSiblingSheetCase{"NthNamespaced", u"*|li:nth-child(even){color:red} |b:nth-of-type(n+2){color:blue}"},
                      TSiblingSheetCase{"GeneralSibling", u".a ~ li{color:red} .a ~ b{display:inline}"},
                      TSiblingSheetCase{"AdjacentSibling", u".a + li{color:red} li + b{display:inline}"},
                      TSiblingSheetCase{"TwoAdjacent", u".a + li + *{color:red}"},
                      TSiblingSheetCase{"LastChild", u"li:last-child{color:red} :last-child{display:inline}"},
                      TSiblingSheetCase{"OfType", u"b:only-of-type{color:red} li:nth-of-type(2){display:inline}"
                                                  u" :first-of-type{background:blue}"},
                      TSiblingSheetCase{"Transition", u"li{transition:color 1s} .a{color:red}"},
                      TSiblingSheetCase{"Animation", u"@keyframes k{from{color:red}to{color:red}}"
                                                     u" .a{animation:k 10s infinite} li.a + li{color:green}"}),
    [](const ::testing::TestParamInfo<TSiblingSheetCase>& I) { return std::string(I.param.Name); });

// One balloon appended to a long chat whose sheet holds sibling conditions, a transition and an animation: the
// pass styles the new balloon alone, however long the chat.
TEST(ElementStylePass, AnAppendUnderSiblingConditionsStylesTheNewElementsAlone) {
  // Builds a chat of the given length, appends one balloon and returns how far the version counter
  // moved during the append. Taking a difference leaves out the cost of the first full pass, which
  // does grow with the length.
  const auto restyledByAppend = [](int Balloons) {
    auto doc = NewDocument();
    doc->Visible = false;
    doc->ParseStyles(u"@keyframes k{from{color:red}to{color:red}} .m{animation:k 10s infinite}"
                     u" .m:nth-child(2n+1){color:blue} .m ~ .m{transition:color 1s} .m + .m{margin:1px}"
                     u" .m:only-of-type{color:green}");
    String html;
    for (int i = 0; i < Balloons; ++i) html += u"<div class=m><p>x</p></div>";
    doc->SetInnerHTML(html);
    doc->RecalcIndexes();
    doc->RecalcStyles();
    // The balloons are children of the body element where there is one and of the document
    // otherwise, so the append has to go to the same parent to make the new balloon their sibling.
    TElement* body = doc->BodyElement ? doc->BodyElement : doc.get();
    const Cardinal before = doc->Passes().StylesVersion;
    body->AddHTML(u"<div class=m><p>y</p></div>");
    doc->RecalcStyles();
    return doc->Passes().StylesVersion - before;
  };
  // Both lengths are even, so the new balloon is child 51 or 401, an odd position either way. The
  // rule for 2n+1 matches in both runs, and the counts can be compared directly.
  const Cardinal small = restyledByAppend(50);
  EXPECT_EQ(restyledByAppend(400), small);
  // The equality alone would also hold for a constant but large cost. The small bound ties the
  // count to the new balloon: a div, a paragraph and its text.
  EXPECT_LE(small, 4u);
}

// One balloon appended to a long chat, under each kind of rule an appended last child can reach (and none): the
// pass looks at the body's last few children, not at all of them.
TEST(ElementStylePass, AnAppendLooksAtTheLastChildrenAlone) {
  // The empty sheet is the baseline. The others each take one kind of condition on its own, so
  // that a failure points at the rule whose handling walks too many children.
  const char16_t* const sheets[] = {
      u"",
      u".m:nth-child(2n+1){color:blue}",
      u".m:nth-last-child(2){color:blue}",
      u".m:last-child{color:blue} .m:only-child{color:red}",
      u".m ~ .m{color:blue}",
      u".m + .m{margin:1px}",
      u".m{transition:color 1s}",
      u"@keyframes k{from{color:red}to{color:red}} .m{animation:k 10s infinite}",
  };
  for (const char16_t* css : sheets) {
    SCOPED_TRACE(Utf16ToUtf8(css));
    // Works like the version count in the test before, but reads the counter of child steps. That
    // also catches a pass which visits old siblings without restyling them.
    const auto lookedAt = [&](int Balloons) {
      auto doc = NewDocument();
      doc->Visible = false;
      doc->ParseStyles(css);
      String html;
      for (int i = 0; i < Balloons; ++i) html += u"<div class=m><p>x</p></div>";
      doc->SetInnerHTML(html);
      doc->RecalcIndexes();
      doc->RecalcStyles();
      TElement* body = doc->BodyElement ? doc->BodyElement : doc.get();
      const Int64 before = ChildWalkSteps();
      body->AddHTML(u"<div class=m><p>y</p></div>");
      doc->RecalcStyles();
      return ChildWalkSteps() - before;
    };
    const Int64 small = lookedAt(50);
    // A count of zero would make the equality below hold trivially, so this shows first that the
    // append does go through the counted walk.
    EXPECT_GT(small, 0);
    EXPECT_EQ(lookedAt(400), small);
  }
}

// ---- Generated content ------------------------------------------------------------------------------------------

struct TContentCase {
  // This name may hold spaces, because it appears in failure messages and is not used to build a
  // test name.
  const char* Name;
  const char16_t* Html;
  const char16_t* Id;
  const char16_t* Before;
};

// Each row gives a page, the id of an element in it and the exact text its ::before box must hold.
// The rows range over strings, attributes, list and named counters, quotes and the keyword none.
class ContentTable : public ::testing::TestWithParam<TContentCase> {};

TEST_P(ContentTable, BeforeBoxCarriesTheBuiltText) {
  const TContentCase& c = GetParam();
  auto doc = Styled(c.Html);
  TElement* e = ById(doc.get(), c.Id);
  // A wrong id in a row stops the test here instead of dereferencing a null pointer in the next
  // line.
  ASSERT_NE(e, nullptr);
  // Both sides are converted to UTF-8 so that a failure prints readable text, the quotation marks
  // included.
  EXPECT_EQ(Utf16ToUtf8(BoxText(e->Before)), Utf16ToUtf8(c.Before)) << c.Name;
}

// Some results follow from counting: start=5 makes the third item 7, value=9 makes the next item
// 10, and a reversed list of three gives its second item 2. With a reset to 4 and two increments
// the named counter reaches 6, written VI. In the nested lists the outer counter stands at 2 and
// the inner at 3, joined as 2.3. A missing attribute or an unknown counter adds an empty piece and
// leaves the rest standing.
INSTANTIATE_TEST_SUITE_P(
    Content, ContentTable,
    ::testing::Values(
        TContentCase{"string and attr", u"<style>p::before{content:\"a\" attr(title)}</style><p id=p title=x>t</p>",
                     u"p", u"ax"},
        TContentCase{"attr of a missing attribute", u"<style>p::before{content:\"a\" attr(title)}</style><p id=p>t</p>",
                     u"p", u"a"},
        TContentCase{"list-item counter from start",
                     u"<style>li::before{content:counter(list-item)}</style><ol start=5><li>a<li>b<li id=c>c</ol>",
                     u"c", u"7"},
        TContentCase{"list-item counter in letters",
                     u"<style>li::before{content:counter(list-item, lower-alpha)}</style><ol><li>a<li id=c>b</ol>",
                     u"c", u"b"},
        TContentCase{"list-item counter after an item value",
                     u"<style>li::before{content:counter(list-item)}</style><ol><li>a<li value=9>b<li id=c>c</ol>",
                     u"c", u"10"},
        TContentCase{"list-item counter in a reversed list",
                     u"<style>li::before{content:counter(list-item)}</style><ol reversed><li>a<li id=c>b<li>c</ol>",
                     u"c", u"2"},
        TContentCase{"a quote opens with a double mark", u"<p>a <q id=q>b</q></p>", u"q", u"\u201C"},
        TContentCase{"a quote inside a quote opens with a single mark", u"<q>a <b><q id=q>b</q></b></q>", u"q",
                     u"\u2018"},
        TContentCase{"list-item with a start that is no number",
                     u"<style>li::before{content:counter(list-item)}</style><ol start=x><li id=c>a</ol>", u"c", u"1"},
        TContentCase{"nested counters",
                     u"<style>ol{counter-reset:item} li{counter-increment:item} li::before{content:counters(item, \".\")}"
                     u"</style><ol><li>a</li><li>b<ol><li>x</li><li>y</li><li id=t>z</li></ol></li></ol>",
                     u"t", u"2.3"},
        TContentCase{"string then nested counters",
                     u"<style>ol{counter-reset:item} li{counter-increment:item} li::before{content:\"s\" "
                     u"counters(item, \".\")}</style><ol><li>a</li><li>b<ol><li>x</li><li>y</li><li id=t>z</li></ol>"
                     u"</li></ol>",
                     u"t", u"s2.3"},
        TContentCase{"a named counter",
                     u"<style>div{counter-reset:n 4} p{counter-increment:n} p::before{content:counter(n, upper-roman)}"
                     u"</style><div><p>a</p><p id=p>b</p></div>",
                     u"p", u"VI"},
        TContentCase{"an unknown counter adds nothing",
                     u"<style>p::before{content:\"[\" counter(nothing) \"]\"}</style><p id=p>a</p>", u"p", u"[]"},
        TContentCase{"page count placeholder", u"<style>p::before{content:counter(pagecount)}</style><p id=p>a</p>",
                     u"p", u"$$|$#"},
        TContentCase{"current page", u"<style>p::before{content:counter(page)}</style><p id=p>a</p>", u"p", u"1"},
        TContentCase{"none empties what came before",
                     u"<style>p::before{content:\"x\" none}</style><p id=p>a</p>", u"p", u""}));

TEST(ElementStylePass, NestedCountersWithALongSeparatorStayWithinAFewKilobytes) {
  // A message's separator repeats once per nesting level: 200 levels of 200 dashes would be 40,000 characters.
  const String dashes(200, u'-');
  // The counter is reset at each div, so every level opens a new instance with the value 0.
  // Unbounded, the innermost box would hold 200 zeros and 199 separators of 200 dashes, which is
  // 40,000 characters.
  String html = u"<style>div{counter-reset:item} div::before{content:counters(item,\"" + dashes + u"\")}</style>";
  for (int i = 0; i < 200; ++i) html += i == 199 ? u"<div id=t>" : u"<div>";
  html += u"x";
  for (int i = 0; i < 200; ++i) html += u"</div>";
  auto doc = Styled(html);
  const String text = BoxText(ById(doc.get(), u"t")->Before);
  // One level takes 201 characters with its separator, so at most 20 levels fit within the bound.
  // The lower bound in the next line makes sure that the first value and its separator are there
  // before substr compares them.
  EXPECT_LE(text.size(), 4096u);
  ASSERT_GE(text.size(), 201u);
  EXPECT_EQ(text.substr(0, 201), u"0" + dashes);  // whole values only, the outermost first
}

TEST(ElementStylePass, AQuoteClosesWithTheMarkMatchingItsOpening) {
  // The closing marks depend on the nesting depth as the opening ones do: double for the outer
  // quote and single for the inner one. Both boxes are checked because the depth has to be back at
  // the outer level once the inner quote has closed.
  auto doc = Styled(u"<q id=outer>a <q id=inner>b</q></q>");
  EXPECT_EQ(BoxText(ById(doc.get(), u"outer")->After), u"\u201D");
  EXPECT_EQ(BoxText(ById(doc.get(), u"inner")->After), u"\u2019");
}

TEST(ElementStylePass, AfterBoxIsBuiltLikeBefore) {
  auto doc = Styled(u"<style>p::after{content:'end'}</style><p id=p>a</p>");
  TElement* p = ById(doc.get(), u"p");
  EXPECT_EQ(Utf16ToUtf8(BoxText(p->After)), "end");
  // A rule for ::after alone must not create the other box, so the slot stays null rather than
  // holding an empty box.
  EXPECT_EQ(p->Before, nullptr);
  TElement* box = AsElement(p->After);
  ASSERT_NE(box, nullptr);
  // The box names the element as its parent and shares its index, yet it is reached through the
  // After slot. Its text is an ordinary text node one level further down.
  EXPECT_EQ(box->Parent(), p);
  EXPECT_EQ(box->Index, p->Index);
  ASSERT_EQ(box->Count(), 1);
  EXPECT_TRUE(AsElement(box->GetNode(0))->IsTextNode());
  EXPECT_EQ(Utf16ToUtf8(box->GetNode(0)->Content()), "end");
}

TEST(ElementStylePass, ABeforeRuleThatStopsMatchingFreesItsBoxAndFlagsRelayout) {
  auto doc = Styled(u"<style>.on::before{content:'x'}</style><p id=p class=on>a</p>");
  TElement* p = ById(doc.get(), u"p");
  ASSERT_NE(p->Before, nullptr);
  // Without the class the rule no longer matches. The flags are then cleared by hand, so that
  // finding them set afterwards proves that the style pass raised them and not the earlier layout
  // state.
  p->RemoveClass(u"on");
  doc->NeedRecalc = false;
  doc->NeedRepaint = false;
  doc->RecalcStyles();
  // The pointer taken from p->Before earlier must not be used after this pass, since the box is
  // gone with its rule.
  EXPECT_EQ(p->Before, nullptr);
  EXPECT_TRUE(doc->NeedRecalc);
  EXPECT_TRUE(doc->NeedRepaint);
}

TEST(ElementStylePass, ABoxWhoseContentEmptiesLetsGoOfItsTextOrPicture) {
  // The two values lead to two kinds of child: plain text becomes a text node, and a data address
  // of an image becomes a picture. Both have to be removed when the attribute turns empty.
  for (const char16_t* value : {u"old", u"data:image/png,x"}) {
    auto doc = Styled(String(u"<style>p::before{content:attr(data-x)}</style><p id=p data-x='") + value + u"'>a</p>");
    TElement* p = ById(doc.get(), u"p");
    ASSERT_NE(p->Before, nullptr);
    ASSERT_EQ(AsElement(p->Before)->Count(), 1);
    p->SetAttribute(u"data-x", u"");
    doc->RecalcStyles();
    // The rule still matches, so the box itself stays and merely loses its child. This differs
    // from a rule that stops matching, which removes the box.
    ASSERT_NE(p->Before, nullptr);
    EXPECT_EQ(AsElement(p->Before)->Count(), 0) << Utf16ToUtf8(value);
  }
}

TEST(ElementStylePass, MarkerRulesGiveAListItemItsMarkerText) {
  auto doc = Styled(u"<style>li::marker{content:counter(list-item) \")\"}</style><ol><li>a<li id=b>b</ol>");
  // The marker text is read from the list item's own content and not from a box slot. The second
  // item gives the counter value 2, followed by the string from the rule.
  EXPECT_EQ(Utf16ToUtf8(ById(doc.get(), u"b")->Content()), "2)");
}

TEST(ElementStylePass, GeneratedContentIsBuiltOnlyInsideTheDocumentPass) {
  auto doc = NewDocument(u"<style>p::before{content:'x'}</style><p id=p>a</p>");
  TElement* p = ById(doc.get(), u"p");
  p->StyleChanged(true);
  // An element restyling itself outside the document's pass gets its box, but no text yet.
  (void)p->TElement::CalcStyle(doc->Styles.get());
  doc->RecalcStyles();
  // The early restyle must not leave the element marked as finished with an empty box: the
  // document's pass still has to fill in the text.
  EXPECT_EQ(Utf16ToUtf8(BoxText(p->Before)), "x");
}

// ---- Flags and change detection ------------------------------------------------------------------------------------

TEST(ElementStylePass, VisibilityFollowsDisplayVisibilityAndTheParent) {
  // The paragraph in the first div has no declaration of its own and is hidden through its parent.
  // The last pair shows that both a parent and its child count as visible when nothing hides them.
  auto doc = Styled(u"<div id=n style='display:none'><p id=c>a</p></div><div id=h style='visibility:hidden'></div>"
                    u"<div id=v><p id=w>a</p></div>");
  EXPECT_FALSE(ById(doc.get(), u"n")->Visible());
  EXPECT_FALSE(ById(doc.get(), u"c")->Visible());
  EXPECT_FALSE(ById(doc.get(), u"h")->Visible());
  EXPECT_TRUE(ById(doc.get(), u"v")->Visible());
  EXPECT_TRUE(ById(doc.get(), u"w")->Visible());
}

TEST(ElementStylePass, FloatsAndPositionedBoxesAreAnnouncedToTheirAncestors) {
  auto doc = Styled(u"<div id=a><div id=b><span id=f style='float:left'>x</span></div></div>"
                    u"<div id=r><p style='position:relative'>y</p></div><div id=q><p>z</p></div>");
  // The float's block container is the nearest container that starts a float context: here the root.
  EXPECT_TRUE(doc->Flags.Contains(efHasFloatElements));
  EXPECT_FALSE(ById(doc.get(), u"b")->Flags.Contains(efHasFloatElements));
  EXPECT_TRUE(ById(doc.get(), u"b")->Flags.Contains(efHasOutOfFlowElements));
  EXPECT_TRUE(ById(doc.get(), u"a")->Flags.Contains(efHasOutOfFlowElements));
  EXPECT_TRUE(ById(doc.get(), u"r")->Flags.Contains(efHasOutOfFlowElements));
  // The control case: its paragraph is neither floated nor positioned, so the flag must not reach
  // this div from its neighbours.
  EXPECT_FALSE(ById(doc.get(), u"q")->Flags.Contains(efHasOutOfFlowElements));
}

TEST(ElementStylePass, BackgroundBorderAndFixedFlagsFollowTheStyle) {
  auto doc = Styled(u"<div id=b style='background-color:red'></div><div id=r style='border:1px solid red'></div>"
                    u"<div id=p style='page-break-before:always'></div><div id=f style='position:fixed'></div>");
  // The border flag covers more than borders: a forced page break sets it too. A background alone
  // does not.
  EXPECT_TRUE(ById(doc.get(), u"b")->Flags.Contains(efHasBackground));
  EXPECT_TRUE(ById(doc.get(), u"r")->Flags.Contains(efHasBorder));
  EXPECT_TRUE(ById(doc.get(), u"p")->Flags.Contains(efHasBorder));
  EXPECT_FALSE(ById(doc.get(), u"b")->Flags.Contains(efHasBorder));
  // The document-wide mark is set here by the box with position:fixed, as none of the four boxes
  // has a background image.
  EXPECT_TRUE(doc->HasFixedAttachment);
}

TEST(ElementStylePass, ADisplayChangeAsksForAWholeLayout) {
  auto doc = Styled(u"<div id=a>x</div>");
  // Both marks may still be set from the first pass, so they are cleared to make sure that the
  // second pass is what sets them.
  doc->NeedRecalc = false;
  doc->FDisplayChanged = false;
  ById(doc.get(), u"a")->SetAttribute(u"style", u"display:inline");
  doc->RecalcStyles();
  EXPECT_TRUE(doc->NeedRecalc);
  EXPECT_TRUE(doc->FDisplayChanged);
}

TEST(ElementStylePass, AnUnchangedDocumentPassReportsNoChange) {
  auto doc = Styled(u"<div id=a style='color:red'>x</div>");
  doc->NeedRecalc = false;
  doc->NeedRepaint = false;
  // Marks the element for restyling although nothing about it changed. The pass computes an equal
  // style, and it is the comparison with the old one that has to keep both flags down.
  ById(doc.get(), u"a")->StyleChanged(true);
  doc->RecalcStyles();
  EXPECT_FALSE(doc->NeedRecalc);
  EXPECT_FALSE(doc->NeedRepaint);
}

TEST(ElementStylePass, ScriptAndStyleElementsShowNothing) {
  auto doc = Styled(u"<style id=s>p{color:red}</style><p id=p>a</p>");
  TElement* s = nullptr;
  // The walk goes by tag name over the whole document and keeps the last match. The page has a
  // single style element, so this is the one.
  for (TElement* e = doc.get(); e; e = e->NextElement())
    if (e->Tag() == u"style") s = e;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Style()->Display(), dsNone);
  // Hiding the style element must not disable its rules: the paragraph is still red, written as
  // opaque alpha followed by red, green and blue.
  EXPECT_EQ(StyleOfId(doc.get(), u"p").TextColor(), 0xFFFF0000u);
}

TEST(ElementStylePass, InlineStylesWithTheSameTextShareOneSheet) {
  auto doc = Styled(u"<p id=a style='color:blue'>a</p><p id=b style='color:blue'>b</p><p id=c style='color:red'>c</p>");
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  ASSERT_NE(a->SelfStyleSheet, nullptr);
  // The pointers are compared, not the contents: equal text has to lead to the very same sheet
  // object, and the different text of the third paragraph to another one.
  EXPECT_EQ(a->SelfStyleSheet, b->SelfStyleSheet);
  EXPECT_NE(a->SelfStyleSheet, ById(doc.get(), u"c")->SelfStyleSheet);
  EXPECT_EQ(StyleOfId(doc.get(), u"b").TextColor(), 0xFF0000FFu);
}

TEST(ElementStylePass, LongStyleTextsGetSheetsOfTheirOwnInsteadOfGrowingTheSharedCache) {
  // The text starts at 10 characters and grows by 16 a step until it passes 1100, which gives
  // 1114. Repeating the same declaration makes it long without changing what it means.
  String style = u"color:red;";
  while (style.size() <= 1100) style += u"margin-left:1px;";
  // The shared cache may hold sheets from earlier tests, so its size is noted before the document
  // is built and compared with the size afterwards.
  const Integer cached = InlineSelfStyles()->SheetCount();
  auto doc = Styled(u"<p id=a style='" + style + u"'>a</p><p id=b style='" + style + u"'>b</p>");
  TElement* a = ById(doc.get(), u"a");
  ASSERT_NE(a->SelfStyleSheet, nullptr);
  EXPECT_NE(a->SelfStyleSheet, ById(doc.get(), u"b")->SelfStyleSheet);
  // The two paragraphs have the same text but separate sheets. The counter of zero and the
  // unchanged cache size show that such a sheet is not held by the shared cache.
  EXPECT_EQ(a->SelfStyleSheet->RefCounter.load(), 0);
  EXPECT_EQ(InlineSelfStyles()->SheetCount(), cached);
  EXPECT_EQ(StyleOfId(doc.get(), u"b").TextColor(), 0xFFFF0000u);
}

TEST(ElementStylePass, TheStyleAttributeWinsOverPresentationalAttributes) {
  auto doc = NewDocument();
  // Set before the markup is parsed, so that the setting is in force when the element and its
  // attributes are read.
  doc->SharedStyles = false;
  doc->SetInnerHTML(u"<div id=d width=10 style='width:20px'></div>");
  doc->RecalcStyles();
  // The attribute asks for 10 and the inline style for 20 pixels, so the number tells which of the
  // two won.
  EXPECT_EQ(StyleOfId(doc.get(), u"d").Width().ToPixels(), 20);
}

TEST(ElementStylePass, AnimatedElementTakesTheCurrentKeyframe) {
  // The paragraph has no color declaration of its own, so red can only come from the first
  // keyframe, which applies at the start of the animation. The two percents are the from and to
  // steps.
  auto doc = Styled(u"<style>@keyframes k{from{color:red} to{color:blue}} #a{animation:k 1s infinite}</style>"
                    u"<p id=a>x</p>");
  // The reference is valid while the element keeps this style object, so it is read before
  // anything could restyle the document.
  TElementStyle& s = StyleOfId(doc.get(), u"a");
  ASSERT_NE(s.Animation, nullptr);
  EXPECT_EQ(s.Animation->Percents.size(), 2u);
  EXPECT_EQ(s.TextColor(), 0xFFFF0000u);
  EXPECT_GE(doc->AnimationCount(), 1);
}

TEST(ElementStylePass, TextFlagsReachTextBelowAndTheTextOfGeneratedBoxes) {
  auto doc = Styled(u"<style>#d::before{content:'b'}</style><div id=d>one<span id=s>two</span></div><p id=p>x</p>");
  TElement* d = ById(doc.get(), u"d");
  ASSERT_NE(d->Before, nullptr);
  d->SetTextFlag(tfInSelection, true, false, true);
  std::vector<TTextElement*> texts;
  // Collects the text nodes in the element's subtree, here "one" and "two". The text of the
  // ::before box is not met on this walk, which is why the count is two and the box's text is
  // fetched separately below.
  for (TElement* e = d; e && (e == d || e->HasAsParent(d)); e = e->NextElement())
    if (TTextElement* t = AsTextElement(e)) texts.push_back(t);
  ASSERT_EQ(texts.size(), 2u);
  for (TTextElement* t : texts) EXPECT_TRUE(t->TextFlags.Contains(tfInSelection));
  TTextElement* boxText = AsTextElement(AsElement(d->Before)->GetNode(0));
  ASSERT_NE(boxText, nullptr);
  EXPECT_TRUE(boxText->TextFlags.Contains(tfInSelection));
  // The paragraph after the div shows that the flag stays inside the subtree it was set on.
  EXPECT_FALSE(AsTextElement(ById(doc.get(), u"p")->GetNode(0))->TextFlags.Contains(tfInSelection));
  // A call that reaches its stop element does nothing there.
  d->SetTextFlag(tfInSelection, false, false, true, d);
  for (TTextElement* t : texts) EXPECT_TRUE(t->TextFlags.Contains(tfInSelection));
  d->SetTextFlag(tfInSelection, false, false, true);
  for (TTextElement* t : texts) EXPECT_FALSE(t->TextFlags.Contains(tfInSelection));
  EXPECT_FALSE(boxText->TextFlags.Contains(tfInSelection));
}

// ---- Hostile input ----------------------------------------------------------------------------------------------

TEST(ElementStylePass, HostileCountersAndContentStayBounded) {
  // Reset and increment both use the largest 32-bit integer, so the first step would already
  // overflow plain addition, and the list's start leaves no room for a second item. The roman form
  // adds a number far beyond the usual range of such numerals.
  String html = u"<style>*{counter-reset:a 2147483647;counter-increment:a 2147483647} "
                u"*::before{content:counters(a,'.') counter(a, upper-roman) attr(x) counter(list-item)}"
                u"</style><ol start=2147483647>";
  // The lists are left open on purpose: each level nests in the one before, so counters() joins an
  // ever longer chain.
  for (int i = 0; i < 200; ++i) html += u"<li x='y'><ol>";
  auto doc = Styled(html);
  // There is no value to compare. The test passes when styling this page ends without a crash or
  // an endless loop.
  SUCCEED();
}

TEST(ElementStylePass, GeneratedTextStopsBetweenWholePiecesAfterAFewKilobytes) {
  // One rule repeats an attribute of 1,000 characters a hundred times: 100,000 characters for every box.
  const String value(1000, u'v');
  // The attribute is repeated as separate pieces rather than one long string, because the limit
  // takes effect between pieces.
  String calls;
  for (int i = 0; i < 100; ++i) calls += u" attr(x)";
  auto doc = Styled(u"<style>#p::before{content:" + calls + u"} #q::before{content:attr(x)}"
                    u" #r::before{content:'data:image/png," + String(5000, u'x') + u"'}</style><p id=p x=" + value +
                    u">a</p><p id=q x=" + String(5000, u'w') + u">b</p><p id=r>c</p>");
  const String text = BoxText(ById(doc.get(), u"p")->Before);
  // Four pieces of 1,000 characters fit and a fifth is not begun. A cut in the middle of a piece
  // would give a size that is not a multiple of 1,000.
  EXPECT_EQ(text.size(), 4000u);
  EXPECT_EQ(text.find_first_not_of(u'v'), String::npos);
  // A first piece stays whole, however long: an attribute, a picture's address.
  EXPECT_EQ(BoxText(ById(doc.get(), u"q")->Before).size(), 5000u);
  TElement* box = AsElement(ById(doc.get(), u"r")->Before);
  ASSERT_NE(box, nullptr);
  // Had the address been cut or treated as plain text, the child would be a text node. Its tag
  // shows that the long address still led to a picture.
  ASSERT_EQ(box->Count(), 1);
  TElement* picture = AsElement(box->GetNode(0));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(Utf16ToUtf8(picture->Tag()), "img");
}

TEST(ElementStylePass, APictureInAGeneratedBoxGetsNoBoxesOfItsOwn) {
  // Every element matches, the generated picture too: its own ::before would hold another picture, and so on.
  auto doc = Styled(u"<style>*::before,*::after{content:'data:image/png,x'}</style><p id=p>a</p>");
  TElement* p = ById(doc.get(), u"p");
  // Both slots are checked in the same way, since the rule names ::before and ::after and either
  // could start the chain.
  for (TStyledHTMLNode* slot : {p->Before, p->After}) {
    TElement* box = AsElement(slot);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->Count(), 1);
    TElement* picture = AsElement(box->GetNode(0));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(Utf16ToUtf8(picture->Tag()), "img");
    EXPECT_EQ(picture->Before, nullptr);
    EXPECT_EQ(picture->After, nullptr);
  }
}


// ---- Containers ----------------------------------------------------------------------------------------------------

// The container as a walk up finds it: the nearest ancestor that is not a plain inline box.
TStyledHTMLNode* WalkedContainer(TElement* E) {
  // An ancestor ends the walk when it has no style yet, when its display is not inline, or when it
  // floats, since a floated box holds its content like a block. With no such ancestor the root
  // stands in, and an element without a root is its own container.
  for (TElement* p = E->Parent(); p; p = p->Parent()) {
    const TBaseElementStyle* s = p->BaseStyle();
    if (!s || s->fDisplay != dsInline || s->Float() != fNone) return p;
  }
  return E->Root() ? AsStyledNode(E->Root()) : E;
}

// Markup builds a page whose size grows with N. It is a plain function pointer, so the lambdas in
// the tables below must not capture anything.
struct TContainerCase {
  const char* Name;
  std::string (*Markup)(int N);
};

// Runs the same page shape at two sizes and compares both the containers found and the number of
// steps taken to find them.
class ContainerTable : public ::testing::TestWithParam<TContainerCase> {};

std::string Times(int N, const std::string& S) {
  std::string out;
  for (int i = 0; i < N; ++i) out += S;
  return out;
}

// Every element's container is the walk's, and the search looks at about as many ancestors per element at 8n as at
// n: deep runs of inline elements once cost the square of their depth.
TEST_P(ContainerTable, ContainersAreFoundInStepsLinearInTheTree) {
  int64_t steps[2] = {};
  // The sizes differ by a factor of 8. Linear work grows about 8 times and passes the bound of 10,
  // which leaves room for fixed costs, while work that grows with the square would rise 64 times.
  for (int k = 0; k < 2; ++k) {
    const int n = k == 0 ? 150 : 1200;
    const String html = Utf8ToUtf16(GetParam().Markup(n));
    // The counter is read before the document is styled, because the containers are looked up
    // during that pass. The difference is taken before the checks below, so they cannot add to it.
    const int64_t before = ContainerSearchSteps();
    auto doc = Styled(html);
    steps[k] = ContainerSearchSteps() - before;
    size_t checked = 0;
    for (TElement* e : testing::InOrder(doc.get())) {
      // The root has no parent and hence no container to compare, and an element that was not
      // styled has not had its container set.
      if (!e->StyleCalculated() || !e->Parent()) continue;
      ASSERT_EQ(e->Container, WalkedContainer(e)) << GetParam().Name << " " << Utf16ToUtf8(e->Tag());
      ++checked;
    }
    // Guards against a page that parses into far fewer elements than intended, in which case the
    // loop would pass without having tested the depth.
    EXPECT_GT(checked, static_cast<size_t>(n)) << GetParam().Name;
  }
  EXPECT_LE(steps[1], 10 * steps[0]) << GetParam().Name << ": " << steps[0] << " then " << steps[1];
}

// The shapes mix long inline runs with things that end the search. Blocks and floats between
// inlines give a near container at each level, and the last shape puts many siblings under one
// deep run, where a search per sibling would repeat the same climb.
const TContainerCase kContainerCases[] = {
    {"nested spans", [](int N) { return "<p>" + Times(N, "<span>") + "x</p>"; }},
    {"unclosed bold italic", [](int N) { return "<p>" + Times(N, "<b><i>x") + "</p>"; }},
    {"blocks between inlines",
     [](int N) { return Times(N, "<span><b><div>d<i>i</i></div>t") + Times(N, "</b></span>"); }},
    {"floats between inlines",
     [](int N) { return Times(N, "<span><em style=\"float:left\"><i>f</i>") + Times(N, "</em></span>"); }},
    {"siblings below a deep run",
     [](int N) { return "<p>" + Times(N / 4, "<span>") + Times(N, "<a>a</a><b>b</b>") + "</p>"; }},
};
// Test names may not hold spaces, so the generator keeps letters and digits alone: "nested spans"
// becomes "nestedspans". The cast to unsigned char is needed because isalnum is undefined for
// negative values.
INSTANTIATE_TEST_SUITE_P(Shapes, ContainerTable, ::testing::ValuesIn(kContainerCases),
                         [](const auto& Info) {
                           std::string name;
                           for (const char* c = Info.param.Name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// ---- Vertical alignment through inline ancestors -------------------------------------------------------------------

// Vertical alignment as a plain walk up finds it: a declared value (past "inherit" declarations), else sub or super
// from the nearest inline ancestor that declares one, up to the first box that is not inline.
TVAlign WalkedVerticalAlign(const TBaseElementStyle* S) {
  // A style that declares the property answers for itself, and a value of inherit passes the
  // question to the parent. If the parent declares nothing, the loop ends and the result is the
  // baseline.
  if (style_lookup::DeclaresIn(S->PropertySet, cspVerticalAlign)) {
    for (const TBaseElementStyle* s = S; s && style_lookup::DeclaresIn(s->PropertySet, cspVerticalAlign); s = s->ParentStyle()) {
      PCSSValue v = s->OwnProp(cspVerticalAlign);
      if (v && v->FirstColor() == CSSInheritValue) continue;
      // The keyword is stored as a number in the value's first colour field. It is checked against
      // the size of the enum before the cast, so a number outside the enum gives the baseline.
      const Cardinal c = v ? v->FirstColor() : 0;
      return c < static_cast<Cardinal>(EnumCount<TVAlign>()) ? static_cast<TVAlign>(c) : vaBaseLine;
    }
    return vaBaseLine;
  }
  // The first inline ancestor with a declaration decides, even when it is neither sub nor super:
  // then the result is the baseline and the search does not go on. An ancestor that declares
  // inherit falls under this as well.
  for (const TBaseElementStyle* s = S->ParentStyle(); s && s->fDisplay == dsInline; s = s->ParentStyle()) {
    if (!style_lookup::DeclaresIn(s->PropertySet, cspVerticalAlign)) continue;
    PCSSValue v = s->OwnProp(cspVerticalAlign);
    const Cardinal c = v ? v->FirstColor() : 0;
    return c == static_cast<Cardinal>(vaSub) || c == static_cast<Cardinal>(vaSuper) ? static_cast<TVAlign>(c)
                                                                                    : vaBaseLine;
  }
  return vaBaseLine;
}

// Every element's vertical alignment is the walk's; returns the elements checked.
size_t ExpectWalkedVerticalAlign(THtDocument* Doc, const char* Name) {
  size_t checked = 0;
  for (TElement* e : testing::InOrder(Doc)) {
    const TBaseElementStyle* s = e->BaseStyle();
    // Elements without a style cannot be asked, and the root is left out so that the count covers
    // elements with a parent.
    if (!s || !e->Parent()) continue;
    EXPECT_EQ(s->VerticalAlign(), WalkedVerticalAlign(s)) << Name << " " << Utf16ToUtf8(e->Tag());
    ++checked;
  }
  return checked;
}

// Reuses the case type of the container test, but the steps counted are those of asking for the
// alignment after styling.
class VerticalAlignTable : public ::testing::TestWithParam<TContainerCase> {};

// Asked of every element, the alignment looks at about as many styles per element at 8n as at n: deep runs of
// inline elements that declare nothing once walked to the top of the run for each of their elements.
TEST_P(VerticalAlignTable, IsTheWalksAndFoundInStepsLinearInTheTree) {
  int64_t steps[2] = {};
  for (int k = 0; k < 2; ++k) {
    const int n = k == 0 ? 150 : 1200;
    auto doc = Styled(Utf8ToUtf16(GetParam().Markup(n)));
    // Unlike in the container test, the counter is read after the document is styled, so that the
    // lookups made by the pass are left out and the loop below is measured on its own.
    const int64_t before = VerticalAlignWalkSteps();
    for (TElement* e : testing::InOrder(doc.get()))
      if (const TBaseElementStyle* s = e->BaseStyle()) (void)s->VerticalAlign();
    // Stored before the comparison with the walk, which asks for the alignment of each element
    // again and would add to the count.
    steps[k] = VerticalAlignWalkSteps() - before;
    EXPECT_GT(ExpectWalkedVerticalAlign(doc.get(), GetParam().Name), static_cast<size_t>(n)) << GetParam().Name;
  }
  EXPECT_LE(steps[1], 10 * steps[0]) << GetParam().Name << ": " << steps[0] << " then " << steps[1];
}

// The shapes differ in where the climb ends: at the paragraph, at a sub or sup around the run, or
// at inline blocks. An element inside an inline block gets the baseline, while the em beside it
// still takes super from the sup.
const TContainerCase kVerticalAlignCases[] = {
    {"nested spans", [](int N) { return "<p>" + Times(N, "<span>") + "x</p>"; }},
    {"nested spans under sub", [](int N) { return "<p><sub>" + Times(N, "<span>") + "x</sub></p>"; }},
    {"unclosed bold italic", [](int N) { return "<p><sup>" + Times(N, "<b><i>x") + "</sup></p>"; }},
    {"inline blocks below a deep run",
     [](int N) {
       return "<p><sup>" + Times(N / 4, "<span>") + Times(N, "<b style=\"display:inline-block\">b<i>i</i></b><em>e</em>") +
              "</sup></p>";
     }},
    {"declared every tenth level",
     [](int N) {
       std::string out = "<p>";
       for (int i = 0; i < N; ++i)
         out += i % 10 == 0 ? (i % 20 == 0 ? "<span style=\"vertical-align:super\">x" : "<span style=\"vertical-align:inherit\">")
                            : "<em>";
       return out + "</p>";
     }},
};
INSTANTIATE_TEST_SUITE_P(Shapes, VerticalAlignTable, ::testing::ValuesIn(kVerticalAlignCases),
                         [](const auto& Info) {
                           std::string name;
                           for (const char* c = Info.param.Name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// What a deep element learnt once does not outlive a change above it: a declaration, a display, a move.
TEST(ElementStylePass, VerticalAlignFollowsChangesAboveADeepRun) {
  // The element mid sits halfway between the sub element and the deepest one, with 40 spans on
  // either side. Changes to it are therefore far from the element whose alignment is asked for.
  auto doc = Styled(u"<p><sub id=top>" + Utf8ToUtf16(Times(40, "<span>")) + u"<b id=mid>" +
                    Utf8ToUtf16(Times(40, "<span>")) + u"<i id=deep>x</i></b></sub></p><p id=other>o</p>");
  // Looks up the element and its style at each call, as a style pointer kept from before a pass
  // might no longer be the current one.
  const auto deep = [&] { return ById(doc.get(), u"deep")->BaseStyle()->VerticalAlign(); };
  EXPECT_EQ(deep(), vaSub);
  ById(doc.get(), u"mid")->SetAttribute(u"style", u"vertical-align:super");
  doc->RecalcStyles();
  EXPECT_EQ(deep(), vaSuper);
  // The new style text replaces the old one, so the super is gone, and the inline block ends the
  // climb before it reaches the sub element. That leaves the baseline.
  ById(doc.get(), u"mid")->SetAttribute(u"style", u"display:inline-block");
  doc->RecalcStyles();
  EXPECT_EQ(deep(), vaBaseLine);
  ById(doc.get(), u"mid")->SetAttribute(u"style", u"");
  doc->RecalcStyles();
  // With the style emptied, mid is an inline box without a declaration again, so the climb passes
  // it and finds sub as at the start.
  EXPECT_EQ(deep(), vaSub);
  // The run moved out of the sub element into a plain paragraph.
  ById(doc.get(), u"other")->Add(ById(doc.get(), u"mid"));
  doc->RecalcStyles();
  EXPECT_EQ(deep(), vaBaseLine);
  // Checks the remaining elements too, since the steps above looked at the deepest one alone and a
  // value kept from before the move could survive elsewhere in the run.
  ExpectWalkedVerticalAlign(doc.get(), "after the changes");
}

}  // namespace
}  // namespace ht
