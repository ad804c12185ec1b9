// The chat window: the conversation as balloons in a viewer above the message editor, a Send button, the smiley
// button and three button-and-field pairs that send an image address, a map address or a file entry. Nothing
// leaves the program: a sent message becomes a new balloon, and a file's download is simulated with a progress bar.
#pragma once

#include <memory>
#include <vector>

#include "app/chat_producer.h"
#include "app/chat_settings.h"
#include "platform/ui/controls.h"

namespace ht {

class TEdit;
class TElement;
class THtImage;
class THtPanel;
class THtmlEditor;
class TImageList;
class TPanel;
class TPushButton;
class TTimer;
class TToolBar;
class TToolButton;

class TChatForm : public TCustomForm {
 public:
  // Settings: the senders, the field texts and the map service; ImageFolder: where the emoji pictures lie.
  TChatForm(const TChatSettings& Settings, const String& ImageFolder, const String& PredictFile);
  ~TChatForm() override;

  // --- Controls, in declaration order --------------------------------------------------------------------------
  THtPanel* HtPanel1 = nullptr;
  TPanel* Panel1 = nullptr;
  THtmlEditor* HtmlEditor1 = nullptr;
  TPushButton* SendButton = nullptr;
  TToolBar* ToolBar1 = nullptr;
  TToolButton* SmileMenuBtn = nullptr;
  TPushButton* ImageBtn = nullptr;
  TEdit* ImageEdit = nullptr;
  TPushButton* MapBtn = nullptr;
  TEdit* MapEdit = nullptr;
  TPushButton* SendFileBtn = nullptr;
  TEdit* FileEdit = nullptr;
  TTimer* Timer1 = nullptr;
  TImageList* ImageList1 = nullptr;

  // --- Fields --------------------------------------------------------------------------------------------------
  std::unique_ptr<TChatBalloonList> L;
  Boolean Activated = false;
  std::unique_ptr<TChatProducer> ChatProducer;
  // The control elements of the running downloads (not owned).
  std::vector<TElement*> FileList;

  // --- Handlers ------------------------------------------------------------------------------------------------
  void FormCreate(TObject* Sender);
  void FormActivate(TObject* Sender);
  void Button1Click(TObject* Sender);
  void SendButtonClick(TObject* Sender);
  void SendFileBtnClick(TObject* Sender);
  void ImageBtnClick(TObject* Sender);
  void MapBtnClick(TObject* Sender);
  void SmileMenuButtonClick(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void HtPanel1UrlClick(TElement* Sender);
  void HtPanel1AfterImageLoaded(TObject* Sender, THtImage* Image);

  // The editor's document from markup, as a reload.
  void SetEditorHTML(const String& HTML);
  const TChatSettings& Settings() const { return FSettings; }

 private:
  void CreateControls();
  void Relayout();
  TChatSettings FSettings;
  String FImageFolder;
  String FPredictFile;
  std::unique_ptr<class TControlLayout> FLayout;
  Boolean FScrollToEndAfterPaint = false;
};

// The chat style sheet of the conversation's viewer.
extern const char16_t kChatStyles[];

// The form's module start-up: the progress bar class that download markup names.
void ChatFormStartup();

}  // namespace ht
