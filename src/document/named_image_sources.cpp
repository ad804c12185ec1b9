#include "document/named_image_sources.h"

#include <memory>

#include "base/graphics_routines.h"
#include "document/document.h"
#include "document/html_global.h"
#include "markup/node.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/application.h"
#include "platform/ui/icon_theme.h"
#include "platform/ui/image_list.h"

namespace ht {

HT_DEFINE_CLASS(TWinShellIcons)
HT_DEFINE_CLASS(TWinShellLargeIcons)
HT_DEFINE_CLASS(TWinDialogIcons)
HT_DEFINE_CLASS(THtImageListSource)

namespace {

constexpr Integer kSmallIconSize = 16;
constexpr Integer kLargeIconSize = 32;
constexpr Integer kDialogIconSize = 32;


Boolean FileTypeIcon(const String& URL, THtBytes& ImageData, Integer Size) {
  if (!IsPlainFileName(URL)) return false;
  THtBytes png = FileTypeIconPng(URL, Size);
  if (png.empty()) return false;
  ImageData = std::move(png);
  return true;
}

}  // namespace

Boolean IsPlainFileName(const String& Name) {
  if (Name.empty() || Name.size() > MaxImageSourceName) return false;
  if (Name.find(u"..") != String::npos) return false;
  for (Char c : Name)
    if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7F) return false;
  return true;
}

const char* DialogIconThemeName(const String& Name) {
  struct TDialogIcon {
    StringView Name;
    const char* Icon;
  };
  static constexpr TDialogIcon kIcons[] = {
      {u"information", "dialog-information"}, {u"hand", "dialog-error"},
      {u"question", "dialog-question"},       {u"exclamation", "dialog-warning"},
      {u"asterisk", "dialog-information"},    {u"shield", "security-high"},
      {u"warning", "dialog-warning"},         {u"error", "dialog-error"},
  };
  for (const TDialogIcon& icon : kIcons)
    if (Name == icon.Name) return icon.Icon;
  return "computer";
}

Boolean TWinShellIcons::GetImage(const String& URL, THtBytes& ImageData, Integer) {
  return FileTypeIcon(URL, ImageData, kSmallIconSize);
}

Boolean TWinShellLargeIcons::GetImage(const String& URL, THtBytes& ImageData, Integer) {
  return FileTypeIcon(URL, ImageData, kLargeIconSize);
}

Boolean TWinDialogIcons::GetImage(const String& URL, THtBytes& ImageData, Integer) {
  ImageData = ThemeIconPng(Utf8ToUtf16(DialogIconThemeName(URL)), kDialogIconSize);
  return true;
}

Boolean THtImageListSource::GetImage(const String& URL, THtBytes& ImageData, Integer) {
  if (URL.size() > MaxImageSourceName) return false;
  const size_t slash = URL.find(u'/');
  TComponent* form = Application()->FindComponent(StringView(URL).substr(0, slash));
  if (!form) return false;
  const String rest = slash == String::npos ? String() : URL.substr(slash + 1);
  // "LIST/INDEX" names an entry; a rest that ends in its only "/" has no index, and the "/" stays in the name, which
  // no component has.
  String name = rest;
  String index;
  const size_t second = rest.find(u'/');
  if (second != String::npos && second + 1 < rest.size()) {
    name = rest.substr(0, second);
    index = rest.substr(second + 1);
  }
  TComponent* component = form->FindComponent(name);
  if (auto* image = Is<TImage>(component) ? static_cast<TImage*>(component) : nullptr) {
    THtBytes png = image->SavePictureToBytes();
    if (png.empty()) return false;  // an image component without a picture
    ImageData = std::move(png);
    return true;
  }
  Integer entry = 0;
  if (Is<TCustomImageList>(component) && TryStrToIntStrict(index, entry)) {
    // An entry that does not exist is no picture: answering true with nothing would cache an empty image as found.
    THtBytes bytes = THtDocument::ImageListItemtoBytes(component, entry);
    if (bytes.empty()) return false;
    ImageData = std::move(bytes);
    return true;
  }
  return false;
}

void RegisterViewerImageSources() {
  std::shared_ptr<IHtGlobal> global = GetHtGlobal();
  if (!global) return;
  // Once per shared object: a second call finds the sources there.
  if (!global->IsVirtualImage(u"_shellsmallicons/")) {
    global->RegisterVirtualImageSource(u"_shellsmallicons", std::make_unique<TWinShellIcons>());
    global->RegisterVirtualImageSource(u"_shelllargeicons", std::make_unique<TWinShellLargeIcons>());
    global->RegisterVirtualImageSource(u"_dialogicons", std::make_unique<TWinDialogIcons>());
    global->RegisterVirtualImageSource(u"_forms", std::make_unique<THtImageListSource>());
  }
  THtmlNode::SetThemeColorPrc(&StyleThemeColor);
  // THtPanel's scroll bars are drawn by the toolkit, which has no style hook to register here: no scrolling style
  // hook exists, so OnVScrollBarPaint is never raised.
}

Cardinal StyleThemeColor(Integer Color) {
  // The high byte set makes the value a system colour reference, whatever index form Color came in.
  return WinColorToARGB(static_cast<Integer>(static_cast<Cardinal>(Color) | 0xFF000000u)) | 0xFF000000u;
}

}  // namespace ht
