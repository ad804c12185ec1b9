// The extensions of a GIF stream (graphic control, plain text, comment, application with the looping extension),
// the raw data blocks of unknown application extensions, the process-wide registries that map a label or an
// application identifier to a class, and a frame's extension list.
#pragma once

#include <memory>

#include "gif/gif_parts.h"

namespace ht {

class TStringList;
class TGIFExtension;

// The class reference of an extension kind: it makes an instance for a frame, and it can look further into the
// stream for a narrower kind (application extensions by their identifier).
class TGIFExtensionMeta : public TClassMeta {
 public:
  using TClassMeta::TClassMeta;
  using TClassMeta::Create;
  // The new extension has joined AFrame's extension list. Raises EAbstractError for an abstract kind.
  virtual std::unique_ptr<TGIFExtension> Create(THtGIFFrame* AFrame) const;
  // The class of the extension that starts at the stream's position, reading on; the base gives itself.
  virtual const TGIFExtensionMeta* FindSubExtension(TStream& Stream) const;
};

template <class T>
class TGIFExtensionMetaImpl : public TClassMetaImpl<T, TGIFExtensionMeta> {
 public:
  using TClassMetaImpl<T, TGIFExtensionMeta>::TClassMetaImpl;
  using TClassMetaImpl<T, TGIFExtensionMeta>::Create;
  std::unique_ptr<TGIFExtension> Create(THtGIFFrame* AFrame) const override {
    if constexpr (!std::is_abstract_v<T>)
      return Construct<T>(AFrame);
    else
      this->RaiseAbstract();
  }
};

using TGIFExtensionClass = const TGIFExtensionMeta*;

class TGIFExtension : public THtGIFPart {
  HT_DECLARE_CLASS_META(TGIFExtension, THtGIFPart, TGIFExtensionMeta, TGIFExtensionMetaImpl)
 public:
  // Joins AFrame's extension list; the part's image is the frame's.
  explicit TGIFExtension(THtGIFFrame* AFrame);
  ~TGIFExtension() override;

  THtGIFFrame* Frame() const { return FFrame; }
  Byte ExtensionType() const { return GetExtensionType(); }
  virtual Byte GetExtensionType() const;
  THtGIFVersion GetVersion() const override { return gv89a; }
  // Another extension of the same kind is copied through a memory stream.
  void Assign(TPersistent* Source) override;
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;

  static void RegisterExtension(Byte elabel, TGIFExtensionClass eClass);
  // The class for the extension whose label follows at the stream's position (just after the "!"); the position
  // is kept. None when the label is unknown or the stream ends.
  static TGIFExtensionClass FindExtension(TStream& Stream);

 protected:
  THtGIFFrame* FFrame;
};

class TGIFGraphicControlExtension : public TGIFExtension {
  HT_DECLARE_CLASS(TGIFGraphicControlExtension, TGIFExtension)
 public:
  static constexpr Byte Label = 0xF9;
  explicit TGIFGraphicControlExtension(THtGIFFrame* AFrame);
  ~TGIFGraphicControlExtension() override;

  Byte GetExtensionType() const override { return Label; }
  Word Delay() const { return FGCExtension.DelayTime; }
  void SetDelay(Word Value) { FGCExtension.DelayTime = Value; }
  bool Transparent() const { return (FGCExtension.PackedFields & 0x01) != 0; }
  void SetTransparent(bool Value);
  Byte TransparentColorIndex() const { return FGCExtension.TransparentColorIndex; }
  // Checked against the frame's active colour table: the index just past its last entry appends a black entry,
  // a larger one stores 0.
  void SetTransparentColorIndex(Integer Value);
  Cardinal TransparentColor() const;
  void SetTransparentColor(Cardinal Color);
  bool UserInput() const { return (FGCExtension.PackedFields & 0x02) != 0; }
  void SetUserInput(bool Value);
  // The three bits as read: values 4 to 7 are kept beyond the named methods.
  TFrameDisposalMethod Disposal() const { return static_cast<TFrameDisposalMethod>((FGCExtension.PackedFields >> 2) & 7); }
  void SetDisposal(TFrameDisposalMethod Value);
  const TGIFGCERec& Record() const { return FGCExtension; }

  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;

