// Parsing a document: quirks mode from the declarations before the root, the normalised tree (the document is the
// "html" node with a known body, also after the inner and outer HTML setters), the one-parse rule, the sheet's
// quirks rules, @import with each address fetched once, shared style texts and @font-face names.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <memory>
#include <string>

#include "../cost_growth.h"
#include "base/dictionary.h"
#include "canvas/canvas.h"
#include "canvas/testing/test_canvas.h"
#include "css/css_builtin_sheets.h"
#include "css/css_style_sheet.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "layout/element_style.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "document/html_global.h"

namespace ht {
namespace {

std::unique_ptr<THtDocument> Parsed(const String& Html, THtQuirksMode Quirks = qmAuto) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->SetQuirksModeSelector(Quirks);
  doc->Parse(Html, heDefault, 0);
  return doc;
}

std::string BodyPath(THtDocument* Doc) {
  if (!Doc->BodyElement) return "(none)";
  return Doc->BodyElement == Doc ? "." : Utf16ToUtf8(Doc->BodyElement->Path());
}

std::string Children(THtNode* Node) {
  std::string out;
  for (Integer i = 0; i < Node->Count(); ++i) {
    const String& tag = Node->GetNode(i)->Tag();
    if (tag.empty()) continue;
    if (!out.empty()) out += ",";
    out += Utf16ToUtf8(tag);
  }
  return out;
}

struct TNormalCase {
  const char16_t* Html;
  THtQuirksMode Quirks;
  const char* Tag;
  const char* Body;
  bool QuirksMode;
  const char* TopLevel;  // the tagged children of the document
};

TEST(DocumentParse, TreeIsNormalisedToAnHtmlNodeWithAKnownBody) {
  const TNormalCase cases[] = {
      // Plain markup: the document is its own body.
      {u"<p>a</p><p>b</p>", qmAuto, "body", ".", true, "p,p"},
      {u"plain text", qmAuto, "body", ".", true, ""},
      // A lone html element is absorbed: its body stays the body.
      {u"<html lang=en><head><title>T</title></head><body><p>x</p></body></html>", qmAuto, "html", "html/body", true,
       "head,body"},
      // An html element without a body gets one that holds both paragraphs in order; the head stays outside.
      {u"<html><head><title>T</title></head><p>1</p><p>2</p></html>", qmAuto, "html", "html/body", true, "head,body"},
      // A head and two paragraphs at the top level: a body of its own, keeping all children.
      {u"<head><title>T</title></head><p>1</p><p>2</p>", qmAuto, "body", ".", true, "head,p,p"},
      // A head and a body at the top level: the document becomes html.
      {u"<head></head><body><p>x</p></body>", qmAuto, "html", "html/body", true, "head,body"},
      // Doctypes: lower case keeps quirks mode; "DOCTYPE" ends it; the selector decides before the parse.
      {u"<!doctype html><p>x</p>", qmAuto, "body", ".", true, "p"},
      {u"<!DOCTYPE html><p>x</p>", qmAuto, "body", ".", false, "p"},
      {u"<!DOCTYPE html><p>x</p>", qmQuirks, "body", ".", false, "p"},
      {u"<p>x</p>", qmDocType, "body", ".", false, "p"},
      {u"<p>x</p>", qmQuirks, "body", ".", true, "p"},
      // An XHTML doctype keeps names as written; any other lowers them.
      {u"<!DOCTYPE xhtml><Foo>x</Foo>", qmAuto, "body", ".", false, "Foo"},
      {u"<!DOCTYPE html><Foo>x</Foo>", qmAuto, "body", ".", false, "foo"},
      // Nothing at all.
      {u"", qmAuto, "body", ".", true, ""},
  };
  for (const TNormalCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Html));
    auto doc = Parsed(c.Html, c.Quirks);
    EXPECT_EQ(Utf16ToUtf8(doc->Tag()), c.Tag);
    EXPECT_EQ(BodyPath(doc.get()), c.Body);
    EXPECT_EQ(doc->CaseInsensitive(), c.QuirksMode);
    EXPECT_EQ(Children(doc.get()), c.TopLevel);
  }
}

// The tags of the elements below Node in document order, text left out.
std::string Tags(TElement* Node) {
  std::string out;
  for (TElement* e = Node->NextElement(); e && e->HasAsParent(Node); e = e->NextElement()) {
    if (e->Tag().empty()) continue;
    if (!out.empty()) out += ",";
    out += Utf16ToUtf8(e->Tag());
  }
  return out;
}

// Content between the head and the body (and after the body) moves into the body as one run: the cost grows
// with the content, not with its square.
TEST(DocumentParse, ContentBesideTheBodyMovesInLinearTime) {
  auto parse = [](Integer n) {
    String html = u"<!DOCTYPE html><html><head></head>";
    for (Integer i = 0; i < n; ++i) html += u"<p>a</p>";
    html += u"<body><p>b</p></body>";
    for (Integer i = 0; i < n; ++i) html += u"<i>c</i>";
    html += u"</html>";
    auto doc = Parsed(html);
    ASSERT_NE(doc->BodyElement, nullptr);
    EXPECT_EQ(doc->BodyElement->Count(), 2 * n + 1);
  };
  EXPECT_LT(test_cost::GrowthAtFourTimes(parse, 1000), 9.0);
}

