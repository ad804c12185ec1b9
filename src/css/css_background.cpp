/*
 * Reads the value of a background image declaration into an address, a gradient, a position and
 * the related keywords. ParseImage walks the tokens once; it hands gradient functions to the two
 * gradient parsers, which move the same sequence on, and keeps the position tokens aside to decode
 * after the loop. Both gradient parsers collect colour stops with ReadStops, and SpreadStops then
 * places those written without a position. Addresses are unescaped by DecodeImageURL when read and
 * joined with BaseURL only when ResolvedImageURL is asked.
 */
#include "css/css_background.h"

#include <algorithm>
#include <string>

#include "base/url_routines.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {

// Angles of the directions, in the order of TGradientDirection.
constexpr Single kDirectionAngles[] = {0, -90, 90, 180, -45, 45, -135, 135};

bool HasPrefixNoCase(StringView S, StringView Prefix) {
  return S.size() >= Prefix.size() && SameText(S.substr(0, Prefix.size()), Prefix);
}

// The value of a hexadecimal digit in either case, or -1 for any other character, which
// DecodeImageURL takes as "no escape here".
int HexDigit(Char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes whose escapes stay as written: decoded, they would add structure to the address (a path step or
// separator, a scheme, a query or fragment, a terminator or control character, or an escape to decode again).
bool KeepsEscape(int Byte) {
  return Byte < 0x20 || Byte == 0x7F || Byte == '%' || Byte == '/' || Byte == '\\' || Byte == '.' || Byte == ':' ||
         Byte == '?' || Byte == '#';
}

bool IsDirectionName(StringView Name, TGradientDirection& D) {
  Integer v = 0;
  // D is written only when the name is found, so a caller's default survives a failed lookup.
  if (Name.empty() || !EnumValueByName(u"gs", Name, EnumTypeInfo<TGradientDirection>(), v)) return false;
  D = static_cast<TGradientDirection>(v);
  return true;
}

TGradientDirection Combine(TGradientDirection A, TGradientDirection B) {
  // The order of the two words does not matter: "top left" and "left top" both give gsTopLeft. Two
  // that form no corner, such as top and bottom, give the first.
  auto pair = [&](TGradientDirection X, TGradientDirection Y) {
    return (A == X && B == Y) || (A == Y && B == X);
  };
  if (pair(gsTop, gsLeft)) return gsTopLeft;
  if (pair(gsTop, gsRight)) return gsTopRight;
  if (pair(gsBottom, gsLeft)) return gsBottomLeft;
  if (pair(gsBottom, gsRight)) return gsBottomRight;
  return A;
}

// A stop colour: an identifier that names no colour, or a hash or function that gives none, is no colour.
bool ReadStopColor(TCSSTokenSequence& Seq, Cardinal& Color) {
  // The value 1 marks "nothing read": if ReadColor reports success but leaves it there, the stop
  // is refused and Color stays untouched.
  Cardinal c = 1;
  if (!Seq.ReadColor(c) || c == 1) return false;
  Color = c;
  return true;
}

// Reads stops up to the closing parenthesis. False when a colour could not be read (the reading ends there).
bool ReadStops(TCSSTokenSequence& Seq, TGradientStops& Stops) {
  // Moves before it looks, so the caller must leave the sequence on the token before the first
  // stop.
  while (Seq.Next(1)) {
    const TCSSToken& t = *Seq.T;
    switch (t.CType) {
      case ctClosePar:
        return true;
      case ctIdent:
      case ctHash:
      case ctFunction: {
        TGradientStop stop;
        if (!ReadStopColor(Seq, stop.Color)) return false;
        // Empty flags mark the position as not given; SpreadStops fills in those that are still
        // so.
        stop.Position.Flags = {};
        Stops.push_back(stop);
        break;
      }
      case ctPercentage:
      case ctDimension:
        // A position belongs to the colour before it, so one that precedes every colour is
        // ignored, and a second one after the same colour replaces the first.
        if (!Stops.empty()) {
          TMeasure& p = Stops.back().Position;
          p.Decode(Seq);
          p.Calc = nullptr;
        }
        break;
      default:
        break;
    }
  }
  // Tokens that run out before the closing parenthesis still count as a complete list.
  return true;
}

void SpreadStops(TGradientStops& Stops) {
  const size_t n = Stops.size();
  // The gaps are one fewer than the stops: three stops give a step of 50 and the places 0, 50 and
  // 100. The inner test keeps n - 1 from wrapping when the list is empty, and the maximum keeps
  // the divisor at 1 or more.
  const double step = 100.0 / static_cast<double>(std::max<size_t>(1, n - (n > 0 ? 1 : 0)));
  for (size_t i = 0; i < n; ++i) {
    TMeasure& p = Stops[i].Position;
    // A position given in the style stays: red, blue 20%, green become 0, 20 and 100.
    if (!p.GetAuto()) continue;
    p.FMUnit = muPercent;
    p.FValue = static_cast<Single>(static_cast<double>(i) * step);
    p.Flags = p.FValue == 0 ? TMeasureFlags{mfNotAuto, mfZero} : TMeasureFlags{mfNotAuto};
  }
}

}  // namespace

String DecodeImageURL(StringView URL) {
  // The content of a data address is passed through with its escapes.
  if (HasPrefixNoCase(URL, u"data:")) return String(URL);
  std::string bytes;
  bytes.reserve(URL.size());
  String out;
  // Decoded bytes are gathered and converted as one run, because a character may take several
  // escapes: %C3%A9 is a single letter, and its bytes converted one at a time would not be valid
  // UTF-8.
  auto flush = [&] {
    if (bytes.empty()) return;
    out += Utf8ToUtf16(bytes);
    bytes.clear();
  };
  for (size_t i = 0; i < URL.size(); ++i) {
    const Char c = URL[i];
    const int hi = c == '%' && i + 2 < URL.size() ? HexDigit(URL[i + 1]) : -1;
    const int lo = hi >= 0 ? HexDigit(URL[i + 2]) : -1;
    // %41 gives 4 * 16 + 1 = 65 and becomes A. %2F gives 47, a slash, so the percent sign is
    // copied as it is and the two digits follow as ordinary characters.
    if (c == '%' && hi >= 0 && lo >= 0 && !KeepsEscape(hi * 16 + lo)) {
      bytes.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
      continue;
    }
    // Bytes decoded so far must go out before this character, or the order would change.
    flush();
    out.push_back(c);
  }
  flush();
  return out;
}

String TElementBackground::ResolvedImageURL() const {
  if (ImageURL.empty() || BaseURL.empty()) return ImageURL;
  return CombineURL(BaseURL, ImageURL);
}

void TElementBackground::ParseImage(TCSSTokenSequence& Seq) {
  if (!Seq.T || (!Seq.T->Name.empty() && Seq.T->Name[0] == u'-')) return;  // a vendor-prefixed value
  Gradient.Stops.reset();
  const TCSSToken* px = nullptr;
  const TCSSToken* py = nullptr;
  // The first free value is horizontal and the next vertical: "10px 20px" sets px, then py. In
  // "top center" the word top has already taken py, so center goes to px.
  auto position = [&](const TCSSToken* T) {
    if (!px)
      px = T;
    else
      py = T;
  };
  for (; !Seq.Eof; Seq.Next(1)) {
    const TCSSToken& t = *Seq.T;
    switch (t.CType) {
      case ctURI:
        ImageURL = DecodeImageURL(t.Name);
        break;
      case ctIdent: {
        if (t.Name == u"none") {
          ImageURL.clear();
          // The stops were dropped at the start, so no gradient remains either. Returning here
          // also leaves the position as it was, even if position tokens came earlier.
          return;
        }
        Integer v = 0;
        if (EnumValueByName(u"bs", t.Name, EnumTypeInfo<TBackgroundSize>(), v)) {
          Size = static_cast<TBackgroundSize>(v);
        } else if (EnumValueByName(u"br", t.Name, EnumTypeInfo<TBackgroundRepeat>(), v)) {
          // the element layer takes the repeat from background-repeat
        } else if (EnumValueByName(u"bo", t.Name, EnumTypeInfo<TBackgroundOrigin>(), v)) {
          Origin = static_cast<TBackgroundOrigin>(v);
        } else if (EnumValueByName(u"ba", t.Name, EnumTypeInfo<TBackgroundAttachment>(), v)) {
          Attachment = static_cast<TBackgroundAttachment>(v);
        } else if (t.Name == u"left" || t.Name == u"right") {
          px = &t;
        } else if (t.Name == u"top" || t.Name == u"bottom" || t.Name == u"middle") {
          py = &t;
        } else if (t.Name == u"center") {
          position(&t);
        } else {
          Cardinal dropped = 0;
          Seq.ReadColor(dropped);  // the colour comes from background-color
        }
        break;
      }
      case ctHash: {
        Cardinal dropped = 0;
        Seq.ReadColor(dropped);
        break;
      }
      case ctNumber:
      case ctDimension:
        position(&t);
        break;
      case ctFunction:
        if (SameText(t.Name, u"linear-gradient")) {
          // An unreadable gradient ends the whole value: tokens after it are not read and the
          // position is not applied.
          if (!ParseLinearGradient(Seq)) return;
        } else if (SameText(t.Name, u"radial-gradient")) {
          ParseRadialGradient(Seq);
        } else if (SameText(t.Name, u"blur")) {
          // its arguments are read as they come
        } else if (HasPrefixNoCase(t.Name, u"rgb")) {
          Cardinal dropped = 0;
          Seq.ReadColor(dropped);
        } else {
          while (Seq.Next(1) && Seq.T->CType != ctCloseBr) {
          }
        }
        break;
      default:
        break;
    }
    // The parsers and colour readers above may have used up the tokens; this stops the loop before
    // it advances again.
    if (Seq.Eof) break;
  }
  // The position tokens point into the declaration, which outlives this call.
  auto decode = [](TMeasure& M, const TCSSToken* T, bool MiddleIsCenter) {
    // An axis that was not mentioned keeps its present value.
    if (!T) return;
    if (T->CType == ctNumber) {
      // A number without a unit is taken as pixels and rounded to a whole one: 10.6 becomes 11.
      M.SetPixels(static_cast<Single>(Round(T->AsFloat())));
      return;
    }
    // Decode wants a sequence, so the token is wrapped in a list of its own. Working on a copy
    // lets "middle" be renamed without changing the declaration.
    TCSSToken copy = *T;
    if (MiddleIsCenter && copy.CType == ctIdent && copy.Name == u"middle") copy.Name = u"center";
    TCSSTokens one{copy};
    TCSSTokenSequence s;
    s.Init(&one);
    M.Decode(s);
    M.Calc = nullptr;
  };
  decode(PositionX, px, false);
  decode(PositionY, py, true);
}

Boolean TElementBackground::ParseLinearGradient(TCSSTokenSequence& Seq) {
  // Defaults for a gradient that names no direction; an angle replaces Angle alone, and Direction
  // then stays gsBottom.
  Gradient.Radial = false;
  Gradient.Angle = 180;
  Gradient.Direction = gsBottom;
  if (!Seq.Next(2)) return false;
  const bool to = Seq.T->CType == ctIdent && SameText(Seq.T->Name, u"to");
  if (to && !Seq.Next(1)) return false;
  TGradientDirection d = gsBottom;
  if (Seq.T->CType == ctIdent && IsDirectionName(Seq.T->Name, d)) {
    if (!Seq.Next(1)) return false;
    // Without "to", top is read as the side where the gradient begins, so it runs to the bottom.
    // This has to precede Combine, which works with the side the gradient runs to.
    if (!to && d == gsTop) d = gsBottom;
    TGradientDirection second = gsBottom;
    if (Seq.T->CType == ctIdent && IsDirectionName(Seq.T->Name, second)) d = Combine(d, second);
    Gradient.Direction = d;
    Gradient.Angle = kDirectionAngles[d];
  } else if (Seq.T->CType == ctDimension && Seq.T->MUnit == muDeg) {
    Gradient.Angle = Seq.T->AsFloat();
    if (!Seq.Next(1)) return false;
  } else {
    // The current token may already be the first colour; stepping back lets the first move in
    // ReadStops land on it.
    Seq.Next(-1);
  }
  auto stops = std::make_shared<TGradientStops>();
  if (!ReadStops(Seq, *stops)) {
    // The stops read before the failure are kept, but those without a position are not spread.
    Gradient.Stops = std::move(stops);
    return false;
  }
  SpreadStops(*stops);
  Gradient.Stops = std::move(stops);
  return true;
}

void TElementBackground::ParseRadialGradient(TCSSTokenSequence& Seq) {
  Gradient.Radial = true;
  if (!Seq.Next(2)) return;
  auto percent = [](TMeasure& M) {
    M.FMUnit = muPercent;
    M.FValue = 50;
    M.Flags = {mfNotAuto, mfCenter};
    M.Calc = nullptr;
  };
  // The centre is set to the middle first, so it holds when no "at" follows or when only one
  // coordinate is given.
  percent(Gradient.CenterX);
  percent(Gradient.CenterY);
  // Skips words up to the first comma and picks out the centre: "circle at 30% 40%, red, blue"
  // sets CenterX to 30%, CenterY to 40% and stops on the comma, where ReadStops expects to begin.
  for (; !Seq.Eof && Seq.T->CType != ctComma; Seq.Next(1)) {
    if (Seq.T->CType == ctClosePar) break;
    if (!(Seq.T->CType == ctIdent && SameText(Seq.T->Name, u"at"))) continue;
    if (!Seq.Next(1)) return;
    Gradient.CenterX.Decode(Seq);
    Gradient.CenterX.Calc = nullptr;
    if (!Seq.Next(1)) return;
    // With a single coordinate the comma follows at once; leaving here keeps it as the current
    // token and CenterY at 50%.
    if (Seq.T->CType == ctComma) break;
    Gradient.CenterY.Decode(Seq);
    Gradient.CenterY.Calc = nullptr;
  }
  if (Seq.Eof) return;
  if (Seq.T->CType == ctClosePar) return;
  auto stops = std::make_shared<TGradientStops>();
  const bool complete = ReadStops(Seq, *stops);
  if (complete) SpreadStops(*stops);
  Gradient.Stops = std::move(stops);
}

void TElementBackground::Assign(const TElementBackground& Source) {
  // LoadedURL is not copied, so the target keeps its own.
  ImageURL = Source.ImageURL;
  Gradient = Source.Gradient;
  Origin = Source.Origin;
  Attachment = Source.Attachment;
  SizeX = Source.SizeX;
  SizeY = Source.SizeY;
  PositionX = Source.PositionX;
  PositionY = Source.PositionY;
  Repeat = Source.Repeat;
  Size = Source.Size;
  BaseURL = Source.BaseURL;
}

void TElementBackground::Clear() {
  // Size, position, repeat and BaseURL stay as they are; what goes is the image, the record in
  // LoadedURL and the gradient's stops.
  ImageURL.clear();
  LoadedURL.clear();
  Gradient.Stops.reset();
}

}  // namespace ht