 private:
  TGIFGCERec FGCExtension;
};

class TGIFTextExtension : public TGIFExtension {
  HT_DECLARE_CLASS(TGIFTextExtension, TGIFExtension)
 public:
  static constexpr Byte Label = 0x01;
  explicit TGIFTextExtension(THtGIFFrame* AFrame);
  ~TGIFTextExtension() override;

  Byte GetExtensionType() const override { return Label; }
  Word Left() const { return FPlainTextExtension.Left; }
  void SetLeft(Word Value) { FPlainTextExtension.Left = Value; }
  Word Top() const { return FPlainTextExtension.Top; }
  void SetTop(Word Value) { FPlainTextExtension.Top = Value; }
  Word GridWidth() const { return FPlainTextExtension.Width; }
  void SetGridWidth(Word Value) { FPlainTextExtension.Width = Value; }
  Word GridHeight() const { return FPlainTextExtension.Height; }
  void SetGridHeight(Word Value) { FPlainTextExtension.Height = Value; }
  Byte CharWidth() const { return FPlainTextExtension.CellWidth; }
  void SetCharWidth(Byte Value) { FPlainTextExtension.CellWidth = Value; }
  Byte CharHeight() const { return FPlainTextExtension.CellHeight; }
  void SetCharHeight(Byte Value) { FPlainTextExtension.CellHeight = Value; }
  Byte ForegroundColorIndex() const { return FPlainTextExtension.TextFGColorIndex; }
  void SetForegroundColorIndex(Byte Value) { FPlainTextExtension.TextFGColorIndex = Value; }
  Byte BackgroundColorIndex() const { return FPlainTextExtension.TextBGColorIndex; }
  void SetBackgroundColorIndex(Byte Value) { FPlainTextExtension.TextBGColorIndex = Value; }
  // From the frame's own local table (foreground) and its active table (background).
  Cardinal ForegroundColor() const;
  Cardinal BackgroundColor() const;
  TStringList& Text() const { return *FText; }
  void SetText(const TStringList& Value);

  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;

 private:
  std::unique_ptr<TStringList> FText;
  TGIFPlainTextExtensionRec FPlainTextExtension;
};

class TGIFCommentExtension : public TGIFExtension {
  HT_DECLARE_CLASS(TGIFCommentExtension, TGIFExtension)
 public:
  static constexpr Byte Label = 0xFE;
  explicit TGIFCommentExtension(THtGIFFrame* AFrame);
  ~TGIFCommentExtension() override;

  Byte GetExtensionType() const override { return Label; }
  TStringList& Text() const { return *FText; }
  void SetText(const TStringList& Value);

  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;

 private:
  std::unique_ptr<TStringList> FText;
};

// Application extensions look further, by their 11-byte identifier and authentication code.
class TGIFAppExtensionMeta : public TGIFExtensionMeta {
 public:
  using TGIFExtensionMeta::TGIFExtensionMeta;
  using TGIFExtensionMeta::Create;
  const TGIFExtensionMeta* FindSubExtension(TStream& Stream) const override;
};

template <class T>
class TGIFAppExtensionMetaImpl : public TClassMetaImpl<T, TGIFAppExtensionMeta> {
 public:
  using TClassMetaImpl<T, TGIFAppExtensionMeta>::TClassMetaImpl;
  using TClassMetaImpl<T, TGIFAppExtensionMeta>::Create;
  std::unique_ptr<TGIFExtension> Create(THtGIFFrame* AFrame) const override { return Construct<T>(AFrame); }
};

using TGIFAppExtensionClass = const TGIFAppExtensionMeta*;

class TGIFApplicationExtension : public TGIFExtension {
  HT_DECLARE_CLASS_META(TGIFApplicationExtension, TGIFExtension, TGIFAppExtensionMeta, TGIFAppExtensionMetaImpl)
 public:
  static constexpr Byte Label = 0xFF;
  explicit TGIFApplicationExtension(THtGIFFrame* AFrame);
  TGIFApplicationExtension(THtGIFFrame* ASubImage, const TGIFApplicationRec& Ident);

  Byte GetExtensionType() const override { return Label; }
  String Identifier() const;
  void SetIdentifier(StringView Value);
  String Authentication() const;
  void SetAuthentication(StringView Value);
  const TGIFApplicationRec& Ident() const { return FIdent; }

  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;

