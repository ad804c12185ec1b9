// The drawing contract from the shell: scripts of canvas calls replayed on the logging test canvas (directly or
// through a recording canvas and its record list), recorded-picture streams, text split into runs, and the
// installed-font test.
#include <charconv>
#include <fstream>

#include "base/text_routines.h"
#include "canvas/recording/meta_canvas.h"
#include "canvas/testing/canvas_notation.h"
#include "canvas/testing/test_canvas.h"
#include "htcli.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"

namespace htcli {
namespace {

// Feeds scripts, recorded streams and strings to the test canvas classes and prints what comes
// back. CanvasCommand runs a script straight on a test canvas or, with --record, on a
// THtMetaCanvas whose lists go to PrintReplay and, with --stream, to SaveList. MetaCommand enters
// at the other end: it loads a list from a stream and hands it to the same PrintReplay.
// SplitCommand and HasFontCommand draw nothing and put their question to a canvas class directly.
ht::String Num(double v) { return ht::FloatToStrDigits(v, 2); }

const char* const kCanvasUsage = "canvas [--base] [--record [--convert] [--opacity O] [--stream OUT]] FILE|-";
const char* const kMetaUsage = "meta [--opacity O] FILE|-";

// The whole word must be a number: for "0.5x" from_chars stops at the x and the end test rejects
// it. The range is written as a negated condition so that "nan", which from_chars accepts, fails
// as well.
double ParseOpacity(const std::string& s) {
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !(v >= 0 && v <= 1))
    throw UsageError("not an opacity from 0 to 1: " + s);
  return v;
}

// How PrintReplay plays a list. The defaults mean a plain test canvas at full opacity; MetaCommand
// has an option for the opacity only, so base and convert keep their defaults there.
struct ReplayOptions {
  bool base = false;
  bool convert = false;
  ht::Single opacity = 1;
};

// Plays a record list on a fresh test canvas (the converting class with --convert) whose scene covers every
// coordinate a script may use, and prints that canvas's log.
void PrintReplay(ht::THtMetaList& list, const ReplayOptions& options) {
  const ht::THtCanvasClass cls =
      options.convert ? ht::THtConvertingTestCanvas::ClassRef() : ht::THtTestCanvas::ClassRef();
  std::unique_ptr<ht::THtCanvas> canvas = cls->CreateCanvas();
  // Valid for both classes chosen above only as long as the converting canvas derives from
  // THtTestCanvas.
  auto& test = static_cast<ht::THtTestCanvas&>(*canvas);
  test.BaseBodies = options.base;
  test.Scene.Init(ht::TRect{-1048576, -1048576, 1048576, 1048576}, nullptr);
  // Drops whatever has been logged so far, so that the printed lines come from Play alone.
  test.Log().Clear();
  list.Play(canvas.get(), options.opacity);
  for (const ht::String& line : test.Log().Lines()) WriteLine(line);
  test.Log().Clear();
}

// Serializes the list in memory first and opens the file afterwards, so an exception while
// serializing leaves an existing file untouched. After that an existing file is replaced.
void SaveList(const ht::THtMetaList& list, const std::string& path) {
  ht::TBytesStream stream;
  list.SavetoStream(stream);
  const std::vector<ht::Byte>& bytes = stream.Bytes();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Covers a failed open as well as a failed write, because writing to a stream that did not open
  // also sets its error state.
  if (!out) throw std::runtime_error("cannot write " + path);
}

// canvas: runs the script on a test canvas and prints its log; after paged output, the paging state and each page.
// With --record the script draws on a recording canvas, and its list (or each page's) is replayed and printed.
int CanvasCommand(const Args& args) {
  ReplayOptions options;
  bool record = false, haveOpacity = false;
  std::string streamPath, file;
  bool haveFile = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--base") {
      options.base = true;
    } else if (a == "--record") {
      record = true;
    } else if (a == "--convert") {
      options.convert = true;
    } else if (a == "--opacity" && i + 1 < args.size()) {
      options.opacity = static_cast<ht::Single>(ParseOpacity(args[++i]));
      // Remembered separately because 1 is both the default and a legal argument: "--opacity 1"
      // without --record must still be refused below.
      haveOpacity = true;
    } else if (a == "--stream" && i + 1 < args.size()) {
      streamPath = args[++i];
    } else if (!haveFile) {
      file = a;
      haveFile = true;
    } else {
      throw UsageError(std::string("usage: htcli ") + kCanvasUsage);
    }
  }
  // The options --convert, --opacity and --stream apply to a recorded list only, so without
  // --record they are a usage error rather than being ignored.
  if (!haveFile || (!record && (options.convert || haveOpacity || !streamPath.empty())))
    throw UsageError(std::string("usage: htcli ") + kCanvasUsage);
  const ht::String text = FromUtf8(ReadInput(file));
  ht::RegisterTestCanvas();
  // Set before any canvas is created, for the recording and the direct way alike.
  ht::HtMetaRefCanvasClass = ht::THtTestCanvas::ClassRef();
  if (record) {
    std::unique_ptr<ht::THtCanvas> canvas = ht::THtMetaCanvas::ClassRef()->CreateCanvas();
    auto& meta = static_cast<ht::THtMetaCanvas&>(*canvas);
    ht::THtCanvasScript script(*canvas);
    script.AllowFiles = true;
    script.Run(text);
    // A paged recording has one list per page, and each is replayed on a fresh canvas under its
    // own heading line. An unpaged one has a single list, which may be null; then nothing is
    // printed and no file is written.
    if (canvas->Paged()) {
      for (ht::Integer i = 0; i < canvas->PageCount(); ++i) {
        auto* page = static_cast<ht::THtPageMeta*>(canvas->GetPage(i));
        WriteLine(u"page " + ht::IntToStr(page->Number) + u" " + ht::IntToStr(page->WidthPx) + u"x" +
                  ht::IntToStr(page->HeightPx));
        PrintReplay(*page->Meta, options);
      }
      // Of a paged recording only the first page's list is saved. With no pages, no file is
      // created.
      if (!streamPath.empty() && canvas->PageCount() > 0)
        SaveList(*static_cast<ht::THtPageMeta*>(canvas->GetPage(0))->Meta, streamPath);
    } else if (meta.Meta()) {
      PrintReplay(*meta.Meta(), options);
      if (!streamPath.empty()) SaveList(*meta.Meta(), streamPath);
    }
    return 0;
  }
  std::unique_ptr<ht::THtCanvas> canvas = ht::THtTestCanvas::ClassRef()->CreateCanvas();
  auto& test = static_cast<ht::THtTestCanvas&>(*canvas);
  test.BaseBodies = options.base;
  // Cleared before the script runs, so the output starts with the script's own calls.
  test.Log().Clear();
  ht::THtCanvasScript script(*canvas);
  script.AllowFiles = true;
  script.Run(text);
  for (const ht::String& line : test.Log().Lines()) WriteLine(line);
  if (canvas->Paged()) {
    // Page details follow the complete log. Pages are described by size in millimetres and pixels
    // and by orientation; unlike in the recording branch, there is no list to replay for them.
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

// meta: reads a recorded-picture stream with the test canvas class and its shared fonts, replays and prints it.
int MetaCommand(const Args& args) {
  ReplayOptions options;
  std::string file;
  bool haveFile = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--opacity" && i + 1 < args.size()) {
      options.opacity = static_cast<ht::Single>(ParseOpacity(args[++i]));
    } else if (!haveFile) {
      file = args[i];
      haveFile = true;
    } else {
      throw UsageError(std::string("usage: htcli ") + kMetaUsage);
    }
  }
  if (!haveFile) throw UsageError(std::string("usage: htcli ") + kMetaUsage);
  const std::string bytes = ReadInput(file);
  // The string serves only as a byte container here. It is copied by its full length, so zero
  // bytes inside the stream are kept.
  ht::TBytesStream stream(std::vector<ht::Byte>(bytes.begin(), bytes.end()));
  const ht::THtCanvasClass cls = ht::THtTestCanvas::ClassRef();
  ht::THtMetaList list(true);
  list.LoadfromStream(stream, cls, cls->SharedFontCollection());
  PrintReplay(list, options);
  return 0;
}

