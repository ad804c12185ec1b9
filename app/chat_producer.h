// The chat's balloons: a message (TChatBalloon), the HTML of one balloon or of a whole conversation, the smiley
// picker that puts emoji pictures into the message editor, and the rewriting of the addresses a sent message holds
// (chat_links.cpp).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/date_time.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

class TElement;
class THtFloatWindow;
class THtmlEditor;

enum TChatDirection { cdFromWeb, cdToWeb };

class TChatBalloon : public TObject {
 public:
  TChatBalloon(TChatDirection ADirection, const String& AFromName, const String& AMessage, const TDateTime& ADateTime,
               Boolean AIsHTML);
  TChatDirection Direction() const { return FDirection; }
  const String& FromName() const { return FFromName; }
  TDateTime DateTime() const { return FDateTime; }
  const String& Message() const { return FMessage; }
  Boolean IsHTML() const { return FIsHTML; }

 private:
  TChatDirection FDirection;
  String FFromName;
  TDateTime FDateTime;
  String FMessage;
  Boolean FIsHTML;
};

// The balloons of a conversation, oldest first; the list owns them.
class TChatBalloonList {
 public:
  void Add(std::unique_ptr<TChatBalloon> B) { FItems.push_back(std::move(B)); }
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  // Raises EArgumentOutOfRangeException for an index outside the list.
  TChatBalloon* Items(Integer Index) const;

 private:
  std::vector<std::unique_ptr<TChatBalloon>> FItems;
};

struct TSmileBarRec {
  Cardinal MenuSym;
  Cardinal StartSym;
  Cardinal EndSym;
};

// Where map page addresses are recognised and where their pictures come from. Empty values never match, and
// without a key no map picture is made.
struct TChatMapSettings {
  String PageHost;    // a host fragment of the map service's page addresses
  String Domain;      // the service's domain name (a dot follows it in the address)
  String StaticHost;  // the host of the static map picture service
  String Key;         // the picture service's key
};

// Answers whether an address shows a picture; the chat's own asks the network (IsImageUrl).
using TImageUrlTest = std::function<Boolean(const String& URL)>;

class TChatProducer : public TObject {
 public:
  TChatProducer(const String& AImageFolder, THtmlEditor* AEditor);
  ~TChatProducer() override;

  const String& Styles() const { return fStyles; }
  Integer MenuWidth() const { return fMenuWidth; }
  Integer MenuHeight() const { return fMenuHeight; }
  THtmlEditor* Editor() const { return fEditor; }
  const String& MessageTemplate() const { return fMessageTemplate; }
  Integer SmileWidth() const { return fSmileWidth; }
  const String& ImageFolder() const { return fImageFolder; }

  // One balloon's HTML (Index >= 0; an index beyond the list raises) or, for a negative Index, every balloon of L
  // inside "<body>" ... "</body>".
  String Generate(const TChatBalloonList& L, Integer Index) const;
  // Shows the picker with its bottom just above the screen point (X, Y), the smiley button's top-left corner.
  void ShowSmileMenu(Integer X, Integer Y, const std::vector<TSmileBarRec>& Smiles);
  String SmileMenuHTML(Integer Columns, Integer Selected) const;
  // The picker's link clicks: a grid cell inserts its picture into the editor, a tab shows its grid.
  void SmileMenuClick(TElement* Sender);
  THtFloatWindow* SmileWindow() const { return SMForm; }

  // The message HTML with every address in its text made a link (a picture, a map picture or a file icon with
  // it); tags, attribute values, comments, scripts and style blocks are left as they are.
  String ReplaceHTMLUrls(const String& HTML);
  // The HTML that stands for one address.
  String UrlToHTML(const String& URL);

  TChatMapSettings MapSettings;
  // The image test of UrlToHTML (IsImageUrl unless a caller puts another in).
  TImageUrlTest ImageUrlTest;

 private:
  String fStyles;
  Integer fMenuWidth;
  Integer fMenuHeight;
  THtmlEditor* fEditor;
  String fMessageTemplate;
  Integer fSmileWidth;
  String fImageFolder;
  THtFloatWindow* SMForm = nullptr;
  std::vector<TSmileBarRec> fSmileArray;
};

// The three tabs the chat window offers.
std::vector<TSmileBarRec> DefaultSmileTabs();

// The text with every address found in it replaced by what UrlProc gives for it (chat_links.cpp).
using TURLReplaceProc = std::function<String(const String& URL)>;
String ReplaceUrlsInText(const String& Text, const TURLReplaceProc& UrlProc);
// Whether an address shows a picture: by its extension, else by the content type a bounded request answers.
Boolean IsImageUrl(const String& URL);
// How long the picture probe may take in all, in milliseconds.
constexpr Integer kImageProbeTimeOut = 5000;

}  // namespace ht
