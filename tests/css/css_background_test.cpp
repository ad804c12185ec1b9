/*
 * Feeds CSS text for background images, gradients, transforms and shadows to their parsers and
 * compares the fields they fill. Helpers wrap the text in a declaration, let the section parser
 * split it into tokens, then run the matching parser on a new sequence over those tokens. Because
 * the parsers are called directly, the property name in the wrapper plays no part in which one
 * runs. Further tests cover address decoding and resolving, copying and clearing a background, and
 * measures that are reached by pointer while a transform grows or is copied.
 */
#include <gtest/gtest.h>

#include <memory>

#include "css/css_background.h"
#include "css/css_shadow.h"
#include "css/css_style_sheet.h"
#include "css/css_transform.h"
#include "css/css_values.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// The tokens of one value as a declaration keeps them.
class Value {
 public:
  // Transforms and shadows also pass through this property name; it just gets the text tokenised.
  // If the section yields no value, Tokens stays empty and the parser under test sees no input.
  explicit Value(const String& Text) : Section(true) {
    AddDeclarations(Section, u"background-image: " + Text);
    if (Section.Values.Count() > 0) Tokens = Section.Values[0].Tokens;
  }
  // Init gets the address of Tokens, so the Value has to outlive the sequence. The helpers
  // therefore hold it in a named local until parsing is over.
  TCSSTokenSequence Seq() {
    TCSSTokenSequence s;
    s.Init(&Tokens);
    return s;
  }
  TCSSSection Section;
  TCSSTokens Tokens;
};

std::unique_ptr<TElementBackground> Background(const String& Text) {
  Value v(Text);
  auto b = std::make_unique<TElementBackground>();
  TCSSTokenSequence seq = v.Seq();
  b->ParseImage(seq);
  return b;
}

// FValue is the bare number without its unit, so 10% reads as 10. A background without a stop
// array gives an empty vector, the same as an empty array would.
std::vector<Single> StopPositions(const TElementBackground& B) {
  std::vector<Single> r;
  if (B.Gradient.Stops)
    for (const TGradientStop& s : *B.Gradient.Stops) r.push_back(s.Position.FValue);
  return r;
}

TEST(Backgrounds, LinearGradientDirectionsAndStops) {
  struct Case {
    const char16_t* value;
    TGradientDirection direction;
    Single angle;
    std::vector<Single> stops;
  };
  // Stops without a position are spread evenly: three colours land on 0, 50 and 100, and a lone
  // colour on 0. A first stop at 10% still leaves the last at 100. An explicit angle changes Angle
  // alone: 45deg keeps gsBottom, the direction also found when none is written.
  const Case cases[] = {
      {u"linear-gradient(red, blue)", gsBottom, 180, {0, 100}},
      {u"linear-gradient(red, lime, blue)", gsBottom, 180, {0, 50, 100}},
      {u"linear-gradient(red)", gsBottom, 180, {0}},
      {u"linear-gradient(to right, red 10%, blue)", gsRight, 90, {10, 100}},
      {u"linear-gradient(top, red, blue)", gsBottom, 180, {0, 100}},
      {u"linear-gradient(left, red, blue)", gsLeft, -90, {0, 100}},
      {u"linear-gradient(to top left, red, blue)", gsTopLeft, -45, {0, 100}},
      {u"linear-gradient(to bottom right, red, blue)", gsBottomRight, 135, {0, 100}},
      {u"linear-gradient(to top, red, blue)", gsTop, 0, {0, 100}},
      {u"linear-gradient(45deg, red, blue)", gsBottom, 45, {0, 100}},
  };
  for (const Case& k : cases) {
    auto bp = Background(k.value);
    EXPECT_FALSE(bp->Gradient.Radial) << Utf16ToUtf8(k.value);
    EXPECT_EQ(bp->Gradient.Direction, k.direction) << Utf16ToUtf8(k.value);
    EXPECT_FLOAT_EQ(bp->Gradient.Angle, k.angle) << Utf16ToUtf8(k.value);
    EXPECT_EQ(StopPositions(*bp), k.stops) << Utf16ToUtf8(k.value);
  }
  auto bp = Background(u"linear-gradient(to right, #ff0000, rgb(0, 0, 255))");
  ASSERT_TRUE(bp->Gradient.Stops);
  // The size is asserted first because the next lines index the array.
  ASSERT_EQ(bp->Gradient.Stops->size(), 2u);
  // Colours carry alpha in the top byte, so opaque red is 0xFFFF0000. The rgb() colour is masked
  // to its low 24 bits, which leaves its alpha unchecked.
  EXPECT_EQ((*bp->Gradient.Stops)[0].Color, 0xFFFF0000u);
  EXPECT_EQ((*bp->Gradient.Stops)[1].Color & 0xFFFFFFu, 0x0000FFu);
}