struct TWholeDocumentCase {
  const char16_t* Html;
  bool QuirksMode;
  const char* TopLevel;  // the tagged children of the document
  const char* Inside;    // every tagged element below the body, in order
};

TEST(DocumentParse, PrologueAndContentAfterTheBodyKeepOneHtmlDocumentWithOneBody) {
  const TWholeDocumentCase cases[] = {
      // An XHTML file: the XML declaration before the doctype neither hides the doctype nor the html element.
      {u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
       u"\"x.dtd\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>T</title></head><body><p>x</p>"
       u"</body></html>",
       false, "head,body", "p"},
      {u"<?xml version=\"1.0\"?><!-- a --><!DOCTYPE html><html><body><p>x</p></body></html>", false, "body", "p"},
      // A comment before the doctype on a line of its own hides neither the doctype nor the html element.
      {u"<!-- a -->\n<!DOCTYPE html><html><body><p>x</p></body></html>", false, "body", "p"},
      {u"<!-- a -->\r\n  \n<!DOCTYPE html>\n<html><body><p>x</p></body></html>", false, "body", "p"},
      {u"<?xml version=\"1.0\"?>\n<!-- a -->\n<!DOCTYPE html>\n<html><body><p>x</p></body></html>", false, "body",
       "p"},
      // Remarks after the doctype stay where they are and leave the html element alone.
      {u"<!DOCTYPE html>\n<!-- a -->\n<html><body><p>x</p></body></html><!-- b --><?pi c?>", false, "!,body,!,?",
       "p"},
      // Content after the body's or the html element's end tag joins the one body, in order.
      {u"<html><body><p>x</p></body><p>after</p></html>", true, "body", "p,p"},
      {u"<html><body><p>x</p></body></html>\n<p>after</p>", true, "body", "p,p"},
      {u"<html><head></head><body><p>x</p></body><div>a</div>text<b>b</b></html>", true, "head,body", "p,div,b"},
      // Content before the body joins it at the front.
      {u"<p>before</p><body><p>x</p></body>", true, "body", "p,p"},
      {u"<h1>a</h1>b<h2>c</h2><body><p>x</p><p>y</p></body><h3>d</h3>", true, "body", "h1,h2,p,p,h3"},
      // A second body is no body of its own: its content joins the one body where it stands.
      {u"<!DOCTYPE html><html><body><p>x</p></body><body class=b2><p>y</p></body></html>", false, "body", "p,p"},
      {u"<html><body><p>x</p></body><div>a</div><body><h1>y</h1></body><body><h2>z</h2></body></html>", true,
       "body", "p,div,h1,h2"},
  };
  for (const TWholeDocumentCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Html));
    auto doc = Parsed(c.Html);
    EXPECT_EQ(Utf16ToUtf8(doc->Tag()), "html");
    EXPECT_EQ(BodyPath(doc.get()), "html/body");
    EXPECT_EQ(doc->CaseInsensitive(), c.QuirksMode);
    EXPECT_EQ(Children(doc.get()), c.TopLevel);
    ASSERT_NE(doc->BodyElement, nullptr);
    doc->CalcSize(400, 300);  // a body nested in the body would be renamed here
    EXPECT_EQ(Tags(doc->BodyElement), c.Inside);
  }
}

TEST(DocumentParse, TheXmlDeclarationIsKeptWithTheDoctype) {
  auto doc = Parsed(u"<?xml version=\"1.0\"?>\n<!DOCTYPE html>\n<html><body>x</body></html>");
  ASSERT_NE(doc->ProcessingInstructins(), nullptr);
  ASSERT_EQ(doc->ProcessingInstructins()->Count(), 2);
  EXPECT_EQ(Utf16ToUtf8((*doc->ProcessingInstructins())[0]), "<?xml version=\"1.0\"?>");
  EXPECT_EQ(Utf16ToUtf8((*doc->ProcessingInstructins())[1]), "<!DOCTYPE html>");
  EXPECT_EQ(Utf16ToUtf8(doc->InnerText()), "x");
}

TEST(DocumentParse, NewBodyHoldsTheParagraphsInOrder) {
  auto doc = Parsed(u"<html><head><title>T</title></head><p id=a>1</p><p id=b>2</p></html>");
  ASSERT_NE(doc->BodyElement, nullptr);
  EXPECT_EQ(Children(doc->BodyElement), "p,p");
  EXPECT_EQ(Utf16ToUtf8(doc->BodyElement->GetNode(0)->GetAttribute(u"id")), "a");
  EXPECT_EQ(Utf16ToUtf8(doc->BodyElement->GetNode(1)->GetAttribute(u"id")), "b");
  // Every element is numbered in document order.
  Int64 last = -1;
  for (TElement* e = doc.get(); e; e = e->NextElement()) {
    EXPECT_GT(e->Index, last);
    last = e->Index;
  }
}

