// The insert-image dialog: a file or a URL, an alignment (inline, left, right, or as the background of an
// enclosing block chosen from a list), a width and a height, and whether the picture is embedded. Built in code for
// one use by the insert-image item, which fills it, shows it modally, reads it back and frees it.
//
// OK is refused while both source boxes hold only blanks, unless the caller disabled both (an embedded picture is
// edited: its alignment and size can still change). Main thread only.
#pragma once

#include "platform/ui/dialogs/form_layer.h"

namespace ht {

class TComboBox;
class TEdit;

class TAddImageForm : public TModalForm {
  HT_DECLARE_CLASS(TAddImageForm, TModalForm)
 public:
  explicit TAddImageForm(TComponent* AOwner = nullptr);

  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TEdit* FileNameEdit = nullptr;
  TSpeedButton* SelectFileBtn = nullptr;
  TEdit* URLEdit = nullptr;
  TGroupBox* RadioGroup1 = nullptr;
  TRadioButton* AlignInline = nullptr;
  TRadioButton* AlignLeft = nullptr;
  TRadioButton* AlignRight = nullptr;
  TButton* OKBtn = nullptr;
  TButton* CancelBtn = nullptr;
  TLabel* Label3 = nullptr;
  TSpinEdit* WidthEdit = nullptr;
  TRadioButton* AlignBackground = nullptr;
  TSpinEdit* HeightEdit = nullptr;
  TLabel* Label4 = nullptr;
  TComboBox* ElementCombo = nullptr;
  TCheckBox* EmbedBox = nullptr;
  TOpenDialog* FileOpenDialog1 = nullptr;

  // The element list shows exactly while "Set as background" is checked.
  void AlignBackgroundClick(TObject* Sender);
  // OK with both boxes blank (and at least one of them open to typing) is refused.
  void FormCloseQuery(TObject* Sender, Boolean& CanClose);
  // The file dialog, starting at the typed name; a confirmed file replaces it.
  void SelectFileBtnClick(TObject* Sender);

  // The dialog's answer: from the edit-dialog hook when one answers (kind "addimage", the controls' state as a JSON
  // object in, the controls to change as one out; a refused OK asks again with kind "refused"), else ShowModal.
  TModalResult Execute();
};

}  // namespace ht