TEST(Backgrounds, RadialGradientCentre) {
  auto bp = Background(u"radial-gradient(circle at 10px 20px, red, blue)");
  EXPECT_TRUE(bp->Gradient.Radial);
  EXPECT_FLOAT_EQ(bp->Gradient.CenterX.ToPixels(), 10);
  EXPECT_FLOAT_EQ(bp->Gradient.CenterY.ToPixels(), 20);
  EXPECT_EQ(StopPositions(*bp), (std::vector<Single>{0, 100}));
  bp = Background(u"radial-gradient(circle, red, blue)");
  // Without an "at" part the centre falls back to 50% on both axes, kept as a percentage and not
  // as pixels.
  EXPECT_EQ(bp->Gradient.CenterX.FMUnit, muPercent);
  EXPECT_FLOAT_EQ(bp->Gradient.CenterX.FValue, 50);
  EXPECT_FLOAT_EQ(bp->Gradient.CenterY.FValue, 50);
}

TEST(Backgrounds, ImageKeywordsAndPositions) {
  auto bp = Background(u"url(a%20b.png) no-repeat center top");
  EXPECT_EQ(bp->ImageURL, u"a b.png");
  EXPECT_EQ(bp->Repeat, brRepeat);  // the repeat comes from background-repeat
  // Position keywords are recorded as flags on the measure, so the test looks at Flags and not at
  // a length.
  EXPECT_TRUE(bp->PositionX.Flags.Contains(mfCenter));
  EXPECT_TRUE(bp->PositionY.Flags.Contains(mfTop));
  // The first position has no unit and is read as 10 pixels.
  bp = Background(u"url(x.png) 10 20px cover fixed content-box");
  EXPECT_FLOAT_EQ(bp->PositionX.ToPixels(), 10);
  EXPECT_FLOAT_EQ(bp->PositionY.ToPixels(), 20);
  EXPECT_EQ(bp->Size, bsCover);
  EXPECT_EQ(bp->Attachment, baFixed);
  EXPECT_EQ(bp->Origin, boContentBox);
  // A later "none" in the same value takes back the address read before it.
  bp = Background(u"url(x.png) none");
  EXPECT_TRUE(bp->ImageURL.empty());
  // A vendor-prefixed value sets nothing.
  bp->ImageURL = u"kept";
  // Parses into the object that already holds an address; a new object would be empty whether or
  // not the parser had cleared it.
  Value v(u"-webkit-gradient(linear, left top, left bottom, from(red), to(blue))");
  TCSSTokenSequence seq = v.Seq();
  bp->ParseImage(seq);
  EXPECT_EQ(bp->ImageURL, u"kept");
  EXPECT_FALSE(bp->Gradient.Stops);
}

TEST(Backgrounds, ImageAddressesKeepEscapesThatWouldAddStructure) {
  struct Case {
    const char16_t* url;
    const char16_t* kept;
  };
  // An escape is decoded when the result is plain text, such as a space or é. Escaped dots,
  // slashes, colons, percent signs and NUL stay as written, and so do malformed escapes such as
  // %zz or the cut-off %4.
  const Case cases[] = {
      {u"a%20b.png", u"a b.png"},
      {u"caf%C3%A9.png", u"caf\u00e9.png"},
      {u"%2e%2e/%2e%2e/etc/passwd", u"%2e%2e/%2e%2e/etc/passwd"},
      {u"a%2F..%2Fb.png", u"a%2F..%2Fb.png"},
      {u"img.png%00.txt", u"img.png%00.txt"},
      {u"javascript%3aalert(1)", u"javascript%3aalert(1)"},
      {u"a%253a.png", u"a%253a.png"},  // never decoded twice
      {u"a+b.png", u"a+b.png"},        // a plus in a path is a plus
      {u"data:image/png;base64,%2e%2e", u"data:image/png;base64,%2e%2e"},
      {u"bad%zz%4", u"bad%zz%4"},
  };
  for (const Case& k : cases) EXPECT_EQ(DecodeImageURL(k.url), k.kept) << Utf16ToUtf8(k.url);
  TElementBackground b;
  b.BaseURL = u"http://example.com/css/site.css";
  b.ImageURL = DecodeImageURL(u"%2e%2e/%2e%2e/secret.png");
  // The last segment of the base, site.css, is replaced by the image address. The dots are still
  // escaped, so they don't act as parent steps and the result stays below /css/.
  EXPECT_EQ(b.ResolvedImageURL(), u"http://example.com/css/%2e%2e/%2e%2e/secret.png");
  b.ImageURL = DecodeImageURL(u"img/a%20b.png");
  EXPECT_EQ(b.ResolvedImageURL(), u"http://example.com/css/img/a b.png");
}

