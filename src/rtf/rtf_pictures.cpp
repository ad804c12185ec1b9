// Pictures: \pict bodies (hexadecimal or \bin data, the blip kind, sizes and scaling), shapes with their positions
// and properties, pictures behind the text and the page background. The bytes a picture holds never outgrow the text
// they come from: two hexadecimal digits make a byte, and \bin takes at most the characters left.
#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

#include "base/base64.h"
#include "base/color_values.h"
#include "base/graphics_routines.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/strings.h"
#include "rtf/rtf_parser.h"

namespace ht {

struct TRTFParser::TPicture {
  TRTFBytes Bytes;
  String Ext;
  Boolean BmpHeader = false;                  // \dibitmap0: the bytes become a BMP file
  size_t HeaderAt = std::string::npos;        // where that file's header was written
  Integer ScaleX = 0, ScaleY = 0;             // \picscalex, \picscaley
  Integer PicW = 0, PicH = 0;                 // \picw, \pich
  Integer PicWGoal = 0, PicHGoal = 0;         // \picwgoal, \pichgoal (twips)
  Integer Left = -1, Top = -1, Right = -1, Bottom = -1;  // the shape, in twips
  Integer MappingMode = 1;
  Boolean Behind = false;                     // behind the text (fBehindDocument 1)
};

namespace {

String IntText(Int64 v) {
  const std::string s = std::to_string(v);
  return String(s.begin(), s.end());
}

Integer Clamp32(Int64 v) {
  return static_cast<Integer>(std::clamp<Int64>(v, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max()));
}

int HexValue(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

void PutLE32(TRTFBytes& B, size_t At, Cardinal V) {
  for (int i = 0; i < 4; ++i) B[At + static_cast<size_t>(i)] = static_cast<Byte>(V >> (8 * i));
}

Cardinal GetLE(const TRTFBytes& B, size_t At, int Count) {
  Cardinal v = 0;
  for (int i = Count - 1; i >= 0; --i) v = (v << 8) | B[At + static_cast<size_t>(i)];
  return v;
}

// A whole decimal integer (an optional "-"), as a shape property's value is written.
bool ReadInteger(const String& S, Int64& Value) {
  const std::string text(S.begin(), S.end());
  if (text.empty() || text.size() > 20) return false;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), Value);
  return err == std::errc() && end == text.data() + text.size();
}

}  // namespace

Boolean TRTFParser::EnterNestedGroup(String& Name) {
  TRTFTokenizer& tk = *Tokenizer;
  const TRTFToken& t = tk.Token;
  PushState(String());
  if (!tk.NextToken()) return false;
  if (t.CType == rtControlSymbol && t.Name == u"*" && !tk.NextToken()) return false;
  if (t.CType == rtGroupEnd) {
    GroupEnd();
    return false;
  }
  if (t.CType == rtGroupStart) {
    SkipGroup(1);
    return false;
  }
  Name = t.Name;
  if (FOverflow == 0) State->GroupName = Name;
  return true;
}

