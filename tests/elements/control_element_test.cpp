// Control elements without a window: the tag makes the element, nothing is made without a host (registered type,
// name or component text alike), the content never lays out, and the attributes are written as they were.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/document_test_helpers.h"
#include "elements/control_element.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

TEST(ControlElement, WithoutAHostNothingIsMadeAndTheElementIsAnEmptyInlineBlock) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->TrustControlMarkup = true;
  doc->Parse(u"<p>a<control id=a type=tprogressbar width=300 name=Form1>some fallback text</control>b"
             u"<control id=b>object Bar1: TProgressBar\n Position = 30\nend</control>c</p>",
             heDefault, 0);
  doc->CalcSize(TRect{0, 0, 800, 600});
  // The "width" attribute still sizes the box (as it does an image's); the content adds nothing.
  struct TCase {
    const char16_t* Id;
    Single Width;
  } cases[] = {{u"a", 300}, {u"b", 0}};
  for (const auto& [id, width] : cases) {
    auto* e = dynamic_cast<TControlElement*>(ById(doc.get(), id));
    ASSERT_NE(e, nullptr) << Utf16ToUtf8(id);
    EXPECT_EQ(e->Control(), nullptr) << Utf16ToUtf8(id);
    EXPECT_NEAR(e->InnerHeight, 0, 0.01) << Utf16ToUtf8(id);
    EXPECT_NEAR(e->InnerWidth, width, 0.01) << Utf16ToUtf8(id);
  }
  EXPECT_EQ(dynamic_cast<TControlElement*>(ById(doc.get(), u"a"))->Name, u"Form1");
  // Without a control the attributes and the content are written as parsed.
  const std::string html = Utf16ToUtf8(doc->Body()->InnerHTML());
  EXPECT_NE(html.find("width=\"300\""), std::string::npos) << html;
  EXPECT_NE(html.find("some fallback text"), std::string::npos) << html;
}

TEST(ControlElement, FindChildControlWithoutAParentOrNameFindsNothing) {
  EXPECT_EQ(FindChildControl(u"x", nullptr), nullptr);
}

}  // namespace
}  // namespace ht
