/*
 * Reads, writes and copies the extensions of a GIF frame. TGIFExtensionList::LoadFromStream drives
 * the reading: for each introducer byte FindExtension picks a class without moving the stream, the
 * class creates an object that enters the frame's list from its constructor, and that object then
 * reads itself from the introducer on. The label is looked up in one registry, and an application
 * extension is narrowed by its identifier in a second one; both are shared by the process and
 * locked on each access. Loading and saving run the base class first, for introducer and label,
 * and then the fields of the kind. Copies are made by saving to memory and loading back, so they
 * follow the same path.
 */
#include "gif/gif_extensions.h"

#include <cstring>

#include "gif/gif_frame.h"
#include "gif/gif_image.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

namespace ht {

HT_DEFINE_CLASS(TGIFExtension)
HT_DEFINE_CLASS(TGIFGraphicControlExtension)
HT_DEFINE_CLASS(TGIFTextExtension)
HT_DEFINE_CLASS(TGIFCommentExtension)
HT_DEFINE_CLASS(TGIFApplicationExtension)
HT_DEFINE_CLASS(TGIFBlock)
HT_DEFINE_CLASS(TGIFUnknownAppExtension)
HT_DEFINE_CLASS(TGIFAppExtNSLoop)
HT_DEFINE_CLASS(TGIFExtensionList)

// ---- Class references -------------------------------------------------------------------------------------------

std::unique_ptr<TGIFExtension> TGIFExtensionMeta::Create(THtGIFFrame*) const { RaiseAbstract(); }

// Answering with itself tells FindExtension that there is nothing narrower to look for.
const TGIFExtensionMeta* TGIFExtensionMeta::FindSubExtension(TStream&) const { return this; }

// Expects the stream just after the label, at the block size. When a class is found by the
// identifier the stream is left behind it; FindExtension restores the position at the end. A
// ten-byte identifier is not looked up and gives the unknown kind, or none if it is cut short.
const TGIFExtensionMeta* TGIFAppExtensionMeta::FindSubExtension(TStream& Stream) const {
  const Int64 p = Stream.Position();
  const Integer size = StreamReadByte(Stream);
  if (size < 0) return nullptr;
  Byte ident[TGIFApplicationRec::Size];
  if (size == 10) return Stream.Read(ident, 10) == 10 ? TGIFUnknownAppExtension::ClassRef() : nullptr;
  if (size == 11 && Stream.Read(ident, 11) == 11) {
    TGIFApplicationRec key;
    key.FromBytes(ident);
    TGIFAppExtensionClass found = AppExtensionRegistry().FindExt(key);
    return found ? found : TGIFUnknownAppExtension::ClassRef();
  }
  // Any other size, or eleven bytes that are not all there, keeps the class as it is. The loading
  // that follows then meets the same bytes and reports the error.
  Stream.SetPosition(p);
  return this;
}

// ---- Registries -------------------------------------------------------------------------------------------------

void TExtensionList::Add(Byte Key, TGIFExtensionClass eClass) {
  std::lock_guard<std::mutex> guard(FLock);
  FEntries.push_back(TEntry{eClass, Key});
}

TGIFExtensionClass TExtensionList::FindExt(Byte Key) const {
  std::lock_guard<std::mutex> guard(FLock);
  // Searched backwards, so a class registered later for a built-in label is used in its place, and
  // the built-in one returns once that class is removed.
  for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it)
    if (it->Key == Key) return it->Class;
  return nullptr;
}

void TExtensionList::Remove(TGIFExtensionClass eClass) {
  std::lock_guard<std::mutex> guard(FLock);
  // Drops every key of the class: removing the looping extension's class takes away both of its
  // identifiers.
  std::erase_if(FEntries, [eClass](const TEntry& e) { return e.Class == eClass; });
}

