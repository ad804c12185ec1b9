// The text area without a host control: no memo, so values written to it are dropped and it has no intrinsic size.
#include <gtest/gtest.h>

#include "elements/forms/textarea_element.h"
#include "layout/paint_test_helpers.h"

namespace ht {
namespace {

using testing::TPaintedDocument;

TEST(TextAreaElement, WithoutAMemoValuesAreDroppedAndItHasNoIntrinsicSize) {
  TPaintedDocument d(u"<textarea id=t cols=40 rows=5>first text</textarea>", u"body { font-size: 16px }");
  TElement* e = d.Get(u"t");
  ASSERT_TRUE(Is<TTextAreaElement>(e));
  auto* t = static_cast<TTextAreaElement*>(e);
  EXPECT_EQ(t->Control(), nullptr);
  EXPECT_EQ(t->GetValue(), u"");
  t->SetValue(u"typed");
  EXPECT_EQ(t->GetValue(), u"");
  t->SetDisabled(true);
  EXPECT_FALSE(t->GetDisabled());
  Integer w = -1, h = -1;
  Boolean ratio = true;
  EXPECT_TRUE(t->HasIntrinsicSize(w, h, ratio));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_FALSE(ratio);
  // The sizes are read when the memo is made: none was.
  EXPECT_EQ(t->Cols(), 0);
  EXPECT_EQ(t->RowCount(), 0);
}

}  // namespace
}  // namespace ht
