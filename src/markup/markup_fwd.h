// The markup layer: its classes declared, for headers that only name them (pointers, references, owned pointers of
// members defined out of line). Include the class's own header to use it.
#pragma once

namespace ht {

class IHtLiveSpellChecker;
class IHtNodeList;
class IHtPrintPreviewService;
class IHtWordPredictor;
class TElementClasses;
struct THTMLToken;
class THTMLTokenizer;
class THtAttrValue;
struct THtAttribute;
class THtAttributes;
class THtElementClassContainer;
class THtEntityDictionary;
class THtEntityReverseDictionary;
class THtJSONParser;
struct THtJSONToken;
class THtJSONTokenizer;
class THtName;
struct THtNameRec;
class THtNameRecMemo;
class THtNode;
class THtNodeList;
class THtNodeListEnumerator;
class THtNodeMeta;
class THtStringRec;
class THtXMLNode;
class THtXMLNodeMeta;
struct THtmlEntity;
class THtmlNode;
class THtmlOpenElements;
class THtmlParser;
class TNodeData;
class TNodeTagType;
class TSysTranslate;
struct TXCondition;
struct TXPathNode;
class TXPathProcessor;
struct TXPathWalkFrame;

}  // namespace ht
