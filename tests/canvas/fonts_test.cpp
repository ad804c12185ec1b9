#include "canvas/fonts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

THtCanvasClass TestClass() { return THtTestCanvas::ClassRef(); }

TEST(FontCollection, OneFontServesEveryDecorationOfAFace) {
  auto fonts = TestClass()->CreateFontCollection();
  THtFont* a = fonts->GetFont(u"Arial", 16, {hfsBold, hfsUnderline});
  EXPECT_EQ(a->Style(), (THtFontStyles{hfsBold, hfsUnderline}));
  THtFont* b = fonts->GetFont(u"ARIAL", 16.0f, {hfsBold});
  EXPECT_EQ(a, b);
  EXPECT_EQ(b->Style(), THtFontStyles{hfsBold});  // the last caller's decoration wins
  EXPECT_EQ(fonts->Count(), 1);
  EXPECT_NE(fonts->GetFont(u"Arial", 16, {hfsItalic}), a);
  EXPECT_EQ(fonts->GetFont(u"Arial", 16.004f, {hfsBold}), a);  // sizes count to two decimals
  EXPECT_NE(fonts->GetFont(u"Arial", 16.006f, {hfsBold}), a);
  EXPECT_EQ(fonts->GetFont(u"Arial", 16.006f, {hfsBold}), fonts->GetFont(u"arial", 16.0149f, {hfsBold}));
  EXPECT_NE(fonts->GetFont(u"Arial", 16, {hfsBold}, {u"\"liga\" 0"}), a);
  EXPECT_EQ(fonts->Count(), 4);
}

// Chat text asks for a few fonts in turn (a bold name, the message, a small time): every answer is the font of that
// question with the caller's decoration, whether it comes from the recent questions or from the table, also when more
// fonts alternate than are remembered and across a sweep of idle fonts.
TEST(FontCollection, AlternatingQuestionsGetTheirOwnFonts) {
  struct TQuestion {
    const char16_t* Family;
    Single Size;
    THtFontStyles Style;
  };
  const TQuestion questions[] = {
      {u"Arial", 16, {hfsBold}},   {u"Arial", 16, {}},              {u"Arial", 12, {}},     {u"Courier", 16, {}},
      {u"Arial", 16, {hfsItalic}}, {u"arial", 16, {hfsUnderline}}, {u"Arial", -0.0f, {}}, {u"Arial", 0.0f, {}}};
  auto fonts = TestClass()->CreateFontCollection();
  std::vector<THtFont*> first;
  for (const TQuestion& q : questions) first.push_back(fonts->GetFont(q.Family, q.Size, q.Style));
  EXPECT_EQ(first[5], first[1]);  // another spelling and a decoration: the same face
  for (int round = 0; round < 3; ++round) {
    for (size_t n = 2; n <= std::size(questions); ++n)  // two, three, ... all of them in turn
      for (int repeat = 0; repeat < 3; ++repeat)
        for (size_t i = 0; i < n; ++i) {
          const TQuestion& q = questions[i];
          THtFont* f = fonts->GetFont(q.Family, q.Size, q.Style);
          ASSERT_EQ(f, first[i]) << "question " << i << " of " << n;
          EXPECT_EQ(f->Style(), q.Style);
          EXPECT_EQ(f->Height(), q.Size);
        }
    // Enough other sizes, each asked for once, for sweeps that let go of the fonts above: asked again, they are made
    // again.
    for (int i = 0; i < 4 * HtMaxIdleFonts; ++i) fonts->GetFont(u"Arial", 100 + static_cast<Single>(i) / 8, {});
    first.clear();
    for (const TQuestion& q : questions) first.push_back(fonts->GetFont(q.Family, q.Size, q.Style));
  }
}

TEST(FontCollection, KeysAreCountedCharactersWithTheStyleByte) {
  const String plain = THtFontCollection::FontKeyOf(u"Times New Roman", 13.3333f, {});
  EXPECT_EQ(plain, String(u"times new roman|13.33|") + Char(0));
  EXPECT_EQ(plain.size(), 23u);  // the U+0000 style character counts
  EXPECT_EQ(THtFontCollection::FontKeyOf(u"\u00C9cole", 16, {hfsBold, hfsItalic, hfsUnderline, hfsStrikeOut, hfsLight},
                                         {u"a", u"b"}),
            String(u"\u00E9cole|16|") + Char(19) + u"|a|b");
  EXPECT_NE(THtFontCollection::FontKeyOf(u"A", 16, {}), THtFontCollection::FontKeyOf(u"A", 16, {hfsUltraLight}));
}