TEST(Backgrounds, AssignCopiesAllButTheLoadedImage) {
  auto ap = Background(u"url(x.png) linear-gradient(red, blue)");
  // A marker set by hand, so that the check on b can tell a skipped field from a copied one.
  ap->LoadedURL = u"loaded";
  TElementBackground b;
  b.Assign(*ap);
  EXPECT_EQ(b.ImageURL, u"x.png");
  // Compares the pointers, not the stops: both backgrounds share one array after Assign, so a
  // change made through one would show in the other.
  EXPECT_EQ(b.Gradient.Stops, ap->Gradient.Stops);  // the same array
  EXPECT_TRUE(b.LoadedURL.empty());
  b.Clear();
  EXPECT_TRUE(b.ImageURL.empty());
  EXPECT_FALSE(b.Gradient.Stops);
}

TTransform Transform(const String& Text) {
  Value v(Text);
  TTransform t;
  TCSSTokenSequence seq = v.Seq();
  t.Parse(seq);
  return t;
}

TEST(Transforms, FunctionListsAndDefaults) {
  // A missing second argument depends on the function: translate(10px) gets 0 pixels for y, while
  // scale(2) repeats the 2.
  TTransform t = Transform(u"translate(10px)");
  ASSERT_EQ(t.Items.size(), 1u);
  ASSERT_EQ(t.Items[0].Values.size(), 2u);
  EXPECT_FLOAT_EQ(t.Items[0].Values[0].ToPixels(), 10);
  EXPECT_FLOAT_EQ(t.Items[0].Values[1].ToPixels(), 0);
  EXPECT_EQ(t.Items[0].Values[1].FMUnit, muPX);
  t = Transform(u"scale(2)");
  ASSERT_EQ(t.Items[0].Values.size(), 2u);
  EXPECT_FLOAT_EQ(t.Items[0].Values[1].FValue, 2);
  // An unknown function ends the list. What came before foo is kept and the rotate after it is
  // dropped, hence one item.
  t = Transform(u"translateX(5px) foo(1) rotate(10deg)");
  ASSERT_EQ(t.Items.size(), 1u);
  EXPECT_EQ(t.Items[0].Kind, ttTranslateX);
  t = Transform(u"rotate(45deg) scale(1.5, 2) translate3d(1px, 2px, 3px)");
  ASSERT_EQ(t.Items.size(), 3u);
  EXPECT_EQ(t.Items[0].Kind, ttRotate);
  EXPECT_EQ(t.Items[1].Kind, ttScale);
  EXPECT_EQ(t.Items[2].Kind, ttTranslate3d);
  EXPECT_EQ(t.Items[2].Values.size(), 3u);
  // The accessors also look inside combined functions: ScaleY finds the 2 of scale(1.5, 2), and
  // TranslateY the 2px of translate3d. With false a missing component gives null and nothing is
  // added.
  EXPECT_FLOAT_EQ(t.ScaleY(false)->FValue, 2);
  EXPECT_FLOAT_EQ(t.TranslateY(false)->ToPixels(), 2);
  EXPECT_EQ(t.RotateX(false), nullptr);
}

TEST(Transforms, AccessorsCreateMissingComponents) {
  TTransform t = Transform(u"scaleX(3)");
  // scaleX has no y part, so true appends a ttScaleY item. It starts at 1, the factor that leaves
  // the size unchanged.
  TMeasure* sy = t.ScaleY(true);
  ASSERT_NE(sy, nullptr);
  ASSERT_EQ(t.Items.size(), 2u);
  EXPECT_EQ(t.Items[1].Kind, ttScaleY);
  EXPECT_FLOAT_EQ(sy->FValue, 1);
  EXPECT_FALSE(sy->GetAuto());
}