TEST(DocumentParse, DeclarationsTitleAndAttributesAreKept) {
  auto doc = Parsed(u"<!DOCTYPE html>\n<!x-other>\n<html lang=en><head><title>Chat log</title></head><body>x</body></html>");
  ASSERT_NE(doc->ProcessingInstructins(), nullptr);
  ASSERT_EQ(doc->ProcessingInstructins()->Count(), 2);
  EXPECT_EQ(Utf16ToUtf8((*doc->ProcessingInstructins())[0]), "<!DOCTYPE html>");
  EXPECT_EQ(Utf16ToUtf8((*doc->ProcessingInstructins())[1]), "<!x-other>");
  EXPECT_EQ(Utf16ToUtf8(doc->Title), "Chat log");
  EXPECT_EQ(Utf16ToUtf8(doc->GetAttribute(u"lang")), "en");
  // The body is the body: styled as one, not renamed.
  doc->CalcSize(400, 300);
  EXPECT_EQ(Utf16ToUtf8(doc->BodyElement->Tag()), "body");
}

TEST(DocumentParse, TextAfterADeclarationIsContent) {
  auto doc = Parsed(u"<!DOCTYPE html>hello <b>world</b>");
  EXPECT_EQ(Utf16ToUtf8(doc->InnerText()), "hello world");
}

TEST(DocumentParse, SecondParseRaisesAndKeepsTheTree) {
  auto doc = Parsed(u"<p>one</p>");
  const String before = doc->InnerHTML();
  try {
    doc->Parse(u"<p>two</p>", heDefault, 0);
    ADD_FAILURE() << "no exception";
  } catch (const EHtmlParserException& e) {
    EXPECT_STREQ(e.what(), "THtDOcument.Parse should be called only once");
  }
  EXPECT_EQ(doc->InnerHTML(), before);
  // The node's own parse is the document's.
  EXPECT_THROW(static_cast<THtmlNode*>(doc.get())->Parse(u"<p>three</p>"), EHtmlParserException);
}

TEST(DocumentParse, QuirksSelectorSetAfterParseTurnsQuirksOnAgain) {
  auto doc = Parsed(u"<!DOCTYPE html><p>x</p>", qmQuirks);
  EXPECT_FALSE(doc->FQuirksMode);
  doc->SetQuirksModeSelector(qmQuirks);
  EXPECT_TRUE(doc->FQuirksMode);
  doc->SetQuirksModeSelector(qmAuto);
  EXPECT_TRUE(doc->FQuirksMode);
  doc->SetQuirksModeSelector(qmDocType);
  EXPECT_FALSE(doc->FQuirksMode);
}

TEST(DocumentParse, InnerAndOuterHtmlSettersNormaliseTheTree) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->SetInnerHTML(u"<html><head></head><body><p>x</p></body></html>");
  EXPECT_EQ(Utf16ToUtf8(doc->Tag()), "html");
  EXPECT_EQ(BodyPath(doc.get()), "html/body");

  auto other = Construct<THtDocument>(THtTestCanvas::ClassRef());
  other->SetOuterHTML(u"<html><head></head><p>1</p><p>2</p></html>");
  EXPECT_EQ(Utf16ToUtf8(other->Tag()), "html");
  EXPECT_EQ(BodyPath(other.get()), "html/body");
  EXPECT_EQ(Children(other.get()), "head,body");
  EXPECT_EQ(Children(other->BodyElement), "p,p");
}

struct TSetterCase {
  bool Outer;
  const char16_t* Html;
  const char* TopLevel;  // the tagged children of the document
  const char* Inside;    // every tagged element below the body, in order
  const char* Text;      // the document's inner text
};

TEST(DocumentParse, TheSettersTakeAWholeDocumentAsTheDocument) {
  const TSetterCase cases[] = {
      // A whole document given as the inner HTML is the document, not a nested one inside its body.
      {false, u"<html><body><p>x</p></body></html>", "body", "p", "x"},
      {false, u"<html lang=de><head><title>T</title></head><body><p>x</p></body></html>", "head,body", "p", "x"},
      {false, u"<head></head><body><p>x</p></body>", "head,body", "p", "x"},
      // A fragment keeps the document's tag and gets a body.
      {false, u"<p>a</p><p>b</p>", "body", "p,p", "a\r\nb"},
      // The outer HTML loses nothing after its first element, and the document stays "html" with a body.
      {true, u"<head><title>T</title></head><p>a</p>", "head,body", "p", "a"},
      {true, u"<meta charset=utf-8><link rel=icon href=x><p>a</p>", "meta,link,body", "p", "a"},
      {true, u"<select><option>a</option></select><p>b</p>", "body", "select,option,p", "\r\nb"},
      {true, u"<?php echo 1 ?><?x y?>text<html><body>z</body></html>", "?,?,body", "", "textz"},
      {true, u"<html lang=de><body><p>x</p></body></html>", "body", "p", "x"},
      {true, u"plain", "body", "", "plain"},
  };
  for (const TSetterCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Html));
    auto doc = Parsed(u"<html><head><title>Old</title></head><body><p>old</p></body></html>");
    if (c.Outer)
      doc->SetOuterHTML(c.Html);
    else
      doc->SetInnerHTML(c.Html);
    EXPECT_EQ(Utf16ToUtf8(doc->Tag()), "html");
    EXPECT_EQ(BodyPath(doc.get()), "html/body");
    EXPECT_EQ(Children(doc.get()), c.TopLevel);
    ASSERT_NE(doc->BodyElement, nullptr);
    doc->CalcSize(400, 300);
    EXPECT_EQ(Tags(doc->BodyElement), c.Inside);
    EXPECT_EQ(Utf16ToUtf8(doc->InnerText()), c.Text);
  }
}

