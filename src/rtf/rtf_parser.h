// The RTF-to-HTML converter: one pass over the tokens of TRTFTokenizer with a stack of group states turns RTF text
// into an HTML fragment, a "<style>" element followed by one "<div class="part docbody">". Character formatting is
// held as CSS per group (the span set), paragraph formatting in a second set (the para set); text gathers in a
// pending run that is written, wrapped in a span with the CSS in force, whenever the formatting changes or the
// paragraph ends. Finished paragraphs are kept and written only once the whole text is read.
//
// The result is still outside markup: text the document hands over as HTML (\htmltag groups) passes through as it
// is, so the caller cleans the fragment as it would pasted HTML. What the converter writes itself (attribute values,
// font names in CSS, the style text) cannot leave its place.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/fast_string.h"
#include "css/css_style_set.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"
#include "rtf/rtf_tokenizer.h"

namespace ht {

class IHtImageConverter;
class THtIdObjectDictionary;
class TStream;

using TRTFBytes = std::vector<Byte>;

// The border being defined for a paragraph or a table cell; sides are 0 top, 1 right, 2 bottom, 3 left.
struct TRTFBorder {
  Integer BorderIndex = 0;
  Integer BorderWidth[4] = {0, 0, 0, 0};    // pixels
  Cardinal BorderColor[4] = {0, 0, 0, 0};   // ARGB; 0: not set
  // "solid", "dotted", "dashed" (static texts, so that the many states that copy a border stay small); recorded only.
  StringView BorderStyle[4];
  // Widths, colours and styles; the side index stays.
  void AssignSides(const TRTFBorder& Source);
};

// The formatting of one open group, or of finished paragraphs (which share one state while their formatting is
// the same).
class TRTFState : public TObject {
 public:
  TCSSStyleSet Para;  // paragraph CSS
  TCSSStyleSet Span;  // character CSS
  Integer CodePage = 0;
  String GroupName;  // the group's first word (without "*"); empty for a group that opened another at once
  Boolean Deleted = false;
  TRTFBorder Border;
  Boolean InTable = false;
  Integer ListID = 0;
  Integer ListLevel = 0;
  // The \uc fallback length, which ends with its group like any other property.
  Integer UnicodeSymbolTail = 1;
  // Copies the formatting; GroupName and the border's side index start empty in the copy.
  void Assign(const TRTFState& Source);
};

// The saved states of the open groups; the current state is the parser's.
class TRTFStack {
 public:
  // Saves State and replaces it by a copy of it.
  void Push(std::unique_ptr<TRTFState>& State);
  // Frees State and makes the last saved state current again.
  void Pop(std::unique_ptr<TRTFState>& State);
  Integer Count() const { return static_cast<Integer>(FL.size()); }
  TRTFState* Top() const { return FL.empty() ? nullptr : FL.back().get(); }

