/*
 * Reads colour text into 32-bit ARGB values and writes such values back as hexadecimal.
 * ReadHtmlColor tries the special words, "#" digits, the rgba form, names and at last digits
 * without "#"; ReadRgba calls back into it when its first argument is itself a colour. Names are
 * looked up in two tables filled by ColorValuesStartup, one through a dictionary of pointers into
 * it, the other by binary search. Outside start-up and shut-down both lookups answer 0. The tables
 * have no lock of their own; only the theme callback is atomic.
 */
#include "base/color_values.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>

#include "base/dictionary.h"
#include "base/string_parser.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/rtl_startup.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// Value is 0xRRGGBB without alpha in the named table, but a system colour index in the system
// table.
struct TColorSource {
  const char16_t* Name;
  Cardinal Value;
};

// The named colour keywords of CSS: grey and lightgrey are known, the other "-grey" spellings (darkgrey,
// darkslategrey, dimgrey, lightslategrey, slategrey) and rebeccapurple are not, so stored markup keeps reading the
// same colours.
constexpr TColorSource kNamedColors[] = {
    {u"aliceblue", 0xF0F8FF},
    {u"antiquewhite", 0xFAEBD7},
    {u"aqua", 0x00FFFF},
    {u"aquamarine", 0x7FFFD4},
    {u"azure", 0xF0FFFF},
    {u"beige", 0xF5F5DC},
    {u"bisque", 0xFFE4C4},
    {u"black", 0x000000},
    {u"blanchedalmond", 0xFFEBCD},
    {u"blue", 0x0000FF},
    {u"blueviolet", 0x8A2BE2},
    {u"brown", 0xA52A2A},
    {u"burlywood", 0xDEB887},
    {u"cadetblue", 0x5F9EA0},
    {u"chartreuse", 0x7FFF00},
    {u"chocolate", 0xD2691E},
    {u"coral", 0xFF7F50},
    {u"cornflowerblue", 0x6495ED},
    {u"cornsilk", 0xFFF8DC},
    {u"crimson", 0xDC143C},
    {u"cyan", 0x00FFFF},
    {u"darkblue", 0x00008B},
    {u"darkcyan", 0x008B8B},
    {u"darkgoldenrod", 0xB8860B},
    {u"darkgray", 0xA9A9A9},
    {u"darkgreen", 0x006400},
    {u"darkkhaki", 0xBDB76B},
    {u"darkmagenta", 0x8B008B},
    {u"darkolivegreen", 0x556B2F},
    {u"darkorange", 0xFF8C00},
    {u"darkorchid", 0x9932CC},
    {u"darkred", 0x8B0000},
    {u"darksalmon", 0xE9967A},
    {u"darkseagreen", 0x8FBC8F},
    {u"darkslateblue", 0x483D8B},
    {u"darkslategray", 0x2F4F4F},
    {u"darkturquoise", 0x00CED1},
    {u"darkviolet", 0x9400D3},
    {u"deeppink", 0xFF1493},
    {u"deepskyblue", 0x00BFFF},
    {u"dimgray", 0x696969},
    {u"dodgerblue", 0x1E90FF},
    {u"firebrick", 0xB22222},
    {u"floralwhite", 0xFFFAF0},
    {u"forestgreen", 0x228B22},
    {u"fuchsia", 0xFF00FF},
    {u"gainsboro", 0xDCDCDC},
    {u"ghostwhite", 0xF8F8FF},
    {u"gold", 0xFFD700},
    {u"goldenrod", 0xDAA520},
    {u"gray", 0x808080},
    {u"green", 0x008000},
    {u"greenyellow", 0xADFF2F},
    {u"grey", 0x808080},
    {u"honeydew", 0xF0FFF0},
    {u"hotpink", 0xFF69B4},
    {u"indianred", 0xCD5C5C},
    {u"indigo", 0x4B0082},
    {u"ivory", 0xFFFFF0},
    {u"khaki", 0xF0E68C},
    {u"lavender", 0xE6E6FA},
    {u"lavenderblush", 0xFFF0F5},
    {u"lawngreen", 0x7CFC00},
    {u"lemonchiffon", 0xFFFACD},
    {u"lightblue", 0xADD8E6},
    {u"lightcoral", 0xF08080},
    {u"lightcyan", 0xE0FFFF},
    {u"lightgoldenrodyellow", 0xFAFAD2},
    {u"lightgray", 0xD3D3D3},
    {u"lightgreen", 0x90EE90},
    {u"lightgrey", 0xD3D3D3},
    {u"lightpink", 0xFFB6C1},
    {u"lightsalmon", 0xFFA07A},
    {u"lightseagreen", 0x20B2AA},
    {u"lightskyblue", 0x87CEFA},
    {u"lightslategray", 0x778899},
    {u"lightsteelblue", 0xB0C4DE},
    {u"lightyellow", 0xFFFFE0},
    {u"lime", 0x00FF00},
    {u"limegreen", 0x32CD32},
    {u"linen", 0xFAF0E6},
    {u"magenta", 0xFF00FF},
    {u"maroon", 0x800000},
    {u"mediumaquamarine", 0x66CDAA},
    {u"mediumblue", 0x0000CD},
    {u"mediumorchid", 0xBA55D3},
    {u"mediumpurple", 0x9370DB},
    {u"mediumseagreen", 0x3CB371},
    {u"mediumslateblue", 0x7B68EE},
    {u"mediumspringgreen", 0x00FA9A},
    {u"mediumturquoise", 0x48D1CC},
    {u"mediumvioletred", 0xC71585},
    {u"midnightblue", 0x191970},
    {u"mintcream", 0xF5FFFA},
    {u"mistyrose", 0xFFE4E1},
    {u"moccasin", 0xFFE4B5},
    {u"navajowhite", 0xFFDEAD},
    {u"navy", 0x000080},
    {u"oldlace", 0xFDF5E6},
    {u"olive", 0x808000},
    {u"olivedrab", 0x6B8E23},
    {u"orange", 0xFFA500},
    {u"orangered", 0xFF4500},
    {u"orchid", 0xDA70D6},
    {u"palegoldenrod", 0xEEE8AA},
    {u"palegreen", 0x98FB98},
    {u"paleturquoise", 0xAFEEEE},
    {u"palevioletred", 0xDB7093},
    {u"papayawhip", 0xFFEFD5},
    {u"peachpuff", 0xFFDAB9},
    {u"peru", 0xCD853F},
    {u"pink", 0xFFC0CB},
    {u"plum", 0xDDA0DD},
    {u"powderblue", 0xB0E0E6},
    {u"purple", 0x800080},
    {u"red", 0xFF0000},
    {u"rosybrown", 0xBC8F8F},
    {u"royalblue", 0x4169E1},
    {u"saddlebrown", 0x8B4513},
    {u"salmon", 0xFA8072},
    {u"sandybrown", 0xF4A460},
    {u"seagreen", 0x2E8B57},
    {u"seashell", 0xFFF5EE},
    {u"sienna", 0xA0522D},
    {u"silver", 0xC0C0C0},
    {u"skyblue", 0x87CEEB},
    {u"slateblue", 0x6A5ACD},
    {u"slategray", 0x708090},
    {u"snow", 0xFFFAFA},
    {u"springgreen", 0x00FF7F},
    {u"steelblue", 0x4682B4},
    {u"tan", 0xD2B48C},
    {u"teal", 0x008080},
    {u"thistle", 0xD8BFD8},
    {u"tomato", 0xFF6347},
    {u"turquoise", 0x40E0D0},
    {u"violet", 0xEE82EE},
    {u"wheat", 0xF5DEB3},
    {u"white", 0xFFFFFF},
    {u"whitesmoke", 0xF5F5F5},
    {u"yellow", 0xFFFF00},
    {u"yellowgreen", 0x9ACD32},
};
// Stops the build when a row is added or removed without changing this number, which the header
// states too.
static_assert(std::size(kNamedColors) == 142);

