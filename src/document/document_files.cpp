// The document as HTML text and as files: its outer and indented HTML, the writers in four encodings (files and
// streams), the local copy with linked style sheets and images in a side folder, the readers of files and streams,
// and the image utilities that turn files into bytes and images into data URLs.
//
// Every save announces its own character set: it sets Encoding and Codepage for its duration and puts the previous
// values back afterwards, also when it raises. The text is built and converted in memory before a file is opened,
// so a failing conversion (an unknown code page) leaves an existing file as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "base/base64.h"
#include "base/fast_string.h"
#include "base/files.h"
#include "base/text_routines.h"
#include "canvas/canvas.h"
#include "canvas/images.h"
#include "document/document.h"
#include "document/file_access.h"
#include "markup/html_output.h"
#include "markup/html_parser.h"
#include "markup/node_list.h"
#include "platform/gfx/gfx_types.h"
#include "platform/gfx/pictures.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_replace.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {

// The serialiser's chunk size.
constexpr Integer kOutputChunk = 65535;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16Mark = "\xFF\xFE";

// Puts the document's Encoding and Codepage back when a save ends, however it ends.
class TEncodingScope {
 public:
  TEncodingScope(THtDocument& ADoc, THtmlEncoding AEncoding, Integer ACodepage)
      : FDoc(ADoc), FEncoding(ADoc.Encoding), FCodepage(ADoc.Codepage) {
    ADoc.Encoding = AEncoding;
    ADoc.Codepage = ACodepage;
  }
  ~TEncodingScope() {
    FDoc.Encoding = FEncoding;
    FDoc.Codepage = FCodepage;
  }
  TEncodingScope(const TEncodingScope&) = delete;
  TEncodingScope& operator=(const TEncodingScope&) = delete;

 private:
  THtDocument& FDoc;
  THtmlEncoding FEncoding;
  Integer FCodepage;
};

// The character set a save announces in the document's content-type declaration.
String CharsetOf(THtmlEncoding AEncoding, Integer ACodepage) {
  switch (AEncoding) {
    case heUTF8:
      return u"utf-8";
    case heUTF16:
      return u"utf-16";
    case heANSI:
      return u"windows-" + IntToStr(ACodepage != 0 ? ACodepage : static_cast<Int64>(GetACP()));
    default:
      return String();
  }
}

Boolean HasDirectChild(THtDocument& Doc, StringView ATag) {
  for (Integer i = 0; i < Doc.Count(); ++i)
    if (SameText(Doc.GetNode(i)->Tag(), ATag)) return true;
  return false;
}

// The document writes its own tags only when they add something: a tag of its own, several children, and no "html"
// child that already is the root.
Boolean WritesOwnTags(THtDocument& Doc) {
  return !Doc.Tag().empty() && Doc.Count() >= 2 && !HasDirectChild(Doc, u"html");
}

void WriteStartTag(THtDocument& Doc, TFastString& FS) {
  FS.AddChar(u'<').Add(Doc.Tag());
  if (const THtAttributes* attrs = Doc.Attributes(); attrs && attrs->Count() > 0) {
    const String text = attrs->AsString();
    if (!text.empty()) FS.AddChar(u' ').Add(text);
  }
  FS.AddChar(u'>');
}

void WriteProcessingInstructions(THtDocument& Doc, TFastString& FS) {
  if (const TStringList* pis = Doc.ProcessingInstructins())
    for (Integer i = 0; i < pis->Count(); ++i) FS.Add((*pis)[i]).Add(u"\r\n");
}

// Files and streams carry a whole HTML document: text that has no "html" root gets one. The declarations written
// before the document's content (a doctype) stay in front of it: inside "html" every reader ignores them, and the
// page read back would lose its doctype and with it its standards mode.
String Wrapped(THtDocument& Doc, String Text) {
  if (SameText(Doc.Tag(), u"html") || HasDirectChild(Doc, u"html")) return Text;
  size_t head = 0;
  if (const TStringList* pis = Doc.ProcessingInstructins())
    for (Integer i = 0; i < pis->Count(); ++i) {
      const String line = (*pis)[i] + u"\r\n";
      if (Text.compare(head, line.size(), line) != 0) break;
      head += line.size();
    }
  return Text.substr(0, head) + u"<html>" + Text.substr(head) + u"</html>";
}

