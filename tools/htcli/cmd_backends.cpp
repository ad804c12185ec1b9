// The GDI+ back-end's fonts, text placement and pictures from the shell: what a font measures, how a run shapes,
// what a picture decodes to. Fonts come from the fontconfig configuration in force (FONTCONFIG_FILE when set).
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>

#include "backends/backends_startup.h"
#include "backends/d2d_canvas.h"
#include "backends/d2d_fonts.h"
#include "backends/d2d_image.h"
#include "backends/gdi_canvas.h"
#include "backends/gdi_fonts.h"
#include "backends/gdi_image.h"
#include "backends/gp_bitmap.h"
#include "backends/gp_canvas.h"
#include "backends/gp_fonts.h"
#include "backends/gp_image.h"
#include "canvas/canvas.h"
#include "canvas/testing/canvas_notation.h"
#include "htcli.h"
#include "platform/gfx/gfx_errors.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

int ParseInteger(const std::string& s) {
  int v = 0;
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v);
  if (r.ec != std::errc() || r.ptr != end) throw UsageError("not a whole number: " + s);
  return v;
}

// Three decimals, "." as the decimal point, whatever the locale.
std::string Fixed3(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof(buf), v == 0 ? 0.0 : v, std::chars_format::fixed, 3);
  return std::string(buf, r.ptr);
}

const char* YesNo(bool b) { return b ? "yes" : "no"; }

std::unique_ptr<ht::THtGPFontCollection> NewCollection() {
  return ht::Construct<ht::THtGPFontCollection>(ht::THtCanvas::ClassRef(), false);
}

ht::THtFontGP& MakeFont(ht::THtGPFontCollection& collection, std::unique_ptr<ht::THtFont>& holder,
                        const std::string& family, double height, ht::THtFontStyles style) {
  holder = ht::THtFontGP::ClassRef()->Create(&collection, ht::Utf8ToUtf16(family), ht::Single(height), style);
  return *ht::As<ht::THtFontGP>(holder.get());
}

const char* const kFontUsage =
    "font FAMILY HEIGHT [--bold] [--italic] [--add FILE] [--canvas gp|gdi|d2d] [--features A,B,...]";

// The Direct2D font's own values and the OpenType features its settings give.
void PrintDXFont(const ht::THtFontDX& font) {
  std::printf("Weight: %d\n", int(font.Weight));
  std::printf("Stretch: %d\n", int(font.Stretch));
  std::printf("Underline: %s\n", Fixed3(font.Underline).c_str());
  std::printf("UnderlineHeight: %d\n", int(font.UnderlineHeight));
  std::printf("Strike: %s\n", Fixed3(font.Strike).c_str());
  std::printf("LineSpacing: %s\n", Fixed3(font.LineSpacing).c_str());
  std::printf("IsTimes: %s\n", YesNo(font.IsTimes));
  std::string line = "typography";
  for (const ht::gfx::TGfxFontFeature& f : ht::TypographyFor(font)) {
    line += ' ';
    for (int i = 0; i < 4; ++i) line += char((f.Tag >> (8 * i)) & 0xFF);
    line += '=' + std::to_string(f.Value);
  }
  std::printf("%s\n", line.c_str());
}

