// The replaced elements of pictures: "img" fetches its picture through the document's image resolution, sizes
// itself from the picture and the CSS size properties, paints the picture (or a placeholder while there is none),
// writes embedded pictures back as data URLs and takes interactive resizing and, with Shift held, cropping.
// "iframe" reuses that machinery for a nested document built from the text behind its URL.
#pragma once

#include <memory>

#include "layout/element.h"

namespace ht {

class THtImage;

class TImageElement : public TElement {
  HT_DECLARE_CLASS(TImageElement, TElement)

 public:
  TImageElement() = default;

  const String& Url() const { return FUrl; }
  // Also sets "src" (the editor's image insertion).
  void SetUrl(const String& Value);

  // The picture; it belongs to the document's image cache, the element only refers to it (and drops it when it
  // moves to another document).
  THtImage* HI = nullptr;
  // For an embedded picture, the data-URL prefix up to and including its first "," ("data:image/png;base64,").
  String InlinePrefix;
  // False while the inherited paint runs, so that the border is painted afterwards, over the picture.
  Boolean FPaintBorder = true;

  // --- Overrides of the element, in slot order --------------------------------------------------------------------
  String GetRawInnerText() override;
  void FastInnerHTML(TFastString& FS) override;
  void FastFormattedHTML(TFastString& FS, Integer Level, Integer Spaces, bool& AfterBlock) override;
  void ParseAttribute(const String& Param, const String& Value) override;
  Boolean IsReplacedElement() override { return true; }
  Boolean IsImageElement() const override { return true; }
  void ForgetCachedImage() override { HI = nullptr; }
  TObject* InternalObject() override;
  Boolean HasIntrinsicSize(Integer& Width, Integer& Height, Boolean& HasRatio) override;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  void ClearJointMatrices() override;
  Integer AbsolutePositionDelta() override { return 1; }
  void DrawBlock(TFlow* Flow, const THtDrawInfo& DI) override;
  Boolean CalcLayout() override;
  Boolean CalcStyle(TCSSStyleSheet* Styles) override;
  void DrawBorder(const THtDrawInfo& DI) override;
  Integer LastChar() override { return 1; }
  void ApplyUserSize() override;

  // --- New virtual operations, in slot order ----------------------------------------------------------------------
  virtual void LoadImage();
  // ContentWidth and ContentHeight for layout and paint.
  virtual void CalcIntrinsicSize();
  virtual void DrawPlaceholder(const TRectF& R);
  virtual void DrawImage(TRectF R, const THtDrawInfo& DI);
  virtual Boolean Loaded();

  // The picture came from a data URL (its bytes live in the image, not in "src").
  Boolean Embedded() const;
  // The picture over the rectangle the user drags (resize) or the veil outside it (crop).
  void DrawSizingImage(const THtDrawInfo& DI);

 protected:
  String FUrl;
  void MovedToDocument(THtDocument* Old) override;
  // "src" set to the data URL of an embedded picture while Write runs, emptied again afterwards.
  template <class Fn>
  void WithDataUrl(Fn&& Write);
  // Writes "src" as it is held in memory, without the attribute's reactions (which would take it for a new URL).
  void StoreSrc(const String& Value);
  void ApplyCrop();
};

// The document of an inline frame: built from the text behind the frame's URL, kept while the URL stays the same.
class TIFrameElement : public TImageElement {
  HT_DECLARE_CLASS(TIFrameElement, TImageElement)

 public:
  TIFrameElement();
  ~TIFrameElement() override;

  THtDocument* InnerDocument() const { return FInnerDocument.get(); }

  void LoadImage() override;
  void CalcIntrinsicSize() override;
  void DrawImage(TRectF R, const THtDrawInfo& DI) override;
  Boolean Loaded() override { return FInnerDocument != nullptr; }

  // How deep frames may nest: a frame this many documents below the top shows its placeholder instead.
  static constexpr Integer kMaxNesting = 4;
  // How many documents may be made below a frame of a top-level document, its own included: frames that hold
  // several frames at every level would otherwise multiply to thousands of documents within the nesting limit.
  static constexpr Integer kMaxDocuments = 16;
  // How many frame documents the process holds at once, and how many characters of page text they were built from:
  // markup that names a large page from many frames would otherwise build it once a frame.
  static constexpr Integer kMaxLiveDocuments = 256;
  static constexpr Int64 kMaxLiveText = Int64(4) << 20;
  // The frame documents the process holds now, and the characters of text they were built from.
  static Integer LiveDocuments();
  static Int64 LiveText();
  // The number of fetches this frame made (a kept document is not fetched again).
  Integer FetchCount = 0;

 private:
  void MovedToDocument(THtDocument* Old) override;
  // Documents made below this frame, its own included, while it is a frame of a top-level document.
  Integer FDocumentsMade = 0;
  std::unique_ptr<THtDocument> FInnerDocument;
  // The URL last fetched (answered or not); only a different Url fetches again.
  String FLoadedUrl;
  // The load was refused (the frame names a document above it, or nests too deep): not retried for this Url.
  String FRefusedUrl;
};

// Puts "img" and "iframe" into the tag registry (the element layer's start-up).
void RegisterImageElementClasses();

}  // namespace ht