TEST(FontCollection, LongFamiliesAndTheRealName) {
  auto fonts = TestClass()->CreateFontCollection();
  const String family40(40, u'x');
  THtFont* f = fonts->GetFont(family40, 12, {});
  EXPECT_EQ(f->Family(), String(31, u'x'));
  EXPECT_EQ(f->FontKey().substr(0, 40), String(40, u'x'));  // the key keeps every character
  THtFont* g = fonts->GetFont(u"Sans-Serif", 12, {});
  EXPECT_EQ(g->Family(), u"Sans-Serif");
  EXPECT_EQ(g->RealName, u"Arial");
  EXPECT_EQ(g->Size(), 9);
  EXPECT_EQ(g->Scale(), 1);
  EXPECT_EQ(g->Owner(), fonts.get());
  TStringList families;
  families.Add(u"x");
  fonts->GetFont(u"Sans-Serif", 14, {});
  fonts->GetFontFamilies(families);
  EXPECT_EQ(families.Count(), 3);  // "x", the 31 x's, "Sans-Serif" once
}

TEST(FontCollection, SharedAndPrivateCollections) {
  THtFontCollection* shared = TestClass()->SharedFontCollection();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(TestClass()->SharedFontCollection(), shared);
  EXPECT_TRUE(shared->Shared());
  EXPECT_EQ(shared->CanvasClass(), TestClass());
  auto own = TestClass()->CreateFontCollection();
  EXPECT_FALSE(own->Shared());
  EXPECT_EQ(own->FontBytes().size(), 0u);
}

// A message's font-size, zoom and scale multiply into any height; fonts are made only at heights the font libraries
// can make (the largest is HtMaxFontHeight pixels, one that is not a number counts as 0).
TEST(FontCollection, HeightsAreHeldToASaneRangeBeforeAFontIsMade) {
  auto fonts = TestClass()->CreateFontCollection();
  THtFont* largest = fonts->GetFont(u"Arial", HtMaxFontHeight, {});
  for (const Single h : {200000.0f, 1.6e7f, 1e38f, std::numeric_limits<Single>::infinity()})
    EXPECT_EQ(fonts->GetFont(u"Arial", h, {}), largest) << h;
  EXPECT_EQ(largest->Height(), HtMaxFontHeight);
  EXPECT_EQ(fonts->GetFont(u"Arial", -1e9f, {})->Height(), -HtMaxFontHeight);
  EXPECT_EQ(fonts->GetFont(u"Arial", std::numeric_limits<Single>::quiet_NaN(), {})->Height(), 0);
  EXPECT_EQ(fonts->GetFont(u"Arial", 16, {})->Height(), 16);
  EXPECT_EQ(fonts->Count(), 4);
}

TEST(FontCollection, FontFilesGoToTheStream) {
  class TCountingCollection : public THtFontCollection {
   public:
    using THtFontCollection::THtFontCollection;
    void AddFontStream(const String& Name, TStream& Stream) override {
      Names.push_back(Name);
      Sizes.push_back(Stream.Size());
    }
    std::vector<String> Names;
    std::vector<Int64> Sizes;
  } fonts(TestClass(), false);
  const std::string name = ::testing::TempDir() + "fonts_test.ttf";
  std::FILE* f = std::fopen(name.c_str(), "wb");
  std::fputs("12345", f);
  std::fclose(f);
  fonts.AddFontFile(u"Mine", Utf8ToUtf16(name));
  fonts.AddFontFile(u"Missing", Utf8ToUtf16(name + ".none"));  // ignored
  std::remove(name.c_str());
  ASSERT_EQ(fonts.Names.size(), 1u);
  EXPECT_EQ(fonts.Names[0], u"Mine");
  EXPECT_EQ(fonts.Sizes[0], 5);
}

// Every distinct size makes a font: a message with thousands of sizes must not keep them all for the life of the
// program, and a font someone holds is neither dropped nor freed, not even with its collection.
TEST(FontCollection, ManySizesKeepTheCollectionBoundedAndHeldFontsAlive) {
  auto fonts = TestClass()->CreateFontCollection();
  THtFontRef held = fonts->GetFont(u"Arial", 7.25f, {});
  THtFont* recent = nullptr;
  for (int i = 0; i < 20000; ++i) {
    recent = fonts->GetFont(u"Arial", 8 + static_cast<Single>(i) / 64, {});
    ASSERT_LE(fonts->Count(), 2 * (HtMaxIdleFonts + 1));
  }
  EXPECT_LE(fonts->IdleFontCount(), 2 * (HtMaxIdleFonts + 1));
  EXPECT_EQ(fonts->GetFont(u"Arial", 7.25f, {}), held.get());  // still the collection's font
  EXPECT_EQ(fonts->GetFont(u"Arial", 8 + 19999.0f / 64, {}), recent);  // the most recent ones stay
  fonts.reset();
  EXPECT_EQ(held->Height(), 7.25f);  // outlives its collection while held (freed as it is let go)
  EXPECT_EQ(held->Owner(), nullptr);
}

