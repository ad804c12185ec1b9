// The undo and redo history on a window-less host: typing runs merged into one step, Backspaces not, rows recorded
// as their table, the document (the html node) whole, the depth limit, redo after undo and until the next command, a
// disabled history, snapshots addressed by tag index (a text node never stands for the tagged element before it, an
// element gone from the document replaces nothing), and undoing an autocorrection.
#include <gtest/gtest.h>

#include "base/object_list.h"
#include "editor/core/editor_history.h"
#include "editor/editor_test_host.h"
#include "markup/editor_services.h"

namespace ht {
namespace {

String BodyHtml(TTestEditorHost& H) { return H.Doc->Body()->GetInnerHTML(); }

// A command on element Id: the snapshot first, then its inner HTML replaced.
void Change(TTestEditorHost& H, const String& Id, const String& Inner, THtEditorOperation Op = eopOther) {
  TElement* e = H.ById(Id);
  ASSERT_NE(e, nullptr) << Utf16ToUtf8(Id);
  H.DocChanged(e, Op, true);
  e->SetInnerHTML(Inner);
  H.Relayout();
}

// One typed character as typing records it: the snapshot of the text's parent, then the text grows at the caret.
void TypeChar(TTestEditorHost& H, Char C, THtEditorOperation Op = eopTyping) {
  TTextElement* t = H.CurrentText();
  H.DocChanged(t->Parent(), Op, true);
  String s = t->Text;
  const Integer at = H.Caret.CurrentChar;
  if (Op == eopBackspace)
    s.erase(static_cast<size_t>(at - 2), 1);
  else
    s.insert(static_cast<size_t>(at - 1), 1, C);
  t->SetAndPrepareContent(s);
  H.Relayout();
  (void)H.CarettoElement(t, Op == eopBackspace ? at - 1 : at + 1, true, false);
}

TEST(EditorHistory, TypingIntoOneTextIsOneStepAndBackspacesAreOneEach) {
  TTestEditorHost h(u"<p id=a>one</p><p id=b>two</p>");
  const String before = BodyHtml(h);
  (void)h.CarettoElement(h.TextOf(u"a"), 4, true, false);
  for (Char c : String(u"xyzzy")) TypeChar(h, c);
  EXPECT_EQ(h.History->Count(), 1);
  // A second text element starts its own step.
  (void)h.CarettoElement(h.TextOf(u"b"), 1, true, false);
  TypeChar(h, u'q');
  EXPECT_EQ(h.History->Count(), 2);
  h.Undo();
  h.Undo();
  EXPECT_EQ(BodyHtml(h), before);
  EXPECT_FALSE(h.CanUndo());

  TTestEditorHost k(u"<p id=a>abcdefgh</p>");
  (void)k.CarettoElement(k.TextOf(u"a"), 9, true, false);
  for (int i = 0; i < 5; ++i) TypeChar(k, 0, eopBackspace);
  EXPECT_EQ(k.TextOf(u"a")->Text, u"abc");
  EXPECT_EQ(k.History->Count(), 5);
  k.Undo();
  EXPECT_EQ(k.TextOf(u"a")->Text, u"abcd");
}

TEST(EditorHistory, ATextReportedDeletedNeverContinuesARunAtTheSameAddress) {
  TTestEditorHost h(u"<p id=a>one</p>");
  TTextElement* t = h.TextOf(u"a");
  (void)h.CarettoElement(t, 4, true, false);
  TypeChar(h, u'x');
  // The document reports the text freed; whatever is met at its address afterwards is another element.
  h.ForgetElement(t);
  (void)h.CarettoElement(t, 5, true, false);
  TypeChar(h, u'y');
  EXPECT_EQ(h.History->Count(), 2);
  // Within one element the run still merges.
  TypeChar(h, u'z');
  EXPECT_EQ(h.History->Count(), 2);
}

TEST(EditorHistory, SnapshotsAddressTheElementThatHoldsTheChange) {
  struct Case {
    const char* Name;
    const char16_t* Html;
    const char16_t* RecordId;  // the element given to DocChanged ("html": the body's parent)
    Integer Child;             // -1: the element itself, else that child node
    const char16_t* ChangeId;  // the element whose content the command then changes
    Integer TagIndex;
  } cases[] = {
      {"a paragraph", u"<p id=a>one</p><p id=b>two</p>", u"b", -1, u"b", 2},
      {"a row is recorded as its table", u"<p>x</p><table id=t><tr id=r><td id=c>1</td></tr></table>", u"r", -1,
       u"c", 2},
      {"a row group too", u"<table id=t><tbody id=g><tr><td id=c>1</td></tr></tbody></table>", u"g", -1, u"c", 1},
      // The document is the html node here: it is recorded whole, so that a change outside the body comes back too.
      {"the document (the html node) as a whole", u"<html><head><title>t</title></head><body><p id=a>one</p></body>"
       u"</html>", u"html", -1, u"a", -1},
      {"a text node as its tagged parent", u"<p id=a>one</p><p id=b>two <b>bold</b></p>", u"b", 0, u"b", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestEditorHost h(c.Html);
    const String before = BodyHtml(h);
    TElement* record = String(c.RecordId) == u"html" ? h.Doc->Body()->Parent() : h.ById(c.RecordId, c.Child);
    ASSERT_NE(record, nullptr);
    h.DocChanged(record, eopOther, true);
    ASSERT_EQ(h.History->Count(), 1);
    EXPECT_EQ(h.History->Last()->TagIndex, c.TagIndex);
    h.ById(c.ChangeId)->SetInnerHTML(u"changed");
    h.Relayout();
    h.Undo();
    EXPECT_EQ(BodyHtml(h), before);
    // The inverse snapshot redoes the change.
    ASSERT_TRUE(h.CanRedo());
    h.Redo();
    EXPECT_NE(BodyHtml(h).find(u"changed"), String::npos);
  }
}

TEST(EditorHistory, TheThirtyFirstSnapshotDropsTheOldest) {
  TTestEditorHost h(u"<p id=a>0</p>");
  for (int i = 1; i <= 31; ++i) Change(h, u"a", String(u"v") + Char(u'0' + i % 10) + Char(u'a' + i / 10));
  EXPECT_EQ(h.History->Count(), 30);
  // The oldest kept is the state before the second change.
  const String oldest = static_cast<THtEditorState*>(h.History->Stack->First())->ElementCode;
  EXPECT_NE(oldest.find(u"v1a"), String::npos) << Utf16ToUtf8(oldest);
  // The limit is one value, read at every push.
  const Integer keep = MaxEditorHistoryDepth;
  MaxEditorHistoryDepth = 3;
  Change(h, u"a", u"last");
  MaxEditorHistoryDepth = keep;
  EXPECT_EQ(h.History->Count(), 3);
}

TEST(EditorHistory, ReplacingTheContentThatHoldsTheCaretLeavesNoFreedCurrentElement) {
  // The cell's list is emptied as a whole while the caret stands in its text.
  TTestEditorHost h(u"<table><tr><td id=c>one two</td></tr></table><p id=p>after</p>");
  (void)h.CarettoElement(h.TextOf(u"c"), 3, true, false);
  Change(h, u"c", u"<b>new</b> text");
  EXPECT_EQ(h.Current(), h.TextOf(u"p"));
  h.Undo();
  EXPECT_EQ(h.TextOf(u"c")->Text, u"one two");
  EXPECT_EQ(h.Current(), h.TextOf(u"c"));
}

TEST(EditorHistory, RedoLastsUntilTheNextCommandAndNotInAReadOnlyEditor) {
  TTestEditorHost h(u"<p id=a>one</p>");
  EXPECT_FALSE(h.CanUndo());
  EXPECT_FALSE(h.CanRedo());
  Change(h, u"a", u"two");
  EXPECT_TRUE(h.CanUndo());
  h.Undo();
  EXPECT_TRUE(h.CanRedo());
  EXPECT_TRUE(h.Modified);
  h.ReadOnly = true;
  EXPECT_FALSE(h.CanRedo());
  h.Redo();
  EXPECT_EQ(h.TextOf(u"a")->Text, u"one");
  h.ReadOnly = false;
  Change(h, u"a", u"three");
  EXPECT_FALSE(h.CanRedo());
  // CanUndo looks at the count only.
  h.ReadOnly = true;
  EXPECT_TRUE(h.CanUndo());
}

TEST(EditorHistory, ADisabledHistoryRecordsAndDropsNothingButMarksModified) {
  TTestEditorHost h(u"<p id=a>one</p>");
  Change(h, u"a", u"two");
  h.Modified = false;
  h.fDisableHistory = true;
  Change(h, u"a", u"three");
  EXPECT_EQ(h.History->Count(), 1);
  EXPECT_TRUE(h.Modified);
  h.History->DeleteLastState();
  EXPECT_EQ(h.History->Count(), 1);
  // Undo still works.
  h.Undo();
  EXPECT_EQ(h.TextOf(u"a")->Text, u"one");
  h.fDisableHistory = false;
  // Nothing recorded is nothing to record: the editor is only marked modified.
  h.Modified = false;
  h.DocChanged(nullptr, eopOther, false);
  EXPECT_TRUE(h.Modified);
  EXPECT_EQ(h.History->Count(), 0);
}

TEST(EditorHistory, EmptyStacksRaiseAndVanishedTargetsReplaceNothing) {
  TTestEditorHost h(u"<p id=a>one</p><p id=b>two</p>");
  for (auto op : {+[](THtEditorStateStack& s) { s.Pop(false); },
                  +[](THtEditorStateStack& s) { s.DeleteLastState(); }}) {
    try {
      op(*h.History);
      ADD_FAILURE() << "no exception";
    } catch (const EHtmlEditorException& e) {
      EXPECT_EQ(e.Message(), u"Pop from empty editor state stack");
    }
  }
  // A snapshot of the second paragraph, then a document with one paragraph: undo replaces nothing.
  Change(h, u"b", u"changed");
  h.Doc->SetInnerHTML(u"<p id=a>only</p>");
  h.Relayout();
  h.Undo();
  EXPECT_EQ(BodyHtml(h), u"<p id=\"a\">only</p>");
  EXPECT_EQ(h.History->Count(), 0);
  EXPECT_EQ(h.RedoHistory->Count(), 0);
}

TEST(EditorHistory, UndoPutsBackTheCaretAndTheSelection) {
  TTestEditorHost h(u"<p id=a>abcdef</p><p id=b>ghi</p>");
  TTextElement* t = h.TextOf(u"a");
  (void)h.CarettoElement(t, 3, true, false);
  TDocSelection* sel = h.Selection();
  sel->SetStartElement(t);
  sel->StartPos = 2;
  sel->SetEndElement(t);
  sel->EndPos = 5;
  const Integer caret = h.GetAbsoluteCaretPosition();
  const Integer s0 = sel->AbsoluteStart(), s1 = sel->AbsoluteEnd();
  Change(h, u"a", u"x");
  (void)h.CarettoElement(h.TextOf(u"b"), 2, true, false);
  h.Undo();
  EXPECT_EQ(h.GetAbsoluteCaretPosition(), caret);
  EXPECT_EQ(h.Current(), h.TextOf(u"a"));
  EXPECT_EQ(h.Selection()->AbsoluteStart(), s0);
  EXPECT_EQ(h.Selection()->AbsoluteEnd(), s1);
}

// Remembers the words added to its own list.
class TRecordingChecker : public IHtLiveSpellChecker {
 public:
  bool CheckWord(const String&, const String&) override { return true; }
  std::vector<String> Suggest(const String&, const String&) override { return {}; }
  bool Autocorrect(const String&, String&, const String&) override { return false; }
  void AddWord(const String& AWord) override { Added.push_back(AWord); }
  std::vector<String> Added;
};

TEST(EditorHistory, UndoingAnAutocorrectionTeachesTheCheckerTheTypedWord) {
  auto checker = std::make_shared<TRecordingChecker>();
  const auto keep = LiveSpellChecker;
  LiveSpellChecker = checker;
  struct TRestore {
    std::shared_ptr<IHtLiveSpellChecker> K;
    ~TRestore() { LiveSpellChecker = K; }
  } restore{keep};
  {
    // "teh " typed, the caret behind the space: the correction's snapshot, then the word replaced.
    TTestEditorHost h(u"<p id=a>say teh more</p>");
    (void)h.CarettoElement(h.TextOf(u"a"), 9, true, false);
    h.DocChanged(h.ById(u"a"), eopAutocorrect, true);
    h.TextOf(u"a")->SetAndPrepareContent(u"say the more");
    h.Relayout();
    h.Undo();
    EXPECT_EQ(h.TextOf(u"a")->Text, u"say teh more");
    ASSERT_EQ(checker->Added.size(), 1u);
    EXPECT_EQ(checker->Added[0], u"teh");
  }
  {
    // A caret before the text's second character has no word behind it: nothing is looked up.
    TTestEditorHost h(u"<p id=a>x teh</p>");
    (void)h.CarettoElement(h.TextOf(u"a"), 2, true, false);
    h.DocChanged(h.ById(u"a"), eopAutocorrect, true);
    h.Undo();
    EXPECT_EQ(checker->Added.size(), 1u);
  }
}

}  // namespace
}  // namespace ht