// The title is the new text's: one without a title leaves none of the old one.
TEST(DocumentParse, ASecondBodyGivesTheFirstTheAttributesItLacks) {
  auto doc = Parsed(u"<html><body id=one><p>x</p></body><body id=two class=b2><p>y</p></body></html>");
  ASSERT_NE(doc->BodyElement, nullptr);
  EXPECT_EQ(Utf16ToUtf8(doc->BodyElement->GetAttribute(u"id")), "one");
  EXPECT_EQ(Utf16ToUtf8(doc->BodyElement->GetAttribute(u"class")), "b2");
  EXPECT_EQ(Children(doc.get()), "body");
}

// Many bodies with attributes, text, remarks and nested elements, and content between them, merge into the first:
// its own attributes stay, each missing one comes from the first later body that has it, and everything else keeps
// its order.
TEST(DocumentParse, ManyBodiesMergeIntoTheFirstInOrder) {
  String html = u"<html><head><title>T</title></head>";
  for (Integer i = 0; i < 6; ++i) {
    const String n = IntToStr(i);
    html += u"<body class=c" + IntToStr(i % 3) + u" data-" + IntToStr(i % 4) + u"=v" + n + u">t" + n + u"<p id=p" +
            n + u">x<b>" + n + u"</b></p><!--r" + n + u"--></body>";
    if (i % 2 == 1) html += u"<i>" + n + u"</i>between" + n;
  }
  auto doc = Parsed(html + u"</html>");
  ASSERT_NE(doc->BodyElement, nullptr);
  EXPECT_EQ(Children(doc.get()), "head,body");
  EXPECT_EQ(Utf16ToUtf8(doc->BodyElement->OuterHTML()),
            "<body class=\"c0\" data-0=\"v0\" data-1=\"v1\" data-2=\"v2\" data-3=\"v3\">"
            "t0<p id=\"p0\">x<b>0</b></p><!--r0-->t1<p id=\"p1\">x<b>1</b></p><!--r1--><i>1</i>between1"
            "t2<p id=\"p2\">x<b>2</b></p><!--r2-->t3<p id=\"p3\">x<b>3</b></p><!--r3--><i>3</i>between3"
            "t4<p id=\"p4\">x<b>4</b></p><!--r4-->t5<p id=\"p5\">x<b>5</b></p><!--r5--><i>5</i>between5</body>");
}

