// The named image sources of the viewer: file-type icons ("_shellsmallicons/NAME", "_shelllargeicons/NAME"),
// standard dialog icons ("_dialogicons/NAME") and pictures of the application's components ("_forms/FORM/IMAGE",
// "_forms/FORM/LIST/INDEX"), all as PNG bytes. The asking document's DPI plays no part.
//
// The rest of such a URL comes from document content, which may come from a chat message, so it only ever picks
// a name: a file name containing "/", "\" or ".." (or a control character) is refused, no file is ever read, and
// names are bounded (MaxImageSourceName characters).
//
// Threads: the sources keep no state; the image loader thread may ask them (the icon lookups have a lock of their
// own, the application's components are joined on the main thread before documents name them).
#pragma once

#include "document/html_global.h"

namespace ht {

// Rests longer than this are refused: no file or component name comes near it.
constexpr size_t MaxImageSourceName = 1024;

// The 16 px icon of the file type of a file name or a bare extension (".pdf"); false when the theme has none.
class TWinShellIcons : public THtVirtualImageSource {
  HT_DECLARE_CLASS(TWinShellIcons, THtVirtualImageSource)
 public:
  TWinShellIcons() = default;
  Boolean GetImage(const String& URL, THtBytes& ImageData, Integer DPI) override;
};

// The same at 32 px.
class TWinShellLargeIcons : public THtVirtualImageSource {
  HT_DECLARE_CLASS(TWinShellLargeIcons, THtVirtualImageSource)
 public:
  TWinShellLargeIcons() = default;
  Boolean GetImage(const String& URL, THtBytes& ImageData, Integer DPI) override;
};

// A standard dialog icon at 32 px by its name (exact case): "information", "asterisk", "hand", "error",
// "question", "exclamation", "warning", "shield"; any other name gives the computer icon. Always true.
class TWinDialogIcons : public THtVirtualImageSource {
  HT_DECLARE_CLASS(TWinDialogIcons, THtVirtualImageSource)
 public:
  TWinDialogIcons() = default;
  Boolean GetImage(const String& URL, THtBytes& ImageData, Integer DPI) override;
};

// "FORM/IMAGE": the picture of image component IMAGE of the application's component FORM; "FORM/LIST/INDEX":
// entry INDEX of its image list LIST. False for a missing form or component, a component of another kind, an image
// without a picture, an index that is no integer or is out of range.
class THtImageListSource : public THtVirtualImageSource {
  HT_DECLARE_CLASS(THtImageListSource, THtVirtualImageSource)
 public:
  THtImageListSource() = default;
  Boolean GetImage(const String& URL, THtBytes& ImageData, Integer DPI) override;
};

// The theme icon name of a dialog icon name ("shield" gives "security-high", an unknown name "computer").
const char* DialogIconThemeName(const String& Name);
// Whether Name may stand for a file name to take the file type from: not empty, at most MaxImageSourceName
// characters, and no "/", "\", ".." or control character.
Boolean IsPlainFileName(const String& Name);

// The viewer module's part of start-up, run by the shared object's start-up after "_resource" (so a shared object
// made anew has them too): registers the four sources in the order "_shellsmallicons", "_shelllargeicons",
// "_dialogicons", "_forms" (once per shared object), and installs StyleThemeColor as the markup layer's theme
// colour callback.
void RegisterViewerImageSources();

// The theme colour callback of the markup layer (THtmlNode::SetThemeColorPrc): the system colour of index Color
// (its low byte; the platform's GetSysColor), as ARGB with alpha $FF. There is no visual style engine here that
// could give the colours of another style, so they are always the system's.
Cardinal StyleThemeColor(Integer Color);

}  // namespace ht