// System colour names with their system colour index, alphabetical for binary search.
constexpr TColorSource kSystemColors[] = {
    {u"activeborder", 10},
    {u"activecaption", 2},
    {u"appworkspace", 12},
    {u"background", 1},
    {u"btnface", 15},
    {u"btnhighlight", 20},
    {u"btnshadow", 16},
    {u"btntext", 18},
    {u"buttonface", 15},
    {u"buttontext", 18},
    {u"c3ddkshadow", 21},
    {u"c3dface", 15},
    {u"c3dhighlight", 20},
    {u"c3dhilight", 20},
    {u"c3dlight", 22},
    {u"c3dshadow", 16},
    {u"canvas", 5},
    {u"canvastext", 8},
    {u"captiontext", 9},
    {u"desktop", 1},
    {u"field", 5},
    {u"fieldtext", 8},
    {u"gradientactivecaption", 27},
    {u"gradientinactivecaption", 28},
    {u"graytext", 17},
    {u"highlight", 13},
    {u"highlighttext", 14},
    {u"hotlight", 26},
    {u"inactiveborder", 11},
    {u"inactivecaption", 3},
    {u"inactivecaptiontext", 19},
    {u"infobk", 24},
    {u"infotext", 23},
    {u"menu", 4},
    {u"menubar", 30},
    {u"menuhighlight", 29},
    {u"menutext", 7},
    {u"scrollbar", 0},
    {u"window", 5},
    {u"windowframe", 6},
    {u"windowtext", 8},
};
static_assert(std::size(kSystemColors) == 41);