// Bodies at the top level of a document without an html element: later ones join the first, whatever stands
// between them, and bodies inside other elements stay where they are. The tree, the attributes, the title, the
// rules a body's link colour writes and the classes the document notes are those of building every body and
// merging them afterwards; the numbering ascends through the whole tree in document order.
TEST(DocumentParse, TopLevelBodiesJoinTheFirst) {
  const struct {
    const char16_t* Html;
    const char* Title;
    const char* Inner;     // the document's inner HTML
    Integer LinkRules;     // rules written by link colours
    const char* Classes;   // class names the document must have noted, blank-separated
  } cases[] = {
      {u"<body><p>x</p></body><body><p>y</p></body><body><p>z</p></body>", "",
       "<body><p>x</p><p>y</p><p>z</p></body>", 0, ""},
      // Each attribute the first lacks comes from the first later body that has it.
      {u"<body class=\"a\" bgcolor=\"red\"><p>x</p></body><body class=\"b c\" text=\"blue\" id=\"two\"><p>y</p>"
       u"</body><body dir=\"rtl\" style=\"margin:3px\" id=three><p>z</p></body>",
       "",
       "<body bgcolor=\"red\" class=\"a\" dir=\"rtl\" id=\"two\" style=\"margin:3px\" text=\"blue\"><p>x</p><p>y</p>"
       "<p>z</p></body>",
       0, "a b c"},
      {u"<body>a</body><body/><body class=\"k\"/><body class=\"m\">d</body>", "", "<body class=\"k\">ad</body>", 0,
       "m"},
      {u"<BODY>a</BODY><BODY bgcolor=red>b</BODY>", "", "<body bgcolor=\"red\">ab</body>", 0, ""},
      // A link colour writes its rule when its body is read, and again when the first body takes it over.
      {u"<body>a</body><body link=\"red\"><a href=\"x\">b</a></body><body link=\"blue\">c</body>", "",
       "<body link=\"red\">a<a href=\"x\">b</a>c</body>", 3, ""},
      // What stands between or around them: text joins in place, blanks, remarks and head-level elements stay out.
      {u"<body>a</body>between<body>b</body>", "", "<body>abetweenb</body>", 0, ""},
      {u"x<body>a</body><body>b</body>y", "", "<body>xaby</body>", 0, ""},
      {u"<p>p</p><body>a</body><body>b</body>", "", "<body><p>p</p>ab</body>", 0, ""},
      {u"<body>a</body>\n<body>b</body>\n<!-- c --><body>c</body>\n", "", "<body>abc</body>\n\n<!-- c -->\n", 0, ""},
      {u"<body>a</body><style>p{color:red}</style><body><p>b</p></body><script>var x;</script><body>c</body>", "",
       "<body>a<p>b</p>c</body><style>p{color:red}</style><script>var x;</script>", 0, ""},
      {u"<body>a</body><meta charset=utf-8><link rel=stylesheet href=none.css><body>b</body>", "",
       "<body>ab</body><meta charset=\"utf-8\"/><link href=\"none.css\" rel=\"stylesheet\"/>", 0, ""},
      // The title is the first in document order before the merge.
      {u"<title>T0</title><body>a</body><body><title>T1</title>b</body>", "T0",
       "<body><title>T0</title>a<title>T1</title>b</body>", 0, ""},
      {u"<body>a</body><head><title>H</title></head><body><title>B</title>b</body>", "H",
       "<body>a<title>B</title>b</body><head><title>H</title></head>", 0, ""},
      // An html element before them: the body inside it is the one they join.
      {u"<html><body>a</body></html><body text=\"red\">b</body><body bgcolor=\"blue\">c</body>", "",
       "<body bgcolor=\"blue\" text=\"red\">abc</body>", 0, ""},
      // Names kept as written: another spelling is no body.
      {u"<!DOCTYPE xhtml><body>a</body><BODY>b</BODY><body>c</body>", "", "<body>a<BODY>b</BODY>c</body>", 0, ""},
      // Bodies inside tables, templates and other bodies stay where they are.
      {u"<table><tr><td><body>in cell</body></td></tr></table><body>a</body><body>b</body>", "",
       "<body><table><tbody><tr><td><body>in cell</body></td></tr></tbody></table>ab</body>", 0, ""},
      {u"<body>a<table><body bgcolor=red>t</body></table></body><body>b</body>", "",
       "<body>a<table><body bgcolor=\"red\">t</body><tbody></tbody></table>b</body>", 0, ""},
      {u"<template><body>t</body></template><body>a</body><body>b</body>", "",
       "<body><template><body>t</body></template>ab</body>", 0, ""},
      {u"<body>a<div><body id=n>nested</body></div></body><body>b<body>c</body></body>", "",
       "<body>a<div><body id=\"n\">nested</body></div>b<body>c</body></body>", 0, ""},
      {u"<body><b>bold</body><body>after</body>", "", "<body><b>bold<body>after</body></b></body>", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Html));
    auto doc = Parsed(c.Html);
    EXPECT_EQ(BodyPath(doc.get()), "html/body");
    EXPECT_EQ(Utf16ToUtf8(doc->Title), c.Title);
    EXPECT_EQ(Utf16ToUtf8(doc->InnerHTML()), c.Inner);
    const String sheet = doc->Styles ? doc->Styles->AsString() : String();
    Integer rules = 0;
    for (size_t at = sheet.find(u"a[href]"); at != String::npos; at = sheet.find(u"a[href]", at + 1)) ++rules;
    EXPECT_EQ(rules, c.LinkRules);
    ASSERT_NE(doc->DocumentClasses, nullptr);
    const String classes = Utf8ToUtf16(c.Classes);
    for (size_t from = 0; from < classes.size();) {
      const size_t end = std::min(classes.find(u' ', from), classes.size());
      EXPECT_TRUE(doc->DocumentClasses->Contains(classes.substr(from, end - from))) << c.Classes;
      from = end + 1;
    }
    Int64 last = -1;
    EachInSubtree(doc.get(), [&last](THtNode* n) {
      if (TElement* e = AsElement(n)) {
        EXPECT_GT(e->Index, last) << Utf16ToUtf8(e->Tag());
        last = e->Index;
      }
    });
  }
}