String TRTFParser::ReadPicture(const String& Kind) {
  TPicture pict;
  ShapeProps.Clear();
  // 1. and 2. A picture body, or a shape with its instance and pictures.
  if (Kind == u"pict") {
    ReadPictBody(pict);
  } else {
    TRTFTokenizer& tk = *Tokenizer;
    bool ended = false;
    while (tk.NextToken()) {
      if (tk.Token.CType == rtGroupEnd) {
        GroupEnd();
        ended = true;
        break;
      }
      if (tk.Token.CType != rtGroupStart) continue;
      String name;
      if (!EnterNestedGroup(name)) continue;
      if (name == u"shpinst")
        ReadShapeInstance(pict);
      else if (name == u"pict")
        ReadPictBody(pict);
      else
        SkipGroup();
    }
    // A shape cut off by the end of the text gives nothing.
    if (!ended) return String();
  }
  // 3. No bytes, no picture.
  if (pict.Bytes.empty()) return String();
  if (pict.HeaderAt != std::string::npos) {
    // The BMP file's size, and where its pixels start: after the DIB header, its colour masks and its palette.
    TRTFBytes& b = pict.Bytes;
    const size_t at = pict.HeaderAt;
    PutLE32(b, at + 2, static_cast<Cardinal>(b.size() - at));
    if (b.size() - at >= 14 + 40) {
      const Cardinal headerSize = GetLE(b, at + 14, 4);
      const Cardinal bitCount = GetLE(b, at + 14 + 14, 2);
      const Cardinal compression = GetLE(b, at + 14 + 16, 4);
      const Cardinal used = GetLE(b, at + 14 + 32, 4);
      const Int64 palette = used != 0 ? used : (bitCount <= 8 ? Int64{1} << bitCount : 0);
      Int64 offset = 14 + Int64{headerSize} + palette * 4 + (compression == 3 && headerSize == 40 ? 12 : 0);
      offset = std::clamp<Int64>(offset, 14, static_cast<Int64>(b.size() - at));
      PutLE32(b, at + 10, static_cast<Cardinal>(offset));
    }
  }
  if (pict.Ext.empty()) pict.Ext = u".bmp";
  if (pict.ScaleX != 0) {
    pict.PicWGoal = Clamp32(Int64{pict.PicWGoal} * pict.ScaleX / 100);
    pict.PicW = Clamp32(Int64{pict.PicW} * pict.ScaleX / 100);
  }
  if (pict.ScaleY != 0) {
    pict.PicHGoal = Clamp32(Int64{pict.PicHGoal} * pict.ScaleY / 100);
    pict.PicH = Clamp32(Int64{pict.PicH} * pict.ScaleY / 100);
  }
  if (pict.PicW == 0) pict.PicW = pict.PicWGoal;
  if (pict.PicH == 0) pict.PicH = pict.PicHGoal;
  if (pict.PicWGoal == 0 && pict.Left != -1 && pict.Right != -1) pict.PicWGoal = Clamp32(Int64{pict.Right} - pict.Left);
  if (pict.PicHGoal == 0 && pict.Top != -1 && pict.Bottom != -1) pict.PicHGoal = Clamp32(Int64{pict.Bottom} - pict.Top);
  // Metafiles go to the image converter's host; without images nothing is written.
  if (ImageConverter && (pict.Ext == u".emf" || pict.Ext == u".wmf")) return String();
  if (!LoadImages) return String();
  if (OnPrepareImage) OnPrepareImage(this, pict.Bytes, pict.Ext, pict.PicW, pict.PicH, pict.MappingMode);
  String html = u"<img src=\"";
  if (EmbedImages) {
    // The label says bitmap whatever the format: the document sniffs the bytes.
    html += u"data:image/bitmap;base64,";
    html += BytesToBase64(pict.Bytes);
    html += u"\" ";
  } else {
    Pictures.push_back(std::move(pict.Bytes));
    html += EscapeRTFAttribute(ImageURL + IntText(static_cast<Int64>(Pictures.size()) - 1));
    html += u'"';
  }
  if (pict.PicWGoal != 0 && pict.PicHGoal != 0)
    html += u" width=\"" + IntText(pict.PicWGoal / 15) + u"\" height=\"" + IntText(pict.PicHGoal / 15) + u"\"";
  if (pict.Left != -1 && pict.Top != -1)
    html += u" style=\"position: absolute; left: " + IntText((Int64{pict.Left} - pict.PicWGoal / 2) / 15) +
            u"px; top: " + IntText((Int64{pict.Top} - pict.PicHGoal / 2) / 15) + u"px;\"";
  html += u"/>";
  // 4. A picture behind the text goes after all paragraphs.
  if (pict.Behind) {
    BottomHTML += html;
    return String();
  }
  ParaHasText = true;
  return html;
}

void TRTFParser::ReadPictBody(TPicture& Pict) {
  TRTFTokenizer& tk = *Tokenizer;
  const TRTFToken& t = tk.Token;
  Integer depth = 0;
  while (tk.NextToken()) {
    if (t.CType == rtGroupStart) {
      ++depth;
      continue;
    }
    if (t.CType == rtGroupEnd) {
      if (depth == 0) return GroupEnd();
      --depth;
      continue;
    }
    if (depth > 0) continue;
    if (t.CType == rtString || t.CType == rtUString) {
      AppendHexData(Pict, Trim(t.Name));
      continue;
    }
    if (t.CType != rtControlword) continue;
    const String& n = t.Name;
    const Integer p = t.Param;
    if (n == u"bin") {
      // Raw bytes: the characters go back to the bytes they were read from, never past the end of the text.
      if (p >= 0) {
        const RawByteString raw = StringToSystemCodePage(tk.TakeChars(p));
        Pict.Bytes.assign(raw.begin(), raw.end());
        Pict.HeaderAt = std::string::npos;
      }
    } else if (n == u"picwgoal") {
      Pict.PicWGoal = p;
    } else if (n == u"pichgoal") {
      Pict.PicHGoal = p;
    } else if (n == u"picw") {
      Pict.PicW = p;
    } else if (n == u"pich") {
      Pict.PicH = p;
    } else if (n == u"picscalex") {
      Pict.ScaleX = p;
    } else if (n == u"picscaley") {
      Pict.ScaleY = p;
    } else if (n == u"emfblip") {
      Pict.Ext = u".emf";
    } else if (n == u"pngblip") {
      Pict.Ext = u".png";
    } else if (n == u"jpegblip") {
      Pict.Ext = u".jpg";
    } else if (n == u"dibitmap") {
      Pict.Ext = u".bmp";
      if (p == 0) Pict.BmpHeader = true;
    } else if (n == u"wbitmap") {
      Pict.Ext = u".bmp";
    } else if (n == u"wmetafile") {
      Pict.Ext = u".wmf";
      Pict.MappingMode = p;
    }
  }
}

