// The formatting words: how each character word changes the run's CSS and each paragraph, border, shading and row
// alignment word the paragraph's (or the table cell's being defined).
#include <algorithm>
#include <cstdlib>

#include "base/color_values.h"
#include "base/text_routines.h"
#include "rtf/rtf_parser.h"
#include "rtf/rtf_words.h"

namespace ht {

using namespace rtf;

namespace {

// The digits are ASCII, so copying them one by one into wider characters loses nothing.
String IntText(Int64 v) {
  const std::string s = std::to_string(v);
  return String(s.begin(), s.end());
}

// A raise or lowering in half-points as the "top" value: points, "." and no zero fraction, then "pt;".
String TopOffset(Integer HalfPoints) { return FormatFloatDot(u"0.#", HalfPoints / 2.0) + u"pt;"; }

}  // namespace

// Index is not checked here: a caller must first test it against ColorTable's size. The OR fills
// the top byte, which sets the colour opaque before it is formatted.
String TRTFParser::ColorText(Integer Index) const {
  return u"#" + ColorToHex6(ColorTable[static_cast<size_t>(Index)] | 0xFF000000u);
}

// The form for callers that hold a word's text: it looks the id up, and a word of another kind
// returns false with Span untouched.
Boolean TRTFParser::ApplyCharWord(StringView N, Integer P, TCSSStyleSet& Span) {
  const TRTFWord w = RTFWordOf(N);
  return IsCharWord(w) && ApplyCharWordId(w, P, Span);
}

Boolean TRTFParser::ApplyParaWord(StringView N, Integer P, TCSSStyleSet& Para, TRTFBorder& Border) {
  const TRTFWord w = RTFWordOf(N);
  return IsParaWord(w) && ApplyParaWordId(w, P, Para, Border);
}

// Returns whether the word was taken; HandleControlWord tries its other words on false. Span is
// the current state's for body text but a style's own while ReadStyle runs, whereas FlushSection
// works on the parser's State in both cases.
Boolean TRTFParser::ApplyCharWordId(Integer Word, Integer P, TCSSStyleSet& Span) {
  const Integer count = static_cast<Integer>(ColorTable.size());
  // A toggle: on without a parameter or with one other than 0, off with 0.
  auto toggle = [&](StringView Name, StringView Value) {
    // Pending text was read under the old formatting, so it must be written before Span changes;
    // otherwise it would take the new CSS.
    FlushSection();
    Span.SetValue(Name, P != 0 ? Value : StringView());
  };
  switch (Word) {
    case rwB: toggle(u"font-weight", u"bold"); break;
    case rwCaps: toggle(u"text-transform", u"uppercase"); break;
    case rwI: toggle(u"font-style", u"italic"); break;
    case rwStrike: toggle(u"text-decoration", u"line-through"); break;
    case rwUl: toggle(u"text-decoration", u"underline"); break;
    case rwEmbo: toggle(u"text-shadow", u"-1px -1px white"); break;
    case rwUlnone:
      FlushSection();
      Span.SetValue(u"text-decoration", u"");
      break;
    case rwCf:
      FlushSection();
      // Number 0 clears the colour; a number outside the table, or an entry holding 0, leaves the
      // run's colour as it was.
      if (P == 0)
        Span.SetValue(u"color", u"");
      else if (P > 0 && P < count && ColorTable[static_cast<size_t>(P)] != 0)
        Span.SetValue(u"color", ColorText(P));
      break;
    case rwDn:
    case rwUp:
      FlushSection();
      Span.SetValue(u"position", u"relative");
      Span.SetValue(u"top", TopOffset(Word == rwDn ? P : -P));
      break;
    case rwF: {
      FlushSection();
      if (TRTFFont* font = FontOfNumber(P)) {
        Span.SetValue(u"font-family", RTFFontNameCSS(font->FontName));
        // A borrowed pointer: FFonts owns the font, and GroupEnd sets this back to null.
        Tokenizer->Font = font;
      }
      break;
    }
    case rwFs:
      FlushSection();
      // The parameter is in half-points and the division drops a remainder: 24 gives 12pt, 23
      // gives 11pt.
      Span.SetValue(u"font-size", IntText(P / 2) + u"pt");
      break;
    case rwHighlight:
      FlushSection();
      // Unlike the text colour, a number outside the table clears the highlight too.
      Span.SetValue(u"background-color", P >= 1 && P < count ? ColorText(P) : String());
      break;
    case rwSub:
    case rwSuper:
      FlushSection();
      // Both values must be read before they are overwritten below; rwNosupersub puts them back.
      FontAlignBeforeSubSuper = Span.GetValue(u"vertical-align");
      FontSizeBeforeSubSuper = Span.GetValue(u"font-size");
      Span.SetValue(u"vertical-align", Word == rwSub ? u"sub" : u"super");
      Span.SetValue(u"font-size", u".83em");
      break;
    case rwRtlch: Span.SetValue(u"direction", u"rtl"); break;
    case rwLtrch: Span.SetValue(u"direction", u""); break;
    default: return false;
  }
  return true;
}

// Para and Border belong to the current state, to a style being read or, inside a row definition,
// to the cell being defined.
Boolean TRTFParser::ApplyParaWordId(Integer Word, Integer P, TCSSStyleSet& Para, TRTFBorder& Border) {
  const Integer count = static_cast<Integer>(ColorTable.size());
  // A reference, so the chosen side outlasts this call: \brdrb \brdrs \brdrw30 picks side 2, makes
  // it solid at width 1, then sets width 2.
  Integer& side = Border.BorderIndex;
  // An empty Style keeps the side's style. Style words also write a width, so a \brdrw counts only
  // when it follows them.
  auto setSide = [&](Integer Width, StringView Style) {
    if (side < 0 || side > 3) return;
    Border.BorderWidth[side] = Width;
    if (!Style.empty()) Border.BorderStyle[side] = Style;
  };
  switch (Word) {
    case rwLi: Para.SetValue(u"margin-left", IntText(TwipsToPixels(P)) + u"px"); break;
    // Twentieths of a point: -360 gives -18pt.
    case rwFi: Para.SetValue(u"text-indent", IntText(P / 20) + u"pt"); break;
    case rwSb: Para.SetValue(u"margin-top", IntText(TwipsToPixels(P)) + u"px"); break;
    case rwSa: Para.SetValue(u"margin-bottom", IntText(TwipsToPixels(P)) + u"px"); break;
    case rwSl: {
      if (P == 0 || P == 240 || P == 1000) {
        Para.SetValue(u"line-height", u"normal");
      } else {
        // 240 is single spacing. 360 gives 150%; 200 gives 83, raised to 100%; -200 keeps its
        // magnitude, 83%. Int64 keeps the product from overflowing.
        const Int64 percent = Int64{P} * 100 / 240;
        Para.SetValue(u"line-height", IntText(P < 0 ? std::llabs(percent) : std::max<Int64>(percent, 100)) + u"%");
      }
      break;
    }
    case rwQl: Para.SetValue(u"text-align", u"left"); break;
    case rwQc: Para.SetValue(u"text-align", u"center"); break;
    case rwQr: Para.SetValue(u"text-align", u"right"); break;
    case rwQj: Para.SetValue(u"text-align", u"justify"); break;
    case rwCbpat:
      if (P == 0)
        Para.SetValue(u"background-color", u"");
      else if (P > 0 && P < count)
        Para.SetValue(u"background-color", ColorText(P));
      break;
    case rwLine:
      // The break joins the pending run without a flush. As the run then holds "<", ExpandSpaces
      // leaves its tabs and doubled spaces alone.
      AddSectionText(u"<br/>");
      ParaHasText = true;
      break;
    // Sides are numbered top, right, bottom, left, the order BorderToCSS reads them in.
    case rwBrdrt: case rwClbrdrt: side = 0; break;
    case rwBrdrr: case rwClbrdrr: side = 1; break;
    case rwBrdrb: case rwClbrdrb: side = 2; break;
    case rwBrdrl: case rwClbrdrl: side = 3; break;
    case rwBrdrs: setSide(1, u"solid"); break;
    case rwBrdrdot: setSide(1, u"dotted"); break;
    case rwBrdrdash: case rwBrdrdashsm: case rwBrdrdashd: case rwBrdrdashdd: setSide(1, u"dashed"); break;
    case rwBrdrth: case rwBrdrdb: setSide(2, u"solid"); break;
    // Width 0 is enough to remove a side, since BorderToCSS skips it whatever its style or colour.
    case rwBrdrtbl: case rwBrdrnone: case rwBrdrnil: setSide(0, u""); break;
    case rwBrdrw: setSide(TwipsToPixels(P), u""); break;
    case rwBrdrcf:
      // Entry 0 is accepted here. With the top byte set, a stored colour is never 0, the value
      // BorderToCSS takes as no colour given.
      if (P >= 0 && P < count && side >= 0 && side <= 3)
        Border.BorderColor[side] = ColorTable[static_cast<size_t>(P)] | 0xFF000000u;
      break;
    case rwClcbpat:
      // Fills in a background only where none is set, while rwClcfpat overwrites; with both
      // present and valid, rwClcfpat's colour wins in either order.
      if (P > 0 && P < count && Para.GetValue(u"background-color").empty())
        Para.SetValue(u"background-color", ARGBToHtmlColor(ColorTable[static_cast<size_t>(P)] | 0xFF000000u));
      break;
    case rwClcfpat:
      if (P >= 0 && P < count)
        Para.SetValue(u"background-color", ARGBToHtmlColor(ColorTable[static_cast<size_t>(P)] | 0xFF000000u));
      break;
    case rwTrqc:
    case rwTrql:
    case rwTrqr:
      // Only a table row takes an alignment; otherwise the word is not this table's.
      if (!RowPara) return false;
      RowPara->TableAlign = Word == rwTrqc ? u"center" : Word == rwTrql ? u"left" : u"right";
      break;
    default: return false;
  }
  return true;
}

}  // namespace ht