// A body's classes are noted once its content is read: a self-closed body's never are, whether it is the first body
// or a later one the first takes its class from, and however many bodies follow.
TEST(DocumentParse, ASelfClosedBodysClassesStayUnnoted) {
  const struct {
    const char16_t* Html;
    const char* Inner;
    const char16_t* Noted;    // a class the document must have noted, or nil
    const char16_t* Unnoted;  // a class it must not have noted
  } cases[] = {
      {u"<body class='k'/><body>b</body>", "<body class=\"k\">b</body>", nullptr, u"k"},
      {u"<body class='k'/><body>b</body><body>c</body>", "<body class=\"k\">bc</body>", nullptr, u"k"},
      {u"<body>a</body><body class='k'/><body>c</body>", "<body class=\"k\">ac</body>", nullptr, u"k"},
      {u"<body>a</body><body class='k'/><body class=m>c</body><body>d</body>", "<body class=\"k\">acd</body>", u"m",
       u"k"},
      {u"<body class='k m'/><body class=n>b</body>", "<body class=\"k m\">b</body>", u"n", u"m"},
      // A body read to its end notes its classes, also when later bodies carry it on.
      {u"<body class=k>a</body><body>b</body><body class='m'/>", "<body class=\"k\">ab</body>", u"k", u"m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Html));
    auto doc = Parsed(c.Html);
    EXPECT_EQ(Utf16ToUtf8(doc->InnerHTML()), c.Inner);
    ASSERT_NE(doc->DocumentClasses, nullptr);
    if (c.Noted) EXPECT_TRUE(doc->DocumentClasses->Contains(c.Noted));
    EXPECT_FALSE(doc->DocumentClasses->Contains(c.Unnoted));
  }
}

TEST(DocumentParse, TheSettersReplaceTheTitle) {
  const struct {
    bool Outer;
    const char16_t* Html;
    const char* Title;
  } cases[] = {
      {false, u"<p>x</p>", ""},
      {true, u"<p>x</p>", ""},
      {false, u"<html><body><p>x</p></body></html>", ""},
      {true, u"<html><head></head><body><p>x</p></body></html>", ""},
      {false, u"<head><title>New</title></head><body><p>x</p></body>", "New"},
      {true, u"<html><head><title>New</title></head><body><p>x</p></body></html>", "New"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Html));
    auto doc = Parsed(u"<html><head><title>Old</title></head><body><p>old</p></body></html>");
    ASSERT_EQ(Utf16ToUtf8(doc->Title), "Old");
    if (c.Outer)
      doc->SetOuterHTML(c.Html);
    else
      doc->SetInnerHTML(c.Html);
    EXPECT_EQ(Utf16ToUtf8(doc->Title), c.Title);
  }
}

TEST(DocumentParse, TheSettersTakeTheAttributesOfAWholeDocument) {
  for (bool outer : {false, true}) {
    SCOPED_TRACE(outer);
    auto doc = Parsed(u"<html class=old><body><p>old</p></body></html>");
    const String html = u"<html lang=de><body><p>x</p></body></html>";
    if (outer)
      doc->SetOuterHTML(html);
    else
      doc->SetInnerHTML(html);
    EXPECT_EQ(Utf16ToUtf8(doc->GetAttribute(u"lang")), "de");
    // The outer HTML replaces the document's own attributes; the inner HTML only adds the new ones.
    EXPECT_EQ(doc->HasAttribute(u"class"), !outer);
  }
}

TEST(DocumentParse, NoContainerIsLeftOutsideTheTreeByTheInnerHtmlSetters) {
  // The setters build the new children under a scaffolding element that they free again: no container may still
  // name it, also while the style pass is held off (during a paint) and for the document.
  const String html =
      u"<p>a <b>b</b></p>text<br><span>c <i>d</i></span><div><p>e</p></div><table><tr><td>f</td></tr></table>"
      u"<ul><li>g</li></ul><img src=x.png><span style=float:left>h</span><style>p{color:red}</style>"
      u"<span style=position:absolute>i</span><input value=j><select><option>k</option></select>"
      u"</div></div></body><p>l</p>";
  for (int setter = 0; setter < 3; ++setter) {
    SCOPED_TRACE(setter);
    auto doc = Parsed(u"<html><body><div id=d><p>old <b>x</b></p></div></body></html>");
    doc->CalcSize(400, 300);
    TElement* d = AsElement(doc->FindNodebyAttr(u"div", u"id", u"d"));
    ASSERT_NE(d, nullptr);
    if (setter == 0) {
      d->SetInnerHTML(html);
    } else if (setter == 1) {
      doc->Painting = true;
      d->SetInnerHTML(html);
      doc->Painting = false;
    } else {
      doc->SetInnerHTML(html);
    }
    std::set<const void*> tree;
    for (TElement* e = doc.get(); e; e = e->NextElement()) tree.insert(e);
    for (TElement* e = doc.get(); e; e = e->NextElement())
      if (e->Container) EXPECT_TRUE(tree.count(e->Container)) << Utf16ToUtf8(e->Tag()) << " " << Utf16ToUtf8(e->Content());
    doc->CalcSize(400, 300);
  }
}

TEST(DocumentParse, QuirksModeTakesTheQuirksRules) {
  // The quirks sheet drops the top margin of a body's first paragraph.
  auto quirks = Parsed(u"<p id=p>x</p>");
  auto standards = Parsed(u"<!DOCTYPE html><p id=p>x</p>");
  TElement* q = AsElement(quirks->FindNodebyAttr(u"p", u"id", u"p"));
  TElement* s = AsElement(standards->FindNodebyAttr(u"p", u"id", u"p"));
  ASSERT_TRUE(q && s);
  EXPECT_EQ(q->Style()->MarginTopPx(), 0);
  EXPECT_GT(s->Style()->MarginTopPx(), 0);
}

// A host that serves sheets by address and counts the fetches.
struct TSheetHost {
  std::map<std::string, std::u16string> Sheets;
  std::map<std::string, int> Fetched;
  void Attach(THtDocument& Doc) {
    Doc.OnGetUrl = [this](THtDocument*, const String& Url, TElement*) {
      const std::string url = Utf16ToUtf8(Url);
      ++Fetched[url];
      auto it = Sheets.find(url);
      return it == Sheets.end() ? String() : String(it->second);
    };
  }
};

