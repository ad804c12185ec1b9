// The GIF codec from the shell.
//   htcli gif info FILE.gif        the logical screen, then one line per frame (see InfoLines)
//   htcli gif frames FILE.gif DIR  every composed frame as DIR/frame-N.png, a line "frame N W H" each
//   htcli gif recode IN.gif OUT.gif   load and save again: "version V bytes N"
//   htcli gif encode IN.bmp OUT.gif [--reduce none|quantize|palette] [--dither nearest|fs] [--bits N]
//                    [--transparent] [--flip]      a BMP (or a bare DIB) through ConvertDIB: "colors N version V bytes N"
//   htcli gif add OUT.gif IN... [--delay D] [--loop N]   an image built with Add from GIFs and BMPs in order:
//                    "frames N version V bytes N"
//   htcli gif optimize IN.gif OUT.gif [crop] [merge] [cleanup] [colortable] [pack]   "bytes BEFORE AFTER"
// A load that raises prints what stayed, then "error: MESSAGE", and exits with 1.
#include <cstdio>
#include <fstream>
#include <string>

#include "base/compression.h"
#include "gif/gif_image.h"
#include "gif/gif_reduce.h"
#include "gif/gif_startup.h"
#include "htcli.h"
#include "platform/rtl/streams.h"
#include "platform/ui/image_list.h"

