// The markup pull parser: turns the tokenizer's tokens into items (a start or end tag with its attributes, a piece
// of text, a comment, CDATA, a declaration or instruction, the raw body of a script or style element) for the HTML
// and XML tree builders, which pull them one at a time with NextItem.
//
// It also interns tag and attribute names, switches the decoding of the rest of the text when a meta element
// declares a character set, and guesses the encoding of markup files.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "markup/html_tokenizer.h"
#include "markup/node_names.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

class THtAttributes;
class THtmlNode;
class THtmlOpenElements;
class THtObjectList;

enum THtmlEncoding { heDefault, heUTF8, heUTF16, heANSI };

class THtmlParser : public TObject {
 public:
  // ADecodedFromBytes: the caller widened bytes one character per byte through the system code page to make s
  // (see DecodedFromBytes); only then may a leading UTF-8 byte-order mark read that way switch to UTF-8.
  THtmlParser(String s, Boolean AXMLMode, Boolean ADecodedFromBytes = false);
  ~THtmlParser() override;

  // Reads the next item into the public fields; False at the end of the text (the fields then hold no new item).
  Boolean NextItem();
  // Switches to UTF-8 (the only switch it performs): the rest of the text is decoded again when it came from
  // bytes and those bytes are UTF-8. NewCodePage has no effect.
  void ChangeEncoding(THtmlEncoding NewEncoding, Integer NewCodePage);
  // Guesses a markup file's encoding from its first 4,096 bytes: a byte-order mark (UTF-8, UTF-16 little-endian),
  // the UTF-8 test, UTF-16 little-endian from a NUL pattern that holds from the first byte, else heDefault with
  // ACodePage set by the charset of the first meta element (read as a browser's prescan reads tags and
  // attributes; text that merely mentions a charset counts for nothing) through DeclaredCodepage, or 0.
  static THtmlEncoding GetFileEncoding(const String& AFileName, Integer& ACodePage);
  // The same over bytes already in memory.
  static THtmlEncoding GetBufferEncoding(std::string_view Bytes, Integer& ACodePage);
  // Windows code page of a lower-case character-set name, 0 when unknown.
  static Integer CharsettoCodepage(const String& ACharset);
  // The code page a declared (lower-case) character set may switch the decoding to: UTF-16 names mean UTF-8, as a
  // declaration readable in ASCII cannot sit in UTF-16 text; a page that does not keep ASCII bytes as ASCII
  // (EBCDIC, UTF-7, ISO-2022 ...) or an unknown one gives 0, so that such a declaration is ignored.
  static Integer DeclaredCodepage(const String& ACharset);

  Boolean CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(Boolean Value);

  // The tokenizer, for the tree builders (positions, line numbers).
  THTMLTokenizer& GetTokenizer() { return *Tokenizer; }
  // Tag as an interned name, for the tree builders: a tag met before is handed out again from a small cache keyed
  // by its record, without hashing or looking the text up once more. Valid until the next call.
  const THtName& TagName();
  // The attributes of the current item for a node to keep: a list sized to its entries (nullptr when the item made
  // none, an empty list when its attributes were all dropped). Attributes is nullptr afterwards; its storage is
  // kept for the attributes of the items to come.
  std::unique_ptr<THtAttributes> TakeAttributes();

 private:
  String attrname;
  String attrvalue;
  std::unique_ptr<THTMLTokenizer> Tokenizer;
  Boolean XMLMode;
  Boolean FEncodingProcessed = false;

 public:
  // Nesting counter of the tree builder; the parser never reads it.
  Integer FStackLevel = 0;
  // The tree builder's index of the elements it has open (html_tree_builder.h); the parser never reads it.
  std::unique_ptr<THtmlOpenElements> OpenElements;
  // Set by the tree builder when it enters an element built before again, whose start tag has been dealt with
  // already; the parser never reads it.
  Boolean ContinuingElement = false;

 private:
  Boolean FCaseSensitive = false;
  struct TTagNameSlot {
    const THtStringRec* Rec = nullptr;
    THtName Name;
  };
  static constexpr Cardinal kTagNameSlots = 64;
  TTagNameSlot FTagNames[kTagNameSlots];
  THtName FOtherTagName;  // a tag without a record (lowered here, or an end tag)
  // The interned name of an attribute name recorded in AttrList, by its record: a name met before is stored without
  // hashing it once more for the name table.
  struct TAttrNameSlot {
    const THtStringRec* Rec = nullptr;
    THtName Name;
  };
  static constexpr Cardinal kAttrNameSlots = 64;
  TAttrNameSlot FAttrNames[kAttrNameSlots];
  THtNameRecMemo FAttrMemo;  // AttrList's records met last
  std::unique_ptr<THtAttributes> FSpareAttributes;  // the storage of a list handed out by TakeAttributes
  std::vector<bool> FAttrReplaces;  // per attribute of the current tag: whether it replaces an earlier value

 public:
  THTMLTokenType TagType = htUnknown;
  String Tag;
  // The interned record of Tag after a start tag (its hash included); nullptr for other items.
  const THtStringRec* TagRec = nullptr;
  String Value;
  Boolean TagClosed = false;
  Boolean IsCloseTag = false;
  Boolean RepeatCurrent = false;
  std::unique_ptr<THtAttributes> Attributes;
  THtmlNode* Root = nullptr;
  THtmlNode* GlobalRoot = nullptr;
  THtmlEncoding Encoding = heDefault;
  Cardinal Codepage = 0;
  Integer StartPos = 0;
  std::unique_ptr<THtObjectDictionary> TagList;
  std::unique_ptr<THtObjectDictionary> AttrList;
  std::unique_ptr<THtObjectList> IncorrectStack;
  Boolean IgnoreMetaEncoding = false;
  // True when the text was decoded from bytes one character per byte through the system code page, so that a
  // declared character set may decode its rest again. Text that arrived as Unicode is never decoded again, however
  // it begins: only the caller that widened the bytes sets this (the constructor's argument, or before parsing).
  Boolean DecodedFromBytes = false;

 private:
  // Reads the attributes of the current tag up to its end; False when the text ends inside the tag.
  Boolean ReadTagBody();
  Boolean ReadTagItems();
  // Collects a script or style body read as ordinary tokens and consumes its end tag.
  void ReadRawElement(StringView name);
  void ProcessMetaCharset();
  // Interned, when given, is the name's interned form (AttrNameOf).
  void StoreAttribute(const String& name, const String& value, Boolean replace, const THtName* Interned = nullptr);
  // The interned name of the text of Rec (an AttrList record), from the slots above.
  const THtName& AttrNameOf(const THtStringRec* Rec);
  // Stores the valueless attributes before the last "/" of attrname and leaves the last part there; True when that
  // part is empty.
  Boolean SplitAttributeName();
  // The rest of the text from the cursor as system-code-page bytes; False when the text could not have come
  // from such bytes.
  Boolean RestAsBytes(RawByteString& bytes) const;
  void RestartOn(String text);
};

// The UTF-8 test of the encoding detection: at least one complete multi-byte sequence before the first byte that
// cannot belong to one. Text without bytes of 0x80 or above does not pass.
Boolean IsUTF8Text(std::string_view Bytes);

// A markup file's bytes as text, by the encoding detection of GetBufferEncoding: a byte-order mark, UTF-16 without
// a mark, the UTF-8 test, or a declared character set; otherwise the system code page.
String DecodeMarkupBytes(std::string_view Bytes);

}  // namespace ht