 private:
  std::vector<std::unique_ptr<TRTFState>> FL;
};

// One level of a list definition; only the number format reaches the output.
struct TRTFListLevel {
  Integer LevelStart = 0;     // \levelstartat
  Integer ListStyleType = 0;  // \levelnfc, \levelnfcn
  Integer Align = 0;          // \leveljc
  Integer LevelFollowText = 0;
  Integer LevelPicture = 0;
};
using PRTFListLevel = TRTFListLevel*;

// A list definition of the list table.
class TRTFListStyle : public TObject {
 public:
  Integer ListID = 0;
  Integer ListTemplateID = 0;
  Boolean IsOneLevel = false;
  Integer ListStyleId = 0;
  std::vector<TRTFListLevel> Levels;
  // The level at index i (the first for a negative one), or the last level beyond them; nil without levels.
  PRTFListLevel Level(Integer i);
};

// An entry of the list override table: the \ls number paragraphs use and the list it stands for.
class TRTFListOverride : public TObject {
 public:
  Integer ID = 0;
  TRTFListStyle* Style = nullptr;  // not owned; nil when the list table has no list of its id
};

// A cell definition of a table row (one per \cellx).
struct TRTFCellProp {
  Integer ColSpan = 0;
  Integer RowSpan = 0;
  Integer WidthUnit = 0;  // \clftsWidth: 2 fiftieths of a percent, 3 twips, others no width
  Double ColPos = 0;      // the right edge in pixels
  Double Width = 0;       // \clwWidth as given
  Boolean VMerged = false;
  TRTFBorder Border;
  TCSSStyleSet Style;  // shading and borders
};

// A finished paragraph.
class TRTFPara : public TObject {
 public:
  // The state current when the paragraph ended, without character formatting or group name; paragraphs of the same
  // formatting share it, so a document of many paragraphs keeps a state per formatting, not per paragraph.
  std::shared_ptr<const TRTFState> Style;
  Boolean HasPard = false;    // the paragraph began after \pard
  Boolean IsCellEnd = false;  // it ends a table cell
  Boolean IsRowEnd = false;   // it ends a table row
  String ListText;            // the list text that stands before it
  // Where its inner HTML lies in the converter's paragraph text, and how long it is.
  Integer HTMLStart = 0;
  Integer HTMLLength = 0;
  TRTFListOverride* List = nullptr;  // not owned; nil outside lists
  Integer ListStartType = -1;        // the number format of a list level this paragraph opens, or -1
  Integer ListCloseCount = 0;        // list levels that end after this paragraph
  Boolean IncListLevel = false;      // the next item is a level deeper, so this one stays open
  Boolean IsRow = false;
  std::vector<TRTFCellProp> Row;  // the cell definitions of a row paragraph
  String TableAlign;              // "left", "center", "right" or empty
  // The CSS list style of ListStartType.
  String CSSListType() const;
};
using TRTFParaList = std::vector<std::unique_ptr<TRTFPara>>;

// Called for each picture with its bytes and extension, which the handler may replace.
using TRTFPrepareImageEvent = std::function<void(TObject* Sender, TRTFBytes& PictData, String& Ext, Integer Width,
                                                 Integer Height, Integer MappingMode)>;

// 0 gives 0, 1 to 15 give 1, other values twips / 15 rounded half to even.
Integer TwipsToPixels(Integer v);
// "border-top" ... "border-left" for every side with a width ("solid", the colour or black, the width in px).
void BorderToCSS(const TRTFBorder& Border, TCSSStyleSet& Set);

class TRTFParser : public TObject {
 public:
  explicit TRTFParser(const String& S);
  explicit TRTFParser(String&& S);
  ~TRTFParser() override;
  TRTFParser(const TRTFParser&) = delete;
  TRTFParser& operator=(const TRTFParser&) = delete;

  // A file's bytes, read as the system code page, converted as RTFtoHTML converts.
  static String ConvertFile(const String& FileName, const TRTFPrepareImageEvent& PrepareImage,
                            const std::shared_ptr<IHtImageConverter>& AImageConverter);
  // A stream's bytes from its start, read as the system code page, converted with no picture handler.
  static String ConvertStream(TStream& Stream);

  // The whole conversion into OutStream.
  void Parse();
  // The CSS text of the converted document; after Parse.
  String Style() const;

  Integer GetCodePage() const { return State->CodePage; }
  // The current group's code page, which the tokenizer follows.
  void SetCodePage(Integer Value);

  // The character formatting words; True when N is one of them.
  Boolean ApplyCharWord(StringView N, Integer P, TCSSStyleSet& Span);
  // The paragraph, border, shading and row alignment words; True when N is one of them.
  Boolean ApplyParaWord(StringView N, Integer P, TCSSStyleSet& Para, TRTFBorder& Border);