void TAppExtensionList::Add(const TGIFApplicationRec& Key, TGIFAppExtensionClass eClass) {
  TEntry entry{eClass, {}};
  // The identifier is kept as plain bytes, so that FindExt can compare whole keys with memcmp.
  Key.ToBytes(entry.Key);
  std::lock_guard<std::mutex> guard(FLock);
  FEntries.push_back(entry);
}

TGIFAppExtensionClass TAppExtensionList::FindExt(const TGIFApplicationRec& Key) const {
  Byte key[TGIFApplicationRec::Size];
  Key.ToBytes(key);
  std::lock_guard<std::mutex> guard(FLock);
  for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it)
    if (std::memcmp(it->Key, key, sizeof(key)) == 0) return it->Class;
  return nullptr;
}

void TAppExtensionList::Remove(TGIFAppExtensionClass eClass) {
  std::lock_guard<std::mutex> guard(FLock);
  std::erase_if(FEntries, [eClass](const TEntry& e) { return e.Class == eClass; });
}

namespace {

// Text must hold at least the 11 bytes of a record: 8 of identifier and 3 of authentication, as
// "NETSCAPE" and "2.0" do.
TGIFApplicationRec MakeIdent(const char* Text) {
  TGIFApplicationRec rec;
  rec.FromBytes(reinterpret_cast<const Byte*>(Text));
  return rec;
}

}  // namespace

// Made on first use (thread-safe) and never freed, so a loader thread still running at exit finds them.
TExtensionList& ExtensionRegistry() {
  // A local static is initialised once even when several threads arrive together, and the defaults
  // are added before any of them gets the list.
  static TExtensionList* const registry = [] {
    auto* list = new TExtensionList;
    list->Add(TGIFTextExtension::Label, TGIFTextExtension::ClassRef());
    list->Add(TGIFGraphicControlExtension::Label, TGIFGraphicControlExtension::ClassRef());
    list->Add(TGIFCommentExtension::Label, TGIFCommentExtension::ClassRef());
    list->Add(TGIFApplicationExtension::Label, TGIFApplicationExtension::ClassRef());
    return list;
  }();
  return *registry;
}

TAppExtensionList& AppExtensionRegistry() {
  static TAppExtensionList* const registry = [] {
    auto* list = new TAppExtensionList;
    list->Add(MakeIdent("NETSCAPE2.0"), TGIFAppExtNSLoop::ClassRef());
    // A second identifier for the same looping data, read by the same class.
    list->Add(MakeIdent("ANIMEXTS1.0"), TGIFAppExtNSLoop::ClassRef());
    return list;
  }();
  return *registry;
}

// ---- TGIFExtension ----------------------------------------------------------------------------------------------

TGIFExtension::TGIFExtension(THtGIFFrame* AFrame) : THtGIFPart(AFrame ? AFrame->Image() : nullptr), FFrame(AFrame) {
  // The list holds the object from here on, before anything has been read into it. Code that
  // creates an extension for a frame must not add it again.
  if (FFrame) FFrame->Extensions().AddNew(this);
}

TGIFExtension::~TGIFExtension() {
  // Takes the object out of the list, so that deleting an extension directly leaves no dangling
  // entry. The pointer is tested because the frame may have no list at this moment.
  if (FFrame && FFrame->FExtensions) FFrame->FExtensions->Remove(this);
}

Byte TGIFExtension::GetExtensionType() const { throw EAbstractError("Abstract error"); }

// Goes through the stream form, so only what is saved is copied; this object stays with its own
// frame. A source with another label is refused by the check in LoadFromStream.
void TGIFExtension::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (auto* source = Is<TGIFExtension>(Source) ? static_cast<TGIFExtension*>(Source) : nullptr) {
    TMemoryStream stream;
    source->SaveToStream(stream);
    stream.SetPosition(0);
    LoadFromStream(stream);
    return;
  }
  THtGIFPart::Assign(Source);
}

void TGIFExtension::SaveToStream(TStream& Stream) {
  StreamWriteByte(Stream, bsExtensionIntroducer);
  StreamWriteByte(Stream, ExtensionType());
}