TEST(DocumentParse, EachImportIsFetchedOnceSoCyclesAndSelfImportsEnd) {
  TSheetHost host;
  host.Sheets["self.css"] = u"@import \"self.css\"; p { color: red }";
  host.Sheets["a.css"] = u"@import \"sub/b.css\"; b { color: red }";
  host.Sheets["sub/b.css"] = u"@import \"../a.css\"; @import \"c.css\"; i { color: red }";
  host.Sheets["sub/../a.css"] = u"s { color: red }";
  host.Sheets["sub/c.css"] = u"u { color: red }";
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  host.Attach(*doc);
  doc->Parse(u"<style>@import \"self.css\"; @import \"a.css\"; @import \"a.css\";</style><p>x</p>", heDefault, 0);
  EXPECT_EQ(host.Fetched["self.css"], 1);
  EXPECT_EQ(host.Fetched["a.css"], 1);
  EXPECT_EQ(host.Fetched["sub/b.css"], 1);     // relative to the importing sheet's folder
  EXPECT_EQ(host.Fetched["sub/../a.css"], 1);  // the same sheet by another name: its import is known
  EXPECT_EQ(host.Fetched["sub/c.css"], 1);     // an import of an import is still followed
  EXPECT_EQ(host.Fetched.size(), 5u);
}

TEST(DocumentParse, ImportsStopAfterAFixedNumberOfAddresses) {
  // A host that answers every address with a sheet importing a new one.
  int fetched = 0;
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->OnGetUrl = [&fetched](THtDocument*, const String& Url, TElement*) {
    ++fetched;
    return u"@import \"" + Url + u"x\";";
  };
  doc->Parse(u"<style>@import \"a\";</style><p>x</p>", heDefault, 0);
  EXPECT_EQ(fetched, 64);
}

TEST(DocumentParse, LinkedSheetsAreFetchedOnceEachAndBoundedLikeImports) {
  // A small message linking one large sheet hundreds of times read it every time (seconds and gigabytes).
  std::map<std::u16string, int> fetched;
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->OnGetUrl = [&fetched](THtDocument*, const String& Url, TElement*) {
    ++fetched[Url];
    return String(u"p { color: red }");
  };
  String html;
  for (int i = 0; i < 200; ++i) html += u"<link rel=stylesheet href=s.css>";
  for (int i = 0; i < 100; ++i) html += u"<link rel=stylesheet href=s" + IntToStr(i) + u".css>";
  doc->Parse(html + u"<p>x</p>", heDefault, 0);
  EXPECT_EQ(fetched[u"s.css"], 1);
  int total = 0;
  for (const auto& [url, n] : fetched) total += n;
  EXPECT_EQ(total, 64);
}

struct TImportMediaCase {
  const char16_t* Style;        // the document's style element
  const char16_t* Imported;     // a.css
  TCSSMedia Media;              // the document's medium
  bool Applies;                 // whether a.css's colour reaches the paragraph
};

TEST(DocumentParse, AnImportsMediaListAppliesToItsRules) {
  const TImportMediaCase cases[] = {
      {u"@import \"a.css\";", u"p { color: #010203 }", cmScreen, true},
      {u"@import \"a.css\" print;", u"p { color: #010203 }", cmScreen, false},
      {u"@import \"a.css\" print;", u"p { color: #010203 }", cmPrint, true},
      {u"@import url(a.css) screen;", u"p { color: #010203 }", cmScreen, true},
      {u"@import \"a.css\" all;", u"p { color: #010203 }", cmScreen, true},
      {u"@import \"a.css\" print, screen;", u"p { color: #010203 }", cmScreen, true},
      {u"@import \"a.css\" only screen;", u"p { color: #010203 }", cmScreen, true},
      {u"@import \"a.css\" projection;", u"p { color: #010203 }", cmScreen, false},
      {u"@import \"a.css\" speech-synthesiser;", u"p { color: #010203 }", cmScreen, false},
      // Inside a print-only import, an @media block or an import of its own applies on print alone.
      {u"@import \"a.css\" print;", u"@media screen { p { color: #010203 } }", cmScreen, false},
      {u"@import \"a.css\" print;", u"@media all { p { color: #010203 } }", cmPrint, true},
      {u"@import \"a.css\" print;", u"@import \"b.css\";", cmScreen, false},
      {u"@import \"a.css\" print;", u"@import \"b.css\";", cmPrint, true},
      {u"@import \"a.css\";", u"@import \"b.css\" print;", cmScreen, false},
      {u"@import \"a.css\" screen;", u"@import \"b.css\" print;", cmPrint, false},
  };
  for (const TImportMediaCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Style) + " " + Utf16ToUtf8(c.Imported) + " medium " + std::to_string(c.Media));
    TSheetHost host;
    host.Sheets["a.css"] = c.Imported;
    host.Sheets["b.css"] = u"p { color: #010203 }";
    for (Boolean shared : {true, false}) {
      auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
      doc->SharedStyles = shared;
      doc->Media = c.Media;
      host.Attach(*doc);
      doc->Parse(u"<style>" + String(c.Style) + u"</style><p id=p>x</p>", heDefault, 0);
      TElement* p = AsElement(doc->FindNodebyAttr(u"p", u"id", u"p"));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->Style()->TextColor() == 0xFF010203u, c.Applies) << "shared " << shared;
    }
  }
}

