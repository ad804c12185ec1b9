// Rich values over arbitrary text: a background image value (gradients, keywords, positions, the image address),
// a transform list with its origin and component accessors, and box and text shadows must read without failing,
// and an image address must never gain a path step, separator or terminator by its decoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "css/css_background.h"
#include "css/css_shadow.h"
#include "css/css_startup.h"
#include "css/css_transform.h"
#include "css/css_values.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace {

ht::String InputText(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  return ht::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
}

ht::TCSSTokenSequence Sequence(ht::TCSSTokens& tokens) {
  ht::TCSSTokenSequence s;
  s.Init(&tokens);
  return s;
}

size_t Count(const ht::String& s, ht::StringView what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != ht::String::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::CssStartup(), true);
  (void)started;
  const ht::String text = InputText(data, size);
  ht::TCSSSection rule(true);
  ht::AddDeclarations(rule, u"background-image: " + text);
  if (rule.Values.Count() == 0) return 0;
  ht::TCSSTokens tokens = rule.Values[0].Tokens;

  ht::TElementBackground b;
  ht::TCSSTokenSequence s1 = Sequence(tokens);
  b.ParseImage(s1);
  (void)b.PositionX.ToPixels();
  (void)b.PositionY.ToPixels();
  if (b.Gradient.Stops)
    for (ht::TGradientStop& stop : *b.Gradient.Stops) (void)stop.Position.ToPixels();
  (void)b.ResolvedImageURL();

  ht::TTransform t;
  ht::TCSSTokenSequence s2 = Sequence(tokens);
  t.Parse(s2);
  ht::TCSSTokenSequence s3 = Sequence(tokens);
  t.ParseOrigin(s3);
  ht::TMeasure* x = t.TranslateX(true);
  (void)t.TranslateY(true);
  (void)t.ScaleX(true);
  (void)t.ScaleY(true);
  (void)t.Rotate(true);
  (void)t.RotateX(true);
  (void)x->ToPixels();
  ht::TTransform copy = t;
  for (ht::TTransformItem& item : copy.Items)
    for (ht::TMeasure& m : item.Values) (void)m.ToPixels();

  ht::TElementShadow box, shadow;
  ht::TCSSTokenSequence s4 = Sequence(tokens);
  box.ParseBoxShadow(s4);
  ht::TCSSTokenSequence s5 = Sequence(tokens);
  shadow.ParseTextShadow(s5);
  (void)box.IsEmpty();
  (void)shadow.IsEmpty();

  // Decoding adds no terminator, separator or dot step that the text did not spell out.
  const ht::String decoded = ht::DecodeImageURL(text);
  if (decoded.size() >= 5 && ht::SameText(ht::StringView(decoded).substr(0, 5), u"data:")) return 0;
  for (ht::StringView mark : {ht::StringView(u"\0", 1), ht::StringView(u"/"), ht::StringView(u"\\"),
                              ht::StringView(u"."), ht::StringView(u"?"), ht::StringView(u"#"), ht::StringView(u":")})
    if (Count(decoded, mark) > Count(text, mark)) std::abort();
  return 0;
}