namespace htcli {
namespace {

constexpr const char* kGifUsage =
    "gif info FILE.gif | gif frames FILE.gif DIR | gif recode IN.gif OUT.gif | gif encode IN.bmp OUT.gif "
    "[--reduce none|quantize|palette] [--dither nearest|fs] [--bits N] [--transparent] [--flip] | gif add OUT.gif "
    "IN... [--delay D] [--loop N] | gif optimize IN.gif OUT.gif [crop] [merge] [cleanup] [colortable] [pack]";

[[noreturn]] void Usage() { throw UsageError(std::string("usage: htcli ") + kGifUsage); }

struct GifLayerUse {
  GifLayerUse() { ht::GifStartup(); }
  ~GifLayerUse() { ht::GifShutdown(); }
};

const char* VersionText(ht::THtGIFVersion v) { return v == ht::gv89a ? "89a" : v == ht::gv87a ? "87a" : "-"; }

// Loads the file; a failure leaves what was read in the image and comes back as the message.
std::string Load(ht::THtGifImage& image, const std::string& path) {
  const std::string bytes = ReadInput(path);
  ht::TBytesStream stream(std::vector<ht::Byte>(bytes.begin(), bytes.end()));
  try {
    image.LoadFromStream(stream);
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

int Finish(const std::string& error) {
  if (error.empty()) return 0;
  std::printf("error: %s\n", error.c_str());
  return 1;
}

// "screen W H global=N bg=I aspect=A version=V loop=L frames=N", then per frame "frame I left=L top=T w=W h=H
// delay=D disposal=D transparent=I interlaced=0|1 local=N crc=XXXXXXXX": delay and disposal as the graphic control
// extension stores them (else "-"), the transparent index only when transparent, the CRC-32 of the index bytes.
void InfoLines(ht::THtGifImage& image) {
  std::printf("screen %d %d global=%d bg=%d aspect=%d version=%s loop=%d frames=%d\n", image.Width(), image.Height(),
              image.GlobalColorTable()->Count(), image.BackgroundColorIndex(), image.AspectRatio(),
              VersionText(image.Version()), image.LoopCount(), image.Frames().Count());
  for (ht::Integer i = 0; i < image.Frames().Count(); ++i) {
    const ht::THtGIFFrame& f = *image.Frames().GetFrame(i);
    const ht::TGIFGraphicControlExtension* gce = f.GraphicControlExtension();
    const std::string delay = gce ? std::to_string(gce->Delay()) : "-";
    const std::string disposal = gce ? std::to_string(static_cast<int>(gce->Disposal())) : "-";
    const std::string transparent = f.Transparent() ? std::to_string(gce->TransparentColorIndex()) : "-";
    const unsigned long crc = f.Data() ? ht::BytesCRC32(f.Data(), static_cast<size_t>(f.DataSize())) : 0;
    std::printf("frame %d left=%d top=%d w=%d h=%d delay=%s disposal=%s transparent=%s interlaced=%d local=%d "
                "crc=%08lX\n",
                i, f.Left(), f.Top(), f.Width(), f.Height(), delay.c_str(), disposal.c_str(), transparent.c_str(),
                f.Interlaced() ? 1 : 0, f.ColorTable()->Count(), crc);
  }
}

// The bitmap as straight RGBA pixels (0xAARRGGBB): a composed picture as it is, an 8-bit one through its palette
// with the transparent index see-through.
std::vector<uint32_t> RgbaPixels(const ht::TGifBitmap& b) {
  std::vector<uint32_t> pixels(static_cast<size_t>(b.Width()) * static_cast<size_t>(b.Height()));
  size_t o = 0;
  for (ht::Integer y = 0; y < b.Height(); ++y) {
    const ht::Byte* p = b.GetScanLine(y);
    for (ht::Integer x = 0; x < b.Width(); ++x) {
      uint32_t r = 0, g = 0, bl = 0, a = 255;
      if (b.PixelFormat() == ht::gpf32bit) {
        r = p[4 * x], g = p[4 * x + 1], bl = p[4 * x + 2], a = p[4 * x + 3];
      } else if (b.PixelFormat() == ht::gpf8bit) {
        const ht::Byte d = p[x];
        if (d < b.Palette().size()) r = b.Palette()[d].Red, g = b.Palette()[d].Green, bl = b.Palette()[d].Blue;
        if (b.Transparent() && d == b.TransparentIndex()) a = 0;
      } else if (b.PixelFormat() == ht::gpf24bit) {
        bl = p[3 * x], g = p[3 * x + 1], r = p[3 * x + 2];
      }
      pixels[o++] = a << 24 | r << 16 | g << 8 | bl;
    }
  }
  return pixels;
}

int Info(const Args& args) {
  if (args.size() != 2) throw UsageError(std::string("usage: htcli ") + kGifUsage);
  GifLayerUse layer;
  ht::THtGifImage image;
  const std::string error = Load(image, args[1]);
  InfoLines(image);
  return Finish(error);
}

int Frames(const Args& args) {
  if (args.size() != 3) throw UsageError(std::string("usage: htcli ") + kGifUsage);
  GifLayerUse layer;
  ht::THtGifImage image;
  std::string error = Load(image, args[1]);
  try {
    for (ht::Integer n = 0; n < image.Frames().Count(); ++n) {
      image.SetFrameIndex(n);
      const ht::TGifBitmap& b = *image.Bitmap();
      const ht::THtBytes png = ht::TPicture(b.Width(), b.Height(), RgbaPixels(b)).SaveToPng();
      const std::string path = args[2] + "/frame-" + std::to_string(n) + ".png";
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
      if (!out) throw std::runtime_error("cannot write " + path);
      std::printf("frame %d %d %d\n", n, b.Width(), b.Height());
    }
  } catch (const std::exception& e) {
    if (error.empty()) error = e.what();
  }
  return Finish(error);
}

int Recode(const Args& args) {
  if (args.size() != 3) throw UsageError(std::string("usage: htcli ") + kGifUsage);
  GifLayerUse layer;
  ht::THtGifImage image;
  const std::string error = Load(image, args[1]);
  if (!error.empty()) return Finish(error);
  ht::TBytesStream out;
  image.SaveToStream(out);
  std::ofstream file(args[2], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.Bytes().data()), static_cast<std::streamsize>(out.Bytes().size()));
  if (!file) throw std::runtime_error("cannot write " + args[2]);
  std::printf("version %s bytes %zu\n", VersionText(image.Version()), out.Bytes().size());
  return 0;
}

void WriteFile(const std::string& path, const std::vector<ht::Byte>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

// A BMP file's bytes without its 14-byte file header, or a bare DIB as it stands.
ht::TBytesStream DibStream(const std::string& path) {
  const std::string bytes = ReadInput(path);
  const size_t skip = bytes.size() >= 14 && bytes[0] == 'B' && bytes[1] == 'M' ? 14 : 0;
  return ht::TBytesStream(std::vector<ht::Byte>(bytes.begin() + static_cast<long>(skip), bytes.end()));
}

bool IsGif(const std::string& path) { return ReadInput(path).compare(0, 3, "GIF") == 0; }

int Encode(const Args& args) {
  if (args.size() < 3) Usage();
  ht::TColorReduction reduction = ht::rmQuantize;
  ht::TDitherMode dither = ht::dmFloydSteinberg;
  int bits = 8;
  bool transparent = false, flip = false;
  for (size_t i = 3; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--reduce" && hasValue) {
      const std::string v = args[++i];
      if (v == "none") reduction = ht::rmNone;
      else if (v == "quantize") reduction = ht::rmQuantize;
      else if (v == "palette") reduction = ht::rmPalette;
      else Usage();
    } else if (a == "--dither" && hasValue) {
      const std::string v = args[++i];
      if (v == "nearest") dither = ht::dmNearest;
      else if (v == "fs") dither = ht::dmFloydSteinberg;
      else Usage();
    } else if (a == "--bits" && hasValue) {
      bits = static_cast<int>(ParseNumber(args[++i]));
    } else if (a == "--transparent") {
      transparent = true;
    } else if (a == "--flip") {
      flip = true;
    } else {
      Usage();
    }
  }
  GifLayerUse layer;
  ht::TBytesStream dib = DibStream(args[1]);
  std::vector<ht::Byte> data;
  ht::THtGifImage::ConvertDIB(dib, data, flip, transparent, reduction, dither, bits);
  WriteFile(args[2], data);
  ht::THtGifImage image;
  ht::TBytesStream back{std::vector<ht::Byte>(data)};
  image.LoadFromStream(back);
  // The colours the picture uses: the distinct indices of its pixels.
  ht::Integer colors = 0;
  if (image.Frames().Count() && image.Frames().GetFrame(0)->Data()) {
    const ht::THtGIFFrame& f = *image.Frames().GetFrame(0);
    bool used[256] = {};
    for (ht::Integer i = 0; i < f.DataSize(); ++i) used[f.Data()[i]] = true;
    for (bool u : used) colors += u ? 1 : 0;
  }
  std::printf("colors %d version %s bytes %zu\n", colors, VersionText(image.Version()), data.size());
  return 0;
}

int AddFrames(const Args& args) {
  if (args.size() < 3) Usage();
  long delay = -1, loop = -1;
  std::vector<std::string> inputs;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--delay" && i + 1 < args.size())
      delay = static_cast<long>(ParseNumber(args[++i]));
    else if (args[i] == "--loop" && i + 1 < args.size())
      loop = static_cast<long>(ParseNumber(args[++i]));
    else
      inputs.push_back(args[i]);
  }
  if (inputs.empty() || delay < -1 || delay > 65535 || loop < -1 || loop > 65535) Usage();
  GifLayerUse layer;
  ht::THtGifImage image;
  for (const std::string& path : inputs) {
    const ht::Integer before = image.Frames().Count();
    if (IsGif(path)) {
      ht::THtGifImage source;
      const std::string error = Load(source, path);
      if (!error.empty()) throw std::runtime_error(path + ": " + error);
      image.Add(&source);
    } else {
      ht::TBytesStream dib = DibStream(path);
      std::unique_ptr<ht::TGifBitmap> bitmap = ht::ReadDIBBitmap(dib, true);
      image.Add(bitmap.get());
    }
    if (delay >= 0)
      for (ht::Integer i = before; i < image.Frames().Count(); ++i) image.Frames().GetFrame(i)->SetDelay(delay);
  }
  if (loop >= 0 && image.Frames().Count() > 0) {
    auto* ext = new ht::TGIFAppExtNSLoop(image.Frames().GetFrame(0));
    ext->SetLoops(static_cast<ht::Word>(loop));
    // The looping extension goes first, before the frame's graphic control extension.
    ht::TGIFExtensionList& list = image.Frames().GetFrame(0)->Extensions();
    list.Remove(ext);
    list.Insert(0, ext);
  }
  ht::TBytesStream out;
  image.SaveToStream(out);
  WriteFile(args[1], out.Bytes());
  std::printf("frames %d version %s bytes %zu\n", image.Frames().Count(), VersionText(image.Version()),
              out.Bytes().size());
  return 0;
}

int Optimize(const Args& args) {
  if (args.size() < 3) Usage();
  ht::TGIFOptimizeOptions options;
  bool pack = false;
  for (size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "crop") options.Include(ht::ooCrop);
    else if (args[i] == "merge") options.Include(ht::ooMerge);
    else if (args[i] == "cleanup") options.Include(ht::ooCleanup);
    else if (args[i] == "colortable") options.Include(ht::ooColorTable);
    else if (args[i] == "pack") pack = true;
    else Usage();
  }
  GifLayerUse layer;
  ht::THtGifImage image;
  const std::string error = Load(image, args[1]);
  if (!error.empty()) return Finish(error);
  image.Optimize(options);
  if (pack) image.Pack();
  ht::TBytesStream out;
  image.SaveToStream(out);
  WriteFile(args[2], out.Bytes());
  std::printf("bytes %zu %zu\n", ReadInput(args[1]).size(), out.Bytes().size());
  return 0;
}

int Gif(const Args& args) {
  if (args.empty()) throw UsageError(std::string("usage: htcli ") + kGifUsage);
  if (args[0] == "info") return Info(args);
  if (args[0] == "frames") return Frames(args);
  if (args[0] == "recode") return Recode(args);
  if (args[0] == "encode") return Encode(args);
  if (args[0] == "add") return AddFrames(args);
  if (args[0] == "optimize") return Optimize(args);
  Usage();
}

HTCLI_COMMAND("gif", kGifUsage, Gif);

}  // namespace
}  // namespace htcli