// Nested "rgba(" forms as the first argument of "rgba(" are read this deep at most.
constexpr int kMaxRgbaNesting = 4;

constinit TLayerLifetime gColors;

// Made on first use and never destroyed, so that a thread still running at program exit finds them intact.
std::vector<TColorPair>& NamedColorTable() {
  static auto* table = new std::vector<TColorPair>();
  return *table;
}
std::vector<TColorPair>& SystemColorTable() {
  static auto* table = new std::vector<TColorPair>();
  return *table;
}
// Holds pointers to the rows of NamedColorTable, so that vector must not grow or be cleared while
// the dictionary exists.
THtPointerDictionary* gColorDictionary = nullptr;
// Atomic, so the callback can be replaced while other threads are resolving colours.
std::atomic<TThemeColorProc> gThemeColorProc{nullptr};

constexpr char16_t kHexDigits[] = u"0123456789abcdef";

// The value of one hexadecimal digit in either case, or -1, which HexColor takes as a sign of
// unreadable text.
int HexValue(Char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The named colour with this lower-case name, or nullptr.
const TColorPair* FindNamedColor(StringView lower) {
  void* p = nullptr;
  if (!gColorDictionary || !gColorDictionary->TryGetValue(lower, p)) return nullptr;
  return static_cast<const TColorPair*>(p);
}

// "#" followed by hexadecimal digits; withRgba accepts the four-digit form with alpha.
Cardinal HexColor(StringView text, bool withRgba) {
  // A lone "#" has length 1, passes the digit check with nothing to test and ends at the last
  // return as 1.
  const size_t len = text.size();  // counted with the "#"
  for (size_t i = 1; i < len; ++i)
    if (HexValue(text[i]) < 0) return 1;
  // Usable only after the check above: a -1 from HexValue would turn into a huge unsigned number
  // here.
  auto d = [&](size_t i) { return static_cast<Cardinal>(HexValue(text[i])); };
  // Multiplying by 17 doubles a digit, as in 8 * 17 = 0x88, so "#f80" becomes 0xFFFF8800.
  if (len == 4) return 0xFF000000u | (d(1) * 17) << 16 | (d(2) * 17) << 8 | d(3) * 17;
  // The alpha digit is written last but belongs in the top byte: "#f808" becomes 0x88FF8800.
  if (len == 5 && withRgba) return (d(4) * 17) << 24 | (d(1) * 17) << 16 | (d(2) * 17) << 8 | d(3) * 17;
  // Six digits give an opaque colour. A seventh is checked to be hexadecimal but otherwise
  // ignored.
  if (len == 7 || len == 8) return 0xFF000000u | d(1) << 20 | d(2) << 16 | d(3) << 12 | d(4) << 8 | d(5) << 4 | d(6);
  // The seventh and eighth digits are the alpha: "#ff880080" becomes 0x80FF8800. Digits after the
  // eighth are ignored.
  if (len >= 9)
    return (d(7) << 4 | d(8)) << 24 | d(1) << 20 | d(2) << 16 | d(3) << 12 | d(4) << 8 | d(5) << 4 | d(6);
  return 1;
}

// Clamps while the number is still 64 bits wide, because narrowing first could turn a large value
// into an ordinary-looking byte.
Cardinal ClampByte(Int64 v) { return static_cast<Cardinal>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Maps an opacity of 0 to 1 onto 0 to 255, so 0.2 gives 51. Values outside the range are cut off
// before Round, so infinities never reach the conversion.
Cardinal AlphaOf(double a) {
  const double v = a * 255;
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 255) return 255;
  return static_cast<Cardinal>(Round(v));
}

Cardinal ReadRgba(StringView Text, int depth);
Cardinal ReadHtmlColor(StringView Text, int depth);

// Reads either four numbers or a colour followed by an alpha: "rgba(255, 0, 0, 0.2)" and
// "rgba(red, 0.2)" both give 0x33FF0000.
Cardinal ReadRgba(StringView Text, int depth) {
  TStringParser P{String(Text)};
  P.Skipto('(');
  P.Skip(1);
  P.SkipBlanks();  // "rgba( 255, ..." reads as numbers, not as a colour name
  // The first character alone decides the form: a digit means numeric components, anything else
  // means a colour.
  const Char c = P.Current();
  if (c >= '0' && c <= '9') {
    // Components are clamped to their byte so that one never spills into its neighbour.
    const Cardinal r = ClampByte(P.ReadInt());
    P.Skipto(',');
    P.Skip(1);
    const Cardinal g = ClampByte(P.ReadInt());
    P.Skipto(',');
    P.Skip(1);
    const Cardinal b = ClampByte(P.ReadInt());
    P.Skipto(',');
    P.Skip(1);
    const Cardinal a = AlphaOf(P.ReadNum());
    return r << 16 | g << 8 | b | a << 24;
  }
  String first;
  P.ReadtoChar(',', first, true);
  // ReadHtmlColor may come back here for an inner "rgba(", with the depth one higher each time.
  // The limit keeps long nested text from using up the stack.
  const Cardinal color = depth < kMaxRgbaNesting ? ReadHtmlColor(first, depth + 1) : 1;
  const Cardinal a = AlphaOf(P.ReadNum());
  // The outer alpha replaces that of the inner colour and is not multiplied with it:
  // "rgba(#ff880080, 0.2)" gives 0x33FF8800.
  return (color & 0x00FFFFFF) | a << 24;
}

// Compares exactly, upper and lower case included.
bool StartsWithText(StringView s, StringView start) { return s.size() >= start.size() && s.substr(0, start.size()) == start; }

// Looks in the named colours first, then in the system colours. IsSysColor is set only when the
// theme callback gave the colour; otherwise it keeps the caller's value, so the caller must
// initialise it.
Cardinal NamedOrSystem(StringView Text, bool& IsSysColor) {
  Cardinal c = ColorNameToARGB(Text);
  if (c != 0) return c;
  c = SysColorNameToARGB(Text);
  if (c != 0) {
    IsSysColor = true;
    return c;
  }
  // Reached when the callback is absent or answers 0 as well: these two names still get fixed
  // colours, white and black, without counting as system colours.
  const String lower = LowerCase(Text);
  if (lower == u"window") return 0xFFFFFFFF;
  if (lower == u"windowtext") return 0xFF000000;
  return 0;
}

// The order matters: names are tried before bare digits, and the "rgba(" test comes before the
// name lookup.
Cardinal ReadHtmlColor(StringView Text, int depth) {
  if (Text.empty()) return 0xFF000000;
  if (Text == u"transparent") return 0x00FFFFFF;
  if (Text == u"none") return 0x1FFFFFFF;
  if (Text[0] == '#') return HexColor(Text, true);
  if (StartsWithText(Text, u"rgba(")) return ReadRgba(Text, depth);
  bool isSys = false;
  const Cardinal c = NamedOrSystem(Text, isSys);
  if (c != 0) return c;
  // What is no known name may be digits without the "#": "ff8800" reads as 0xFFFF8800, while "foo"
  // fails the digit check and gives 1.
  String hex(u"#");
  hex.append(Text);
  return HexColor(hex, true);
}

}  // namespace