  // Registers the class for an 11-byte identifier and authentication code (a later registration wins).
  static void RegisterExtension(const TGIFApplicationRec& eIdent, TGIFAppExtensionClass eClass);

 protected:
  // The data sub-blocks after the identifier. The kind without a registered class has none it could read.
  virtual void WriteData(TStream& Stream);
  virtual void ReadData(TStream& Stream);

  TGIFApplicationRec FIdent;
};

class TGIFBlock : public TObject {
  HT_DECLARE_CLASS(TGIFBlock, TObject)
 public:
  explicit TGIFBlock(Integer ASize) : FSize(static_cast<Byte>(ASize)), FData(FSize, 0) {}
  Byte Size() const { return FSize; }
  Byte* Data() { return FData.data(); }
  const Byte* Data() const { return FData.data(); }
  void SaveToStream(TStream& Stream) const;
  void LoadFromStream(TStream& Stream);

 private:
  Byte FSize;
  std::vector<Byte> FData;
};

class TGIFUnknownAppExtension : public TGIFApplicationExtension {
  HT_DECLARE_CLASS(TGIFUnknownAppExtension, TGIFApplicationExtension)
 public:
  explicit TGIFUnknownAppExtension(THtGIFFrame* AFrame);
  THtObjectList& Blocks() { return FBlocks; }

 protected:
  void WriteData(TStream& Stream) override;
  void ReadData(TStream& Stream) override;

 private:
  THtObjectList FBlocks{true};
};

// The NETSCAPE looping extension: loop count and buffer size.
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
  HT_DECLARE_CLASS(TGIFAppExtNSLoop, TGIFApplicationExtension)
 public:
  explicit TGIFAppExtNSLoop(THtGIFFrame* AFrame);
  Word Loops() const { return FLoops; }
  void SetLoops(Word Value) { FLoops = Value; }
  Cardinal BufferSize() const { return FBufferSize; }
  void SetBufferSize(Cardinal Value) { FBufferSize = Value; }

 protected:
  void WriteData(TStream& Stream) override;
  void ReadData(TStream& Stream) override;

 private:
  Word FLoops = 0;
  Cardinal FBufferSize = 0;
};

// The registries: entries (class, key), searched from the last to the first so that a later registration wins.
// Each is made on first use with its defaults and kept for the process; both are safe from any thread.
class TExtensionList {
 public:
  void Add(Byte Key, TGIFExtensionClass eClass);
  TGIFExtensionClass FindExt(Byte Key) const;
  void Remove(TGIFExtensionClass eClass);

 private:
  struct TEntry {
    TGIFExtensionClass Class;
    Byte Key;
  };
  mutable std::mutex FLock;
  std::vector<TEntry> FEntries;
};

class TAppExtensionList {
 public:
  void Add(const TGIFApplicationRec& Key, TGIFAppExtensionClass eClass);
  TGIFAppExtensionClass FindExt(const TGIFApplicationRec& Key) const;
  void Remove(TGIFAppExtensionClass eClass);

 private:
  struct TEntry {
    TGIFAppExtensionClass Class;
    Byte Key[TGIFApplicationRec::Size];
  };
  mutable std::mutex FLock;
  std::vector<TEntry> FEntries;
};

TExtensionList& ExtensionRegistry();
TAppExtensionList& AppExtensionRegistry();

class TGIFExtensionList : public THtGIFPartList {
  HT_DECLARE_CLASS(TGIFExtensionList, THtGIFPartList)
 public:
  explicit TGIFExtensionList(THtGIFFrame* AFrame) : FFrame(AFrame) {}
  THtGifImage* GetImage() const override;
  THtGIFFrame* Frame() const { return FFrame; }
  TGIFExtension* GetExtension(Integer Index) const { return static_cast<TGIFExtension*>(GetItem(Index)); }
  void SetExtension(Integer Index, TGIFExtension* Extension) { SetItem(Index, Extension); }
  // Reads the extensions that follow, appending them.
  void LoadFromStream(TStream& Stream) override;
  // Appends copies of the source's extensions (written to memory and read back).
  void Assign(const TGIFExtensionList& Source);

 private:
  THtGIFFrame* FFrame;
};

}  // namespace ht
