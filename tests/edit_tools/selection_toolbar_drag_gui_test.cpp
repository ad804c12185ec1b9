// The selection toolbar under real pointer input (xdotool through the display server): a drag that selects text maps
// it beside the release point, its "B" bolds the selection, and a pointer that moves far enough away hides it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "document/document.h"
#include "edit_tools/context_panel.h"
#include "edit_tools/context_toolbars.h"
#include "editor/core/editor_types.h"
#include "editor/editor_gui_helpers.h"
#include "editor/html_editor.h"
#include "layout/element.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/main_loop.h"
#include "viewer/float_window.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

void XDoTool(const std::string& Args) { ASSERT_EQ(std::system(("xdotool " + Args).c_str()), 0) << Args; }

std::string At(const TPoint& P) { return std::to_string(P.X) + " " + std::to_string(P.Y); }

class SelectionToolbarDragGui : public TPanelFormTest {
 protected:
  SelectionToolbarDragGui() : TPanelFormTest(420, 320, false) {}

  void SetUp() override {
    TPanelFormTest::SetUp();
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    InstallEditorToolbars();
    // Far enough from the screen's top that a toolbar 80 pixels above the text is on the screen.
    FForm->SetBorderStyle(bsNone);
    FForm->SetBounds(60, 240, 420, 320);
  }
  void TearDown() override {
    RemoveEditorToolbars();
    TPanelFormTest::TearDown();
  }
};

TEST_F(SelectionToolbarDragGui, DragMapsTheToolbarAboveTheReleaseItsBoldActsAndDistanceHidesIt) {
  THtmlEditor* e = NewShownEditor(*FForm, u"<p>hello world</p>");
  e->SetOptionsValue(e->OptionsValue() | (1u << static_cast<unsigned>(eoSelectionToolbar)));
  e->SetFocus();
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return e->Focused(); }, 5000));
  // 1. A drag over "hello" (the test canvas: 8 pixels a character from x 8; the line from y 8 to 24).
  const TPoint from = e->ClientToScreen(TPoint{9, 12});
  const TPoint to = e->ClientToScreen(TPoint{47, 12});
  XDoTool("mousemove " + At(from) + " mousedown 1 mousemove " + std::to_string(from.X + 16) + " " +
          std::to_string(from.Y) + " mousemove " + At(to) + " mouseup 1");
  auto shown = [&] {
    auto* tb = dynamic_cast<THtEditContextPanel*>(e->SelectionToolbar);
    return tb && tb->Showing() && tb->FWindow && tb->FWindow->Form() && tb->FWindow->Form()->Visible() ? tb : nullptr;
  };
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return shown() != nullptr; }, 10000));
  THtEditContextPanel* tb = shown();
  ASSERT_FALSE(e->Selection()->Empty());
  // 2. 10 pixels right of and 80 above the release, both at the editor's pixels per inch.
  THtFloatForm* f = tb->FWindow->Form();
  const Integer dx = static_cast<Integer>(std::nearbyint(e->CurrentDPI * 10.0 / 96.0));
  const Integer dy = static_cast<Integer>(std::nearbyint(e->CurrentDPI * 80.0 / 96.0));
  EXPECT_EQ(f->Left(), to.X + dx);
  EXPECT_EQ(f->Top(), to.Y - dy);
  // 3. A real click on its "B" bolds the selected word and nothing else.
  TElement* bold = FindElementById(tb->Document(), u"bold");
  ASSERT_NE(bold, nullptr);
  const TPoint b = tb->PageToScreen(TPoint{bold->PageX() + static_cast<Integer>(bold->CalcWidth() / 2),
                                           bold->PageY() + static_cast<Integer>(bold->CalcHeight() / 2)});
  // The pointer reaches the face first (the move is synchronous) and the window's queue is read before the click.
  XDoTool("mousemove --sync " + At(b));
  (void)HtProcessMessages();
  XDoTool("click 1");
  auto body = [&] { return Utf16ToUtf8(e->Doc()->Body()->GetInnerHTML()); };
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return body().find("<b>hello</b>") != std::string::npos; }, 10000)) << body();
  EXPECT_EQ(body().find("<b>hello world"), std::string::npos) << body();
  ASSERT_EQ(shown(), tb);
  // 4. The pointer over the editor, 200 pixels below the toolbar: it fades out entirely and is unmapped.
  XDoTool("mousemove " + std::to_string(to.X) + " " + std::to_string(f->Top() + f->Height() + 200));
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return !tb->Showing() && !f->Visible(); }, 10000));
}

}  // namespace
}  // namespace ht