void TGIFExtension::LoadFromStream(TStream& Stream) {
  Byte b[2];
  ReadStrict(Stream, b, 2);
  if (b[0] != bsExtensionIntroducer) GIFError(u"Bad extension introducer");
  // The class was chosen by the label, so this holds on the normal path. It catches an object
  // asked to load the data of another kind.
  if (b[1] != ExtensionType()) GIFError(u"Internal error: Extension Instance does not match Extension Label");
}

void TGIFExtension::RegisterExtension(Byte elabel, TGIFExtensionClass eClass) {
  ExtensionRegistry().Add(elabel, eClass);
}

TGIFExtensionClass TGIFExtension::FindExtension(TStream& Stream) {
  const Int64 p = Stream.Position();
  const Integer label = StreamReadByte(Stream);
  TGIFExtensionClass c = label < 0 ? nullptr : ExtensionRegistry().FindExt(static_cast<Byte>(label));
  // Each class may name a narrower one, which is asked in turn from where the stream now stands.
  // The walk ends when a class names itself or none is found. For a looping extension it goes from
  // the application class to the loop class, which sees the data size 3 next and answers with
  // itself.
  while (c) {
    TGIFExtensionClass d = c->FindSubExtension(Stream);
    if (d == c) break;
    c = d;
  }
  // Put back in every case, since the caller steps back from here to the introducer.
  Stream.SetPosition(p);
  return c;
}

// ---- TGIFGraphicControlExtension --------------------------------------------------------------------------------

TGIFGraphicControlExtension::TGIFGraphicControlExtension(THtGIFFrame* AFrame) : TGIFExtension(AFrame) {
  // The fixed part is four bytes: flags, a two-byte delay and the transparent index.
  FGCExtension.BlockSize = 4;
  FGCExtension.PackedFields = 0;
  // The first graphic control extension of a frame is the one the frame uses; later ones are only
  // in its list.
  if (FFrame && !FFrame->FGCE) FFrame->FGCE = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  // Clears the frame's pointer only if it is this object, so deleting a later extension doesn't
  // detach the one in use.
  if (FFrame && FFrame->FGCE == this) FFrame->FGCE = nullptr;
}

void TGIFGraphicControlExtension::SetTransparent(bool Value) {
  if (Value) {
    FGCExtension.PackedFields |= 0x01;
    // The stored index is checked again, because it may lie beyond the colour table the frame has
    // now.
    SetTransparentColorIndex(FGCExtension.TransparentColorIndex);
  } else {
    FGCExtension.PackedFields &= static_cast<Byte>(~0x01);
  }
}

// With 4 colours in the table, 4 appends black and is kept, while 5 becomes 0. In a full table the
// index just past the end becomes 0 too. Without a frame or table, or with an empty table, there
// is nothing to check against and the low byte is stored as given.
void TGIFGraphicControlExtension::SetTransparentColorIndex(Integer Value) {
  TGIFColorTable* table = FFrame ? FFrame->ActiveColorTable() : nullptr;
  if (table && Value >= table->Count() && table->Count() > 0) {
    if (Value == table->Count() && table->Count() < TGIFColorTable::MaxColors)
      table->Add(0);
    else
      Value = 0;
  }
  FGCExtension.TransparentColorIndex = static_cast<Byte>(Value);
}

Cardinal TGIFGraphicControlExtension::TransparentColor() const {
  return FFrame->ActiveColorTable()->GetColor(FGCExtension.TransparentColorIndex);
}

// May add the colour to the frame's active table. The transparent flag is not touched, so
// SetTransparent is still needed. The frame must have an active table.
void TGIFGraphicControlExtension::SetTransparentColor(Cardinal Color) {
  FGCExtension.TransparentColorIndex = static_cast<Byte>(FFrame->ActiveColorTable()->AddUnique(Color));
}

void TGIFGraphicControlExtension::SetUserInput(bool Value) {
  if (Value)
    FGCExtension.PackedFields |= 0x02;
  else
    FGCExtension.PackedFields &= static_cast<Byte>(~0x02);
}

