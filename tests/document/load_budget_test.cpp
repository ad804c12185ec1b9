// What one document may load for its content: web requests by count and time with each address asked for once,
// the bytes of everything it takes in, the decoded pixels of its pictures, and text no larger than a local file.
#include "document/load_budget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/base64.h"
#include "canvas/images.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/file_access.h"
#include "image_test_helpers.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

using image_test::Png;

std::unique_ptr<THtDocument> NewDocument() { return Construct<THtDocument>(THtTestCanvas::ClassRef()); }

String DataUrl(const THtBytes& Bytes) { return u"data:image/png;base64," + FastBase64Encode(Bytes); }

THtBytes B(const std::string& S) { return THtBytes(S.begin(), S.end()); }

TEST(LoadBudget, EachAddressIsAskedForOnceAndRepeatsGetTheFirstAnswer) {
  THtLoadBudget budget;
  EXPECT_FALSE(budget.TakeRequest(u"http://a/x.png").has_value());
  // A repeat while the first is in work, and after it failed or answered, sends nothing.
  EXPECT_EQ(budget.TakeRequest(u"http://a/x.png"), THtBytes());
  budget.Remember(u"http://a/x.png", B("picture"));
  EXPECT_EQ(budget.TakeRequest(u"http://a/x.png"), B("picture"));
  EXPECT_EQ(budget.Requests(), 1);
}

TEST(LoadBudget, RequestsPastTheCountOrTheTimeAreRefused) {
  THtLoadBudget counted;
  counted.MaxRequests = 2;
  EXPECT_FALSE(counted.TakeRequest(u"http://a/1").has_value());
  EXPECT_FALSE(counted.TakeRequest(u"http://a/2").has_value());
  EXPECT_EQ(counted.TakeRequest(u"http://a/3"), THtBytes());
  EXPECT_EQ(counted.Requests(), 2);

  // No time at all: the first request starts the span, and it is over at once.
  THtLoadBudget timed;
  timed.TimeMs = 0;
  EXPECT_FALSE(timed.TakeRequest(u"http://a/1").has_value());
  EXPECT_EQ(timed.TimeLeftMs(), 0);
  EXPECT_EQ(timed.TakeRequest(u"http://a/2"), THtBytes());
  EXPECT_EQ(THtLoadBudget().TimeLeftMs(), THtLoadBudget::kDefaultTimeMs);
}

TEST(LoadBudget, TextPastTheBudgetOrALocalFilesSizeIsDropped) {
  auto doc = NewDocument();
  doc->LoadBudget->MaxBytes = 2500;
  Integer asked = 0;
  doc->OnGetUrl = [&](THtDocument*, const String& Url, TElement*) {
    ++asked;
    if (Url == u"huge.css") return String(static_cast<size_t>(kMaxContentTextFileSize) + 1, u'x');
    return String(1000, u'a');
  };
  EXPECT_EQ(doc->GetURL(u"huge.css", nullptr), u"");
  EXPECT_EQ(doc->GetURL(u"1.css", nullptr).size(), 1000u);
  EXPECT_EQ(doc->GetURL(u"2.css", nullptr).size(), 1000u);
  // 500 bytes are left: the third sheet does not fit, and it is dropped.
  EXPECT_EQ(doc->GetURL(u"3.css", nullptr), u"");
  // What is left still takes an answer that fits; once nothing is left, nothing more is asked for.
  doc->LoadBudget->MaxBytes = 2000 + 400;
  doc->OnGetUrl = [&](THtDocument*, const String&, TElement*) {
    ++asked;
    return String(300, u'p');
  };
  EXPECT_EQ(doc->GetURL(u"4.css", nullptr).size(), 300u);
  EXPECT_EQ(doc->GetURL(u"5.css", nullptr), u"");
  doc->LoadBudget->MaxBytes = 2300;
  EXPECT_EQ(doc->GetURL(u"6.css", nullptr), u"");
  EXPECT_EQ(asked, 6);
}

TEST(LoadBudget, HostPicturesCountAgainstTheBytes) {
  auto doc = NewDocument();
  doc->LoadBudget->MaxBytes = 40;
  doc->OnGetImage = [](THtDocument*, const String&, TElement*) { return Png(3, 3); };  // 24 bytes each
  THtImage* first = doc->GetImage(u"a.png", nullptr, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->LoadState, 2);
  EXPECT_EQ(doc->GetImage(u"b.png", nullptr, false), nullptr);
}

TEST(LoadBudget, PicturesPastThePixelBudgetFailAndTheBudgetReturnsWithTheCache) {
  auto doc = NewDocument();
  doc->LoadBudget->SetPixelLimit(15000);
  const String a = DataUrl(Png(100, 100)), b = DataUrl(Png(100, 101)), small = DataUrl(Png(50, 50));
  EXPECT_EQ(doc->GetImage(a, nullptr, false)->LoadState, 2);
  // 10,100 pixels where 5,000 are left: the placeholder's state; a smaller one still fits.
  EXPECT_EQ(doc->GetImage(b, nullptr, false)->LoadState, 3);
  EXPECT_EQ(doc->GetImage(small, nullptr, false)->LoadState, 2);
  EXPECT_EQ(doc->LoadBudget->Pixels()->Left(), 15000 - 10000 - 2500);
  doc->ResetImageCache();
  EXPECT_EQ(doc->GetImage(b, nullptr, false)->LoadState, 2);
}

TEST(LoadBudget, PixelScopesNestUnderTheOutermostBudget) {
  THtPixelBudget outer(100), inner(1000000);
  THtPixelBudgetScope a(&outer);
  {
    THtPixelBudgetScope b(&inner);
    EXPECT_THROW(TakeDecodedPixels(20, 20), Exception);
    TakeDecodedPixels(10, 10);
  }
  EXPECT_EQ(outer.Left(), 0);
  EXPECT_EQ(inner.Left(), 1000000);
  // Sizes too large to multiply are refused, not wrapped.
  outer.Reset(100);
  EXPECT_THROW(TakeDecodedPixels(2147483647, 2147483647, 2147483647), Exception);
  EXPECT_EQ(outer.Left(), 100);
}

}  // namespace
}  // namespace ht