RawByteString Utf16LeBytes(StringView Text) {
  RawByteString out;
  out.reserve(Text.size() * 2);
  for (Char c : Text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// The bodies of the style and script elements in the serialised text, where a numeric reference is no character
// but the text "&#233;". The serialiser's own output is read: text and attribute values hold no raw "<", and a
// comment, declaration or CDATA section is skipped whole, so only real start tags are met.
struct TRawBody {
  size_t Begin, End;
  Boolean Script;
};

std::vector<TRawBody> RawBodies(StringView Text) {
  std::vector<TRawBody> bodies;
  const size_t n = Text.size();
  const auto after = [&](StringView Mark, size_t From) {
    const size_t at = Text.find(Mark, From);
    return at == StringView::npos ? n : at + Mark.size();
  };
  for (size_t i = Text.find(u'<'); i != StringView::npos && i < n; i = Text.find(u'<', i)) {
    const StringView rest = Text.substr(i);
    if (rest.starts_with(u"<!--")) {
      i = after(u"-->", i + 4);
    } else if (rest.starts_with(u"<![CDATA[")) {
      i = after(u"]]>", i + 9);
    } else if (rest.starts_with(u"<!") || rest.starts_with(u"<?")) {
      i = after(u">", i + 2);
    } else {
      size_t j = i + 1;
      while (j < n && ((Text[j] >= u'a' && Text[j] <= u'z') || (Text[j] >= u'A' && Text[j] <= u'Z') ||
                       (Text[j] >= u'0' && Text[j] <= u'9') || Text[j] == u'-' || Text[j] == u':'))
        ++j;
      const StringView name = Text.substr(i + 1, j - i - 1);
      Char quote = 0;
      for (; j < n && (quote != 0 || Text[j] != u'>'); ++j)
        if (quote != 0 ? Text[j] == quote : (Text[j] == u'"' || Text[j] == u'\''))
          quote = quote != 0 ? Char(0) : Text[j];
      i = std::min(j + 1, n);
      // The serialiser writes these two (lower case) with their body raw and "</" + tag + ">" after it.
      if (name == u"style" || name == u"script") {
        const String close = String(u"</") + String(name) + u">";
        const size_t end = std::min(Text.find(close, i), n);
        bodies.push_back({i, end, name == u"script"});
        i = end;
      }
    }
  }
  return bodies;
}

// 7-bit text: every character from 128 on as its decimal numeric reference; inside a style sheet as a CSS escape
// and inside a script as "\u" escapes of its code units, the forms those languages read.
RawByteString EncodedBytes(StringView Text) {
  RawByteString out;
  out.reserve(Text.size());
  char digits[8];
  const std::vector<TRawBody> bodies = RawBodies(Text);
  size_t body = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    const Char c = Text[i];
    if (c < 128) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    while (body < bodies.size() && bodies[body].End <= i) ++body;
    const Boolean raw = body < bodies.size() && bodies[body].Begin <= i;
    if (raw && bodies[body].Script) {
      const auto res = std::to_chars(digits, digits + sizeof digits, unsigned(c), 16);
      out += "\\u";
      out.append(4 - static_cast<size_t>(res.ptr - digits), '0');
      for (const char* d = digits; d < res.ptr; ++d) out.push_back(static_cast<char>(std::toupper(*d)));
      continue;
    }
    // A surrogate pair is one character and gets one reference: a reference to either half reads back as U+FFFD.
    unsigned value = c;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 && Text[i + 1] <= 0xDFFF)
      value = 0x10000u + ((c - 0xD800u) << 10) + (Text[++i] - 0xDC00u);
    if (raw) {
      // A CSS escape: hex digits and the blank that ends them.
      const auto res = std::to_chars(digits, digits + sizeof digits, value, 16);
      out.push_back('\\');
      for (const char* d = digits; d < res.ptr; ++d) out.push_back(static_cast<char>(std::toupper(*d)));
      out.push_back(' ');
      continue;
    }
    const auto res = std::to_chars(digits, digits + sizeof digits, value);
    out += "&#";
    out.append(digits, res.ptr);
    out.push_back(';');
  }
  return out;
}

void WriteBytes(TStream& AStream, std::string_view Bytes) {
  if (!Bytes.empty()) AStream.WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
}

// ---- Reading ---------------------------------------------------------------------------------------------------

// The largest file or stream the readers take: the text is held twice (bytes and UTF-16) before the parse.
constexpr Int64 kMaxDocumentBytes = Int64(256) << 20;

