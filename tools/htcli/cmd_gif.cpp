// The GIF codec from the shell.
//   htcli gif info FILE.gif        the logical screen, then one line per frame (see InfoLines)
//   htcli gif frames FILE.gif DIR  every composed frame as DIR/frame-N.png, a line "frame N W H" each
//   htcli gif recode IN.gif OUT.gif   load and save again: "version V bytes N"
// A load that raises prints what stayed, then "error: MESSAGE", and exits with 1.
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "gif/gif_image.h"
#include "gif/gif_startup.h"
#include "htcli.h"
#include "platform/rtl/streams.h"
#include "platform/ui/image_list.h"

namespace htcli {
namespace {

constexpr const char* kGifUsage = "gif info FILE.gif | gif frames FILE.gif DIR | gif recode IN.gif OUT.gif";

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
    uLong crc = crc32(0L, Z_NULL, 0);
    if (f.Data()) crc = crc32(crc, f.Data(), static_cast<uInt>(f.DataSize()));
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

int Gif(const Args& args) {
  if (args.empty()) throw UsageError(std::string("usage: htcli ") + kGifUsage);
  if (args[0] == "info") return Info(args);
  if (args[0] == "frames") return Frames(args);
  if (args[0] == "recode") return Recode(args);
  throw UsageError(std::string("usage: htcli ") + kGifUsage);
}

HTCLI_COMMAND("gif", kGifUsage, Gif);

}  // namespace
}  // namespace htcli