TEST(Transforms, ComponentsStayValidWhileItemsAreAdded) {
  TTransform t;
  TMeasure* x = t.TranslateX(true);
  x->SetPixels(7);
  // Every later accessor appends an item; the first measure must survive the growth of the list.
  TMeasure* y = t.TranslateY(true);
  TMeasure* r = t.Rotate(true);
  TMeasure* rx = t.RotateX(true);
  TMeasure* sx = t.ScaleX(true);
  TMeasure* sy = t.ScaleY(true);
  for (int i = 0; i < 64; ++i) t.Items.emplace_back();
  // Writes through the old pointers and reads back through new lookups, so a measure that had
  // moved would show up as a wrong value.
  x->SetPixels(8);
  y->SetPixels(9);
  EXPECT_FLOAT_EQ(t.TranslateX(false)->ToPixels(), 8);
  EXPECT_FLOAT_EQ(t.TranslateY(false)->ToPixels(), 9);
  EXPECT_EQ(t.Rotate(false), r);
  EXPECT_EQ(t.RotateX(false), rx);
  EXPECT_EQ(t.ScaleX(false), sx);
  EXPECT_EQ(t.ScaleY(false), sy);
}

TEST(Transforms, ACopyRefersToItsOwnReferenceSizes) {
  TTransform a = Transform(u"translate(50%, 50%)");
  a.TranslateX(false);
  TTransform b = a;
  b.RefWidth = 200;
  // A percentage finds its reference size through Parent, which points into the transform itself.
  // A plain member copy would leave b's measures pointing at a.RefWidth; with its own field, 50%
  // of 200 gives 100.
  EXPECT_EQ(b.Items[0].Values[0].Parent, &b.RefWidth);
  EXPECT_FLOAT_EQ(b.Items[0].Values[0].ToPixels(), 100);
}

TEST(Transforms, Origin) {
  // Keywords pick their axis by meaning, so "bottom left" works with the vertical one first. The
  // lengths below go by position, x and then y.
  Value v(u"bottom left");
  TTransform t;
  TCSSTokenSequence seq = v.Seq();
  t.ParseOrigin(seq);
  EXPECT_TRUE(t.OriginX.Flags.Contains(mfLeft));
  EXPECT_TRUE(t.OriginY.Flags.Contains(mfBottom));
  Value w(u"10px 20%");
  TTransform u;
  TCSSTokenSequence s2 = w.Seq();
  u.ParseOrigin(s2);
  EXPECT_FLOAT_EQ(u.OriginX.ToPixels(), 10);
  EXPECT_EQ(u.OriginY.FMUnit, muPercent);
}

TElementShadow Shadow(const String& Text, bool Box) {
  Value v(Text);
  TElementShadow s;
  TCSSTokenSequence seq = v.Seq();
  if (Box)
    s.ParseBoxShadow(seq);
  else
    s.ParseTextShadow(seq);
  return s;
}

TEST(Shadows, BoxShadowLists) {
  // The lengths are read as x, y, blur and spread; the 5px spread is accepted here but not
  // compared.
  TElementShadow s = Shadow(u"inset 2px 3px 4px 5px red", true);
  EXPECT_TRUE(s.Inset);
  EXPECT_FLOAT_EQ(s.X.ToPixels(), 2);
  EXPECT_FLOAT_EQ(s.Y.ToPixels(), 3);
  EXPECT_FLOAT_EQ(s.Blur.ToPixels(), 4);
  EXPECT_EQ(s.Color, 0xFFFF0000u);
  EXPECT_FLOAT_EQ(s.Opacity, 1);
  EXPECT_FALSE(s.IsEmpty());
  EXPECT_TRUE(Shadow(u"2px 3px 4px 5px", true).IsEmpty());  // a spread and no colour
  EXPECT_TRUE(Shadow(u"2px 3px", true).IsEmpty());          // no blur
  EXPECT_TRUE(Shadow(u"none", true).IsEmpty());
  EXPECT_EQ(Shadow(u"1px 1px 2px rgb(0, 0, 255)", true).Color & 0xFFFFFFu, 0x0000FFu);
}

TEST(Shadows, TextShadowColourFirstOrLast) {
  TElementShadow a = Shadow(u"red 1px 1px 2px", false);
  TElementShadow b = Shadow(u"1px 1px 2px red", false);
  for (const TElementShadow* s : {&a, &b}) {
    EXPECT_EQ(s->Color, 0xFFFF0000u);
    // ToPixels is called on copies, so the shadows behind the const pointers stay untouched.
    EXPECT_FLOAT_EQ(TMeasure(s->X).ToPixels(), 1);
    EXPECT_FLOAT_EQ(TMeasure(s->Blur).ToPixels(), 2);
    EXPECT_FALSE(s->IsEmpty());
  }
  // A colour without offsets and blur doesn't make a shadow.
  EXPECT_TRUE(Shadow(u"red", false).IsEmpty());
}

}  // namespace
}  // namespace ht