TEST(DocumentParse, ASheetWrittenBackAppliesImportedRulesWhereTheImportDid) {
  TSheetHost host;
  host.Sheets["a.css"] = u"@media screen { #s { color: #010203 } } @media print, tv { #t { color: #010203 } } "
                         u"#p { color: #010203 }";
  const String body = u"<p id=s>s</p><p id=t>t</p><p id=p>p</p>";
  const struct {
    TCSSMedia Media;
    const char* Coloured;  // the ids the imported rules colour
  } cases[] = {{cmScreen, ""}, {cmPrint, "t,p"}, {cmTV, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Media);
    auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    doc->SharedStyles = false;
    doc->Media = c.Media;
    host.Attach(*doc);
    doc->Parse(u"<style>@import \"a.css\" print;</style>" + body, heDefault, 0);
    // Read again without the host: only the rules written out apply.
    auto again = Construct<THtDocument>(THtTestCanvas::ClassRef());
    again->SharedStyles = false;
    again->Media = c.Media;
    again->Parse(u"<style>" + doc->Styles->AsString() + u"</style>" + body, heDefault, 0);
    for (THtDocument* d : {doc.get(), again.get()}) {
      std::string coloured;
      for (const char16_t* id : {u"s", u"t", u"p"}) {
        TElement* e = AsElement(d->FindNodebyAttr(u"p", u"id", id));
        ASSERT_NE(e, nullptr);
        if (e->Style()->TextColor() != 0xFF010203u) continue;
        if (!coloured.empty()) coloured += ",";
        coloured += Utf16ToUtf8(id);
      }
      EXPECT_EQ(coloured, c.Coloured) << (d == doc.get() ? "imported" : "written back");
    }
  }
}

TEST(DocumentParse, ImportInASharedStyleTextReachesTheDocument) {
  TSheetHost host;
  host.Sheets["shared.css"] = u"p { color: #123456 }";
  for (Boolean shared : {true, false}) {
    SCOPED_TRACE(shared);
    host.Fetched.clear();
    auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    doc->SharedStyles = shared;
    host.Attach(*doc);
    doc->Parse(u"<style>@import \"shared.css\"; b { color: red }</style><p id=p>x</p>", heDefault, 0);
    EXPECT_EQ(host.Fetched["shared.css"], 1);
  }
}

TEST(DocumentParse, AnImportWithoutTextAddsNothing) {
  TSheetHost host;
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->SharedStyles = false;
  host.Attach(*doc);
  doc->ParseStyles(u"@import \"missing.css\"; p { color: red }");
  const Integer rules = doc->Styles->SectionCount();
  EXPECT_NO_THROW(doc->Parse(u"<!DOCTYPE html><p>x</p>", heDefault, 0));
  EXPECT_EQ(host.Fetched["missing.css"], 1);
  EXPECT_EQ(doc->Styles->SectionCount(), rules);
}

TEST(DocumentParse, ASharedStyleTextIsParsedOnceForTwoDocuments) {
  const String css = u"p.shared-once { color: #010203 } @media (max-width: 100px) { p { color: blue } }";
  TSelfStyles* cache = DocumentSelfStyles();
  ASSERT_NE(cache, nullptr);
  const Integer before = cache->SheetCount();
  auto first = Construct<THtDocument>(THtTestCanvas::ClassRef());
  auto second = Construct<THtDocument>(THtTestCanvas::ClassRef());
  first->ParseStyles(css);
  second->ParseStyles(css);
  EXPECT_EQ(cache->SheetCount(), before + 1);
  TCSSStyleSheet* cached = nullptr;
  ASSERT_TRUE(cache->FindSS(css, cached));
  // Both documents style by the rules.
  for (THtDocument* doc : {first.get(), second.get()}) {
    doc->Parse(u"<p class=shared-once id=p>x</p>", heDefault, 0);
    TElement* p = AsElement(doc->FindNodebyAttr(u"p", u"id", u"p"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Style()->TextColor(), 0xFF010203u);
  }
}

TEST(DocumentParse, FontFaceFromADataUrlIsSkippedWithoutAFontService) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->Parse(u"<style>@font-face { font-family: Webby; src: url(data:font/ttf;base64,AAAA) }</style><p>x</p>",
             heDefault, 0);
  ASSERT_NE(doc->Styles->CustomFonts, nullptr);
  // Not loaded: the family goes by its own name.
  EXPECT_EQ(Utf16ToUtf8(doc->GetCustomFontName(u"Webby")), "webby");
  EXPECT_EQ(doc->FontCollection->CustomFonts().Count(), 0);
  EXPECT_EQ(Utf16ToUtf8(doc->GetCustomFontName(u"Other")), "Other");
}

}  // namespace
}  // namespace ht