[[noreturn]] void TooLarge(const String& What, Int64 Size) {
  throw EReadError(What + u" is too large to load (" + IntToStr(Size) + u" bytes; at most " +
                   IntToStr(kMaxDocumentBytes) + u")");
}

RawByteString ReadStreamBytes(TStream& AStream, Int64 Count, const String& What) {
  if (Count < 0) Count = 0;
  if (Count > kMaxDocumentBytes) TooLarge(What, Count);
  RawByteString bytes(static_cast<size_t>(Count), '\0');
  if (Count > 0) AStream.ReadBuffer(bytes.data(), Count);
  return bytes;
}

String Utf16Text(std::string_view Bytes, Boolean BigEndian) {
  String text(Bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    const auto lo = static_cast<Byte>(Bytes[2 * i + (BigEndian ? 1 : 0)]);
    const auto hi = static_cast<Byte>(Bytes[2 * i + (BigEndian ? 0 : 1)]);
    text[i] = static_cast<Char>(lo | (hi << 8));
  }
  return text;
}

// Text behind a byte-order mark. Bytes that contradict their mark are an error, not text guessed at: a file
// that claims UTF-16 with an odd number of bytes, or UTF-8 with ill-formed sequences, is damaged.
Boolean DecodeMarked(std::string_view Bytes, const String& What, THtmlEncoding& AEncoding, String& Text) {
  if (StrStartsWith(Bytes, kUtf8Mark)) {
    std::optional<String> text = Utf8ToUtf16Strict(Bytes.substr(3));
    if (!text) throw EEncodingError(What + u" has a UTF-8 byte-order mark but is not UTF-8 text");
    AEncoding = heUTF8;
    Text = std::move(*text);
    return true;
  }
  const Boolean le = StrStartsWith(Bytes, "\xFF\xFE");
  if (le || StrStartsWith(Bytes, "\xFE\xFF")) {
    if (Bytes.size() % 2 != 0)
      throw EEncodingError(What + u" has a UTF-16 byte-order mark but an odd number of bytes");
    AEncoding = heUTF16;
    Text = Utf16Text(Bytes.substr(2), !le);
    return true;
  }
  return false;
}

// The text's lines, each followed by CR LF; a line ends at CR LF, LF or CR, and a last line without an end gets one.
String LinesJoinedByCrLf(StringView Text) {
  String out;
  out.reserve(Text.size() + Text.size() / 8 + 2);
  for (size_t i = 0; i < Text.size();) {
    const size_t end = std::min(Text.find_first_of(u"\r\n", i), Text.size());
    out.append(Text.substr(i, end - i)).append(u"\r\n");
    i = end;
    if (i < Text.size() && Text[i] == u'\r') ++i;
    if (i < Text.size() && Text[i] == u'\n') ++i;
  }
  return out;
}

// "alternate stylesheet" (any case): a sheet the reader may pick, which stays where it is.
Boolean RelIsAlternate(const String& Rel) {
  return Rel.size() >= 9 && SameText(StringView(Rel).substr(0, 9), u"alternate");
}

String Quoted(const String& FileName) { return u"File \"" + FileName + u"\""; }