  std::unique_ptr<TRTFTokenizer> Tokenizer;
  std::unique_ptr<TFastString> OutStream;
  std::unique_ptr<TRTFState> State;
  TRTFStack Stack;
  std::vector<Cardinal> ColorTable;  // 0x00RRGGBB
  Integer DefFont = 0;
  Integer FDocCodePage = 0;
  String SectionText;             // the pending run, already HTML
  // The inner HTML of every paragraph read, one after the other; the current paragraph's pieces are written at its
  // end. Nothing is copied per paragraph or per piece: the writer copies each paragraph's text into the output.
  TFastString ParaStore{32768};
  Boolean ParaHasPieces = false;  // a piece was written for the current paragraph (an empty one too)
  Boolean ParaHasText = false;
  Boolean HasPard = false;
  String FListText;
  String Hyperlink;
  String FontSizeBeforeSubSuper;
  String FontAlignBeforeSubSuper;
  Integer BodyMargins[4] = {96, 120, 96, 120};  // top, right, bottom, left
  String BodyBackground;
  String BottomHTML;
  TRTFParaList ParaList;
  std::unique_ptr<THtIdObjectDictionary> ListTable;          // list id to TRTFListStyle; owning
  std::unique_ptr<THtIdObjectDictionary> ListOverrideTable;  // \ls number to TRTFListOverride; owning
  TRTFPara* RowPara = nullptr;  // the open table row, in ParaList; nil when none
  Boolean InTRowd = false;      // a row definition is being read
  Integer CellIndex = 0;        // the cell definition the row words describe
  Boolean HasBorderDiv = false;
  Boolean EmbedImages = true;
  Boolean LoadImages = true;
  TRTFPrepareImageEvent OnPrepareImage;
  std::shared_ptr<IHtImageConverter> ImageConverter;
  String ImageURL;
  std::vector<TRTFBytes> Pictures;  // the bytes of each picture when pictures are not embedded
  TCSSStyleSet ShapeProps;          // the shape properties of the last picture read

  // The font table in the order read; a number defined twice is found at its first definition.
  TRTFFont* FindFont(StringView Key) const;
  Integer FontCount() const { return static_cast<Integer>(FFonts.size()); }
  // The styles by key ("s" or "cs" and the number); the first definition of a key stays.
  TRTFState* FindStyle(StringView Key) const;

  // Groups nested deeper than this share the state of the deepest saved one, so that memory follows the input.
  static constexpr Integer MaxGroupDepth = 10000;

 private:
  void Init();
  // The token loop's handling of the current token.
  void HandleToken();
  void HandleText(Boolean Decode);
  void GroupStart();
  void GroupEnd();
  void PushState(const String& Name);
  // Reads to the end of the current group (Depth groups already open inside it) and ends it.
  void SkipGroup(Integer Depth = 0);
  Boolean HandleControlWord(StringView N, Integer P);
  void HandleControlSymbol();
  Boolean ApplyOtherWord(Integer Word, Integer P);
  Boolean ApplyCharWordId(Integer Word, Integer P, TCSSStyleSet& Span);
  Boolean ApplyParaWordId(Integer Word, Integer P, TCSSStyleSet& Para, TRTFBorder& Border);
  void ReadColorTable();
  void ReadFontTable();
  // One font, from the current token to the end of the group it lies in.
  void ReadFont();
  void ReadStyleSheet();
  void ReadStyle();
  void ReadHtmlTag();
  // Lists.
  void ReadListTable();
  void ReadList();
  void ReadListLevel(TRTFListStyle& List);
  void ReadListOverrideTable();
  void ReadListOverride();
  void ResolveLists();
  void WriteListOpening(TRTFPara& Para);
  void WriteListItem(TRTFPara& Para);
  // Tables.
  void StartRow();
  TRTFCellProp* CurrentCell();
  Boolean ApplyRowWord(Integer Word, Integer P);
  // Writes the table whose first paragraph is ParaList[First]; returns the index after its last paragraph.
  size_t WriteTable(size_t First);
  // Fields.
  void ReadFieldInstruction();
  // A HYPERLINK instruction met in a group being skipped; returns False when the skipped group ended meanwhile.
  Boolean SkippedHyperlink(Integer& Depth);
  void OpenHyperlink(const String& Target);
  // Pictures.
  struct TPicture;
  String ReadPicture(const String& Kind);
  void ReadShape(TPicture& Pict);
  void ReadPictBody(TPicture& Pict);
  void AppendHexData(TPicture& Pict, StringView Text);
  void ReadShapeInstance(TPicture& Pict);
  void ReadShapeProperty(TPicture& Pict);
  void ReadShapeValue(TPicture& Pict, String& Value);
  // The nested group that just started: pushed, a "*" passed over; its first token's name, or False when it ended at
  // once or the text ended.
  Boolean EnterNestedGroup(String& Name);
  void ReadBackground();
  void ParagraphReset();
  String DecodeText(const String& S);
  void AddSectionText(StringView S) { SectionText += S; }
  // Writes one piece of the current paragraph.
  void AddParaPiece(StringView S) {
    FLastPieceAt = ParaStore.TotalLength();
    ParaStore.Add(S);
    ParaHasPieces = true;
  }
  void AddUnicodeChar(Integer P);
  void FlushSection();
  void EndParagraph();
  void WriteParagraphs();
  // The state a paragraph that ends now keeps: one already kept when its formatting is the same.
  std::shared_ptr<const TRTFState> ParagraphState();
  // Appends the paragraph's inner HTML to OutStream.
  void WriteParaHTML(const TRTFPara& Para);
  String ColorText(Integer Index) const;
  Integer CodePageOrSystem(Integer CodePage, Boolean AsciiText);