void TGIFGraphicControlExtension::SetDisposal(TFrameDisposalMethod Value) {
  // The method sits in bits 2 to 4, so 2 is stored as 0x08. The masks keep the flags around it
  // unchanged.
  FGCExtension.PackedFields =
      static_cast<Byte>((FGCExtension.PackedFields & ~0x1C) | ((static_cast<Integer>(Value) << 2) & 0x1C));
}

void TGIFGraphicControlExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  FGCExtension.Write(Stream);
}

void TGIFGraphicControlExtension::LoadFromStream(TStream& Stream) {
  TGIFExtension::LoadFromStream(Stream);
  // Exactly six bytes, whatever the block size says; a short stream is no error here.
  FGCExtension.ReadLoose(Stream);
}

// ---- TGIFTextExtension ------------------------------------------------------------------------------------------

TGIFTextExtension::TGIFTextExtension(THtGIFFrame* AFrame)
    : TGIFExtension(AFrame), FText(std::make_unique<TStringList>()) {
  // Four two-byte fields for the grid and four single bytes for the cell size and colours make 12.
  FPlainTextExtension.BlockSize = 12;
}

// Defined here because the header only declares TStringList, and the unique_ptr needs the full
// type to delete it.
TGIFTextExtension::~TGIFTextExtension() = default;

Cardinal TGIFTextExtension::ForegroundColor() const {
  return FFrame->ColorTable()->GetColor(FPlainTextExtension.TextFGColorIndex);
}

Cardinal TGIFTextExtension::BackgroundColor() const {
  return FFrame->ActiveColorTable()->GetColor(FPlainTextExtension.TextBGColorIndex);
}

void TGIFTextExtension::SetText(const TStringList& Value) { FText->SetText(Value.Text()); }

void TGIFTextExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  FPlainTextExtension.Write(Stream);
  WriteTextBlocks(Stream, *FText);
}

void TGIFTextExtension::LoadFromStream(TStream& Stream) {
  TGIFExtension::LoadFromStream(Stream);
  FPlainTextExtension.Read(Stream);
  ReadTextBlocks(Stream, *FText);
}

// ---- TGIFCommentExtension ---------------------------------------------------------------------------------------

TGIFCommentExtension::TGIFCommentExtension(THtGIFFrame* AFrame)
    : TGIFExtension(AFrame), FText(std::make_unique<TStringList>()) {}

TGIFCommentExtension::~TGIFCommentExtension() = default;

void TGIFCommentExtension::SetText(const TStringList& Value) { FText->SetText(Value.Text()); }

void TGIFCommentExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  WriteTextBlocks(Stream, *FText);
}

void TGIFCommentExtension::LoadFromStream(TStream& Stream) {
  TGIFExtension::LoadFromStream(Stream);
  ReadTextBlocks(Stream, *FText);
}

// ---- TGIFApplicationExtension -----------------------------------------------------------------------------------

TGIFApplicationExtension::TGIFApplicationExtension(THtGIFFrame* AFrame) : TGIFExtension(AFrame) {}

TGIFApplicationExtension::TGIFApplicationExtension(THtGIFFrame* ASubImage, const TGIFApplicationRec& Ident)
    : TGIFExtension(ASubImage), FIdent(Ident) {}

namespace {

// Each byte becomes one character of the same value, with no character set applied.
String BytesText(const Byte* Bytes, Integer Count) {
  String s;
  for (Integer i = 0; i < Count; ++i) s.push_back(static_cast<Char>(Bytes[i]));
  return s;
}

// Fills the whole field: longer text is cut, shorter text is padded with spaces, so "ABC" in 8
// bytes is followed by five of them. Characters above 0xFF keep only their low byte.
void SetBytesText(Byte* Bytes, Integer Count, StringView Value) {
  for (Integer i = 0; i < Count; ++i)
    Bytes[i] = i < static_cast<Integer>(Value.size()) ? static_cast<Byte>(Value[static_cast<size_t>(i)] & 0xFF) : 0x20;
}

}  // namespace