// Opens a file to read whole. Only regular files: a folder has no text, and a pipe or device could block the read
// or never end.
std::unique_ptr<TFileStream> OpenRegularFile(const String& FileName) {
  struct stat st {};
  if (::stat(Utf16ToUtf8(FileName).c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    throw EFOpenError(Quoted(FileName) + u" is not a regular file");
  return std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyNone);
}

// ---- The local copy ----------------------------------------------------------------------------------------------

String FileNamePart(const String& FileName) {
  const size_t slash = FileName.find_last_of(u'/');
  return slash == String::npos ? FileName : FileName.substr(slash + 1);
}

// The UTF-8 length of one code unit as a file name holds it (a pair counts four, two per half).
size_t Utf8Units(Char c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : (c >= 0xD800 && c <= 0xDFFF) ? 2 : 3; }

// A name no longer than file systems take (255 bytes), with room left for a collision suffix: a longer one is cut
// to its first characters (never inside a pair) and keeps a short extension, so that the picture is still copied
// and still reads as the kind it is.
String ShortFileName(const String& Name) {
  constexpr size_t kMaxBytes = 200;
  size_t bytes = 0;
  for (Char c : Name) bytes += Utf8Units(c);
  if (bytes <= kMaxBytes) return Name;
  String ext;
  if (const size_t dot = Name.find_last_of(u'.'); dot != String::npos && dot > 0 && Name.size() - dot <= 16)
    ext = Name.substr(dot);
  size_t budget = kMaxBytes;
  for (Char c : ext) budget -= Utf8Units(c);
  size_t keep = 0;
  for (bytes = 0; keep < Name.size() && bytes + Utf8Units(Name[keep]) <= budget; ++keep) bytes += Utf8Units(Name[keep]);
  if (keep > 0 && Name[keep - 1] >= 0xD800 && Name[keep - 1] <= 0xDBFF) --keep;
  return Name.substr(0, keep) + ext;
}

// The name a reference gets in the side folder: no leading "/", a query cut one character after its "?", and no
// character that separates folders or means something in URLs and shells. What is left never names a folder.
String LocalName(const String& Reference, Integer Index) {
  String name = Reference;
  const size_t first = name.find_first_not_of(u'/');
  name.erase(0, first == String::npos ? name.size() : first);
  if (const size_t q = name.find(u'?'); q != String::npos) name.resize(std::min(name.size(), q + 2));
  for (Char& c : name)
    if (c == u'*' || c == u'/' || c == u'\\' || c == u'?' || c == u'#' || c == u'%' || c == u'$' || c < 0x20)
      c = u'_';
  // A surrogate without its partner has no form in a file name (it would be written as U+FFFD): it becomes "_"
  // here, so that two references differing only there meet as one name and the second gets its own.
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] >= 0xD800 && name[i] <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
        name[i + 1] <= 0xDFFF)
      ++i;
    else if (name[i] >= 0xD800 && name[i] <= 0xDFFF)
      name[i] = u'_';
  }
  if (name.empty() || name == u"." || name == u"..") name = IntToStr(Index);
  return ShortFileName(name);
}

// The side folder of one save and the names written into it so far: a name already taken for another reference
// gets "_" and the element's index, so that two references never share one file.
class TLocalCopy {
 public:
  explicit TLocalCopy(const String& AFolder) : FFolder(AFolder) {}

  String NameFor(const String& Reference, Integer Index) const {
    const String base = LocalName(Reference, Index);
    String name = base;
    for (Integer k = 1; ; ++k) {
      const auto it = FNames.find(name);
      if (it == FNames.end() || it->second == Reference) return name;
      name = base + u"_" + IntToStr(Index);
      if (k > 1) name += u"_" + IntToStr(k);
    }
  }

