// Tracked deletion over every range of a few documents whose structure makes the deletion step into and out of
// things (tables in tables, lists, row spans, markers in markers): what the selection held is marked, nothing else
// is, what an insertion held goes, and one undo gives the HTML back exactly.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "editor/core/editor_history.h"
#include "editor/editor_test_host.h"
#include "elements/tables/table_elements.h"

namespace ht {
namespace {

class TTrackingHost : public TTestEditorHost {
 public:
  explicit TTrackingHost(const String& Html) : TTestEditorHost(Html) {
    fTrackChanges = true;
    fAuthor = u"Ann";
  }
  TDateTime ChangeTime() const override { return 46000.5; }
};

std::string Body(TTestEditorHost& H) { return Utf16ToUtf8(H.Doc->Body()->GetInnerHTML()); }

Boolean InClass(TElement* E, const char16_t* Class) {
  for (; E; E = E->Parent())
    if (E->HasClass(Class)) return true;
  return false;
}

Boolean Shows(Char C) { return C > u' ' && C != 0xA0; }

// The document's visible characters in order, each followed by "-" when it lies in a deletion and "+" when it does
// not. Before the deletion (Expect), a selected character gets "-" too, and one selected inside an insertion is left
// out: it goes for real. Blanks and placeholders are left out: they separate and hold places.
std::string Marks(TTestEditorHost& H, Boolean Expect) {
  std::u16string out;
  for (TElement* e = H.Doc->Body(); e; e = e->NextElement()) {
    TTextElement* t = e->IsLineBreak() ? nullptr : AsTextElement(e);
    if (!t) continue;
    if (Expect) t->GetSelectionRange();
    const Boolean selectedRun = Expect && t->TextFlags.Contains(tfInSelection);
    const Boolean whole = selectedRun && H.Selection()->FullSelected(t);
    for (Integer i = 1; i <= static_cast<Integer>(t->Text.size()); ++i) {
      const Char c = t->Text[static_cast<size_t>(i - 1)];
      // A deletion inside an insertion may stay or go with it: either way it is no text of the document.
      if (!Shows(c) || (InClass(t, u"_deleted") && InClass(t, u"_added"))) continue;
      const Boolean selected = selectedRun && (whole || (i >= t->SelStart && i <= t->SelEnd));
      if (selected && InClass(t, u"_added") && !InClass(t, u"_deleted")) continue;
      out += c;
      out += selected || InClass(t, u"_deleted") ? u'-' : u'+';
    }
  }
  return Utf16ToUtf8(out);
}

TEST(EditorTrackRanges, EveryDeletedRangeIsMarkedExactlyAndUndoneExactly) {
  const char16_t* docs[] = {
      u"<p>ab</p><table><tr><td><table><tr><td>c</td></tr></table>d</td></tr></table><p>e</p>",
      u"<table><tr><td>a</td><td><table><tr><td>b</td><td>c</td></tr><tr><td>d</td><td>e</td></tr></table>f</td>"
      u"</tr></table><p>g</p>",
      u"<p>ab</p><ul><li>cd</li><li>e<b>f</b>g</li></ul><ol><li>h</li></ol><p>ij</p>",
      u"<table><tr><td rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td></tr><tr><td>d</td><td>e</td></tr></table>"
      u"<p>f</p>",
      u"<p>a<span class=\"_added\" title=\"t\">b<span class=\"_deleted\" title=\"t\">cd</span>e</span>f"
      u"<span class=\"_deleted\" title=\"t\">gh</span>i</p><p><i>j</i>k</p>",
      // Cells of two tables, the start's table nested in a cell: what follows the nested table in that cell is
      // selected too, also when the nested table is selected whole.
      u"<table><tr><td><table><tr><td>ab</td><td>c</td></tr></table>de<br>f</td></tr></table>"
      u"<table><tr><td>g</td><td>hi</td></tr></table>",
      // From an insertion (which goes for real, taking the selection's start with it) into a table's cells.
      u"<p>ab<span class=\"_added\" title=\"t\">cd</span></p><table><tr><td rowspan=\"2\">ef</td><td>ghi</td></tr>"
      u"<tr><td>j<br>k</td></tr></table>",
  };
  for (const char16_t* doc : docs) {
    TTrackingHost probe(doc);
    probe.SelectAll();
    const Integer end = probe.Selection()->AbsoluteEnd();
    ASSERT_GT(end, 2);
    for (Integer a = 0; a < end; ++a)
      for (Integer b = a + 1; b <= end; ++b) {
        SCOPED_TRACE(Utf16ToUtf8(doc) + " " + std::to_string(a) + ".." + std::to_string(b));
        TTrackingHost h(doc);
        const std::string before = Body(h);
        h.Selection()->SetAbsoluteStart(a);
        h.Selection()->SetAbsoluteEnd(b);
        // The selection as the editor takes it: its ends on caret stops, and a drag from a cell into a table
        // nested in another cell taken as those cells. A range whose end still lands on an element around text
        // (the body, a cell's entry) outside cell mode has no one reading of what it holds: it is left out.
        h.Selection()->ShrinktoText();
        TDocSelection* sel = h.Selection();
        if (sel->Empty() || (!sel->CellMode && (!AsTextElement(sel->RealEndElement()) ||
                                                 sel->RealEndElement()->IsLineBreak())))
          continue;
        const std::string expected = Marks(h, true);
        h.DeleteSelection(true, true, true);
        EXPECT_EQ(Marks(h, false), expected) << Body(h);
        const std::string after = Body(h);
        if (after == before) continue;
        EXPECT_EQ(h.History->Count(), 1);
        h.Undo();
        EXPECT_EQ(Body(h), before) << "after the deletion: " << after;
      }
  }
}

std::string Settled(TTestEditorHost& H, Boolean Accept);

// Delete and Backspace pressed on through an insertion until it is empty and past it, at a cell's end, at the
// document's end, before a table: what was not inserted stays (marked), and undoing every step gives the HTML back.
TEST(EditorTrackRanges, KeysThroughAnEmptiedInsertionUndoneExactly) {
  struct TCase {
    const char16_t* Html;
    Integer At;  // absolute character position of the caret
    Boolean Forward;
    const char* Rejected;  // the visible text once every insertion is taken back
  } cases[] = {
      {u"<table><tr><td>ij<br>klm<span class=\"_added\" title=\"o\">nop</span></td></tr></table>"
       u"<table><tr><td>qr</td></tr></table>",
       9, true, "ijklmqr"},
      {u"<table><tr><td>ab<span class=\"_added\" title=\"o\">cd</span></td><td>e</td></tr></table><p>f</p>", 2, true,
       "abef"},
      {u"<p>ab<span class=\"_added\" title=\"o\">cd</span></p>", 4, false, "ab"},
      {u"<table><tr><td>ab</td></tr></table><p>c<span class=\"_added\" title=\"o\">de</span></p>", 4, false, "abc"},
      {u"<p>a<img src=\"x.gif\"><span class=\"_added\" title=\"o\">bcd</span></p><table><tr><td>e</td></tr></table>",
       4, true, "ae"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Html) + (c.Forward ? " Delete" : " Backspace"));
    TTrackingHost h(c.Html);
    const std::string before = Body(h);
    h.Selection()->SetAbsoluteStart(c.At);
    h.Selection()->SetAbsoluteEnd(c.At + 1);
    TElement* e = h.Selection()->StartElement();
    const Integer pos = h.Selection()->StartPos;
    h.Selection()->Clear();
    ASSERT_TRUE(e && e->IsLineElement() && h.CarettoElement(e, std::max<Integer>(pos, 1), true, false));
    for (Integer n = 0; n < 5 && h.fCurrent; ++n)
      if (c.Forward)
        h.DeleteChar(h.fCurrent, h.Caret.CurrentChar);
      else
        h.DeletePreviousChar();
    EXPECT_EQ(Settled(h, false), c.Rejected) << Body(h);
    const std::string after = Body(h);
    while (h.CanUndo()) h.Undo();
    EXPECT_EQ(Body(h), before) << "after the keys: " << after;
  }
}

// A tag cut off by the end of the input leaves an element whose name ends in "/": a tracked row deletion and its
// acceptance, undone, give the document back as it was read.
TEST(EditorTrackRanges, UndoGivesBackAnElementNamedWithATrailingSlash) {
  TTrackingHost h(u"<table><thead><tr><th rowsvan=\"2\">h\uFFFD<<p/");
  const std::string before = Body(h);
  TTableElement* table = nullptr;
  for (TElement* e = h.Doc.get(); e && !table; e = e->NextElement()) table = dynamic_cast<TTableElement*>(e);
  ASSERT_TRUE(table);
  h.DeleteTableRow(table, 0);
  h.ApplyAllChanges();
  EXPECT_EQ(h.History->Count(), 2);
  while (h.CanUndo()) h.Undo();
  EXPECT_EQ(Body(h), before);
}

// A tracked deletion whose last marked text holds no caret stop (text beside a cell in an unknown element of a
// table): the caret goes back to the last stop before it instead of a new paragraph at the document's end, which
// the step's snapshot would not cover; one undo gives the document back.
TEST(EditorTrackRanges, DeletionEndingInTextWithoutACaretStopAddsNoParagraph) {
  const char16_t* const docs[] = {u"<table><x><td>a</td>bc</x></table>",
                                  u"<table><t><ta><td>ab</td>c&lt;d</ta></t></table>",
                                  u"<p>z</p><table><x><td>a</td>bc</x></table>"};
  for (const char16_t* doc : docs) {
    TTrackingHost probe(doc);
    probe.SelectAll();
    const Integer end = probe.Selection()->AbsoluteEnd();
    for (Integer a = 0; a < end; ++a)
      for (Integer b = a + 1; b <= end; ++b) {
        SCOPED_TRACE(Utf16ToUtf8(doc) + " " + std::to_string(a) + ".." + std::to_string(b));
        TTrackingHost h(doc);
        const std::string before = Body(h);
        h.Selection()->SetAbsoluteStart(a);
        h.Selection()->SetAbsoluteEnd(b);
        h.DeleteSelection(true, true, true);
        EXPECT_EQ(Body(h).find("&nbsp;"), std::string::npos) << Body(h);
        // (A range that holds only text without a caret stop selects nothing: no step.)
        if (h.History->Count() == 0) {
          EXPECT_EQ(Body(h), before);
          continue;
        }
        EXPECT_NE(h.Current(), nullptr);
        EXPECT_EQ(h.History->Count(), 1);
        h.Undo();
        EXPECT_EQ(Body(h), before);
      }
  }
}

// A random document of paragraphs, lists and tables (spans, a table in a cell) holding bold runs, line breaks,
// pictures and other authors' markers; every letter once, so that the marks say which character went where.
std::u16string RandomDocument(std::mt19937& Rng) {
  const auto pick = [&](unsigned N) { return static_cast<Integer>(Rng() % N); };
  char16_t letter = u'a';
  const auto word = [&]() {
    std::u16string w;
    for (Integer n = 1 + pick(3); n > 0; --n) w += letter <= u'z' ? letter++ : u'Z';
    return w;
  };
  const auto inlines = [&]() {
    std::u16string h = word();
    for (Integer n = pick(4); n > 0; --n) switch (pick(6)) {
        case 0: h += u"<b>" + word() + u"</b>"; break;
        case 1: h += u"<br>" + word(); break;
        case 2: h += u"<img src=\"x.gif\">"; break;
        case 3: h += u"<span class=\"_added\" title=\"o\">" + word() + u"</span>"; break;
        case 4: h += u"<span class=\"_deleted\" title=\"o\">" + word() + u"</span>"; break;
        default: h += word();
      }
    return h;
  };
  std::u16string html;
  for (Integer n = 2 + pick(3); n > 0; --n) switch (pick(4)) {
      case 0: html += u"<ul><li>" + inlines() + u"</li><li>" + inlines() + u"</li></ul>"; break;
      case 1: {
        const Boolean span = pick(2) == 0;
        html += span ? u"<table><tr><td rowspan=\"2\">" : u"<table><tr><td colspan=\"2\">";
        html += inlines() + u"</td>" + (span ? u"<td>" + inlines() + u"</td>" : u"") + u"</tr><tr><td>";
        html += pick(2) ? u"<table><tr><td>" + inlines() + u"</td><td>" + inlines() + u"</td></tr></table>" : u"";
        html += inlines() + u"</td>" + (span ? u"" : u"<td>" + inlines() + u"</td>") + u"</tr></table>";
        break;
      }
      default: html += u"<p>" + inlines() + u"</p>";
    }
  return html;
}

// The visible characters left once every change is accepted (deletions gone, insertions kept) or rejected
// (insertions gone, deletions kept).
std::string Settled(TTestEditorHost& H, Boolean Accept) {
  std::u16string out;
  for (TElement* e = H.Doc->Body(); e; e = e->NextElement())
    if (TTextElement* t = e->IsLineBreak() ? nullptr : AsTextElement(e))
      for (Char c : t->Text)
        if (Shows(c) && !InClass(t, Accept ? u"_deleted" : u"_added")) out += c;
  return Utf16ToUtf8(out);
}

// Random documents and random ranges deleted while changes are tracked: what was selected is marked (what only an
// insertion held goes), nothing else changes; accepting keeps what was not selected, rejecting gives the text back
// but for what an insertion held; one undo gives the HTML back. Then Delete and Backspace pressed a few times from
// random places: rejecting still gives every old character back, and undoing every step the HTML.
// Fixed seeds, a few dozen documents each: what they found is kept as named cases above.
TEST(EditorTrackRanges, RandomDocumentsRangesAndKeys) {
  for (const unsigned seed : {4711u, 2u, 3u}) {
    std::mt19937 rng(seed);
    for (Integer round = 0; round < 40; ++round) {
      const std::u16string doc = RandomDocument(rng);
      TTrackingHost probe(doc);
      probe.SelectAll();
      const Integer end = probe.Selection()->AbsoluteEnd();
      const std::string rejected = Settled(probe, false);
      for (Integer k = 0; k < 4 && end > 1; ++k) {
        const Integer a = static_cast<Integer>(rng() % static_cast<unsigned>(end));
        const Integer b = a + 1 + static_cast<Integer>(rng() % static_cast<unsigned>(end - a));
        SCOPED_TRACE(Utf16ToUtf8(doc) + " " + std::to_string(a) + ".." + std::to_string(b));
        TTrackingHost h(doc);
        const std::string before = Body(h);
        h.Selection()->SetAbsoluteStart(a);
        h.Selection()->SetAbsoluteEnd(b);
        h.Selection()->ShrinktoText();
        TDocSelection* sel = h.Selection();
        if (sel->Empty() || (!sel->CellMode && (!AsTextElement(sel->RealEndElement()) ||
                                                 sel->RealEndElement()->IsLineBreak())))
          continue;
        const std::string expected = Marks(h, true);
        std::string kept;
        for (size_t i = 0; i + 1 < expected.size(); i += 2)
          if (expected[i + 1] == '+') kept += expected[i];
        h.DeleteSelection(true, true, true);
        EXPECT_EQ(Marks(h, false), expected) << Body(h);
        EXPECT_EQ(Settled(h, true), kept) << Body(h);
        const std::string after = Body(h);
        if (after != before) {
          h.Undo();
          EXPECT_EQ(Body(h), before) << "after the deletion: " << after;
        }
      }
      for (Integer k = 0; k < 3 && end > 0; ++k) {
        const Integer at = static_cast<Integer>(rng() % static_cast<unsigned>(end));
        const Boolean forward = rng() % 2 == 0;
        SCOPED_TRACE(Utf16ToUtf8(doc) + " keys at " + std::to_string(at) + (forward ? " Delete" : " Backspace"));
        TTrackingHost h(doc);
        const std::string before = Body(h);
        h.Selection()->SetAbsoluteStart(at);
        h.Selection()->SetAbsoluteEnd(at + 1);
        TElement* e = h.Selection()->StartElement();
        const Integer pos = h.Selection()->StartPos;
        h.Selection()->Clear();
        if (!e || !e->IsLineElement() || !h.CarettoElement(e, std::max<Integer>(pos, 1), true, false)) continue;
        for (Integer n = 0; n < 4 && h.fCurrent; ++n)
          if (forward)
            h.DeleteChar(h.fCurrent, h.Caret.CurrentChar);
          else
            h.DeletePreviousChar();
        EXPECT_EQ(Settled(h, false), rejected) << Body(h);
        const std::string after = Body(h);
        while (h.CanUndo()) h.Undo();
        EXPECT_EQ(Body(h), before) << "after the keys: " << after;
      }
    }
  }
}

}  // namespace
}  // namespace ht
