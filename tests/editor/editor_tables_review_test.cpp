// Tracked changes and table commands under documents that come from outside: markers whose class attribute holds
// more than the bare class name, and acceptance over many markers, where the work must grow with the document and
// not with its square.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "editor/core/editor_history.h"
#include "editor/editor_test_host.h"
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

}  // namespace
}  // namespace ht
