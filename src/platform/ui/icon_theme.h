// Icons of the desktop's icon theme as PNG bytes: the icon of a file type, guessed from a file name alone through
// the desktop's MIME database, and icons by their theme name.
//
// Threads: documents ask for icons on the image loader thread as well as on the main thread, and GTK's shared icon
// theme belongs to the main thread, so the lookups go through an icon theme object of their own, used under a lock.
// It follows the desktop's theme name, which is read on the main thread (once GTK is started there, display or
// not); until then it is GTK's default theme, and every theme falls back to "hicolor" and GTK's built-in icons.
#pragma once

#include "platform/rtl/bytes.h"
#include "platform/rtl/types.h"

namespace ht {

// Icon sides these functions make; other sizes answer nothing.
constexpr Integer IconThemeMinSize = 1;
constexpr Integer IconThemeMaxSize = 256;

// The content type the MIME database gives a file of that name ("x.pdf" and ".pdf" give "application/pdf"); no
// file is looked at. Empty for an empty name or a name of more than 1024 characters.
String GuessContentTypeFromName(const String& FileName);

// The theme's icon for the content type of FileName (as GuessContentTypeFromName), Size x Size pixels, as PNG
// bytes; empty when the theme has no icon for that type or Size is out of range.
THtBytes FileTypeIconPng(const String& FileName, Integer Size);

// The theme's icon IconName, Size x Size pixels, as PNG bytes. A name the theme lacks gives GTK's missing-image
// icon, and a plain grey square when not even that can be loaded, so the answer is empty only for a Size out of
// range.
THtBytes ThemeIconPng(const String& IconName, Integer Size);

}  // namespace ht