TEST(FontWidths, CachedByTextRange) {
  auto fonts = TestClass()->CreateFontCollection();
  THtFont* f = fonts->GetFont(u"Arial", 10, {});
  Single w = -1;
  EXPECT_FALSE(f->GetWidth(u"hello world", 7, 5, w));
  f->AddWidth(u"hello world", 7, 5, 42);
  EXPECT_TRUE(f->GetWidth(u"a world", 3, 5, w));
  EXPECT_EQ(w, 42);
  EXPECT_TRUE(f->GetWidth(u"world", 1, 5, w));
  EXPECT_FALSE(f->GetWidth(u"worlds", 1, 6, w));
  f->AddWidth(u"world", 43);  // replaces
  EXPECT_TRUE(f->GetWidth(u"world", 1, -1 + 6, w));
  EXPECT_EQ(w, 43);
  EXPECT_EQ(f->Widths().Count(), 1);
  f->AddWidth(u"", 0);
  EXPECT_TRUE(f->GetWidth(u"abc", 9, 2, w));  // beyond the text: the empty text
  EXPECT_EQ(w, 0);
}

TEST(FontFamilies, GenericNamesBecomeInstalledOnes) {
  struct {
    const char16_t* In;
    const char16_t* Out;
  } cases[] = {
      {u"monospace", u"Courier New"}, {u"SERIF", u"Times New Roman"}, {u"Times", u"Times New Roman"},
      {u"SANS-SERIF", u"Arial"},      {u"system-ui", u"Segoe UI"},    {u"cursive", u"Lucida Calligraphy"},
      {u"Fantasy", u"Harrington"},    {u"Verdana", u"Verdana"},       {u"sans serif", u"sans serif"},
  };
  for (const auto& c : cases) {
    String family = c.In;
    THtCanvas::ClassRef()->DecodeFontFamily(family);
    EXPECT_EQ(family, c.Out) << Utf16ToUtf8(c.In);
  }
}

TEST(FontFamilies, HasFontStripsWeightAndWidthSuffixes) {
  struct {
    const char16_t* Name;
    bool Has;
  } cases[] = {
      {u"Arial", true},
      {u"arial", true},
      {u"ARIAL BOLD NARROW", true},  // " narrow" first, then " bold"
      {u"Tahoma Regular Bold", true},
      {u"Segoe UI Light", true},
      {u"Times New Roman ExtraBold", true},
      {u"Courier New Black Medium", false},  // " black" is tried before " medium"
      {u"Courier New Medium Black", true},
      {u"Verdana", false},
      {u"Arial Narrow Bold", false},  // only one pass over the suffixes, in their order
      {u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TestClass()->HasFont(c.Name), c.Has) << Utf16ToUtf8(c.Name);
  EXPECT_EQ(TestClass()->InstalledFontNames().Count(), 5);
  EXPECT_TRUE(TestClass()->InstalledFontNames().Contains(u"times new roman"));
}

TEST(TestFonts, MetricsFollowTheHeight) {
  auto fonts = TestClass()->CreateFontCollection();
  THtFont* f = fonts->GetFont(u"Anything", 20, {});
  EXPECT_EQ(f->ClassType(), THtTestFont::ClassRef());
  EXPECT_FLOAT_EQ(f->Ascent, 16);
  EXPECT_FLOAT_EQ(f->Descent, 4);
  EXPECT_FLOAT_EQ(f->LineHeight, 24);
  EXPECT_FLOAT_EQ(f->SpaceWidth, 10);
  EXPECT_FLOAT_EQ(f->MinCharWidth, 10);
  EXPECT_FLOAT_EQ(f->FixedCharWidth, 10);
  EXPECT_FLOAT_EQ(f->UnderlinePosition, 2);
  EXPECT_FLOAT_EQ(f->StrikeoutPosition, -4.8f);
  EXPECT_FLOAT_EQ(f->UnderlineThikness, 1);
  EXPECT_FALSE(f->Fixed);
  EXPECT_FALSE(f->Custom);
}

}  // namespace
}  // namespace ht