void SetThemeColorProc(TThemeColorProc Proc) { gThemeColorProc.store(Proc); }
TThemeColorProc GetThemeColorProc() { return gThemeColorProc.load(); }

// The reference stays valid for the whole run, but the rows exist only between start-up and
// shut-down.
const std::vector<TColorPair>& NamedColors() { return NamedColorTable(); }
const std::vector<TColorPair>& SystemColorNames() { return SystemColorTable(); }

void ColorValuesStartup() {
  gColors.Startup([] {
    std::vector<TColorPair>& named = NamedColorTable();
    named.clear();
    named.reserve(std::size(kNamedColors));
    for (const auto& c : kNamedColors) named.push_back({LowerCase(c.Name), c.Value});
    std::vector<TColorPair>& system = SystemColorTable();
    system.clear();
    system.reserve(std::size(kSystemColors));
    for (const auto& c : kSystemColors) system.push_back({LowerCase(c.Name), c.Value});
    // The dictionary is built after the table is complete. It finds each row's key through the
    // offset of the Name field.
    gColorDictionary = new THtPointerDictionary(static_cast<Integer>(named.size()), FieldOffset<&TColorPair::Name>,
                                                &RSHash);
    // The loop must run by reference: the dictionary needs the addresses of the vector's own rows,
    // not of a copy.
    for (auto& c : named) gColorDictionary->AddItem(&c);
  });
}

