/*
 * Builds the HTML of a print preview as one string: a style head, the sheets with their page
 * images, and the end of the container. GeneratePrintPreviewTemplate picks the layout from the sum
 * of columns and rows: 2 goes to GeneratePreviewPages, while 3 to 5 are pieced together from the
 * constant table fragments. Format fills the templates, whose placeholders depend on the order of
 * the arguments passed. No page is drawn here; an image only carries its 0-based page index as
 * source.
 */
#include "document/print_preview.h"

#include <algorithm>

#include "base/text_routines.h"
#include "canvas/canvas.h"
#include "canvas/images.h"
#include "document/document.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"

namespace ht {

// Scans Template once from left to right. Argument text is appended and not scanned again, so a
// percent sign inside an argument stays as it is.
String Format(StringView Template, const std::vector<TFormatArg>& Args) {
  String Out;
  Out.reserve(Template.size() + 16 * Args.size());
  size_t Next = 0;  // the argument a bare "%s" takes
  auto Bad = [&] { return EConvertError(u"Format '" + String(Template) + u"' invalid or incompatible with argument"); };
  for (size_t i = 0; i < Template.size(); ++i) {
    const Char c = Template[i];
    // A percent sign that ends the template has nothing to introduce and is copied.
    if (c != u'%' || i + 1 >= Template.size()) {
      Out += c;
      continue;
    }
    if (Template[i + 1] == u'%') {
      Out += u'%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    size_t Index = Next;
    bool Indexed = false;
    if (Template[j] >= u'0' && Template[j] <= u'9') {
      Index = 0;
      while (j < Template.size() && Template[j] >= u'0' && Template[j] <= u'9') {
        // The cap keeps a long run of digits from wrapping round to a valid index: ten times
        // SIZE_MAX / 20 plus a digit still fits. Such an index then fails the range check below.
        Index = std::min<size_t>(Index * 10 + size_t(Template[j] - u'0'), SIZE_MAX / 20);
        ++j;
      }
      if (j >= Template.size() || Template[j] != u':') {
        // Digits without a colon are no placeholder: copied as they stand.
        Out += c;
        continue;
      }
      ++j;
      Indexed = true;
    }
    // Without an index, an unknown letter only means a literal percent sign, so "%;" is copied.
    // After "N:" the placeholder is certain, so "%0:x" raises.
    if (j >= Template.size() || (Template[j] != u'd' && Template[j] != u's')) {
      if (Indexed) throw Bad();
      Out += c;
      continue;
    }
    if (Index >= Args.size()) throw Bad();
    const TFormatArg& Arg = Args[Index];
    if (Template[j] == u'd') {
      // Nothing is converted between the kinds: a number meant for an "s" placeholder must be
      // passed as a String.
      if (!std::holds_alternative<Int64>(Arg)) throw Bad();
      Out += IntToStr(std::get<Int64>(Arg));
    } else {
      if (!std::holds_alternative<String>(Arg)) throw Bad();
      Out += std::get<String>(Arg);
    }
    // An indexed placeholder moves the bare ones too: after "%3:d" a bare "%s" takes argument 4.
    Next = Index + 1;
    i = j;
  }
  return Out;
}

namespace {

// Arguments: 0 and 1 sheet width and height, 2 and 3 the sheet margins, 4 the body class, 5 the
// top and bottom margin of the body. The bare "%s" gets argument 4 only because "%3:d" is the last
// placeholder before it. The "container" div is left open for the sheets.
constexpr StringView kHead =
    u"<style> body {margin: %5:dpx %3:dpx} .page {width: %0:dpx; height: %1:dpx; margin: %2:dpx %3:dpx; } "
    u".pageimage {width: 100%%; display: block;  } td {vertical-align: top}  .title {text-align: center; "
    u"color: #fe9; font-size: 18px; font-family: Arial; padding-top: 5px;}</style><body class=\"%s\"><div "
    u"class=\"title\" id=\"title\"></div><div id=\"container\" class=\"sortable\">";
// Arguments: 0 the 1-based page number, 1 and 2 width and height already written as text, 3 the
// 0-based page index.
constexpr StringView kPage =
    u"<div class=\"page\" id=\"page%0:d\" page=\"%3:d\" style=\"width:%1:spx;height:%2:spx\"><img "
    u"id=\"pageimage%3:d\" class=\"pageimage\" page=\"%3:d\" src=\"%3:d\"/><div class=\"pagenum\">%0:d</div></div>";
constexpr StringView kImage = u"<img id=\"pageimage%0:d\" class=\"pageimage\" page=\"%0:d\" src=\"%0:d\"/>";

// The pieces a sheet of several pages is made of.
constexpr StringView A = u"<div id=\"page";
constexpr StringView B3 = u"\" page=\"";
constexpr StringView B45 = u"\" class=\"page\" page=\"";
constexpr StringView C3 = u"\" class=\"page\"><div class=\"pagenum\">";
constexpr StringView C4 = u"\" ><div class=\"pagenum\">";
constexpr StringView C5 = u"\"><div class=\"pagenum\">";
constexpr StringView D = u"</div>";
constexpr StringView V1 =
    u"<table width=\"100%\" height=\"100%\" cellspacing=\"0\"><tr height=\"50%\"><td width=\"100%\" "
    u"style=\"border-bottom: solid #ea5 1px\">";
constexpr StringView V2 = u"</td></tr><tr height=\"50%\"><td width=\"100%\">";
constexpr StringView H1 =
    u"<table width=\"100%\" height=\"100%\" cellspacing=\"0\"><tr height=\"100%\"><td width=\"50%\" "
    u"style=\"border-right: solid #ea5 1px\">";
constexpr StringView H2 = u"</td><td width=\"50%\">";
// Closes the table and also the sheet's outer div, which A opened.
constexpr StringView E = u"</td></tr></table></div>";
constexpr StringView Q1 = u"<table cellspacing=\"0\" style=\"height: 100%; \"><tr height=\"50%\">";
constexpr StringView Q2 = u"<td width=\"50%\" style=\"border-bottom: solid #ea5 1px;border-right: solid #ea5 1px;\">";
constexpr StringView Q3 = u"</td><td width=\"50%\" style=\"border-bottom: solid #ea5 1px;\">";
constexpr StringView Q4 =
    u"</td></tr><tr height=\"50%\"><td width=\"50%\" style=\"border-right: solid #ea5 1px;\">";
constexpr StringView S1 = u"<table cellspacing=\"0\" style=\"height: 100%\"><tr height=\"50%\">";
constexpr StringView S2 =
    u"<td width=\"33.3%\" style=\"border-bottom: solid #ea5 1px;border-right: solid #ea5 1px;\">";
constexpr StringView S3 =
    u"</td><td width=\"33.3%\" style=\"border-bottom: solid #ea5 1px;border-right: solid #ea5 1px;\">";
constexpr StringView S4 = u"</td><td width=\"33.3%\" style=\"border-bottom: solid #ea5 1px;\">";
constexpr StringView S5 =
    u"</td></tr><tr height=\"50%\"><td width=\"33.3%\" style=\"border-right: solid #ea5 1px;\">";
constexpr StringView S6 = u"</td><td width=\"33.3%\" style=\"border-right: solid #ea5 1px;\">";
constexpr StringView S7 = u"</td><td width=\"33.3%\">";
constexpr StringView T1 = u"<table cellspacing=\"0\" style=\"height: 100%\"><tr height=\"33.3%\">";
constexpr StringView T2 =
    u"</td></tr><tr height=\"33.3%\"><td width=\"50%\" style=\"border-bottom: solid #ea5 1px;border-right: solid "
    u"#ea5 1px;\">";
constexpr StringView T3 =
    u"</td></tr><tr height=\"33.3%\"><td width=\"50%\" style=\"border-right: solid #ea5 1px;\">";

}  // namespace

// One block per page, each with its own size scaled by F, so pages of different sizes keep their
// proportions. Sizes are passed as text to keep the fraction.
String THtDocument::GeneratePreviewPages(THtDocument* PrintDoc, Double F) {
  String Out;
  THtCanvas& Pages = *PrintDoc->Surface;
  for (Integer i = 0; i < Pages.PageCount(); ++i) {
    const THtPage& Page = *Pages.GetPage(i);
    Out += Format(kPage, {Int64(i) + 1, FloatToStrDigits(Page.WidthPx * F, 2), FloatToStrDigits(Page.HeightPx * F, 2),
                          Int64(i)});
  }
  return Out;
}

String THtDocument::GeneratePrintPreviewTemplate(THtDocument* PrintDoc, Integer Zoom, Integer HPages, Integer VPages,
                                                 Boolean ColumnView) {
  // The first page is read below for the sheet size, so a document without a surface or pages
  // gives an empty string.
  if (!PrintDoc || !PrintDoc->Surface || PrintDoc->Surface->PageCount() == 0) return {};
  // The sum of both counts selects the layout: 1 + 1 is one page, 1 + 2 two, 2 + 2 four and 2 + 3
  // six. A sum outside 2 to 5 writes an empty container.
  const Int64 N = Int64(HPages) + VPages;
  const String Class = ColumnView ? u"column" : u"row";
  const Double F = Zoom / 100.0;
  const THtPage& First = *PrintDoc->Surface->GetPage(0);
  Int64 W = First.WidthPx, H = First.HeightPx;
  // Two or six pages to a sheet turn the sheet.
  if (N == 3 || N == 5) std::swap(W, H);
  // The margin is 12 px at 100 percent and at least 4: a zoom of 25 gives 3, raised to 4. At 100
  // percent the body margin becomes 18.
  const Int64 M = std::max<Int64>(Round(Zoom * 12 / 100.0), 4);
  String Out = Format(kHead, {Round(F * Double(W)), Round(F * Double(H)), M, M, Class, Round(Double(M) * 1.5)});

  if (N == 2) {
    Out += GeneratePreviewPages(PrintDoc, F);
  } else if (N >= 3 && N <= 5) {
    const Integer K = N == 3 ? 2 : N == 4 ? 4 : 6;
    const Integer Count = PrintDoc->Surface->PageCount();
    auto Img = [](Integer i) { return Format(kImage, {Int64(i)}); };
    // Writes the opening of sheet g, whose id and visible number count from 1 and whose "page"
    // attribute counts from 0. B and C must be a matching pair, since only one of them carries the
    // class. The outer div stays open until E.
    auto Sheet = [&](Int64 g, StringView B, StringView C) {
      Out += A;
      Out += IntToStr(g + 1);
      Out += B;
      Out += IntToStr(g);
      Out += C;
      Out += IntToStr(g + 1);
      Out += D;
    };
    // The division rounds the number of sheets up: 7 pages at 4 to a sheet give (7 - 1) / 4 = 1,
    // so groups 0 and 1.
    for (Integer g = 0; g <= (Count - 1) / K; ++g) {
      const Integer k = g * K;
      if (N == 3) {
        Sheet(g, B3, C3);
        const bool Stacked = VPages == 2;
        Out += Stacked ? V1 : H1;
        Out += Img(k);
        Out += Stacked ? V2 : H2;
        Out += Img(k + 1);
      } else if (N == 4) {
        Sheet(g, B45, C4);
        for (StringView s : {Q1, Q2}) Out += s;
        Out += Img(k);
        Out += Q3;
        Out += Img(k + 1);
        Out += Q4;
        Out += Img(k + 2);
        Out += H2;
        Out += Img(k + 3);
      } else {
        Sheet(g, B45, C5);
        const bool ThreeColumns = HPages == 3;
        // The markup between neighbouring images, in reading order; entry p - 1 goes before image
        // p. Three columns break the row after the third image, two columns after the second and
        // the fourth.
        const StringView Between[] = {ThreeColumns ? S3 : Q3, ThreeColumns ? S4 : T2, ThreeColumns ? S5 : Q3,
                                      ThreeColumns ? S6 : T3, ThreeColumns ? S7 : H2};
        Out += ThreeColumns ? S1 : T1;
        Out += ThreeColumns ? S2 : Q2;
        Out += Img(k);
        for (Integer p = 1; p < 6; ++p) {
          Out += Between[p - 1];
          Out += Img(k + p);
        }
      }
      Out += E;
    }
  }
  // Ends the "container" div that kHead opened.
  Out += u"</div>";
  return Out;
}

}  // namespace ht