  // The font of a number, the \fhiminor font, and the style of a number ("cs" styles apart from "s" ones), found
  // once per word that selects them: by number, so that a selection builds no key text.
  TRTFFont* FontOfNumber(Integer Number) const;
  TRTFState* StyleOfNumber(Boolean Character, Integer Number) const;
  static Int64 StyleKey(Boolean Character, Integer Number) {
    return (Int64{Character} << 32) | static_cast<Cardinal>(Number);
  }

  std::vector<std::unique_ptr<TRTFFont>> FFonts;
  std::unordered_map<Integer, TRTFFont*> FFontIndex;
  TRTFFont* FHiMinorFont = nullptr;
  std::unordered_map<Int64, std::shared_ptr<TRTFState>> FStyles;
  // The states of the styles, by a hash of their formatting.
  std::unordered_multimap<size_t, std::shared_ptr<TRTFState>> FStyleStates;
  // The states kept for finished paragraphs, by a hash of their formatting.
  std::unordered_multimap<size_t, std::shared_ptr<const TRTFState>> FParaStates;
  // Where the current paragraph and its last piece begin in ParaStore.
  Integer FParaStart = 0;
  Integer FLastPieceAt = 0;
  // The piece being made, a buffer that every piece reuses.
  String FPiece;
  // The chunk of ParaStore the last paragraph written ended in, and where that chunk begins: paragraphs are written
  // in the order they were read, so each copy goes on from there.
  const detail::TTextChunk<Char>* FReadChunk = nullptr;
  Integer FReadChunkStart = 0;
  // Group starts met at the depth cap whose ends are still to come.
  Integer FOverflow = 0;
  // The field groups open, and how many were open when the link in Hyperlink was opened: a link lives inside its
  // field and ends with it.
  Integer FFieldDepth = 0;
  Integer FLinkFieldDepth = 0;
  // Where the reference of a \u high surrogate ends in SectionText, so that its low half can join it.
  size_t FHighSurrogateEnd = std::string::npos;
  Integer FHighSurrogate = 0;
  // Code pages already checked for decoding plain runs: the page to use instead.
  std::unordered_map<Integer, Integer> FPlainCodePages;
};

// "<style>" CR LF, the style text, CR LF "</style>", then the body.
String RTFtoHTML(const String& S, const TRTFPrepareImageEvent& PrepareImage = nullptr);

// A run's HTML with its spaces kept: unchanged when it holds markup; otherwise a tab is four spaces and every pair of
// spaces (also one made by this replacement) becomes "&nbsp; ".
String ExpandSpaces(const String& S);
// The same appended to Out.
void AppendExpandedSpaces(String& Out, StringView S);
// The text as an HTML attribute value between double quotes: "&", '"' and "<" as references.
String EscapeRTFAttribute(StringView S);
// The same appended to Out.
void AppendRTFAttribute(String& Out, StringView S);
// A font name as a CSS string: quoted with "'", "'" and "\" escaped, "<", ">" and control characters left out.
String RTFFontNameCSS(StringView Name);

}  // namespace ht