String TGIFApplicationExtension::Identifier() const { return BytesText(FIdent.Identifier, 8); }
void TGIFApplicationExtension::SetIdentifier(StringView Value) { SetBytesText(FIdent.Identifier, 8, Value); }
String TGIFApplicationExtension::Authentication() const { return BytesText(FIdent.Authentication, 3); }
void TGIFApplicationExtension::SetAuthentication(StringView Value) { SetBytesText(FIdent.Authentication, 3, Value); }

void TGIFApplicationExtension::SaveToStream(TStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  StreamWriteByte(Stream, 11);
  Byte ident[TGIFApplicationRec::Size];
  FIdent.ToBytes(ident);
  Stream.WriteBuffer(ident, sizeof(ident));
  WriteData(Stream);
}

void TGIFApplicationExtension::LoadFromStream(TStream& Stream) {
  TGIFExtension::LoadFromStream(Stream);
  const Integer size = StreamReadByte(Stream);
  Byte ident[TGIFApplicationRec::Size] = {};
  if (size == 10) {
    // Ten bytes of identifier; the eleventh byte of the field is the one that follows them, read again later.
    ReadStrict(Stream, ident, 11);
    Stream.Seek(-1, soCurrent);
  } else if (size == 11) {
    ReadStrict(Stream, ident, 11);
  } else {
    // Below 10 the identifier is cut short; above 11 no kind knows what the extra bytes mean.
    GIFError(u"Unsupported Application Extension block size");
  }
  FIdent.FromBytes(ident);
  // The identifier is set before the data is read, and the derived class starts at the first data
  // sub-block's size byte.
  ReadData(Stream);
}

void TGIFApplicationExtension::WriteData(TStream&) { throw EAbstractError("Abstract error"); }
void TGIFApplicationExtension::ReadData(TStream&) { throw EAbstractError("Abstract error"); }

void TGIFApplicationExtension::RegisterExtension(const TGIFApplicationRec& eIdent, TGIFAppExtensionClass eClass) {
  AppExtensionRegistry().Add(eIdent, eClass);
}

// ---- TGIFBlock --------------------------------------------------------------------------------------------------

void TGIFBlock::SaveToStream(TStream& Stream) const {
  StreamWriteByte(Stream, FSize);
  if (FSize) Stream.WriteBuffer(FData.data(), FSize);
}

// Reads the data alone. The size byte was already taken by the caller and passed to the
// constructor, whereas SaveToStream writes both.
void TGIFBlock::LoadFromStream(TStream& Stream) { ReadStrict(Stream, FData.data(), FSize); }

// ---- TGIFUnknownAppExtension ------------------------------------------------------------------------------------

TGIFUnknownAppExtension::TGIFUnknownAppExtension(THtGIFFrame* AFrame) : TGIFApplicationExtension(AFrame) {}

void TGIFUnknownAppExtension::WriteData(TStream& Stream) {
  for (Integer i = 0; i < FBlocks.Count(); ++i) static_cast<TGIFBlock*>(FBlocks[i])->SaveToStream(Stream);
  // A block of size zero ends the data. Readers stop at it, so it must be written even when there
  // are no blocks.
  StreamWriteByte(Stream, 0);
}

void TGIFUnknownAppExtension::ReadData(TStream& Stream) {
  // Loading replaces the blocks of an earlier load instead of adding to them.
  FBlocks.Clear();
  // Stops at the zero terminator and also at the end of the stream, where the size comes back
  // negative.
  for (Integer n = StreamReadByte(Stream); n > 0; n = StreamReadByte(Stream)) {
    auto block = std::make_unique<TGIFBlock>(n);
    block->LoadFromStream(Stream);
    // Handed over only once its bytes are read, so a block whose read fails is freed by the
    // unique_ptr.
    FBlocks.Add(block.release());
  }
}