void TRTFParser::AppendHexData(TPicture& Pict, StringView Text) {
  if (Text.empty()) return;
  const size_t n = Text.size() / 2;
  TRTFBytes& b = Pict.Bytes;
  // A device-independent bitmap becomes a BMP file: its 14-byte file header goes before the first data (the sizes in
  // it are set once the whole picture is read).
  if (Pict.BmpHeader && Pict.HeaderAt == std::string::npos) {
    Pict.HeaderAt = b.size();
    b.insert(b.end(), {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    PutLE32(b, Pict.HeaderAt + 2, static_cast<Cardinal>(n + 14));
    PutLE32(b, Pict.HeaderAt + 10, 14);
  }
  const size_t start = b.size();
  b.resize(start + n, 0);
  // Conversion stops at the first pair that is not hexadecimal; the rest of the run's bytes stay 0.
  for (size_t i = 0; i < n; ++i) {
    const int hi = HexValue(Text[2 * i]), lo = HexValue(Text[2 * i + 1]);
    if (hi < 0 || lo < 0) break;
    b[start + i] = static_cast<Byte>(hi * 16 + lo);
  }
}

void TRTFParser::ReadShapeInstance(TPicture& Pict) {
  TRTFTokenizer& tk = *Tokenizer;
  const TRTFToken& t = tk.Token;
  while (tk.NextToken()) {
    if (t.CType == rtGroupEnd) return GroupEnd();
    if (t.CType == rtGroupStart) {
      String name;
      if (!EnterNestedGroup(name)) continue;
      if (name == u"sp")
        ReadShapeProperty(Pict);
      else
        SkipGroup();
    } else if (t.CType == rtControlword) {
      if (t.Name == u"shpleft")
        Pict.Left = t.Param;
      else if (t.Name == u"shptop")
        Pict.Top = t.Param;
      else if (t.Name == u"shpright")
        Pict.Right = t.Param;
      else if (t.Name == u"shpbottom")
        Pict.Bottom = t.Param;
    }
  }
}

void TRTFParser::ReadShapeProperty(TPicture& Pict) {
  TRTFTokenizer& tk = *Tokenizer;
  const TRTFToken& t = tk.Token;
  String name;
  while (tk.NextToken()) {
    if (t.CType == rtGroupEnd) return GroupEnd();
    if (t.CType != rtGroupStart) continue;
    String group;
    if (!EnterNestedGroup(group)) continue;
    if (group == u"sn") {
      // The name is the token after the word; the group then ends as any other.
      if (!tk.NextToken()) return;
      if (t.CType == rtGroupEnd) {
        GroupEnd();
        continue;
      }
      name = Trim(t.Name);
      SkipGroup();
    } else if (group == u"sv") {
      String value;
      ReadShapeValue(Pict, value);
      ShapeProps.SetValue(name, value);
      if (name == u"fBehindDocument" && value == u"1") Pict.Behind = true;
    } else {
      SkipGroup();
    }
  }
}

void TRTFParser::ReadShapeValue(TPicture& Pict, String& Value) {
  TRTFTokenizer& tk = *Tokenizer;
  const TRTFToken& t = tk.Token;
  while (tk.NextToken()) {
    if (t.CType == rtGroupEnd) return GroupEnd();
    if (t.CType == rtString) {
      Value = t.Name;
    } else if (t.CType == rtGroupStart) {
      String group;
      if (!EnterNestedGroup(group)) continue;
      // The picture of a shape property is the shape's picture.
      if (group == u"pict") {
        ReadPictBody(Pict);
      } else {
        Value = group;
        SkipGroup();
      }
    }
  }
}

void TRTFParser::ReadBackground() {
  TRTFTokenizer& tk = *Tokenizer;
  const TRTFToken& t = tk.Token;
  if (!tk.NextToken()) return;
  if (t.CType == rtGroupEnd) return GroupEnd();
  if (t.CType != rtGroupStart) return SkipGroup();
  String name;
  if (!EnterNestedGroup(name)) return;
  if (name != u"shp") return SkipGroup();
  // The shape is read as a picture for its properties; its markup and bytes are not used.
  const Boolean load = LoadImages;
  LoadImages = false;
  ReadPicture(name);
  LoadImages = load;
  Int64 color = 0;
  // A fill colour that is no integer gives no background.
  if (ReadInteger(Trim(ShapeProps.GetValue(u"fillColor")), color) && color >= std::numeric_limits<Integer>::min() &&
      color <= std::numeric_limits<Cardinal>::max())
    BodyBackground = ARGBToHtmlColor(WinColorToARGB(static_cast<Integer>(static_cast<Cardinal>(color))));
}

}  // namespace ht
