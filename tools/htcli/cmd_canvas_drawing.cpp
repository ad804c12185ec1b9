// The drawing contract from the shell: scripts of canvas calls replayed on the logging test canvas, text split into
// runs, and the installed-font test.
#include <charconv>

#include "base/text_routines.h"
#include "canvas/canvas_notation.h"
#include "canvas/test_canvas.h"
#include "htcli.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/strings.h"

namespace htcli {
namespace {

ht::String Num(double v) { return ht::FloatToStrDigits(v, 2); }

const char* const kCanvasUsage = "canvas FILE|-";

// canvas: runs the script on a test canvas and prints its log; after paged output, the paging state and each page.
int CanvasCommand(const Args& args) {
  RequireArgs(args, 1, 1, kCanvasUsage);
  const ht::String text = FromUtf8(ReadInput(args[0]));
  std::unique_ptr<ht::THtCanvas> canvas = ht::THtTestCanvas::ClassRef()->CreateCanvas();
  auto& test = static_cast<ht::THtTestCanvas&>(*canvas);
  ht::THtCanvasScript script(*canvas);
  script.AllowFiles = true;
  script.Run(text);
  for (const ht::String& line : test.Log().Lines()) WriteLine(line);
  if (canvas->Paged()) {
    WriteLine(u"paging " + Num(canvas->PageWidthMM()) + u"x" + Num(canvas->PageHeightMM()) + u" " +
              ht::IntToStr(canvas->PageWidthPixels()) + u"x" + ht::IntToStr(canvas->PageHeightPixels()));
    for (ht::Integer i = 0; i < canvas->PageCount(); ++i) {
      const ht::THtPage* page = canvas->GetPage(i);
      WriteLine(u"page " + ht::IntToStr(page->Number) + u" " + Num(page->WidthMM) + u"x" + Num(page->HeightMM) +
                u" " + ht::IntToStr(page->WidthPx) + u"x" + ht::IntToStr(page->HeightPx) + u" " +
                ht::EnumName(page->Orientation));
    }
  }
  return 0;
}

const char* const kSplitUsage = "split [--height H] TEXT";

// split: one line per run: Start Count Bidi Flags [Width] "text".
int SplitCommand(const Args& args) {
  bool measure = false;
  double height = 0;
  size_t i = 0;
  if (!args.empty() && args[0] == "--height") {
    if (args.size() < 2) throw UsageError(std::string("usage: htcli ") + kSplitUsage);
    const std::string& h = args[1];
    const auto r = std::from_chars(h.data(), h.data() + h.size(), height);
    if (r.ec != std::errc() || r.ptr != h.data() + h.size() || !(height >= 0 && height <= 1e6))
      throw UsageError("not a font height: " + h);
    measure = true;
    i = 2;
  }
  RequireArgs(Args(args.begin() + static_cast<std::ptrdiff_t>(i), args.end()), 1, 1, kSplitUsage);
  const ht::String text = FromUtf8(args[i]);
  const ht::THtCanvasClass cls = ht::THtTestCanvas::ClassRef();
  ht::THtTextRuns runs;
  cls->SplitString(text, runs, ht::THtTextRun::ClassRef());
  ht::THtFont* font =
      measure ? cls->SharedFontCollection()->GetFont(u"Arial", static_cast<ht::Single>(height), {}) : nullptr;
  for (ht::Integer k = 0; k < runs.Count(); ++k) {
    const ht::THtTextRun* run = runs.GetRun(k);
    ht::String flags;
    for (ht::Integer f = 0; f < ht::EnumCount<ht::THtTextRunFlag>(); ++f)
      if (run->Flags.Contains(static_cast<ht::THtTextRunFlag>(f))) {
        if (!flags.empty()) flags += u",";
        flags += ht::EnumName(static_cast<ht::THtTextRunFlag>(f));
      }
    ht::String line = ht::IntToStr(run->Start) + u" " + ht::IntToStr(run->Count) + u" " + ht::EnumName(run->Bidi) +
                      u" " + (flags.empty() ? ht::String(u"-") : flags);
    if (measure)
      line += u" " + Num(cls->MeasureString(text, font, ht::DefaultTextStyle(), 1, run->Start, run->Count));
    line += u" ";
    ht::WriteQuoted(line, ht::StringView(text).substr(static_cast<size_t>(run->Start) - 1,
                                                       static_cast<size_t>(run->Count)));
    WriteLine(line);
  }
  return 0;
}

const char* const kHasFontUsage = "hasfont NAME";

// hasfont: whether the default canvas class (the test canvas unless a back-end registered one) has the family.
int HasFontCommand(const Args& args) {
  RequireArgs(args, 1, 1, kHasFontUsage);
  ht::RegisterTestCanvas();
  WriteLine(ht::HtDefaultCanvasClass->HasFont(FromUtf8(args[0])) ? u"yes" : u"no");
  return 0;
}

}  // namespace

HTCLI_COMMAND("canvas", kCanvasUsage, CanvasCommand);
HTCLI_COMMAND("split", kSplitUsage, SplitCommand);
HTCLI_COMMAND("hasfont", kHasFontUsage, HasFontCommand);

}  // namespace htcli