// font: the metrics of a family at a height in pixels, as the GDI+ canvas (the default) or the GDI canvas measures
// them; --add registers FILE under the name FAMILY first.
int FontCommand(const Args& args) {
  if (args.size() < 2) throw UsageError(std::string("usage: htcli ") + kFontUsage);
  ht::THtFontStyles style;
  std::string addFile, canvas = "gp", features;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--features" && i + 1 < args.size())
      features = args[++i];
    else if (args[i] == "--canvas" && i + 1 < args.size() && args[i + 1] == "d2d")
      canvas = args[++i];
    else if (args[i] == "--bold")
      style.Include(ht::hfsBold);
    else if (args[i] == "--italic")
      style.Include(ht::hfsItalic);
    else if (args[i] == "--add" && i + 1 < args.size())
      addFile = args[++i];
    else if (args[i] == "--canvas" && i + 1 < args.size() && (args[i + 1] == "gp" || args[i + 1] == "gdi"))
      canvas = args[++i];
    else
      throw UsageError(std::string("usage: htcli ") + kFontUsage);
  }
  BackendsUse backends;
  std::unique_ptr<ht::THtFontCollection> collection;
  if (canvas == "gdi")
    collection = ht::Construct<ht::THtFontCollectionGDI>(ht::THtCanvasGDI::ClassRef(), false);
  else if (canvas == "d2d")
    collection = ht::THtCanvasDX::ClassRef()->CreateFontCollection();
  else
    collection = NewCollection();
  if (!addFile.empty()) collection->AddFontFile(ht::Utf8ToUtf16(args[0]), ht::Utf8ToUtf16(addFile));
  std::unique_ptr<ht::THtFont> holder;
  if (canvas == "d2d") {
    // Feature settings are part of a font's identity: they are given before the format is made.
    holder = ht::THtFontDX::ClassRef()->Create(collection.get(), ht::Utf8ToUtf16(args[0]),
                                               ht::Single(ParseNumber(args[1])), style);
    if (!features.empty()) {
      for (size_t start = 0; start <= features.size();) {
        size_t comma = features.find(',', start);
        if (comma == std::string::npos) comma = features.size();
        holder->FontFeatureSettings.push_back(ht::Utf8ToUtf16(features.substr(start, comma - start)));
        start = comma + 1;
      }
    }
  } else if (canvas == "gdi")
    holder = ht::THtFontGDI::ClassRef()->Create(collection.get(), ht::Utf8ToUtf16(args[0]),
                                                ht::Single(ParseNumber(args[1])), style);
  else
    MakeFont(*static_cast<ht::THtGPFontCollection*>(collection.get()), holder, args[0], ParseNumber(args[1]), style);
  const ht::THtFont& font = *holder;
  std::printf("RealName: %s\n", ht::Utf16ToUtf8(font.RealName).c_str());
  std::printf("Custom: %s\n", YesNo(font.Custom));
  std::printf("Fixed: %s\n", YesNo(font.Fixed));
  const std::pair<const char*, double> values[] = {
      {"Ascent", font.Ascent},
      {"Descent", font.Descent},
      {"LineHeight", font.LineHeight},
      {"MinCharWidth", font.MinCharWidth},
      {"SpaceWidth", font.SpaceWidth},
      {"FixedCharWidth", font.FixedCharWidth},
      {"UnderlinePosition", font.UnderlinePosition},
      {"StrikeoutPosition", font.StrikeoutPosition},
  };
  for (const auto& [name, value] : values) std::printf("%s: %s\n", name, Fixed3(value).c_str());
  if (canvas == "d2d") PrintDXFont(*ht::As<ht::THtFontDX>(holder.get()));
  return 0;
}

const char* const kPlaceUsage = "place FAMILY HEIGHT TEXT [--rtl]";

// place: the glyphs of TEXT on the font's measuring font, their advances, the order array and the measured width.
int PlaceCommand(const Args& args) {
  RequireArgs(args, 3, 4, kPlaceUsage);
  bool rtl = false;
  if (args.size() == 4) {
    if (args[3] != "--rtl") throw UsageError(std::string("usage: htcli ") + kPlaceUsage);
    rtl = true;
  }
  BackendsUse backends;
  auto collection = NewCollection();
  std::unique_ptr<ht::THtFont> holder;
  ht::THtFontGP& font = MakeFont(*collection, holder, args[0], ParseNumber(args[1]), {});
  const ht::String text = ht::Utf8ToUtf16(args[2]);
  ht::THtCharPlacement p;
  if (ht::PlaceCharacters(font.GDIDC, text.data(), ht::Integer(text.size()), p, rtl) == 0)
    throw std::runtime_error("the text could not be placed");
  auto list = [](const auto& v, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += (i ? " " : "") + std::to_string(v[i]);
    return s;
  };
  std::printf("glyphs=%s\n", list(p.Glyphs, p.GR.nGlyphs).c_str());
  std::printf("widths=%s\n", list(p.CharWidths, p.GR.nGlyphs).c_str());
  std::printf("order=%s\n", list(p.GlyphIndices, text.size()).c_str());
  std::printf("width=%s\n", Fixed3(ht::GPMeasureString(text, font, rtl)).c_str());
  return 0;
}

const char* const kMeasureUsage =
    "measure FAMILY HEIGHT TEXT [--canvas gp|gdi|d2d] [--first N] [--length L] [--rtl] [--letter-spacing S] "
    "[--bold] [--italic]";

