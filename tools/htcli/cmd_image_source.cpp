// "htcli image-source URL [OUT]": asks the shared object's named image sources for URL ("_dialogicons/shield",
// "_shellsmallicons/.pdf", "_forms/Form1/Logo" ...), as a document resolving an image does. Prints "yes WIDTH
// HEIGHT KIND" and writes the bytes to OUT when given, or prints "no" and exits with 1. Needs no display: the icons
// come from the icon theme and MIME database of the XDG data folders.
#include <fstream>
#include <memory>
#include <string>

#include "canvas/images.h"
#include "document/html_global.h"
#include "elements/elements_startup.h"
#include "htcli.h"
#include "platform/gfx/pictures.h"

namespace htcli {
namespace {

constexpr const char* kUsage = "image-source URL [OUT]";

struct DocumentLayer {
  DocumentLayer() { ht::ElementsStartup(); }
  ~DocumentLayer() { ht::ElementsShutdown(); }
};

const char* KindName(ht::Byte Kind) {
  static constexpr const char* kNames[] = {"unknown", "metafile", "bmp", "jpeg", "png", "gif", "svg", "ico", "tiff"};
  return Kind < std::size(kNames) ? kNames[Kind] : "unknown";
}

int ImageSource(const Args& args) {
  if (args.empty() || args.size() > 2) throw UsageError(std::string("usage: htcli ") + kUsage);
  DocumentLayer layer;
  ht::THtBytes bytes;
  const std::shared_ptr<ht::IHtGlobal> global = ht::GetHtGlobal();
  if (!global || !global->GetImage(nullptr, FromUtf8(args[0]), bytes) || bytes.empty()) {
    WriteLine(u"no");
    return 1;
  }
  ht::THtImage image;
  image.DetectKind(bytes);
  const ht::gfx::TGfxPicture picture = ht::gfx::DecodePicture(bytes.data(), bytes.size());
  if (args.size() == 2) {
    std::ofstream out(args[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + args[1]);
  }
  WriteLine(FromUtf8("yes " + std::to_string(picture.Width) + " " + std::to_string(picture.Height) + " " +
                     KindName(image.Kind)));
  return 0;
}

HTCLI_COMMAND("image-source", kUsage, ImageSource);

}  // namespace
}  // namespace htcli
