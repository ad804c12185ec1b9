// The equation editor's undo states: at most 1,000 of them and 32 MiB of their text, the oldest going first.
#include <gtest/gtest.h>

#include "edit_tools/math_editor.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

TEST(MathEditorStates, KeepAThousandStatesTheOldestGoingFirst) {
  THtMathEditorStates s;
  for (Integer i = 0; i < 1005; ++i) s.Push(THtMathEditorState{u"<math>" + IntToStr(i) + u"</math>", i});
  EXPECT_EQ(s.Count(), 1000);
  EXPECT_EQ(s.First().CaretPos, 5);
  EXPECT_EQ(s.Pop().CaretPos, 1004);
  EXPECT_EQ(s.Count(), 999);
  s.Clear();
  EXPECT_TRUE(s.Empty());
  EXPECT_EQ(s.TextBytes(), 0u);
}

TEST(MathEditorStates, KeepAtMost32MiBOfTextButAlwaysTheNewestState) {
  THtMathEditorStates s;
  // 1 MiB of state text each (512 Ki UTF-16 units): 32 of them fill the bound exactly.
  const String mib(size_t{512} << 10, u'x');
  for (Integer i = 0; i < 40; ++i) s.Push(THtMathEditorState{mib, i});
  EXPECT_EQ(s.Count(), 32);
  EXPECT_EQ(s.TextBytes(), THtMathEditorStates::kMaxTextBytes);
  EXPECT_EQ(s.First().CaretPos, 8);
  // A single state over the bound still stays: it is the one undo would need.
  s.Push(THtMathEditorState{String(size_t{17} << 20, u'y'), 99});
  EXPECT_EQ(s.Count(), 1);
  EXPECT_EQ(s.Last().CaretPos, 99);
  EXPECT_EQ(s.Pop().CaretPos, 99);
  EXPECT_EQ(s.TextBytes(), 0u);
}

}  // namespace

}  // namespace ht