// measure: the width of a run of TEXT (L characters from the N-th, 1-based; -1 to the end) as the canvas class
// measures it for layout.
int MeasureCommand(const Args& args) {
  if (args.size() < 3) throw UsageError(std::string("usage: htcli ") + kMeasureUsage);
  std::string canvas = "gp";
  int first = 1, length = -1;
  ht::THtTextStyle style;
  ht::THtFontStyles fontStyle;
  for (size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "--canvas" && i + 1 < args.size() &&
        (args[i + 1] == "gp" || args[i + 1] == "gdi" || args[i + 1] == "d2d"))
      canvas = args[++i];
    else if (args[i] == "--letter-spacing" && i + 1 < args.size())
      style.LetterSpacing = ht::Single(ParseNumber(args[++i]));
    else if (args[i] == "--bold")
      fontStyle.Include(ht::hfsBold);
    else if (args[i] == "--italic")
      fontStyle.Include(ht::hfsItalic);
    else if (args[i] == "--first" && i + 1 < args.size())
      first = ParseInteger(args[++i]);
    else if (args[i] == "--length" && i + 1 < args.size())
      length = ParseInteger(args[++i]);
    else if (args[i] == "--rtl")
      style.RTL = true;
    else
      throw UsageError(std::string("usage: htcli ") + kMeasureUsage);
  }
  BackendsUse backends;
  const ht::THtCanvasMeta* cls =
      canvas == "gdi"   ? static_cast<const ht::THtCanvasMeta*>(ht::THtCanvasGDI::ClassRef())
      : canvas == "d2d" ? static_cast<const ht::THtCanvasMeta*>(ht::THtCanvasDX::ClassRef())
                        : ht::THtCanvasGP::ClassRef();
  std::unique_ptr<ht::THtFont> font = cls->FontClass()->Create(cls->SharedFontCollection(), ht::Utf8ToUtf16(args[0]),
                                                              ht::Single(ParseNumber(args[1])), fontStyle);
  const ht::String text = ht::Utf8ToUtf16(args[2]);
  std::printf("width %s\n", Fixed3(cls->MeasureString(text, font.get(), style, 1, first, length)).c_str());
  return 0;
}

const char* const kImageUsage = "image FILE [OUT.png] [--frame N] [--canvas gp|gdi|d2d] [--steps S,...]";

// image --canvas d2d: the Direct2D image's frame records, then each step (milliseconds of AdvanceFrame, or "c" to
// compose); OUT.png is the picture composed last (the first frame when nothing was composed).
int ImageD2D(const std::string& file, const std::string& out, const std::string& steps) {
  const std::string bytes = ReadInput(file);
  BackendsUse backends;
  auto image = ht::Construct<ht::THtImageDX>();
  image->LoadFromBytes(ht::THtBytes(bytes.begin(), bytes.end()));
  if (!image->Loaded || !image->Picture()) {
    std::fprintf(stderr, "htcli: the picture was not decoded\n");
    return 1;
  }
  std::string delays;
  for (size_t i = 0; i < image->Frames.size(); ++i) delays += (i ? "," : "") + std::to_string(image->Frames[i].Delay);
  std::printf("kind=%d width=%d height=%d frames=%u animated=%s loop=%d delays=%s first=%d\n", int(image->Kind),
              image->Width, image->Height, image->FrameCount, YesNo(image->Animated), image->LoopCount,
              delays.c_str(), image->FirstFrameDelay);
  for (size_t start = 0; !steps.empty() && start <= steps.size();) {
    size_t comma = steps.find(',', start);
    if (comma == std::string::npos) comma = steps.size();
    const std::string step = steps.substr(start, comma - start);
    start = comma + 1;
    if (step == "c") {
      image->ComposeFrameBitmap();
      std::printf("compose frame=%d\n", image->CurrentFrame);
    } else {
      const bool changed = image->AdvanceFrame(ParseInteger(step));
      std::printf("step %s changed=%d frame=%d\n", step.c_str(), changed ? 1 : 0,
                  std::min<int>(image->CurrentFrame, int(image->FrameCount) - 1));
    }
  }
  if (!out.empty()) {
    const ht::gfx::TGfxBitmap* picture = image->ComposedPicture() ? image->ComposedPicture() : image->Picture();
    picture->Pixels.SavePNG(out);
  }
  return 0;
}

// image --canvas gdi: what the GDI back-end decodes (one frame, never animated); exit 1 when it decoded nothing.
int ImageGDI(const std::string& file, const std::string& out) {
  const std::string bytes = ReadInput(file);
  BackendsUse backends;
  auto image = ht::Construct<ht::THtImageGDI>();
  image->LoadFromBytes(ht::THtBytes(bytes.begin(), bytes.end()));
  if (!image->Loaded || !image->Bitmap()) {
    std::fprintf(stderr, "htcli: the picture was not decoded\n");
    return 1;
  }
  std::printf("kind=%d width=%d height=%d frames=1 animated=no\n", int(image->Kind), image->Width, image->Height);
  if (!out.empty()) image->Bitmap()->SavePNG(out);
  return 0;
}

