// The CSS layer: its classes declared, for headers that only name them (pointers, references, owned pointers of
// members defined out of line). Include the class's own header to use it.
#pragma once

namespace ht {

class ECSSParserError;
class TAbstractAnimation;
class TAnimatedColor;
class TAnimatedElement;
class TAnimatedFloat;
class TAnimatedProperty;
class TBaseAnimationThread;
class TBaseElementStyle;
class TBaseElementStyleMeta;
class TBaseHtImage;
class TBlockFloats;
class TBlockSide;
struct TBlockSideRec;
class TCSSAnimation;
class TCSSCalcValueObject;
struct TCSSClassRec;
struct TCSSColumnRule;
struct TCSSCondition;
struct TCSSCounter;
class TCSSCounterPass;
class TCSSCustomFont;
class TCSSExtension;
struct TCSSImport;
class TCSSKeyFrameList;
class TCSSKeyFrameMap;
class TCSSMatchPass;
class TCSSMediaSet;
struct TCSSNodeClasses;
class TCSSParser;
class TCSSPropRec;
struct TCSSPropValueRec;
struct TCSSRuleEntry;
class TCSSRuleList;
class TCSSSection;
class TCSSSelector;
class TCSSSelectorBase;
class TCSSSelectors;
struct TCSSSheetStore;
class TCSSStyleMap;
class TCSSStyleMaps;
struct TCSSStyleSet;
struct TCSSStyleSetRec;
class TCSSStyleSheet;
struct TCSSToken;
struct TCSSTokenSequence;
class TCSSTokenizer;
class TCSSTransition;
struct TCSSValue;
class TCSSValues;
class TCSSVariable;
struct TCSSWeightItem;
class TCSSWeightList;
class TElementBackground;
struct TElementShadow;
struct TGradient;
struct TGradientStop;
struct THtAnimationProc;
class TJQueryProcessor;
struct TMeasure;
struct TPageSize;
struct TPseudoMapRec;
class TStylePass;
class TStyledHTMLNode;
struct TTransform;
struct TTransformItem;

}  // namespace ht
