// The platform user interface: its classes declared, for headers that only name them (pointers, references, owned pointers of
// members defined out of line). Include the class's own header to use it.
#pragma once

namespace ht {

class IHtScrollBar;
class TApplication;
class TBalloonHint;
class TComboBox;
class TControlCanvas;
struct TControlClassInfo;
class TCustomForm;
class TCustomHintWindow;
class TCustomImageList;
class TDateTimePicker;
class TEdit;
class TFindDialog;
class TFont;
struct THtClipboardFormat;
class THtClipboardService;
class THtDrawingArea;
class THtHeadlessScrollBar;
class THtMemoryClipboard;
class THtMessageTarget;
class THtPanGesture;
class THtPopupForm;
class THtZoomGesture;
class TImage;
class TImageList;
class TListBox;
class TListItemCanvas;
class TMemo;
class TMenuItem;
struct TMessage;
struct TMonitorInfo;
class TNumberBox;
class TPicture;
class TPopupMenu;
class TPrintDialog;
struct TPrintPage;
class TProgressBar;
class TReplaceDialog;
class TTimer;
class TWinControl;

}  // namespace ht