// image: what a picture decodes to; writes frame N (the first by default) as PNG when OUT.png is given.
int ImageCommand(const Args& args) {
  std::string file, out, canvas = "gp", steps;
  int frame = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--frame" && i + 1 < args.size())
      frame = ParseInteger(args[++i]);
    else if (args[i] == "--steps" && i + 1 < args.size())
      steps = args[++i];
    else if (args[i] == "--canvas" && i + 1 < args.size() &&
             (args[i + 1] == "gp" || args[i + 1] == "gdi" || args[i + 1] == "d2d"))
      canvas = args[++i];
    else if (file.empty())
      file = args[i];
    else if (out.empty())
      out = args[i];
    else
      throw UsageError(std::string("usage: htcli ") + kImageUsage);
  }
  if (file.empty() || (canvas == "gdi" && frame != 0)) throw UsageError(std::string("usage: htcli ") + kImageUsage);
  if (!steps.empty() && canvas != "d2d") throw UsageError(std::string("usage: htcli ") + kImageUsage);
  if (canvas == "d2d") return ImageD2D(file, out, steps);
  if (canvas == "gdi") return ImageGDI(file, out);
  const std::string bytes = ReadInput(file);
  BackendsUse backends;
  auto image = ht::Construct<ht::THtImageGP>();
  image->LoadFromBytes(ht::THtBytes(bytes.begin(), bytes.end()));
  if (!image->Loaded || !image->ActiveSurface()) throw std::runtime_error("the picture was not decoded");
  std::string delays;
  for (size_t i = 0; i < image->FrameDelays().size(); ++i)
    delays += (i ? "," : "") + std::to_string(image->FrameDelays()[i]);
  std::printf("kind=%d width=%d height=%d frames=%d animated=%s delays=%s total=%d\n", int(image->Kind),
              image->Width, image->Height, image->FrameCount(), YesNo(image->Animated), delays.c_str(),
              image->TotalDelay);
  if (!out.empty()) {
    if (frame < 0 || frame >= image->FrameCount()) throw UsageError("no frame " + std::to_string(frame));
    // Frames are shown by advancing through them, as the animation does.
    while (image->FrameIndex() != frame) image->AdvanceFrame(image->FrameDelays()[size_t(image->FrameIndex())] * 10);
    image->SelectFrame();
    image->ActiveSurface()->SavePNG(out);
  }
  return 0;
}

const char* const kPaintUsage =
    "paint SCRIPT OUT.png [--size W H] [--canvas gp|gdi|d2d] [--no-gdip] [--trace] [--present] [--lose-target K] | "
    "paint FILE.html [--width N] "
    "[--height N] [--flags N] [--designer ID]";

// The back buffer lives in a base made before the canvas and freed after it: the canvas's destructor still gives
// the buffer's drawing target its saved state back.
struct TPaintBuffer {
  TPaintBuffer(int W, int H) : Buffer(W, H, true) {}
  ht::THtBitmapGP Buffer;
};

// A canvas drawing into one back buffer: every scene a script begins draws there, whatever target it names.
template <class TCanvasClass>
class TPaintCanvas : private TPaintBuffer, public TCanvasClass {
 public:
  TPaintCanvas(int W, int H) : TPaintBuffer(W, H) {}
  using TPaintBuffer::Buffer;
  void BeginScene(const ht::THtCanvasScene& AScene) override {
    ht::THtCanvasScene scene = AScene;
    scene.Canvas = &Buffer;
    scene.Bitmap = &Buffer;
    TCanvasClass::BeginScene(scene);
  }
};

bool InScene(const ht::THtCanvasGP& C) { return C.Graphics() != nullptr; }
bool InScene(const ht::THtCanvasGDI& C) { return C.DC() != nullptr; }

template <class TCanvasClass>
void RunPaintScript(TPaintCanvas<TCanvasClass>& canvas, int width, int height, const ht::String& text) {
  canvas.Buffer.FillRect(ht::TRect{0, 0, width, height}, 0xFFFFFFFF);
  ht::THtCanvasScene scene;
  scene.Init(ht::TRect{0, 0, width, height}, nullptr);
  canvas.BeginScene(scene);
  {
    ht::THtCanvasScript script(canvas);
    script.AllowFiles = true;
    script.Run(text);
  }
  if (InScene(canvas)) canvas.EndScene();
}