void ColorValuesShutdown() {
  gColors.Shutdown([] {
    // The dictionary goes before the rows it points to, and the null pointer makes later name
    // lookups answer 0.
    delete gColorDictionary;
    gColorDictionary = nullptr;
    NamedColorTable().clear();
    SystemColorTable().clear();
  });
}

Cardinal ColorNameToARGB(StringView Name) {
  const String lower = LowerCase(Name);
  const TColorPair* pair = FindNamedColor(lower);
  // The added alpha makes the result opaque and also keeps it apart from "unknown": black is
  // 0xFF000000, never 0.
  return pair ? (pair->Value | 0xFF000000u) : 0;
}

Cardinal SysColorNameToARGB(StringView Name) {
  const std::vector<TColorPair>& system = SystemColorTable();
  if (system.empty()) return 0;
  const String lower = LowerCase(Name);
  // The bounds are signed, because hi becomes -1 when the name sorts before the first row.
  Integer lo = 0, hi = static_cast<Integer>(system.size()) - 1;
  while (lo <= hi) {
    const Integer mid = (lo + hi) / 2;
    // The search works only while the rows are sorted in the order CompareStr uses, so a new name
    // must be put in its place.
    const Integer cmp = CompareStr(system[mid].Name, lower);
    if (cmp == 0) {
      // Loaded once, so that the null test and the call use the same callback even if another
      // thread replaces it in between.
      const TThemeColorProc proc = gThemeColorProc.load();
      return proc ? proc(static_cast<Integer>(system[mid].Value)) : 0;
    }
    if (cmp < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return 0;
}

Cardinal RGBAToARGB(StringView Text) { return ReadRgba(Text, 0); }

Cardinal HtmlColorToARGB(StringView Text) { return ReadHtmlColor(Text, 0); }

// Like HtmlColorToARGB, but it also reports whether the colour came from the theme callback. The
// flag is cleared first, so the early returns leave it False.
Cardinal HtmlColorToARGBEx(StringView Text, Boolean& IsSysColor) {
  IsSysColor = false;
  if (Text.empty()) return 0xFF000000;
  if (Text == u"transparent") return 0x00FFFFFF;
  if (Text == u"none") return 0x1FFFFFFF;
  // The four-digit form with alpha is refused here: "#f808" gives 1.
  if (Text[0] == '#') return HexColor(Text, false);
  const Cardinal c = NamedOrSystem(Text, IsSysColor);
  if (c != 0) return c;
  String hex(u"#");
  hex.append(Text);
  return HtmlColorToARGB(hex);
}

String ColorToHex6(Cardinal Color) {
  String r(6, u'0');
  // Takes the six colour digits from the highest down, with shifts of 20, 16 and so on to 0. The
  // alpha byte is left out: 0xFFFF8800 gives "ff8800".
  for (int i = 0; i < 6; ++i) r[i] = kHexDigits[(Color >> (20 - 4 * i)) & 0xF];
  return r;
}

String ARGBToHtmlColor(Cardinal Color) {
  String r = u"#" + ColorToHex6(Color);
  const Cardinal a = Color >> 24;
  // Alpha is written only when the colour is not opaque, and after the colour digits, where
  // HexColor expects it: 0x80FF8800 gives "#ff880080".
  if (a != 255) {
    r += kHexDigits[a >> 4];
    r += kHexDigits[a & 0xF];
  }
  return r;
}

namespace color_values {
// For example, 0xFFFF8800 becomes 0x000088FF.
Cardinal SwapRedBlue(Cardinal Color) { return (Color & 0x0000FF00u) | (Color & 0xFF) << 16 | (Color >> 16 & 0xFF); }
}  // namespace color_values

}  // namespace ht