// ---- TGIFAppExtNSLoop -------------------------------------------------------------------------------------------

TGIFAppExtNSLoop::TGIFAppExtNSLoop(THtGIFFrame* AFrame) : TGIFApplicationExtension(AFrame) {
  FIdent = MakeIdent("NETSCAPE2.0");
}

void TGIFAppExtNSLoop::WriteData(TStream& Stream) {
  // Size 3 covers the id 1 and the two count bytes, low byte first: 5 loops are written as 3, 1,
  // 5, 0.
  const Byte loop[] = {3, 1, static_cast<Byte>(FLoops), static_cast<Byte>(FLoops >> 8)};
  Stream.WriteBuffer(loop, sizeof(loop));
  // A buffer size of 0 counts as not set and its sub-block is left out.
  if (FBufferSize != 0) {
    const Byte buffer[] = {5, 2, static_cast<Byte>(FBufferSize), static_cast<Byte>(FBufferSize >> 8),
                           static_cast<Byte>(FBufferSize >> 16), static_cast<Byte>(FBufferSize >> 24)};
    Stream.WriteBuffer(buffer, sizeof(buffer));
  }
  StreamWriteByte(Stream, 0);
}

void TGIFAppExtNSLoop::ReadData(TStream& Stream) {
  for (Integer n = StreamReadByte(Stream); n > 0; n = StreamReadByte(Stream)) {
    const Integer id = StreamReadByte(Stream);
    if (id < 0) break;
    // The id is part of the sub-block's size, so one byte less is left for the value.
    Integer rest = n - 1;
    // Only the low three bits of the id choose the meaning. Sub-blocks with other ids are skipped
    // whole.
    if ((id & 7) == 1) {
      if (rest < 2) GIFError(u"Invalid GIF data");
      Byte b[2];
      ReadStrict(Stream, b, 2);
      FLoops = static_cast<Word>(b[0] | b[1] << 8);
      rest -= 2;
    } else if ((id & 7) == 2) {
      if (rest < 4) GIFError(u"Invalid GIF data");
      Byte b[4];
      ReadStrict(Stream, b, 4);
      FBufferSize = Cardinal(b[0]) | Cardinal(b[1]) << 8 | Cardinal(b[2]) << 16 | Cardinal(b[3]) << 24;
      rest -= 4;
    }
    // Skips whatever the known fields didn't use, so the next read lands on a size byte.
    Stream.Seek(rest, soCurrent);
  }
}

// ---- TGIFExtensionList ------------------------------------------------------------------------------------------

THtGifImage* TGIFExtensionList::GetImage() const { return FFrame ? FFrame->Image() : nullptr; }

void TGIFExtensionList::LoadFromStream(TStream& Stream) {
  Integer b = StreamReadByte(Stream);
  while (b == bsExtensionIntroducer) {
    TGIFExtensionClass c = TGIFExtension::FindExtension(Stream);
    if (!c) GIFError(u"Unknown extension type");
    // Steps back onto the introducer, which the extension's own LoadFromStream reads and checks
    // again.
    Stream.Seek(-1, soCurrent);
    // Made for the frame, it is in this list already; a failing read frees it, which takes it out again.
    std::unique_ptr<TGIFExtension> extension = c->Create(FFrame);
    extension->LoadFromStream(Stream);
    extension.release();
    b = StreamReadByte(Stream);
  }
  // The byte that ended the loop belongs to what follows, so it is given back. At the end of the
  // stream nothing was taken.
  if (b >= 0) Stream.Seek(-1, soCurrent);
}

void TGIFExtensionList::Assign(const TGIFExtensionList& Source) {
  TMemoryStream stream;
  // Everything is written before anything is read back, so the source's list is not walked while
  // this one grows. The classes of the copies are chosen anew from the registries.
  for (Integer i = 0; i < Source.Count(); ++i) Source.GetExtension(i)->SaveToStream(stream);
  stream.SetPosition(0);
  LoadFromStream(stream);
}

}  // namespace ht