// paint: a canvas script (the notation of htcli canvas) drawn on white by the GDI+ canvas or, with --canvas gdi, the
// GDI canvas, written as PNG. The script runs inside a scene over the whole picture; a script may begin scenes of its
// own. --no-gdip keeps the GDI canvas to plain GDI (as print replays use it); --trace prints each call on its device
// context, a name and integer arguments per line; --canvas d2d draws with the Direct2D canvas (cmd_paint_d2d.cpp).
// With one file argument the command is the document form (cmd_paint_document.cpp).
int PaintCommand(const Args& args) {
  size_t files = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--size")
      i += 2;
    else if (args[i] == "--width" || args[i] == "--height" || args[i] == "--flags" || args[i] == "--designer" ||
             args[i] == "--canvas" || args[i] == "--lose-target")
      ++i;
    else if (args[i] != "--no-gdip" && args[i] != "--trace" && args[i] != "--present")
      ++files;
  }
  if (files == 1) return PaintDocumentCommand(args);
  std::string file, out, canvasName = "gp";
  bool noGdip = false, trace = false;
  int width = 400, height = 300;
  bool present = false;
  int loseTarget = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--size" && i + 2 < args.size()) {
      width = ParseInteger(args[++i]);
      height = ParseInteger(args[++i]);
    } else if (args[i] == "--canvas" && i + 1 < args.size() &&
               (args[i + 1] == "gp" || args[i + 1] == "gdi" || args[i + 1] == "d2d")) {
      canvasName = args[++i];
    } else if (args[i] == "--no-gdip") {
      noGdip = true;
    } else if (args[i] == "--trace") {
      trace = true;
    } else if (args[i] == "--present") {
      present = true;
    } else if (args[i] == "--lose-target" && i + 1 < args.size()) {
      loseTarget = ParseInteger(args[++i]);
    } else if (file.empty()) {
      file = args[i];
    } else if (out.empty()) {
      out = args[i];
    } else {
      throw UsageError(std::string("usage: htcli ") + kPaintUsage);
    }
  }
  if (out.empty() || width < 1 || height < 1 || width > 16384 || height > 16384 ||
      ((noGdip || trace) && canvasName != "gdi") || ((present || loseTarget != 0) && canvasName != "d2d") ||
      loseTarget < 0)
    throw UsageError(std::string("usage: htcli ") + kPaintUsage);
  if (canvasName == "d2d") return PaintD2DCommand(file, out, width, height, present, loseTarget);
  const ht::String text = FromUtf8(ReadInput(file));
  BackendsUse backends;
  if (canvasName == "gdi") {
    std::vector<std::string> calls;
    auto canvas = ht::Construct<TPaintCanvas<ht::THtCanvasGDI>>(width, height);
    canvas->SetAllowGDIP(!noGdip);
    if (trace) canvas->SetTrace(&calls);
    // The trace is printed also when the script fails part-way.
    struct TPrintTrace {
      std::vector<std::string>& Calls;
      ~TPrintTrace() {
        for (const std::string& line : Calls) std::printf("%s\n", line.c_str());
      }
    } printTrace{calls};
    RunPaintScript(*canvas, width, height, text);
    canvas->Buffer.Surface().SavePNG(out);
    return 0;
  }
  auto canvas = ht::Construct<TPaintCanvas<ht::THtCanvasGP>>(width, height);
  RunPaintScript(*canvas, width, height, text);
  canvas->Buffer.Surface().SavePNG(out);
  return 0;
}

HTCLI_COMMAND("font", kFontUsage, FontCommand);
HTCLI_COMMAND("place", kPlaceUsage, PlaceCommand);
HTCLI_COMMAND("image", kImageUsage, ImageCommand);
HTCLI_COMMAND("measure", kMeasureUsage, MeasureCommand);
HTCLI_COMMAND("paint", kPaintUsage, PaintCommand);

}  // namespace

BackendsUse::BackendsUse() { ht::BackendsStartup(); }
BackendsUse::~BackendsUse() { ht::BackendsShutdown(); }

void WritePictureGP(int W, int H, bool White, const std::function<void(ht::THtCanvas&)>& Draw, const std::string& Out) {
  // The picture outlives the canvas, whose destructor still gives the picture's drawing target its state back.
  ht::THtBitmapGP picture(W, H, true);
  if (White)
    picture.FillRect(ht::TRect{0, 0, W, H}, 0xFFFFFFFFu);
  else
    picture.Surface().Clear();
  {
    std::unique_ptr<ht::THtCanvas> canvas = ht::THtCanvasGP::ClassRef()->CreateCanvas();
    ht::THtCanvasScene scene;
    scene.Init(ht::TRect{0, 0, W, H}, nullptr);
    scene.Canvas = &picture;
    scene.Bitmap = &picture;
    canvas->BeginScene(scene);
    Draw(*canvas);
    canvas->EndScene();
  }
  picture.Surface().SavePNG(Out);
}

}  // namespace htcli