  // Writes Bytes as Name inside the side folder, made when missing. The folder must be a real folder (not a link
  // to elsewhere) and the file is never reached through a link, so nothing lands outside the chosen folder.
  void Write(const String& Reference, const String& Name, std::string_view Bytes) {
    EnsureFolder();
    const std::string path = Utf16ToUtf8(FFolder + u"/" + Name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) throw EFCreateError(u"Cannot create file \"" + FFolder + u"/" + Name + u"\". " + SysErrorText());
    struct TClose {
      int Fd;
      ~TClose() { ::close(Fd); }
    } closer{fd};
    size_t done = 0;
    while (done < Bytes.size()) {
      const ssize_t n = ::write(fd, Bytes.data() + done, Bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw EWriteError(u"Cannot write file \"" + FFolder + u"/" + Name + u"\". " + SysErrorText());
      done += static_cast<size_t>(n);
    }
    FNames[Name] = Reference;
  }

 private:
  String FFolder;
  std::map<String, String> FNames;

  static String SysErrorText() { return Utf8ToUtf16(std::strerror(errno)); }

  void EnsureFolder() const {
    const std::string path = Utf16ToUtf8(FFolder);
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
      throw EFCreateError(u"Cannot create folder \"" + FFolder + u"\". " + SysErrorText());
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      throw EFCreateError(u"\"" + FFolder + u"\" is not a folder");
  }
};

// ---- Image bytes -------------------------------------------------------------------------------------------------

void PutLE(THtBytes& Out, uint32_t Value, int Bytes) {
  for (int i = 0; i < Bytes; ++i) Out.push_back(static_cast<Byte>(Value >> (8 * i)));
}

// A 24-bit BMP of the picture's first frame: rows bottom-up, each padded to a multiple of 4 bytes, colours
// without alpha (a transparent pixel turns black).
THtBytes EncodeBmp24(const gfx::TGfxSurface& Pixels) {
  const uint32_t width = static_cast<uint32_t>(std::max(0, Pixels.Width()));
  const uint32_t height = static_cast<uint32_t>(std::max(0, Pixels.Height()));
  const uint64_t rowSize = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
  const uint64_t imageSize = rowSize * height;
  if (imageSize + 54 > 0xFFFFFFFFull) throw Exception(String(u"Picture too large for a BMP file"));
  THtBytes out;
  out.reserve(static_cast<size_t>(imageSize + 54));
  out.push_back('B');
  out.push_back('M');
  PutLE(out, static_cast<uint32_t>(imageSize + 54), 4);
  PutLE(out, 0, 4);
  PutLE(out, 54, 4);
  PutLE(out, 40, 4);
  PutLE(out, width, 4);
  PutLE(out, height, 4);  // positive: bottom-up
  PutLE(out, 1, 2);
  PutLE(out, 24, 2);
  PutLE(out, 0, 4);  // no compression
  PutLE(out, static_cast<uint32_t>(imageSize), 4);
  PutLE(out, 0, 4);
  PutLE(out, 0, 4);
  PutLE(out, 0, 4);
  PutLE(out, 0, 4);
  const size_t pad = static_cast<size_t>(rowSize - uint64_t(width) * 3);
  for (uint32_t row = height; row-- > 0;) {
    for (uint32_t x = 0; x < width; ++x) {
      const gfx::TGfxColor c = gfx::UnpremultiplyPixel(Pixels.Pixel(static_cast<int32_t>(x), static_cast<int32_t>(row)));
      out.push_back(gfx::ColorBlue(c));
      out.push_back(gfx::ColorGreen(c));
      out.push_back(gfx::ColorRed(c));
    }
    out.insert(out.end(), pad, Byte(0));
  }
  return out;
}

Boolean HasBmpExtension(const String& FileName) {
  const String name = FileNamePart(FileName);
  return name.size() >= 4 && SameText(StringView(name).substr(name.size() - 4), u".bmp");
}

// A picture file is read only when it is a regular file of at most the size content files may have: a pipe or a
// device under a picture's name (a dropped "x.png") would block the program or never end, and a huge file would
// take its size in memory and again as a data URL. The user chose the file, so a link to it is followed.
RawByteString ReadImageFile(const String& FileName) {
  RawByteString bytes;
  if (!ReadRegularFile(FileName, bytes, kMaxContentFileSize, true))
    throw EReadError(Quoted(FileName) + u" is not a regular picture file of at most " +
                     IntToStr(kMaxContentFileSize >> 20) + u" MB");
  return bytes;
}

const Char* KindWord(Byte Kind) {
  switch (Kind) {
    case 3:
      return u"jpeg";
    case 4:
      return u"png";
    case 5:
      return u"gif";
    case 6:
      return u"svg";
    default:
      return u"bitmap";
  }
}

}  // namespace

// ---- HTML text ------------------------------------------------------------------------------------------------------

String THtDocument::GetOuterHTML() {
  if (Changed) RecalcStyles();
  TFastString fs(kOutputChunk);
  fs.Charset = CharsetOf(Encoding, Codepage);
  WriteProcessingInstructions(*this, fs);
  const Boolean ownTags = WritesOwnTags(*this);
  if (ownTags) WriteStartTag(*this, fs);
  for (Integer i = 0; i < Count(); ++i) GetNode(i)->FastInnerHTML(fs);
  if (ownTags) fs.Add(u"</").Add(Tag()).AddChar(u'>');
  return fs.ToString();
}

String THtDocument::FormattedHTML(Integer Spaces) {
  TFastString fs(kOutputChunk);
  fs.Charset = CharsetOf(Encoding, Codepage);
  WriteProcessingInstructions(*this, fs);
  const Boolean ownTags = WritesOwnTags(*this);
  if (ownTags) WriteStartTag(*this, fs);
  bool afterBlock = true;
  for (Integer i = 0; i < Count(); ++i) GetNode(i)->FastFormattedHTML(fs, 1, Spaces, afterBlock);
  if (ownTags) fs.Add(u"\r\n</").Add(Tag()).AddChar(u'>');
  return fs.ToString();
}

// ---- Writers --------------------------------------------------------------------------------------------------------

void THtDocument::SavetoFile(const String& FileName, THtmlEncoding AEncoding) {
  switch (AEncoding) {
    case heANSI:
      SaveToFileANSI(FileName, 0);
      break;
    case heUTF16:
      SavetoFileUnicode(FileName);
      break;
    default:
      SaveToFileUTF8(FileName);
  }
}