const char* const kSplitUsage = "split [--height H] TEXT";

// split: one line per run: Start Count Bidi Flags [Width] "text".
int SplitCommand(const Args& args) {
  // A flag of its own, since 0 is an accepted height: "--height 0" still prints the width column.
  bool measure = false;
  double height = 0;
  size_t i = 0;
  // The option is recognized only as the first argument; i then skips it and its value, so the
  // text is at index 2 instead of 0.
  if (!args.empty() && args[0] == "--height") {
    if (args.size() < 2) throw UsageError(std::string("usage: htcli ") + kSplitUsage);
    const std::string& h = args[1];
    const auto r = std::from_chars(h.data(), h.data() + h.size(), height);
    // Same pattern as in ParseOpacity: trailing characters and "nan" are refused, and the range is
    // 0 to 1000000.
    if (r.ec != std::errc() || r.ptr != h.data() + h.size() || !(height >= 0 && height <= 1e6))
      throw UsageError("not a font height: " + h);
    measure = true;
    i = 2;
  }
  // Checks only what remains after the option, which must be exactly one argument. This is what
  // makes args[i] below valid.
  RequireArgs(Args(args.begin() + static_cast<std::ptrdiff_t>(i), args.end()), 1, 1, kSplitUsage);
  const ht::String text = FromUtf8(args[i]);
  const ht::THtCanvasClass cls = ht::THtTestCanvas::ClassRef();
  ht::THtTextRuns runs;
  cls->SplitString(text, runs, ht::THtTextRun::ClassRef());
  // Null without --height; it is used only under the same measure flag.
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
    // Start counts from 1 and the view from 0, hence the subtraction: a run with Start 4 and Count
    // 2 is substr(3, 2), the fourth and fifth UTF-16 units.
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
  // Has to come before the next line, which dereferences HtDefaultCanvasClass. A font that is not
  // found prints "no" and still returns 0, so callers have to read the output.
  ht::RegisterTestCanvas();
  WriteLine(ht::HtDefaultCanvasClass->HasFont(FromUtf8(args[0])) ? u"yes" : u"no");
  return 0;
}

}  // namespace

HTCLI_COMMAND("canvas", kCanvasUsage, CanvasCommand);
HTCLI_COMMAND("meta", kMetaUsage, MetaCommand);
HTCLI_COMMAND("split", kSplitUsage, SplitCommand);
HTCLI_COMMAND("hasfont", kHasFontUsage, HasFontCommand);

}  // namespace htcli
