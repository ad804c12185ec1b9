// The border button and its editor panel: the face is a small box drawn with the chosen sides; the panel picks the
// sides with a line, the line's style and width, the padding, the corner radius and the colour of one element (the
// image at the caret, the cell around it, or the block around the caret or the selection), or of the selected
// cells. Every choice is written at once as its own undo step.
#pragma once

#include "css/css_properties.h"
#include "edit_tools/context_panel.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/set.h"

namespace ht {

HT_ENUM(THtBorderSide, bsTop, bsRight, bsBottom, bsLeft)
using THtBorderSides = TSet<THtBorderSide, uint8_t>;

class THtEditContextBorder : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextBorder, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;

  // The sides that get a line: only the panel's side boxes change it (emptied for an element without a border).
  THtBorderSides CurrentBorder;
  TLineStyle CurrentLinerStyle = lsSolid;
  Integer CurrentLineWidth = 1;
  // -1: unknown (the element's paddings differ, or no element).
  Integer CurrentPadding = -1;
  // -1: unknown; 9 or more is a fully rounded corner.
  Integer CurrentRadius = -1;
  Cardinal CurrentColor = 0xFF000000u;
  // The colour picked last in the panel's palette; kept across elements.
  Cardinal SelectedColor = 0xFF000000u;
  // The element the settings describe and change; nil when none. Checked against the editor's serial of it before
  // every use (StillEditorElement), so a deleted or reloaded element is never written.
  TElement* EditorElement = nullptr;

  // Shown also while an image is current.
  static Boolean IsApplicable(TObject*, Boolean) { return true; }
  String Render() override;
  // Finds EditorElement and reads its border, padding and radius.
  void UpdateState() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  // The chosen sides as declarations ("border-top:  solid #000000 1px;" ...).
  String SidesCSS();
  // EditorElement when the editor still has it as it was found; nil (and EditorElement dropped) once it was
  // deleted or reloaded, or an undo or redo or another command changed the document since.
  TElement* StillEditorElement();
  // The document as it stands now is the one EditorElement was found in (after the panel's own change).
  void RememberDocumentState();

 private:
  Int64 FEditorElementSerial = 0;
  // The editor's undo and redo stacks when EditorElement was found or last written.
  const void* FHistoryTop = nullptr;
  Integer FHistoryCount = -1;
  Integer FRedoCount = -1;
  Boolean SameDocumentState() const;
};

// The editor panel: the single item of the border button's submenu.
class THtEditContextBorderPanel : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextBorderPanel, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  // The item whose submenu this is (nil for a panel of no border button).
  THtEditContextBorder* BorderItem = nullptr;

  static Boolean IsApplicable(TObject*, Boolean) { return true; }
  String Render() override;
  void UpdateState() override;
  void OnAnyClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  // A swatch takes its colour, "other" asks the colour dialog; False when the dialog was cancelled.
  Boolean ChooseColor(TElement* Sender);
  // Marks the controls of the current choices (checked) and refreshes the panel.
  void UpdateChecks();
  String BorderCSS();
  void ApplyBorder();

 private:
  // BorderItem from the owning panel's parent item.
  void FindBorderItem();
};

}  // namespace ht