// The file writers replace a file only once the new text is whole on disk: a save that fails keeps the old file.
void THtDocument::SaveToFileUTF8(const String& FileName) {
  TEncodingScope scope(*this, heUTF8, Codepage);
  RawByteString bytes(kUtf8Mark);
  bytes += Utf16ToUtf8(Wrapped(*this, OuterHTML()));
  ReplaceFileContents(FileName, bytes);
}

void THtDocument::SavetoFileUnicode(const String& FileName) {
  TEncodingScope scope(*this, heUTF16, Codepage);
  RawByteString bytes(kUtf16Mark);
  bytes += Utf16LeBytes(Wrapped(*this, OuterHTML()));
  ReplaceFileContents(FileName, bytes);
}

void THtDocument::SaveToFileANSI(const String& FileName, Cardinal ACodePage) {
  TEncodingScope scope(*this, heANSI, static_cast<Integer>(ACodePage));
  const Cardinal page = ACodePage != 0 ? ACodePage : GetACP();
  ReplaceFileContents(FileName, StringToAsciiCompatibleCodePage(Wrapped(*this, OuterHTML()), page));
}

void THtDocument::SaveToFileANSIEncoded(const String& FileName) {
  TEncodingScope scope(*this, heANSI, Codepage != 0 ? Codepage : static_cast<Integer>(GetACP()));
  ReplaceFileContents(FileName, EncodedBytes(Wrapped(*this, OuterHTML())));
}

void THtDocument::SaveToStreamANSIEncoded(TStream& AStream) {
  TEncodingScope scope(*this, heANSI, Codepage != 0 ? Codepage : static_cast<Integer>(GetACP()));
  WriteBytes(AStream, EncodedBytes(OuterHTML()));
}

void THtDocument::SavetoStream(TStream& AStream, THtmlEncoding AEncoding) {
  // The ANSI form is written in the system code page, so that is the code page it announces too (a code page
  // kept from the parse would declare a character set the bytes are not in).
  TEncodingScope scope(*this, AEncoding, AEncoding == heANSI ? 0 : Codepage);
  RawByteString bytes;
  switch (AEncoding) {
    case heUTF16:
      bytes = RawByteString(kUtf16Mark) + Utf16LeBytes(Wrapped(*this, OuterHTML()));
      break;
    case heANSI:
      bytes = StringToCodePage(Wrapped(*this, OuterHTML()), GetACP());
      break;
    default:
      bytes = RawByteString(kUtf8Mark) + Utf16ToUtf8(Wrapped(*this, OuterHTML()));
  }
  WriteBytes(AStream, bytes);
}

