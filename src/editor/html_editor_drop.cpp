// Drag and drop from other programs: the window as a drop target for HTML and file lists while the editor is
// editable, the drop mark while a drag is over it, and what a drop inserts. Dropped data is outside input: HTML is
// cleaned as pasted HTML is, and a dropped picture file is read once and embedded, so that what the user sends
// carries the picture and never a path of this machine.
#include <algorithm>

#include "document/document.h"
#include "editor/core/drop_data.h"
#include "editor/core/editor_history.h"
#include "editor/html_editor.h"
#include "elements/image_element.h"
#include "platform/rtl/case_mapping.h"
#include "platform/ui/drop_target.h"

namespace ht {

namespace {

// The drop mark's rectangle when none is drawn.
constexpr TRect kNoDropMark{-1, -1, -1, -1};

}  // namespace

void THtmlEditor::CreateDropTarget() {
  FDropTarget = std::make_unique<THtDropTarget>(
      *this, std::vector<String>{kDropFormatHTML, kDropFormatHTMLFormat, kDropFormatUriList});
  FDropTarget->OnDragEnter = [this](const TPoint& P) { DragEnter(P); };
  FDropTarget->OnDragOver = [this](const TPoint& P) { DragOver(P); };
  FDropTarget->OnDragLeave = [this] { DragLeave(); };
  FDropTarget->OnDrop = [this](const THtDropData& Data, const TPoint& P) { Drop(Data, P); };
  if (!fReadOnly) FDropTarget->Register();
}

void THtmlEditor::DragEnter(const TPoint& P) {
  // The drop target answers "copy" itself; the mark follows with the first DragOver.
  (void)P;
}

void THtmlEditor::DragOver(const TPoint& P) {
  TRect r = DropCaretRect(P.X, P.Y);
  // An all-zero rectangle is no place: no mark.
  if (r.Left == 0 && r.Top == 0 && r.Right == 0 && r.Bottom == 0) r = kNoDropMark;
  // Another line at the same horizontal place keeps the mark where it is.
  if (r.Left != fLastDragCursorPos.Left) DrawDropMark(r);
}

void THtmlEditor::DragLeave() { DrawDropMark(kNoDropMark); }

void THtmlEditor::Drop(const THtDropData& Data, const TPoint& P) {
  DrawDropMark(kNoDropMark);
  if (!CanEdit() || !Doc()) return;
  if (Data.Format == kDropFormatHTML || Data.Format == kDropFormatHTMLFormat) {
    // Cleaned as pasted HTML is, then merged at the drop point (one undo step).
    String html = DroppedHTMLText(Data.Bytes, Data.Format);
    CleanPastedHTML(html);
    SetCarettoPoint(P.X, P.Y);
    (void)AddHTMLAtCursor(html);
  } else if (Data.Format == kDropFormatUriList) {
    InsertDroppedFiles(DroppedFileNames(Data.Bytes), P);
    Refresh(true);
  }
}

Boolean THtmlEditor::IsImageFile(const String& FileName) {
  static constexpr const Char* kExtensions[] = {u".jpg", u".jpeg", u".bmp", u".png", u".gif", u".wmf"};
  const String name = AnsiLowerCase(FileName);
  return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                     [&name](const Char* Ext) { return name.ends_with(Ext); });
}

void THtmlEditor::InsertDroppedFiles(const std::vector<String>& Files, const TPoint& Point) {
  THtDocument* doc = Doc();
  if (!doc || !doc->Body() || !CanEdit()) return;
  SetCarettoPoint(Point.X, Point.Y);
  // Near the left fifth a picture floats left, near the right fifth right.
  String align;
  if (Point.X < Width() / 5.0)
    align = u"left";
  else if (Point.X > Width() * 0.8)
    align = u"right";
  // All the pictures of one drop are one undo step: the body is recorded before the first, the insertions record
  // nothing of their own.
  struct TRestore {
    THtmlEditor& E;
    Boolean Was;
    ~TRestore() { E.fDisableHistory = Was; }
  } restore{*this, fDisableHistory};
  Integer recorded = 0, inserted = 0;
  Boolean first = true;
  for (const String& file : Files) {
    if (!IsImageFile(file)) continue;
    // Read once; a file that cannot be read gives no bytes (the picture is still inserted, empty).
    THtBytes bytes = THtDocument::ImageFiletoBytes(file);
    if (fOnPrepareClipboardImage) fOnPrepareClipboardImage(this, bytes);
    Boolean handled = false;
    if (fOnPrepareClipboardImageEx) fOnPrepareClipboardImageEx(this, bytes, handled);
    if (handled) break;
    if (first) {
      first = false;
      const Integer count = History->Count();
      DocChanged(doc->Body(), eopOther, true);
      recorded = History->Count() - count;
      fDisableHistory = true;
    }
    TImageElement* img = AddImageAtCursor(bytes, String(), PictureFormatOfBytes(bytes), String());
    if (!img) continue;
    ++inserted;
    if (!align.empty()) {
      img->SetAttribute(u"align", align);
      img->ParseAttribute(u"align", align);
    }
  }
  fDisableHistory = restore.Was;
  if (inserted == 0 && recorded > 0) History->DeleteLastState();
}

}  // namespace ht
