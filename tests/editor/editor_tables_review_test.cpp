// Tracked changes and table commands under documents that come from outside: markers whose class attribute holds
// more than the bare class name, and acceptance over many markers, where the work must grow with the document and
// not with its square.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "editor/core/editor_history.h"
#include "editor/editor_test_host.h"
#include "elements/tables/table_elements.h"
#include "platform/rtl/sanitizers.h"
#include "platform/rtl/strings.h"

#ifdef HT_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

namespace ht {
namespace {

std::string Body(TTestEditorHost& H) { return Utf16ToUtf8(H.Doc->Body()->GetInnerHTML()); }

Boolean AnyMarker(TTestEditorHost& H) {
  for (TElement* e = H.Doc->Body(); e; e = e->NextElement())
    if (e->HasClass(u"_added") || e->HasClass(u"_deleted")) return true;
  return false;
}

// A marker is one whichever blanks the attribute holds around its class: the acceptance leaves none of them, and the
// report afterwards is empty.
TEST(EditorTrackChangesReview, AcceptAllTakesMarkersWhateverBlanksSurroundTheClass) {
  const char16_t* cases[] = {
      u"<p>a<span class=\"\n_added\" title=\"t\">b</span></p>",
      u"<p>a<span class=\"_added\t\" title=\"t\">b</span></p>",
      u"<p>a<span class=\"\r\n_added\r\n\" title=\"t\">b</span></p>",
      u"<p>a<span class=\"  _added  \" title=\"t\">b</span></p>",
      u"<p>a<span class=\"\n_deleted\" title=\"t\">b</span></p>",
  };
  for (const char16_t* html : cases) {
    SCOPED_TRACE(Utf16ToUtf8(html));
    TTestEditorHost h(html);
    ASSERT_TRUE(AnyMarker(h));
    const std::string before = Body(h);
    h.ApplyAllChanges();
    EXPECT_FALSE(AnyMarker(h)) << Body(h);
    EXPECT_EQ(Utf16ToUtf8(h.ChangesReport()), "<body></body>");
    h.Undo();
    EXPECT_EQ(Body(h), before);
  }
}


#ifdef HT_ADDRESS_SANITIZER
// The sanitizer's allocator tells every allocation; the hooks stay installed for the program.
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
void MallocHook(const volatile void*, size_t) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
}
void FreeHook(const volatile void*) {}
bool InstallHooks() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook) != 0;
  return installed;
}

// The allocations Run makes on a document of Html.
long AllocationsOf(const String& Html, void (*Run)(TTestEditorHost&)) {
  TTestEditorHost h(Html);
  gAllocations = 0;
  gCounting = true;
  Run(h);
  gCounting = false;
  return gAllocations.load();
}
#endif

// The report and the acceptance walk the document once: eight times the markers cost about eight times the work
// (counted as allocations), never the square of it; rows leave through their table, which is brought up to date once.
TEST(EditorTrackChangesReview, ReportAndAcceptanceGrowLinearlyWithTheMarkers) {
#ifndef HT_ADDRESS_SANITIZER
  GTEST_SKIP() << "counts allocations through the sanitizer's allocator hooks";
#else
  ASSERT_TRUE(InstallHooks());
  struct TCase {
    const char* Name;
    String (*Make)(Integer N);
  } cases[] = {
      {"marked text in one paragraph",
       [](Integer N) {
         String s = u"<p>";
         for (Integer i = 0; i < N; ++i)
           s += u"<span class=\"_added\" title=\"t\">ab</span><span class=\"_deleted\" title=\"t\">cd</span>";
         return s + u"</p>";
       }},
      {"insertions nested in each other",
       [](Integer N) {
         String s = u"<p>";
         for (Integer i = 0; i < N; ++i) s += u"<span class=\"_added\" title=\"t\">" + String(400, u'x');
         for (Integer i = 0; i < N; ++i) s += u"</span>";
         return s + u"</p>";
       }},
      {"deleted rows of one table",
       [](Integer N) {
         String s = u"<table><tr><td rowspan=\"2\">a</td><td>b</td></tr><tr><td>b</td></tr>";
         for (Integer i = 0; i < N; ++i)
           s += u"<tr class=\"_deleted\" title=\"t\"><td>c</td><td>c</td></tr><tr><td>d</td><td>d</td></tr>";
         return s + u"</table>";
       }},
      {"a deleted row in each of many tables",
       [](Integer N) {
         String s;
         for (Integer i = 0; i < N; ++i)
           s += u"<table><tr class=\"_deleted\" title=\"t\"><td>c</td></tr><tr><td>d</td></tr></table>";
         return s;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Integer n = 25;
    const auto report = [](TTestEditorHost& H) { (void)H.ChangesReport(); };
    const auto accept = [](TTestEditorHost& H) { H.ApplyAllChanges(); };
    for (auto run : {+report, +accept}) {
      const long small = AllocationsOf(c.Make(n), run), large = AllocationsOf(c.Make(8 * n), run);
      EXPECT_LT(large, 12 * small) << (run == +report ? "report: " : "acceptance: ") << small
                                   << " allocations at n, " << large << " at 8n";
    }
  }
#endif
}



// While changes are tracked a new table is an insertion like any pasted block: made inside a line of text or at its
// end, it stays in its "_added" marker (the line's split-off part is dissolved, never the marker), it is reported,
// and undone the document is as before.
TEST(EditorTrackChangesReview, ANewTableIsMarkedAddedWhereverTheCaretStood) {
  struct TCase {
    const char* Name;
    const char16_t* Html;
    Integer Pos;
  } cases[] = {
      {"inside a line", u"<p id=\"p\">abcd</p><p>z</p>", 2},
      {"at the end of a line", u"<p id=\"p\">abcd</p><p>z</p>", 5},
      {"inside an earlier insertion", u"<p id=\"p\"><span class=\"_added\" title=\"t\">abcd</span></p>", 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestEditorHost h(c.Html);
    h.fTrackChanges = true;
    h.fAuthor = u"Ann";
    const std::string before = Body(h);
    ASSERT_TRUE(h.PlaceAt(u"p", c.Pos));
    ASSERT_NE(h.AddTable(2, 1, u"id=\"t\"", u"&nbsp;", 0), nullptr);
    TElement* t = h.ById(u"t");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(h.IsInAdded(t)) << Body(h);
    EXPECT_NE(Utf16ToUtf8(h.ChangesReport()).find("class=\"added\""), std::string::npos);
    while (h.History->Count() > 0) h.Undo();
    EXPECT_EQ(Body(h), before);
  }
}

}  // namespace
}  // namespace ht