void THtDocument::SavetoLocalFile(const String& FileName, THtmlEncoding AEncoding) {
  const String folder = FileName + u".files";
  // The page's own name may hold characters that mean something in a URL ("50%25.html", "a#b.html", "c:d.html"):
  // escaped in the references, which would otherwise lead to another folder, a fragment of the page or a scheme.
  String hrefBase;
  for (Char c : FileNamePart(FileName) + u".files/") {
    if (c == u'%')
      hrefBase += u"%25";
    else if (c == u'#')
      hrefBase += u"%23";
    else if (c == u'?')
      hrefBase += u"%3F";
    else if (c == u':')
      hrefBase += u"%3A";  // "c:d.html.files/x" would be a URL of the scheme "c"
    else
      hrefBase += c;
  }
  TLocalCopy copy(folder);
  // One linked sheet or picture that cannot be fetched or written keeps its reference; the save goes on.
  const auto each = [this](const String& Path, const auto& Step) {
    IHtNodeListPtr list = XPath(Path);
    for (Integer i = 0; list && i < list->GetCount(); ++i) {
      TElement* e = AsElement(list->GetNode(i));
      if (!e) continue;
      try {
        Step(e, i);
      } catch (const std::exception&) {
      }
    }
  };
  each(u"//link", [&](TElement* E, Integer Index) {
    const String href = E->GetAttribute(u"href");
    if (href.empty() || RelIsAlternate(E->GetAttribute(u"rel"))) return;
    const String text = GetURL(href, E);
    if (text.empty()) return;
    const String name = copy.NameFor(href, Index);
    copy.Write(href, name, RawByteString(kUtf8Mark) + Utf16ToUtf8(text));
    E->SetAttribute(u"href", hrefBase + name);
  });
  if (OnGetImage)
    each(u"//img", [&](TElement* E, Integer Index) {
      const String src = E->GetAttribute(u"src");
      if (StrStartsWith(src, u"data")) return;
      const THtBytes bytes = OnGetImage(this, src, E);
      if (bytes.empty()) return;
      const String name = copy.NameFor(src, Index);
      copy.Write(src, name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      E->SetAttribute(u"src", hrefBase + name);
    });
  SavetoFile(FileName, AEncoding);
}

// ---- Readers --------------------------------------------------------------------------------------------------------

void THtDocument::LoadfromFile(const String& FileName) {
  RawByteString bytes;
  {
    std::unique_ptr<TFileStream> stream = OpenRegularFile(FileName);
    bytes = ReadStreamBytes(*stream, stream->Size(), Quoted(FileName));
  }
  THtmlEncoding encoding = heDefault;
  String text;
  // Without a mark the bytes are read as markup files are: UTF-8 when they are UTF-8, a declared character set,
  // else the system code page.
  if (!DecodeMarked(bytes, Quoted(FileName), encoding, text)) text = DecodeMarkupBytes(bytes);
  bytes = RawByteString();
  // Every line ends in CR LF, whatever broke it in the file (CR LF, LF or CR), as a line list would join it. Done
  // in one pass over the text: a list of lines costs tens of bytes per line, which a file of line breaks multiplies.
  String joined = LinesJoinedByCrLf(text);
  text = String();
  CurrentFile = FileName;
  Parse(joined, encoding, 0);
}

void THtDocument::LoadfromStream(TStream& AStream, THtmlEncoding AEncoding, Integer ACodePage) {
  const RawByteString bytes = ReadStreamBytes(AStream, AStream.Size() - AStream.Position(), u"Stream");
  THtmlEncoding marked = heDefault;
  String text;
  if (!DecodeMarked(bytes, u"Stream", marked, text)) {
    if (AEncoding == heUTF16) {
      text = Utf16Text(bytes, false);
    } else if (AEncoding == heANSI) {
      // The caller's code page when it names one this system converts; the system code page otherwise.
      const Cardinal page = ACodePage > 0 && IsValidCodePage(static_cast<Cardinal>(ACodePage))
                                ? static_cast<Cardinal>(ACodePage)
                                : GetACP();
      text = CodePageToString(bytes, page);
    } else {
      text = Utf8ToUtf16(bytes);
    }
  }
  Parse(text, heDefault, ACodePage);
}

// ---- Images ---------------------------------------------------------------------------------------------------------

void THtDocument::EmbedAllImages() {
  IHtNodeListPtr list = XPath(u"//img");
  for (Integer i = 0; list && i < list->GetCount(); ++i) {
    TElement* e = AsElement(list->GetNode(i));
    if (!e) continue;
    const String src = e->GetAttribute(u"src");
    if (src.empty() || StrStartsWith(src, u"data:")) continue;
    THtImage* image = FImages ? FImages->FindImage(src) : nullptr;
    if (!image || image->LoadState != 2 || !image->HasData()) continue;
    const THtBytes bytes = image->GetBytes();
    // A picture without file bytes (a recorded SVG) has nothing to embed.
    if (bytes.empty()) continue;
    e->SetAttribute(u"src", String(u"data:image/") + KindWord(image->Kind) + u";base64," + FastBase64Encode(bytes));
  }
}

THtBytes THtDocument::ImageFiletoBytes(const String& FileName) {
  if (Trim(FileName).empty()) return THtBytes();
  try {
    const RawByteString raw = ReadImageFile(FileName);
    if (!HasBmpExtension(FileName)) return THtBytes(raw.begin(), raw.end());
    const gfx::TGfxPicture picture =
        gfx::DecodePicture(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
    if (picture.Frames.empty()) return THtBytes();
    return EncodeBmp24(picture.Frames.front().Pixels);
  } catch (...) {
    return THtBytes();
  }
}

String THtDocument::ImageFiletoString(const String& FileName) {
  if (FileName.empty()) return String();
  try {
    const RawByteString raw = ReadImageFile(FileName);
    String text(raw.size(), u'\0');
    for (size_t i = 0; i < raw.size(); ++i) text[i] = static_cast<Char>(static_cast<Byte>(raw[i]));
    return text;
  } catch (...) {
    return String();
  }
}

}  // namespace ht
