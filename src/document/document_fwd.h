// The document layer: its classes declared, for headers that only name them (pointers, references, owned pointers of
// members defined out of line), and the event types the document and its shared object share. Include the class's
// own header to use it.
#pragma once

#include <functional>

#include "platform/rtl/bytes.h"
#include "platform/rtl/types.h"

namespace ht {

class TElement;
class THtImage;

class IHtGlobal;
class TAnimationThread;
class TAnimationThreadHold;
class TDocSelection;
class TFormValuesList;
class THtDocument;
struct THtElementEvent;
class THtGlobal;
class THtImageListSource;
class THtImageLoader;
class THtLoadBudget;
class THtMouseEvent;
struct THtPageMargins;
class THtScriptAdapter;
class THtScriptAdapterMeta;
class THtScriptFunctionName;
class THtVirtualImageRes;
class THtVirtualImageSource;
class TImageLoadRec;
class TPageBreakElement;
class TSelectionCells;
class TSelfStyles;
class TWinDialogIcons;
class TWinShellIcons;
class TWinShellLargeIcons;

// The host's answers for a document's resources: a URL's text, a picture's bytes, and the news of a picture loaded
// or failed in the background.
using TGetUrlEvent = std::function<String(THtDocument* Sender, const String& Url, TElement* Element)>;
using TGetImageEvent = std::function<THtBytes(THtDocument* Sender, const String& Url, TElement* Element)>;
using TAfterImageLoadedEvent = std::function<void(THtImage* Sender)>;

}  // namespace ht
