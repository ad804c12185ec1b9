// HTML merged at the caret on a window-less host: text, inline content and blocks pasted at the caret, a selection
// replaced, an empty document loaded whole; every paste undone gives back the HTML before it. Then the clean-up of
// clipboard HTML and plain text as HTML under the paste options, and the rules that keep pasted markup safe.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/core/editor_history.h"
#include "editor/core/html_analyzer.h"
#include "editor/core/pasted_markup.h"
#include "editor/editor_test_host.h"
#include "markup/node.h"
#include "platform/rtl/strings.h"

namespace ht {
namespace {

std::string Body(TTestEditorHost& H) { return Utf16ToUtf8(H.Doc->Body()->GetInnerHTML()); }

// The caret's element's text and the characters before the caret in it.
std::string CaretText(TTestEditorHost& H) {
  TTextElement* t = H.Current() ? AsTextElement(H.Current()) : nullptr;
  if (!t) return "-";
  return Utf16ToUtf8(t->Text.substr(0, static_cast<size_t>(std::max(H.Caret.CurrentChar - 1, 0)))) + "|";
}

struct TPasteCase {
  const char* Name;
  const char16_t* Html;
  const char16_t* Id;  // the caret at position Pos of this element's first line element
  Integer Pos;
  Integer SelStart, SelEnd;  // absolute selection ends; 0, 0 for none
  const char16_t* Pasted;
  Cardinal Options;  // options added to the defaults
  const char* Expected;
  const char* Caret;  // the caret's run up to the caret, then "|"; nullptr: not checked
};

Cardinal Opt(THtEditorOption O) { return 1u << static_cast<unsigned>(O); }

void RunPasteCases(const std::vector<TPasteCase>& Cases) {
  for (const TPasteCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TTestEditorHost h(c.Html);
    h.fEditorOptions = THtEditorOptions::FromRaw(h.fEditorOptions.Raw() | c.Options);
    const std::string before = Body(h);
    ASSERT_TRUE(h.PlaceAt(c.Id, c.Pos, c.SelStart, c.SelEnd));
    const Integer undoBefore = h.History->Count();
    TElement* first = h.AddHTMLAtCursor(c.Pasted);
    EXPECT_EQ(Body(h), c.Expected);
    EXPECT_NE(first, nullptr);
    if (c.Caret) EXPECT_EQ(CaretText(h), c.Caret);
    EXPECT_TRUE(h.Modified);
    EXPECT_EQ(h.History->Count(), undoBefore + (c.SelEnd > 0 ? 2 : 1)) << "one step, and one for a replaced selection";
    h.Undo();
    if (c.SelEnd > 0) h.Undo();
    EXPECT_EQ(Body(h), before) << "undo gives the HTML before back";
  }
}

TEST(EditorPaste, HtmlAtTheCaret) {
  RunPasteCases({
      {"plain text into a run", u"<p id=a>abcd</p>", u"a", 3, 0, 0, u"XY", 0, "<p id=\"a\">abXYcd</p>", "abXY|"},
      {"text with entities stays text", u"<p id=a>ab</p>", u"a", 2, 0, 0, u"&lt;b&gt;", 0,
       "<p id=\"a\">a&lt;b&gt;b</p>", "a<b>|"},
      {"inline markup", u"<p id=a>abcd</p>", u"a", 3, 0, 0, u"<b>X</b>", 0, "<p id=\"a\">ab<b>X</b>cd</p>", "X|"},
      {"formatting the caret has is dropped", u"<p id=a><b id=b>abcd</b></p>", u"b", 3, 0, 0, u"<b>X</b> <i>Y</i>", 0,
       "<p id=\"a\"><b id=\"b\">abX <i>Y</i>cd</b></p>", "Y|"},
      {"one paragraph mid-paragraph", u"<p id=a>aabb</p>", u"a", 3, 0, 0, u"<p>XX</p>", 0,
       "<p id=\"a\">aaXX</p><p id=\"a\">bb</p>", "|"},
      {"two paragraphs mid-paragraph", u"<p id=a>aabb</p>", u"a", 3, 0, 0, u"<p>XX</p><p>YY</p>", 0,
       "<p id=\"a\">aaXX</p><p>YY</p><p id=\"a\">bb</p>", "|"},
      {"a table between the halves", u"<p id=a>aabb</p>", u"a", 3, 0, 0, u"<table><tr><td>T</td></tr></table>", 0,
       "<p id=\"a\">aa</p><table><tbody><tr><td>T</td></tr></tbody></table><p id=\"a\">bb</p>", "T|"},
      {"a selection replaced", u"<p id=a>abcdef</p>", u"a", 1, 2, 5, u"<i>X</i>", 0, "<p id=\"a\">a<i>X</i>ef</p>",
       "X|"},
      {"list items into a paragraph become a list", u"<p id=a>ab</p>", u"a", 3, 0, 0, u"<li>1</li><li>2</li>", 0,
       "<p id=\"a\">ab</p><ul><li>1</li><li>2</li></ul>", "ab|"},
      {"no block join when asked", u"<p id=a>aabb</p>", u"a", 3, 0, 0, u"<p>XX</p>", Opt(eoDisableBlockJoinOnPaste),
       "<p id=\"a\">aa</p><p>XX</p><p id=\"a\">bb</p>", "XX|"},
      {"a block and an svg group into preformatted text", u"<pre id=a>pq</pre>", u"a", 2, 0, 0,
       u"<div>a</div><g>b", 0, "<pre id=\"a\">p<div>a</div><g>b</g>q</pre>", nullptr},
  });
}

TEST(EditorPaste, EmptyDocumentIsLoadedWhole) {
  TTestEditorHost h(u"");
  TElement* r = h.AddHTMLAtCursor(u"<p>one</p><script>x()</script><p onclick=\"y()\">two</p>");
  EXPECT_EQ(r, h.Doc->Body());
  EXPECT_EQ(Body(h), "<p>one</p><p>two</p>");
  EXPECT_EQ(h.History->Count(), 1);
  h.Undo();
  EXPECT_EQ(Body(h), "");
}

TEST(EditorPaste, NothingToInsert) {
  TTestEditorHost h(u"<p id=a>ab</p>");
  (void)h.CarettoElement(h.ById(u"a")->NextLineElement(), 2, true, false);
  EXPECT_EQ(h.AddHTMLAtCursor(u""), nullptr);
  EXPECT_EQ(h.AddHTMLAtCursor(u"<script>alert(1)</script>"), nullptr);
  EXPECT_EQ(Body(h), "<p id=\"a\">ab</p>");
  EXPECT_EQ(h.History->Count(), 0);
}

TEST(EditorPaste, NoDocumentRaises) {
  TTestEditorHost h(u"<p>a</p>");
  std::unique_ptr<THtDocument> gone = std::move(h.Doc);
  h.ForgetAllElements();
  try {
    (void)h.AddHTMLAtCursor(u"x");
    FAIL() << "no exception";
  } catch (const EHtmlEditorException& e) {
    EXPECT_EQ(Utf16ToUtf8(e.Message()), "Document is not created");
  }
  h.Doc = std::move(gone);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

TEST(EditorPaste, PlainTextUnderTheOptions) {
  const Cardinal para = Opt(eoPasteTextAsPara), blocks = Opt(eoPasteTextBlockAsPara);
  const struct {
    const char16_t* Text;
    Cardinal Options;
    const char* Expected;
  } cases[] = {
      {u"a\r\nb", 0, "a<br/>b"},
      {u"a\nb\n", 0, "a<br/>b"},  // this desktop's LF, and the trailing break dropped
      {u"a\rb", 0, "a<br/>b"},    // a lone CR
      {u"a\r\nb", para, "<p>a</p><p>b</p>"},
      {u"a\r\nb", blocks, "a<br/>b"},
      {u"a\r\n\r\nb", blocks, "<p>a</p><p>b</p>"},
      {u"a\r\n \r\n\t\r\nb\r\nc", blocks, "<p>a</p><p>b<br/>c</p>"},
      {u"a\r\n\r\nb\r\nc", blocks | para, "<p>a</p><p>b</p><p>c</p>"},
      {u"a    b", 0, "a&nbsp; &nbsp; b"},
      {u"a   b", 0, "a&nbsp;  b"},
      {u"one", para, "one"},
  };
  for (const auto& c : cases) {
    String t = c.Text;
    THtEditorCore::PlainTextToHTML(t, THtEditorOptions::FromRaw(c.Options));
    EXPECT_EQ(Utf16ToUtf8(t), c.Expected) << Utf16ToUtf8(c.Text) << " options " << c.Options;
  }
}

// A host whose picture fetches answer from a table and count what was asked.
class TPasteHost : public TTestEditorHost {
 public:
  using TTestEditorHost::TTestEditorHost;
  THtBytes FetchPastedImage(const String& Url) override {
    Fetched.push_back(Utf16ToUtf8(Url));
    return Url.find(u"missing") == String::npos ? THtBytes{'G', 'I', 'F'} : THtBytes();
  }
  void DoPrepareClipboardText(String& HTML) override { HTML += Appended; }
  std::vector<std::string> Fetched;
  String Appended;
};

std::string Cleaned(TPasteHost& H, const String& Html, Cardinal Options = 0) {
  H.fEditorOptions = THtEditorOptions::FromRaw(Options);
  String s = Html;
  H.CleanClipboardHTML(s);
  return Utf16ToUtf8(s);
}

String ClipboardText(const String& Fragment, const String& Source, const String& Before = u"") {
  return u"Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:000000\r\nEndFragment:000000\r\nSourceURL:" +
         Source + u"\r\n" + Before + u"<!--StartFragment-->\r\n" + Fragment + u"\r\n<!--EndFragment-->";
}

TEST(EditorPaste, CleanClipboardHtml) {
  TPasteHost h(u"<p>x</p>");
  // The fragment between its markers, one CR LF off each end.
  EXPECT_EQ(Cleaned(h, ClipboardText(u"<b>a</b>", u"")), "<b>a</b>");
  // Relative pictures rebased on an http(s) source folder, as URLs.
  EXPECT_EQ(Cleaned(h, ClipboardText(u"<img src=\"i/a.png\"> <img src=\"/r.png\">", u"https://ex.org/dir/page.html")),
            "<img src=\"https://ex.org/dir/i/a.png\"/> <img src=\"https://ex.org/r.png\"/>");
  // A file source rebases nothing.
  EXPECT_EQ(Cleaned(h, ClipboardText(u"<img src=\"a.png\">", u"file:///home/u/page.html")), "<img src=\"a.png\">");
  // Embedded: pictures fetched from http(s) addresses (relative ones joined to an http(s) source) become data URLs;
  // local files and paths are never asked for.
  EXPECT_EQ(Cleaned(h, ClipboardText(u"<img src=\"a.png\"><img src=\"/home/u/b.png\"><img src=\"file:///c.png\">", u""),
                    Opt(eoEmbedPastedImages)),
            "<img src=\"a.png\"/><img src=\"/home/u/b.png\"/><img src=\"file:///c.png\"/>");
  EXPECT_TRUE(h.Fetched.empty());
  EXPECT_EQ(
      Cleaned(h,
              ClipboardText(u"<img src=\"a.png\"><img src=\"/b.png\"><img src=\"file:///c.png\">", u"http://ex.org/p/"),
              Opt(eoEmbedPastedImages)),
      "<img src=\"data:image/bitmap;base64,R0lG\"/><img src=\"data:image/bitmap;base64,R0lG\"/>"
      "<img src=\"file:///c.png\"/>");
  EXPECT_EQ(h.Fetched, (std::vector<std::string>{"http://ex.org/p/a.png", "http://ex.org/b.png"}));
  // A picture that cannot be fetched keeps its address.
  EXPECT_EQ(Cleaned(h, ClipboardText(u"<img src=\"http://ex.org/missing.png\">", u""), Opt(eoEmbedPastedImages)),
            "<img src=\"http://ex.org/missing.png\"/>");
  // Table rows in the source's own table tag, else a collapsed table.
  EXPECT_EQ(Cleaned(h, ClipboardText(u"<tr><td>1</td></tr>", u"", u"<html><table border=\"1\" class=t><tbody>")),
            "<table border=\"1\" class=t><tr><td>1</td></tr></table>");
  EXPECT_EQ(Cleaned(h, ClipboardText(u"<tr><td>1</td></tr>", u"")),
            "<table style=\"border-collapse: collapse\"><tr><td>1</td></tr></table>");
  // Cleared formatting: a span with a class only gives its bare text.
  EXPECT_EQ(Cleaned(h, ClipboardText(u"<span class=\"x\">a</span><b style=\"color:red\">b</b>", u""),
                    Opt(eoClearPastedFormatting)),
            "a<b>b</b>");
  // The host's last look.
  h.Appended = u"!";
  EXPECT_EQ(Cleaned(h, u"<i>a</i>"), "<i>a</i>!");
}

TEST(EditorPaste, EmbeddedStylesJoinTheDocument) {
  // The pasted rules are written with the document (what a sent message carries), joined to a style element there
  // or in one of their own, their unsafe addresses gone.
  for (const char16_t* doc : {u"<html><head></head><body><p id=a>x</p></body></html>",
                              u"<html><head><style>i { color: blue }</style></head><body><p id=a>x</p></body></html>"}) {
    TPasteHost h(doc);
    (void)Cleaned(h, u"<style>p { color: red } .x { background: url(file:///etc/a.png) }</style><p>y</p>",
                  Opt(eoEmbedPastedStyles));
    const std::string written = Utf16ToUtf8(h.Doc->GetOuterHTML());
    EXPECT_NE(written.find("p { color: red }"), std::string::npos) << written;
    EXPECT_EQ(written.find("file:"), std::string::npos) << written;
    if (Utf16ToUtf8(doc).find("blue") != std::string::npos)
      EXPECT_NE(written.find("color: blue"), std::string::npos) << written;
  }
}

TEST(EditorPaste, EmbeddedStylesNeverBecomeMarkup) {
  // Style text is CSS: markup in it never becomes elements of the document, and text that would end the style
  // element where it is written is not embedded.
  for (const char16_t* pasted : {u"<style>a{}<img src=x onerror=alert(1)></style><p>y</p>",
                                 u"<style>a{}</style ><script>alert(1)</script><p>y</p>",
                                 u"<style>a{}</STYLE\t><img src=x onerror=alert(1)></style>"}) {
    SCOPED_TRACE(Utf16ToUtf8(pasted));
    TPasteHost h(u"<html><head></head><body><p id=a>x</p></body></html>");
    (void)Cleaned(h, pasted, Opt(eoEmbedPastedStyles));
    for (TElement* e = h.Doc.get(); e; e = e->NextElement())
      EXPECT_TRUE(e->Tag() != u"img" && e->Tag() != u"script") << Utf16ToUtf8(e->Tag());
    // Read back, the written document holds no such element either.
    std::unique_ptr<THtmlNode> back = THtmlNode::CreateTagged(String());
    back->Parse(h.Doc->GetOuterHTML());
    std::vector<THtNode*> todo{back.get()};
    while (!todo.empty()) {
      THtNode* n = todo.back();
      todo.pop_back();
      EXPECT_TRUE(n->Tag() != u"img" && n->Tag() != u"script") << Utf16ToUtf8(h.Doc->GetOuterHTML());
      for (Integer i = 0; i < n->Count(); ++i) todo.push_back(n->GetNode(i));
    }
  }
}

// Pasted markup made safe, through AddHTMLAtCursor (into a paragraph and into an empty document).
TEST(EditorPaste, PastedMarkupIsMadeSafe) {
  const struct {
    const char16_t* Pasted;
    const char* Expected;
  } cases[] = {
      {u"<b>a</b><script>alert(1)</script>", "<b>a</b>"},
      {u"<img src=\"http://x/a.png\" onerror=\"alert(1)\">", "<img src=\"http://x/a.png\"/>"},
      {u"<a href=\"javascript:alert(1)\">a</a>", "<a>a</a>"},
      {u"<a href=\"JaVa&#09;script:alert(1)\">a</a>", "<a>a</a>"},
      {u"<a href=\"https://x/\" title=t>a</a>", "<a href=\"https://x/\" title=\"t\">a</a>"},
      {u"<img src=\"file:///etc/passwd\"><img src=\"/home/u/a.png\"><img src=\"a.png\">", "<img/><img/><img/>"},
      {u"<img src=\"data:image/png;base64,AAAA\"><img src=\"data:image/svg+xml,<svg/>\">",
       "<img src=\"data:image/png;base64,AAAA\"/><img/>"},
      {u"<img src=\"_resource/X62976\">", "<img src=\"_resource/X62976\"/>"},
      {u"<span style=\"background:url(vbscript:x)\">a</span>", "<span style=\"background:none\">a</span>"},
      {u"<span style=\"background:url('http://x/a.png');color:red\">a</span>",
       "<span style=\"background:url('http://x/a.png');color:red\">a</span>"},
      {u"<span style=\"background:u\\72l(file:///a)\">a</span>", "<span>a</span>"},
      {u"<i>a</i><iframe src=\"http://x\">b</iframe><object data=x></object><embed src=x><meta http-equiv=refresh>"
       u"<link rel=stylesheet href=x><base href=\"file:///\">",
       "<i>a</i>"},
      {u"<a href=\"#top\" onclick=\"x()\" ONMOUSEOVER=\"y()\">a</a>", "<a href=\"#top\">a</a>"},
      {u"<a href=\"mailto:a@b.c\">m</a>", "<a href=\"mailto:a@b.c\">m</a>"},
      {u"<img srcset=\"http://x/a.png 1x, file:///b.png 2x\">", "<img/>"},
      // Names other readers cut at "/": read as a script, a frame and an event attribute there.
      {u"<script/x>alert(1)</script/x><iframe/x src=\"http://x/\">f</iframe/x><i>k</i>", "<i>k</i>"},
      {u"<b x\vonclick=\"alert(1)\">k</b>", "<b>k</b>"},
      // A comment in an element other readers take as text would end that element early there.
      {u"<textarea><!--</textarea><img src=x onerror=alert(1)>--></textarea>", "<textarea></textarea>"},
      // A named image source names a picture, never a path out of it.
      {u"<img src=\"_shellx/../a.png\"><img src=\"_resource/..\\a.png\"><img src=\"_shellsmallicons/a.pdf\">",
       "<img/><img/><img src=\"_shellsmallicons/a.pdf\"/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Pasted));
    TTestEditorHost h(u"<p id=a>xy</p>");
    (void)h.CarettoElement(h.ById(u"a")->NextLineElement(), 2, true, false);
    (void)h.AddHTMLAtCursor(c.Pasted);
    EXPECT_EQ(Body(h), "<p id=\"a\">x" + std::string(c.Expected) + "y</p>");
    TTestEditorHost empty(u"");
    (void)empty.AddHTMLAtCursor(c.Pasted);
    EXPECT_EQ(Body(empty), c.Expected);
  }
}

// A formula pasted through AddHTMLAtCursor stays one math element with all its MathML and the attributes that are
// safe; event attributes and script addresses inside it go (into a paragraph and into an empty document).
TEST(EditorPaste, AFormulaKeepsItsMathMLWhole) {
  const struct {
    const char16_t* Pasted;
    const char* Expected;
  } cases[] = {
      {u"<math display=\"block\"><mfrac linethickness=\"0\"><mi mathvariant=\"bold\">a</mi><msqrt><mn>2</mn>"
       u"</msqrt></mfrac><mo stretchy=\"false\">&#8721;</mo></math>",
       "<math display=\"block\"><mfrac linethickness=\"0\"><mi mathvariant=\"bold\">a</mi><msqrt><mn>2</mn></msqrt>"
       "</mfrac><mo stretchy=\"false\">&Sum;</mo></math>"},
      {u"<math><mtable columnalign=\"left\"><mtr><mtd><msubsup><mi>x</mi><mn>1</mn><mn>2</mn></msubsup></mtd>"
       u"<mtd><mover accent=\"true\"><mi>v</mi><mo>&rarr;</mo></mover></mtd></mtr></mtable><mspace width=\"1em\"/>"
       u"<mmultiscripts><mi>Y</mi><none/><mi>b</mi><mprescripts/><mi>c</mi><none/></mmultiscripts>"
       u"<mfenced open=\"[\" close=\"]\"><mtext>t</mtext></mfenced></math>",
       "<math><mtable columnalign=\"left\"><mtr><mtd><msubsup><mi>x</mi><mn>1</mn><mn>2</mn></msubsup></mtd><mtd>"
       "<mover accent=\"true\"><mi>v</mi><mo>&rarr;</mo></mover></mtd></mtr></mtable><mspace width=\"1em\"></mspace>"
       "<mmultiscripts><mi>Y</mi><none></none><mi>b</mi><mprescripts></mprescripts><mi>c</mi><none></none>"
       "</mmultiscripts><mfenced close=\"]\" open=\"[\"><mtext>t</mtext></mfenced></math>"},
      {u"<math onclick=\"x()\"><mi onmouseover=\"y()\" mathcolor=\"red\">a</mi><mtext href=\"javascript:z()\">b"
       u"</mtext><mrow><mi>c</mi></mrow></math>",
       "<math><mi mathcolor=\"red\">a</mi><mtext>b</mtext><mrow><mi>c</mi></mrow></math>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Pasted));
    TTestEditorHost h(u"<p id=a>xy</p>");
    (void)h.CarettoElement(h.ById(u"a")->NextLineElement(), 2, true, false);
    (void)h.AddHTMLAtCursor(c.Pasted);
    EXPECT_EQ(Body(h), "<p id=\"a\">x" + std::string(c.Expected) + "y</p>");
    TTestEditorHost empty(u"");
    (void)empty.AddHTMLAtCursor(c.Pasted);
    EXPECT_EQ(Body(empty), c.Expected);
  }
}


// Long fragments: whatever the clean-up removes or unwraps many times over, it removes and unwraps at n and at 8n
// alike, the nodes and attributes that stay in their order (the clean-up works on such lists in one pass each).
TEST(EditorPaste, LongFragmentsAreCleanedAndUnwrappedInOrder) {
  for (const int n : {50, 400}) {
    SCOPED_TRACE(n);
    const auto repeat = [n](const String& Piece) {
      String out;
      for (int i = 0; i < n; ++i) out += Piece + IntToStr(i);
      return out;
    };
    // Removed siblings (comments, scripts, frames) between kept ones, at the top and inside an element.
    const String dirty = repeat(u"<i>k</i><!--c--><script>x()</script><iframe src=x></iframe>t");
    const String clean = repeat(u"<i>k</i>t");
    EXPECT_EQ(Utf16ToUtf8(SafePastedHTML(dirty + u"<b>" + dirty + u"</b>")),
              Utf16ToUtf8(clean + u"<b>" + clean + u"</b>"));
    // Event attributes dropped between kept ones: the same element as one written without them.
    String withEvents, without;
    for (int i = 0; i < n; ++i) {
      const String k = IntToStr(i);
      withEvents += u" data-a" + k + u"=\"v" + k + u"\" onclick" + k + u"=\"x()\" src" + k + u"=\"file:///x\"";
      without += u" data-a" + k + u"=\"v" + k + u"\" src" + k + u"=\"file:///x\"";
    }
    const String safe = SafePastedHTML(u"<span" + withEvents + u">x</span>");
    EXPECT_EQ(Utf16ToUtf8(safe), Utf16ToUtf8(SafePastedHTML(u"<span" + without + u">x</span>")));
    EXPECT_EQ(safe.find(u"onclick"), String::npos);
    // A single table becomes the analyzer's root, its rows in order.
    const String rows = repeat(u"<tr><td>c</td></tr><tr>r");
    std::unique_ptr<THtmlNode> parsed = THtmlNode::CreateTagged(String());
    parsed->Parse(u"<table>" + rows + u"</table>");
    const THtmlAnalyzer table(u"<table>" + rows + u"</table>", true);
    EXPECT_EQ(Utf16ToUtf8(table.Root()->Tag()), "table");
    EXPECT_EQ(Utf16ToUtf8(table.Root()->GetInnerHTML()), Utf16ToUtf8(parsed->GetNode(0)->GetInnerHTML()));
    // Runs of top-level list items gather into lists, the blank text between them with them.
    String blankSeparated, adjacent;
    for (int i = 0; i < n; ++i) {
      blankSeparated += u"<li>a" + IntToStr(i) + u"</li> ";
      adjacent += u"<li>b" + IntToStr(i) + u"</li>";
    }
    THtmlAnalyzer items(u"x" + blankSeparated + u"<p>q</p>" + adjacent, true);
    items.CheckListItems();
    EXPECT_EQ(Utf16ToUtf8(items.Root()->GetInnerHTML()),
              Utf16ToUtf8(u"x<ul>" + blankSeparated + u"</ul><p>q</p><ul>" + adjacent + u"</ul>"));
    // Formatting the caret already has is unwrapped in place, between siblings before and after it.
    std::unique_ptr<THtmlNode> caretTree = THtmlNode::CreateTagged(String());
    caretTree->Parse(u"<b><span>e</span></b>");
    THtmlAnalyzer inherited(repeat(u"a") + u"<b>" + clean + u"</b>" + repeat(u"<u>z</u>"), true);
    inherited.RemoveInheritedFormatting(caretTree->GetNode(0)->GetNode(0));
    EXPECT_EQ(Utf16ToUtf8(inherited.Root()->GetInnerHTML()), Utf16ToUtf8(repeat(u"a") + clean + repeat(u"<u>z</u>")));
  }
}

}  // namespace
}  // namespace ht
