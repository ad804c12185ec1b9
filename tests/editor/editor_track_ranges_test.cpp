// Tracked deletion over every range of a few documents whose structure makes the deletion step into and out of
// things (tables in tables, lists, row spans, markers in markers): what the selection held is marked, nothing else
// is, what an insertion held goes, and one undo gives the HTML back exactly.
#include <gtest/gtest.h>

#include <string>

#include "editor/core/editor_history.h"
#include "editor/editor_test_host.h"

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

}  // namespace
}  // namespace ht
