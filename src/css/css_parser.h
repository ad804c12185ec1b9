// The CSS parser: turns style sheet text into rules one at a time, handling @charset, @import, @media, @font-face,
// @page and @keyframes on the way, and reads bare declaration lists (style attributes). Malformed input never stops
// it: a broken rule is skipped to the next "}", a broken declaration to the next ";" or "}".
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "css/css_builtin_sheets.h"
#include "css/css_tokenizer.h"
#include "css/css_values.h"
#include "platform/rtl/exceptions.h"

namespace ht {

class THtObjectList;

class ECSSParserError : public Exception {
 public:
  using Exception::Exception;
};

struct TCSSImport {
  TCSSToken URL;     // a ctURI or ctString token whose Name is the address
  TCSSTokens Media;  // the identifier, string and function tokens that followed it
};
using TCSSImports = std::vector<TCSSImport>;

// Writes "@import ADDRESS MEDIA;" through the escapers: nothing in the address or the media can end the rule.
void AppendImportRule(String& Out, const String& Address, const TCSSTokens& Media);

// The sheet written back as CSS: its @charset and @import lines, then every rule, with the @media and @keyframes
// blocks around the rules read inside them. Formatting the result again gives the same text.
String StyleSheetAsText(const String& AText);
// The same text handed to Write in pieces as the rules are read, so that a large sheet's text is never held whole:
// each piece ends at a line end and holds about PieceSize characters. The @charset and @import lines still come
// first; until the reader is past the last place one could stand, the pieces are held back.
void WriteStyleSheet(String&& AText, const std::function<void(StringView)>& Write, size_t PieceSize = 64 * 1024);

class TCSSParser : public TObject {
 public:
  TCSSParser(const String& AText, Boolean AReadNumbers);
  // Takes the text over instead of copying it.
  TCSSParser(String&& AText, Boolean AReadNumbers);
  ~TCSSParser() override;

  std::unique_ptr<TCSSTokenizer> Tokenizer;  // nil for an empty text
  TCSSTokens Tokens;                         // the tokens of the selector or declaration being read
  TCSSMediaSet* MediaSet = nullptr;          // the @media block being read; owned by MediaSets
  Boolean ReadNumbers = false;
  std::unique_ptr<TCSSSection> Section;      // the rule being built; take it with Section.release()
  TCSSImports Imports;
  String Charset;
  String KeyFramesName;                      // the @keyframes block being read
  std::unique_ptr<THtObjectList> MediaSets;  // every media set made by @media, owned; made on first use

  // Reads the next rule into a new Section; False when nothing more can be read.
  Boolean ParseSection();
  // Reads declarations into Section until "}" or the end of the text.
  void ParseDeclarations();
  // Appends a copy of every further token and returns the array.
  TCSSTokens ReadTokens(TCSSTokens& ATokens);

 private:
  Boolean Next() { return Tokenizer->Next(); }
  const TCSSToken& Cur() const { return Tokenizer->Token; }
  Boolean Eof() const { return !Tokenizer || Tokenizer->Eof; }

  // The @media and @keyframes blocks open around the read position, innermost last, each with what its "}" gives
  // back: the media set and the keyframes name of the block around it.
  struct TOpenBlock {
    bool KeyFrames = false;
    TCSSMediaSet* OuterMediaSet = nullptr;
    String OuterKeyFramesName;
  };
  std::vector<TOpenBlock> OpenBlocks;
  void CloseBlock();

  struct TDeclarationNames;
  void ParseSelector();
  void ParseDeclaration(TDeclarationNames& Names);
  void ParseAtRule();
  void ParseImport();
  void ParseMedia();
  void SkipBlock();
  void SkipDeclaration();
  void AddToken() { Tokens.push_back(Tokenizer->Token); }
  void ClearTokens() { Tokens.clear(); }
};

}  // namespace ht
