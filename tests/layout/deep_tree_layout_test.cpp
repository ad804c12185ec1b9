// Deep trees: the boxes inside an element being laid out take its origin and how they grow the scrollable area from
// the layout under way instead of a walk to the root. What they take must be what the walk gives, also after a
// margin passed through the containers around them, and the walks must not grow with the square of the depth.
#include <gtest/gtest.h>

#include <string>

#include "document/document.h"
#include "layout/element_layout_helpers.h"
#include "layout/flex_layout.h"
#include "platform/rtl/unicode.h"
#include "layout_test_helpers.h"

namespace ht {
namespace {

using testing::LaidOut;

// Random nested blocks: first children whose top margins pass through their containers (and bottom margins out of
// them), paddings and borders that stop them, clipping and scrolling boxes, relative, absolute and fixed boxes,
// floats, flex rows and tables, around text.
class TBlockDocuments : testing::TRandomPicks {
 public:
  using TRandomPicks::TRandomPicks;

  std::string Next() { return Node(0, Pick(8) + 2); }

 private:
  std::string Style() {
    static const char* const margins[] = {"", "margin-top:12px;", "margin:7px 3px;", "margin-bottom:20px;",
                                          "margin-top:-5px;"};
    static const char* const boxes[] = {"", "", "", "padding:4px;", "border-top:2px solid;", "padding-left:9px;"};
    static const char* const kinds[] = {"",
                                        "",
                                        "",
                                        "",
                                        "position:relative;top:5px;left:3px;",
                                        "position:absolute;left:10px;top:20px;width:50px;",
                                        "position:absolute;",
                                        "position:fixed;top:4px;",
                                        "overflow:hidden;height:40px;",
                                        "overflow-x:auto;",
                                        "float:left;width:60px;",
                                        "display:flex;",
                                        "width:500px;"};
    return std::string(Of(margins)) + Of(boxes) + Of(kinds);
  }

  std::string Node(int Depth, int MaxDepth) {
    if (Depth >= MaxDepth) return Pick(2) ? "lorem ipsum" : "<p>dolor sit amet</p>";
    std::string kids;
    for (int n = Pick(3) + 1; n > 0; --n) kids += Node(Depth + 1, MaxDepth);
    if (Pick(12) == 0) return "<table><tr><td style=\"" + Style() + "\">" + kids + "</td></tr></table>";
    return "<div style=\"" + Style() + "\">" + kids + "</div>";
  }
};

TEST(DeepTrees, KeptOriginsAreThoseOfTheWalk) {
  std::vector<std::string> docs = {
      // A top margin passes through five first children into the body.
      "<div><div><div><div><div style=\"margin-top:30px\">x<div style=\"position:absolute\">a</div></div></div>"
      "</div></div></div>",
      // ... and once more further down, after a block whose bottom margin passed out of its container.
      "<div style=\"padding:2px\"><div><div style=\"margin-bottom:25px\"><p>x</p></div></div>"
      "<div><div><div style=\"margin-top:40px\"><div style=\"position:relative;top:3px\">y</div></div></div></div>"
      "</div>",
      // Growth stopped by a clipping box and by a fixed one, deep down.
      "<div style=\"overflow:hidden;height:10px\"><div><div><div style=\"width:2000px\">x</div></div></div></div>"
      "<div style=\"position:fixed\"><div><div style=\"height:3000px\">y</div></div></div>",
  };
  TBlockDocuments generated(20261218);
  for (int i = 0; i < 150; ++i) docs.push_back(generated.Next());
  SetFlexKeyCheck(true);
  const Int64 mismatches = FlexKeyMismatches();
  for (const std::string& html : docs) {
    auto doc = LaidOut(html, 800);
    ASSERT_EQ(FlexKeyMismatches(), mismatches) << html;
    doc->CalcSize(333, 600);
    ASSERT_EQ(FlexKeyMismatches(), mismatches) << "again at 333: " << html;
  }
  SetFlexKeyCheck(false);
}

// Boxes of one kind nested Depth deep around one letter.
std::string Nested(const std::string& Open, int Depth) {
  std::string html;
  for (int i = 0; i < Depth; ++i) html += Open;
  html += "x";
  for (int i = 0; i < Depth; ++i) html += "</div>";
  return html;
}

// The steps up to containers that origins and growths take, in the first layout and again at another width, grow
// with the depth, not with its square.
TEST(DeepTrees, OriginWalksGrowLinearlyWithTheDepth) {
  const char* const kinds[] = {
      "<div>",
      "<div style=\"margin-top:5px;padding:1px\">",
      "<div style=\"position:relative;top:1px\">",
      "<div style=\"position:absolute;left:1px;top:1px\">",
      "<div style=\"display:flex\">",
      "<div style=\"overflow:hidden\">",
  };
  for (const char* open : kinds) {
    const auto steps = [open](int Depth, Boolean Again) {
      const Int64 before = OriginWalkSteps();
      auto doc = LaidOut(Nested(open, Depth), 800);
      const Int64 first = OriginWalkSteps();
      doc->CalcSize(333, 600);
      return Again ? OriginWalkSteps() - first : first - before;
    };
    for (const Boolean again : {false, true}) {
      const Int64 small = steps(25, again), large = steps(200, again);
      EXPECT_LT(static_cast<double>(large), 10.0 * static_cast<double>(small + 25))
          << open << (again ? " again: " : " first: ") << small << " -> " << large;
    }
  }
}

}  // namespace
}  // namespace ht
