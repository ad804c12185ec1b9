// Whole-word search where a rejected hit overlaps the real one: a hit inside a longer word must not hide a whole
// word that starts (or ends) within it, in either direction and for replace all.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/document_test_helpers.h"
#include "layout/text_element.h"
#include "platform/rtl/unicode.h"
#include "viewer/viewer_panel_find.h"

namespace ht {
namespace {

std::unique_ptr<THtDocument> LaidOut(const String& Html) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->SetInnerHTML(Html);
  doc->RecalcIndexes();
  doc->CalcSize(800, 600);
  return doc;
}

std::string Selected(THtDocument& Doc) {
  TDocSelection& s = *Doc.Selection;
  if (s.Empty()) return "-";
  return std::to_string(s.RealStartPos()) + "-" + std::to_string(s.RealEndPos());
}

TEST(ViewerFindWholeWord, WholeWordFindsAHitThatOverlapsARejectedOne) {
  struct TCase {
    const char16_t* Html;
    const char16_t* Text;
    Boolean Down;
    const char* Want;
  } cases[] = {
      // "1.1.1" at 2 follows a letter; the one at 4 is a whole word.
      {u"<p>x1.1.1.1</p>", u"1.1.1", true, "4-9"},
      // Up: the one at 3 is followed by a letter; the one at 1 is a whole word.
      {u"<p>1.1.1.1x</p>", u"1.1.1", false, "1-6"},
      // Period 1: "---" at 2 follows a letter, the one at 3 does not.
      {u"<p>a----</p>", u"---", true, "3-6"},
  };
  for (const TCase& c : cases) {
    auto doc = LaidOut(c.Html);
    FindNextInDocument(*doc, c.Text, THtFindOptions{c.Down, false, true});
    EXPECT_EQ(Selected(*doc), c.Want) << Utf16ToUtf8(c.Html);
  }
}

TEST(ViewerFindWholeWord, ReplaceAllWholeWordTakesAHitOverlappingARejectedOne) {
  auto doc = LaidOut(u"<p>x1.1.1.1</p>");
  EXPECT_EQ(ReplaceAllInDocument(*doc, u"1.1.1", u"Y", THtFindOptions{true, false, true}), 1);
  const TTextElement* t = nullptr;
  for (TElement* e = doc->NextElement(); e && !t; e = e->NextElement()) t = AsTextElement(e);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Utf16ToUtf8(t->Text), "x1.Y");
}

}  // namespace
}  // namespace ht
