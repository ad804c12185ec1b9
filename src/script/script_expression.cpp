// The expression parser: infix tokens to postfix items with an operator stack.
#include "script/script_statements.h"
#include "script/script_expression.h"

#include <algorithm>

#include "platform/rtl/strings.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_function.h"
#include "script/script_tables.h"
#include "script/script_unit.h"

namespace ht {

// Indexed by the TExOperation value, so the entries must stay in the order of that enum. A higher
// number binds tighter: prefix operators 3, multiplication and "and" 2, addition and "or" 1,
// comparisons 0. Because "and" outranks a comparison, "a = b and c = d" groups as "a = (b and c) =
// d" unless brackets are written.
const Integer OperationPriority[27] = {
    0,  // eoNone
    1,  // eoPlus
    1,  // eoMinus
    2,  // eoMul
    2,  // eoDiv
    2,  // eoDivInt
    2,  // eoMod
    2,  // eoAnd
    1,  // eoOr
    1,  // eoXor
    2,  // eoShl
    2,  // eoShr
    0,  // eoEq
    0,  // eoNotEQ
    0,  // eoAbove
    0,  // eoAboveEq
    0,  // eoLess
    0,  // eoLessEq
    0,  // eoIndex
    0,  // eoIs
    0,  // eoIn
    0,  // eoNotIn
    0,  // eoRange
    3,  // eoNot
    0,  // eoRef
    3,  // eoAddress
    3,  // eoUnarMinus
};

namespace {

// Tokens that form a complete operand by themselves. ttFunc is not among them, because a function
// name still needs its call, so the tests for a following operand add it by hand.
constexpr TScriptTokenTypes kOperandTokens = TokenSet({ttVar, ttStr, ttNum, ttInt, ttBoolValue});
// What may follow ")" inside an expression. After a token of another type ParseTokens reports ";
// expected".
constexpr TScriptTokenTypes kAfterCloseBr =
    TokenSet({ttReserved, ttDelimiter, ttParamdiv, ttOperation, ttBool, ttBoolOp, ttCloseBr, ttSquare, ttCloseSquare,
              ttRef, ttMethod, ttComment, ttSpace});
// After one of these no left operand is complete yet, so a "+" or "-" that follows is a sign and
// not an infix operator.
constexpr TScriptTokenTypes kOperatorTokens = TokenSet({ttOperation, ttRange, ttBool, ttBoolOp});

}  // namespace

// The four basic arithmetic operations have methods of their own; the others share DoOperation.
TOpProc OperationProc(TExOperation Op) {
  switch (Op) {
    case eoPlus:
      return &TScriptExpression::OpAdd;
    case eoMinus:
      return &TScriptExpression::OpSubtract;
    case eoMul:
      return &TScriptExpression::OpMultiply;
    case eoDiv:
      return &TScriptExpression::OpDivide;
    default:
      return &TScriptExpression::DoOperation;
  }
}

namespace {

// These stand before their operand, so ParseTokens pushes them without popping anything first.
bool IsPrefix(TExOperation Op) { return Op == eoNot || Op == eoUnarMinus || Op == eoAddress; }

// The operation an operator token names, or eoNone.
TExOperation OperationOf(const TScriptToken& T) {
  // A range is known by its token type alone; its text is not looked at.
  if (T.TokenType == ttRange) return eoRange;
  const String& n = T.Name;
  if (n.empty()) return eoNone;
  const Char c1 = n.size() > 1 ? n[1] : 0;
  // Only the leading letters are compared, in lower case: one or two for most operators, the third
  // to tell "shl" from "shr". The tokenizer must already have classed the word as an operator,
  // since any word starting with "d" would come out as eoDivInt.
  switch (n[0]) {
    case u'*':
      return eoMul;
    case u'+':
      return eoPlus;
    case u'-':
      return eoMinus;
    case u'/':
      return eoDiv;
    case u'd':
      return eoDivInt;
    case u'm':
      return eoMod;
    case u'x':
      return eoXor;
    case u'i':
      return c1 == u's' ? eoIs : eoIn;
    case u's':
      return n.size() > 2 && n[2] == u'l' ? eoShl : eoShr;
    case u'=':
      return eoEq;
    case u'<':
      return c1 == u'>' ? eoNotEQ : c1 == u'=' ? eoLessEq : eoLess;
    case u'>':
      return c1 == u'=' ? eoAboveEq : eoAbove;
    case u'a':
      return eoAnd;
    case u'o':
      return eoOr;
    case u'n':
      return eoNot;
    default:
      return eoNone;
  }
}

}  // namespace

// Expects the name in lower case, as the comparisons are exact. A name not listed, such as that of
// a class, gives varObject. Several names share one code (integer, longint and set are all
// varInteger), so the code cannot be turned back into the name.
Word TypeNameToVarType(StringView n) {
  if (n.empty()) return 13;
  if (n == u"array") return varArray;
  if (n == u"int64" || n == u"pointer") return varInt64;
  if (n == u"ansistring" || n == u"rawbytestring") return varString;
  if (n == u"integer" || n == u"longint" || n == u"set") return varInteger;
  if (n == u"boolean") return varBoolean;
  if (n == u"pchar" || n == u"widestring") return varOleStr;
  if (n == u"byte") return varByte;
  if (n == u"single") return varSingle;
  if (n == u"cardinal") return varLongWord;
  if (n == u"smallint" || n == u"word") return varSmallint;
  if (n == u"char") return varWord;
  if (n == u"string" || n == u"hstring") return varUString;
  if (n == u"currency") return varCurrency;
  if (n == u"tdatetime") return varDate;
  if (n == u"double") return varDouble;
  if (n == u"tbytes") return varArray | varByte;
  if (n == u"extended") return varError;
  if (n == u"variant") return varVariant;
  return varObject;
}

// ---- TScriptExpression: construction -----------------------------------------------------------------------------

TScriptExpression::TScriptExpression() = default;

// Frees what the items own: string values, call records, statements and anonymous functions.
// Variables, classes and named functions are only borrowed and stay alive.
void TScriptExpression::FreeItemsOf(std::vector<TExItem>& Items) {
  for (TExItem& it : Items) {
    switch (it.ItemType) {
      case xtString:
        delete it.StringValue;
        break;
      case xtFunction:
        delete it.Call;
        break;
      case xtStatement:
        delete it.Statement;
        break;
      case xtProcRef:
        // A named function came from LookupFunction and is not the item's to delete; an anonymous
        // one was made by ParseInlinePart for this item alone.
        if (it.IsAnonymous) delete it.SF;
        break;
      default:
        break;
    }
    it.ItemType = xtNone;
    it.Variable = nullptr;
  }
  Items.clear();
}

TScriptExpression::~TScriptExpression() {
  // The parser may outlive the expression and must not keep a pointer to it. When fParser is the
  // expression's own fInternalParser it is still valid here, because members are destroyed after
  // this body has run.
  if (fParser && fParser->CurrentExpression == this) fParser->CurrentExpression = nullptr;
  FreeItemsOf(FItems);
  // Items are left on the operator stack when an exception leaves ParseTokens midway, and they own
  // memory just like the finished ones.
  FreeItemsOf(Stack);
}

// ParseTokens sets fParser, so GetVar and SetVar, which come through here, throw on an expression
// that has not been parsed.
THtScriptParser* TScriptExpression::Parser() const {
  if (!fParser) throw EHtScriptException(u"Parser not created or assigned to expression");
  return fParser;
}

std::unique_ptr<TScriptExpression> TScriptExpression::CreateAndParse(const String& Text) {
  auto e = std::make_unique<TScriptExpression>();
  e->Parse(Text);
  return e;
}

void TScriptExpression::Parse(const String& Text) {
  fInternalParser = std::make_unique<THtScriptParser>(Text);
  // ParseTokens starts with the current token, so the first one has to be read before the call.
  fInternalParser->Tokenizer->NextNonSpace();
  ParseTokens(fInternalParser.get());
}

Variant TScriptExpression::Evaluate(const String& AExpression) {
  auto e = CreateAndParse(AExpression);
  return e->Calc();
}

bool TScriptExpression::IsConstant() const {
  // A constant is exactly one literal item. "2 + 3" makes three items and a minus parsed as an
  // operator makes two, so neither counts.
  if (FItems.size() != 1) return false;
  const TExItemType t = FItems[0].ItemType;
  return t == xtString || t == xtInteger || t == xtInt64 || t == xtFloat || t == xtBoolean;
}

PExItem TScriptExpression::GetItem(Integer AIndex) {
  if (AIndex < 0 || AIndex >= ItemsCount()) throw EListError(u"Item index out of range");
  // The pointer leads into the vector and becomes invalid once an item is added.
  return &FItems[static_cast<size_t>(AIndex)];
}

// An unknown name gives an empty Variant, and SetVar ignores one without an error.
Variant TScriptExpression::GetVar(StringView VarName) {
  TExVariable* v = Parser()->FindVariable(VarName, false);
  return v ? v->Value() : Variant();
}

void TScriptExpression::SetVar(StringView VarName, const Variant& Value) {
  TExVariable* v = Parser()->FindVariable(VarName, false);
  if (!v) return;
  const Word t = Value.VType();
  // Small integer types are widened before they are stored, so a Byte of 200 is kept as the
  // Integer 200. AddConstant treats them the same way.
  if (t == varSmallint || t == varShortInt || t == varByte || t == varWord)
    v->SetValue(Variant(Value.AsInteger()));
  else
    v->SetValue(Value);
}

// ---- Parsing -----------------------------------------------------------------------------------------------------

void TScriptExpression::AddOutput(TExItemType Kind) {
  TExItem it;
  it.ItemType = Kind;
  // The position is that of the current token, so the item must be added before the tokenizer
  // moves on. Callers then fill in the value through FItems.back().
  it.ScriptPos = {Tokenizer->Token.StartPos, Tokenizer->Token.EndPos};
  FItems.push_back(std::move(it));
  fEverAdded = true;
}

void TScriptExpression::AddStack(TExItemType Kind, TScriptTokenType TokenType) {
  TExItem it;
  it.ItemType = Kind;
  // For a bracket this records which kind opened it, so that the closing one can be checked
  // against it; operators and calls pass ttSpace.
  it.TokenType = TokenType;
  it.ScriptPos = {Tokenizer->Token.StartPos, Tokenizer->Token.EndPos};
  Stack.push_back(std::move(it));
  fEverAdded = true;
}

void TScriptExpression::PopToOutput() {
  // Ownership of the item's pointers moves with it. The emptied entry is dropped without
  // FreeItemsOf, which would delete them a second time. The stack must not be empty.
  FItems.push_back(std::move(Stack.back()));
  Stack.pop_back();
}

// Infix and prefix operators wait on the stack for their right operand. ToOutput is for a postfix
// operator, whose operand is already in the output.
void TScriptExpression::PushOperation(TExOperation Op, bool ToOutput) {
  if (ToOutput)
    AddOutput(xtOperation);
  else
    AddStack(xtOperation, ttSpace);
  TExItem& it = ToOutput ? FItems.back() : Stack.back();
  it.Operation = Op;
}

// Turns the value of a declared constant into a literal item, so evaluation meets a plain value
// and not a name.
void TScriptExpression::AddConstant(const Variant& Value) {
  switch (Value.VType()) {
    case varEmpty:
    case varNull:
      // The item keeps no StringValue, which sets it apart from an empty string; LiteralText
      // writes it as Null.
      AddOutput(xtString);
      return;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
      AddOutput(xtInteger);
      FItems.back().IntValue = Value.AsInteger();
      return;
    case varLongWord:
      // A LongWord above MaxInt keeps its value as a 64-bit item instead of turning negative.
      if (Value.VBits() > 2147483647u) {
        AddOutput(xtInt64);
        FItems.back().Int64Value = static_cast<Int64>(Value.VBits());
      } else {
        AddOutput(xtInteger);
        FItems.back().IntValue = static_cast<Integer>(Value.VBits());
      }
      return;
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
      AddOutput(xtFloat);
      // Currency and date values become plain doubles here; the item does not record which type
      // they had.
      FItems.back().FloatValue = Value.AsDouble();
      return;
    case varOleStr:
    case varString:
    case varUString:
      AddOutput(xtString);
      FItems.back().StringValue = new String(Value.AsString());
      return;
    case varBoolean:
      AddOutput(xtBoolean);
      FItems.back().BoolValue = Value.VBoolean();
      return;
    case varInt64:
    case varUInt64:
      AddOutput(xtInt64);
      FItems.back().Int64Value = static_cast<Int64>(Value.VBits());
      return;
    case varObject:
      // A nil object becomes the integer 0. An object that is set cannot be a literal and falls
      // through to the error below.
      if (!Value.VObject()) {
        AddOutput(xtInteger);
        FItems.back().IntValue = 0;
        return;
      }
      break;
    default:
      break;
  }
  Tokenizer->Error(u"Incorrect const type");
}

namespace {
// The text of the current token for a message: an identifier as written, anything else as it stands in the text.
String TokenText(const TScriptTokenizer& T) {
  const TScriptToken& tok = T.Token;
  if (tok.TokenType == ttVar || tok.TokenType == ttFunc || tok.TokenType == ttReserved || tok.TokenType == ttVarType ||
      tok.TokenType == ttBoolValue || tok.TokenType == ttBoolOp)
    return tok.OriginalName;
  const StringView text = T.SourceText();
  // Positions are 1-based and EndPos is inclusive: a token at 3 to 5 is substr(2, 3). Positions
  // outside the text fall back to the token's name.
  if (tok.StartPos >= 1 && tok.EndPos >= tok.StartPos && static_cast<size_t>(tok.EndPos) <= text.size())
    return String(text.substr(static_cast<size_t>(tok.StartPos - 1), static_cast<size_t>(tok.EndPos - tok.StartPos + 1)));
  return tok.Name;
}
}  // namespace

// Operands go straight to FItems, while operators, brackets and calls wait on Stack until their
// operands are out: "a + b * c" becomes a b c eoMul eoPlus. Parsing stops at the first token that
// cannot continue the expression and leaves it current for the caller. Items are appended, so a
// new expression is expected.
void TScriptExpression::ParseTokens(THtScriptParser* AParser) {
  fParser = AParser;
  Tokenizer = AParser->Tokenizer.get();
  TScriptTokenizer& tk = *Tokenizer;
  Line = tk.Line;
  ScriptPos = tk.ScanPos();
  ScriptUnit = tk.ScriptUnit;
  AParser->MarkCodeLine(Line);
  fCompiled = false;

  // K is the type of the token before the current one, T. ttSpace stands for the start of the
  // expression, which makes a leading "-" a sign.
  TScriptTokenType K = ttSpace;
  // True from the push of a call until its first argument or closing bracket is met; it lets the
  // first argument be counted, as no comma announces it.
  bool A = false;
  // Once an operator, bracket or call has been pushed this stays true. While it is false, a comma
  // cannot belong to this expression.
  bool stackUsed = false;
  // Pops operators down to the nearest bracket item (or until the stack is empty).
  const auto popToBracket = [this] {
    while (!Stack.empty() && Stack.back().ItemType != xtBracket) PopToOutput();
  };
  // The pointer leads into Stack, so it must not be kept across a push.
  const auto innermostCall = [this]() -> TExItem* {
    return FuncStack.empty() ? nullptr : &Stack[static_cast<size_t>(FuncStack.back())];
  };
  // The call item goes below its opening bracket, so operators inside the brackets are popped
  // without touching it, and the closing bracket finds it directly underneath.
  const auto pushCall = [&](TFuncType Kind) {
    AddStack(xtFunction, ttSpace);
    Stack.back().Call = new TExCall;
    Stack.back().FuncType = Kind;
    // An index and not a pointer, because Stack may move its items when it grows.
    FuncStack.push_back(static_cast<Integer>(Stack.size()) - 1);
    stackUsed = true;
    A = true;
  };

  while (!tk.Empty) {
    // Brackets, calls and prefix operators open at once are bounded, so that a text of nothing but "(" or "not"
    // cannot grow the operator stack with its length.
    if (static_cast<Integer>(Stack.size()) > MaxExpressionNesting) {
      // In tolerant mode Error returns, so the loop has to be left explicitly.
      tk.Error(u"Nesting too deep");
      break;
    }
    // Not const: some cases replace T so that the next round sees another kind of previous token.
    TScriptTokenType T = tk.Token.TokenType;
    // Checks at the top of each round.
    // The entries of an inline case follow one another without a separator: an operand right after a complete
    // one ends a label or result there.
    const bool operandFollows =
        (InTokenSet(kOperandTokens, K) || K == ttCloseBr || K == ttCloseSquare) &&
        (T == ttVar || T == ttStr || T == ttNum || T == ttInt || T == ttFunc || T == ttBoolValue);
    // Must come before the checks below, which would report the same pair of tokens as an error.
    if (EndAtOperand && operandFollows) break;
    if (K == ttCloseBr && !InTokenSet(kAfterCloseBr, T)) tk.Error(u"; expected");
    // The word "index" is let through because it ends the list expression of a for-in loop.
    if (InTokenSet(kOperandTokens, K) &&
        (T == ttVar || T == ttStr || T == ttNum || T == ttInt || T == ttFunc || T == ttBoolValue) &&
        !SameText(tk.Token.Name, u"index"))
      tk.ErrorFmt(u"Operation expected but %s found", {TokenText(tk)});
    if (K == ttBool && T == ttBool) tk.Error(u"Expression expected");
    // Stops before the second of two adjacent operands. This is how "x index i" ends after x, and
    // how parsing ends after the error above when that returns.
    if ((InTokenSet(kOperandTokens, K) || K == ttVarType || K == ttTypePref || K == ttMethod) &&
        (InTokenSet(kOperandTokens, T) || T == ttVarType))
      break;
    // "for x in [1, 2] index i" and "for x in f(y) index i" stop before index too.
    if ((K == ttCloseBr || K == ttCloseSquare) && T == ttVar && SameText(tk.Token.Name, u"index")) break;
    if (K == ttMethod && T != ttBracket && T != ttSquare && !FuncStack.empty()) {
      // A member followed by neither "(" nor "[" is a call without arguments.
      PopToOutput();
      // Both stacks must shrink together, or FuncStack would point at a slot that no longer holds
      // this call.
      FuncStack.pop_back();
    }
    // Counts the first argument; each comma adds one more. "f()" stays at 0 because ")" is
    // excluded, and "f((x))" waits through the second "(" until x, where the count becomes 1.
    if (A && (K == ttBracket || K == ttSquare) && T != ttBracket && T != ttCloseBr && T != ttCloseSquare)
      if (TExItem* call = innermostCall()) call->ParamCount = 1;
    if (T != ttBracket && T != ttSquare) A = false;

    bool keepK = false;
    bool ends = false;
    bool advance = true;
    switch (T) {
      case ttReserved: {
        const TReservedType rt = tk.Token.ReservedType;
        if (rt == rtFunc || rt == rtProc || rt == rtIf || rt == rtCase) {
          // False means the nesting limit was reached, so the expression ends here.
          if (!ParseInlinePart(rt)) {
            ends = true;
            break;
          }
          stackUsed = true;
          if (rt == rtIf || rt == rtCase) {
            // The construct consumed its tokens; go on with the current one.
            K = ttReserved;
            advance = false;
            keepK = true;
          }
        } else if (rt == rtFor || rt == rtTry || rt == rtWhile || rt == rtRepeat) {
          tk.Error(u"; expected");
        } else {
          // Any other reserved word belongs to the statement around the expression and is left for
          // it.
          ends = true;
        }
        break;
      }
      case ttDelimiter:
      case ttAssign:
      case ttTypePref:
        ends = true;
        break;
      case ttParamdiv: {
        // With nothing ever pushed, the comma separates items of a list the caller is reading.
        if (!stackUsed) {
          ends = true;
          break;
        }
        // Completes the argument before the comma: in "f(a + b, c)" the plus goes out before c is
        // read.
        popToBracket();
        TExItem* call = innermostCall();
        if (!call) {
          ends = true;
          break;
        }
        // A method named "[" is an index access, which takes a single index, so "a[1, 2]" is
        // refused.
        if (call->FuncType == ftMethod && call->Call->MethodName == u"[")
          tk.Error(u"Multidimension arrays are not supported");
        else
          ++call->ParamCount;
        break;
      }
      case ttOperation:
      case ttRange:
      case ttBool:
      case ttBoolOp: {
        TExOperation op = OperationOf(tk.Token);
        if (op == eoNone) {
          tk.ErrorFmt(u"Unknown Operation %s", {tk.Token.Name});
          break;
        }
        // "x not in s" arrives as a prefix "not" followed by "in". The waiting "not" is replaced
        // by eoNotIn before the popping below, or it would be applied to the wrong operand.
        if (op == eoIn && K == ttBoolOp && !Stack.empty() && Stack.back().ItemType == xtOperation &&
            Stack.back().Operation == eoNot) {
          Stack.pop_back();
          op = eoNotIn;
        }
        // Nothing that could be a left operand precedes, so this is a sign. A plus adds no item,
        // and keeping K lets the next token be judged as if the plus were not there.
        if ((op == eoMinus || op == eoPlus) &&
            (K == ttSpace || K == ttParamdiv || K == ttBracket || K == ttSquare || InTokenSet(kOperatorTokens, K))) {
          if (op == eoPlus) {
            keepK = true;
            break;
          }
          op = eoUnarMinus;
        }
        // A prefix operator must not pop: in "a * -b" the "*" still lacks its right operand. Left
        // on the stack, both go out after b, the minus first.
        if (!IsPrefix(op)) {
          const Integer prio = OperationPriority[op];
          while (!Stack.empty()) {
            const TExItem& top = Stack.back();
            if (top.ItemType == xtOperation) {
              // Operators of equal priority are popped too, which makes them group from the left:
              // "a - b - c" becomes a b eoMinus c eoMinus.
              if (OperationPriority[top.Operation] < prio) break;
              PopToOutput();
            } else if (top.ItemType == xtFunction || top.ItemType == xtBracket) {
              break;
            } else {
              // Inline functions and inline if or case items also wait on Stack, so an infix
              // operator directly after one is refused. In brackets the item has already gone to
              // the output when the operator comes.
              tk.Error(u"Invalid item in expression stack");
              break;
            }
          }
        }
        PushOperation(op, false);
        stackUsed = true;
        break;
      }
      case ttVar: {
        const String& name = tk.Token.Name;
        // Names are tried in a fixed order: constants of this parser, constants of the global one,
        // script classes, functions if "@" precedes, then variables. An earlier match hides the
        // later ones.
        const Variant* c = AParser->Consts().Find(name);
        if (!c && AParser->ScriptGlobal() && AParser->ScriptGlobal() != AParser)
          c = AParser->ScriptGlobal()->Consts().Find(name);
        if (c) {
          AddConstant(*c);
          break;
        }
        if (TScriptClass* cls = AParser->FindScriptClass(name)) {
          AddOutput(xtClass);
          FItems.back().ScriptClass = cls;
          break;
        }
        // "@name" of a function is settled while parsing: the waiting eoAddress is replaced by a
        // reference to the function. For a variable the operator stays and is applied during
        // evaluation.
        if (!Stack.empty() && Stack.back().ItemType == xtOperation && Stack.back().Operation == eoAddress) {
          if (TScriptFunc* f = AParser->LookupFunction(name)) {
            Stack.pop_back();
            AddOutput(xtProcRef);
            FItems.back().SF = f;
            break;
          }
        }
        TExVariable* v = AParser->FindVariable(tk.Token.OriginalName, true);
        AddOutput(xtVar);
        FItems.back().Variable = v;
        break;
      }
      case ttStr:
        AddOutput(xtString);
        FItems.back().StringValue = new String(tk.Token.Name);
        break;
      case ttNum:
        AddOutput(xtFloat);
        FItems.back().FloatValue = tk.Token.AsNumber;
        break;
      case ttInt: {
        const Int64 v = tk.Token.AsInt64;
        // The two limits themselves already go to 64 bits, so an xtInteger made here lies between
        // -2147483646 and 2147483646.
        if (v >= 2147483647 || v <= -2147483647) {
          AddOutput(xtInt64);
          FItems.back().Int64Value = v;
        } else {
          AddOutput(xtInteger);
          FItems.back().IntValue = static_cast<Integer>(v);
        }
        break;
      }
      case ttBoolValue:
        AddOutput(xtBoolean);
        FItems.back().BoolValue = SameText(tk.Token.Name, u"true");
        break;
      case ttSquare:
        // After a variable or a closing bracket, "[" is an index: "a[1]" becomes a, 1 and a call
        // of "[" with one argument. Directly after a member name it only opens that member's
        // arguments. Elsewhere it starts an array: "[1, 2]" calls _createarray with two.
        if (K == ttVar || K == ttCloseBr || K == ttCloseSquare) {
          pushCall(ftMethod);
          Stack.back().Call->MethodName = tk.Token.OriginalName;
        } else if (K != ttTypePref && K != ttMethod) {
          pushCall(ftFunction);
          Stack.back().Call->Func = AParser->LookupFunction(u"_createarray");
          Stack.back().Call->MethodName = u"_createarray";
        }
        AddStack(xtBracket, ttSquare);
        stackUsed = true;
        break;
      case ttBracket:
        AddStack(xtBracket, ttBracket);
        stackUsed = true;
        break;
      case ttCloseBr:
      case ttCloseSquare: {
        popToBracket();
        // No bracket of this expression is open, so the closing one belongs to the caller.
        if (Stack.empty()) {
          ends = true;
          break;
        }
        const TScriptTokenType open = Stack.back().TokenType;
        if (T == ttCloseBr && open == ttSquare) tk.Error(u"] expected");
        if (T == ttCloseSquare && open == ttBracket) tk.Error(u") expected");
        Stack.pop_back();
        // Only a bracket lying directly on the innermost call closes its argument list. In "f((a)
        // + b)" the first ")" uncovers the outer bracket, so the call stays open.
        if (!Stack.empty() && Stack.back().ItemType == xtFunction && !FuncStack.empty() &&
            FuncStack.back() == static_cast<Integer>(Stack.size()) - 1) {
          const TExItem& call = Stack.back();
          const TScriptFunc* f = call.Call->Func;
          // A negative ParamCount in the function switches the check off, and a call without a
          // Func is not checked. Otherwise the count must lie between MinParamCount and
          // ParamCount.
          if (f && f->ParamCount >= 0 && (call.ParamCount < f->MinParamCount || call.ParamCount > f->ParamCount))
            tk.ErrorFmt(u"Parameter count mismatch for function %s. Expected %d found %d\r\n" + f->Declaration,
                        {f->Name(), IntToStr(f->ParamCount), IntToStr(call.ParamCount)});
          // The call goes out after its arguments, as postfix order requires.
          PopToOutput();
          FuncStack.pop_back();
        }
        break;
      }
      case ttFunc:
      case ttVarType: {
        // A type word is a type code, or a cast when "(" follows it directly.
        if (T == ttVarType && (tk.SP.p >= tk.SP.pend || *tk.SP.p != u'(')) {
          AddOutput(xtInteger);
          FItems.back().IntValue = TypeNameToVarType(tk.Token.Name);
          break;
        }
        // From here the type word counts as a function name, and the cast is a call of the
        // function with that name.
        T = ttFunc;
        pushCall(ftFunction);
        Stack.back().Call->Func = AParser->LookupFunction(tk.Token.Name);
        Stack.back().Call->MethodName = tk.Token.OriginalName;
        break;
      }
      case ttRef:
        if (FItems.empty()) {
          tk.Error(u"Item index out of range");
          break;
        }
        // The operand must be the last item of the output. A member without brackets was moved
        // there at the top of this round, so "a.b^" passes as well.
        if (FItems.back().ItemType != xtVar && FItems.back().ItemType != xtFunction) {
          tk.Error(u"Variable expected");
          break;
        }
        PushOperation(eoRef, true);
        break;
      case ttAddress:
        PushOperation(eoAddress, false);
        stackUsed = true;
        break;
      case ttMethod: {
        // Taken before ExpectToken moves on to the name, so that the item's range starts at the
        // dot.
        const Integer dotPos = tk.Token.StartPos;
        AParser->ExpectToken(TokenSet({ttVar, ttFunc}), u"Method name expected", true);
        const bool isCall = tk.Token.TokenType == ttFunc;
        pushCall(ftMethod);
        TExItem& m = Stack.back();
        m.Call->MethodName = tk.Token.OriginalName;
        m.ScriptPos.X = dotPos;
        // For "TFoo.Bar" the class moves into the call, which then takes no object. Its own item
        // is blanked in place, and ComputeMaxDepth counts no slot for it.
        if (!FItems.empty() && FItems.back().ItemType == xtClass) {
          m.Call->ScriptClass = FItems.back().ScriptClass;
          FItems.back().ItemType = xtNone;
        }
        // As ttBracket, the call waits for its argument list. As ttMethod, the next round sends it
        // to the output unless a bracket follows.
        T = isCall ? ttBracket : ttMethod;
        break;
      }
      default:
        // White space, comments and generic markers.
        break;
    }
    if (ends) break;
    // K has to be set before the tokenizer advances, from the possibly replaced T.
    if (!keepK) K = T;
    if (advance) tk.NextNonSpace();
  }
  // Every operator left goes to the output; a bracket among them was never closed.
  while (!Stack.empty()) {
    if (Stack.back().ItemType == xtBracket) {
      tk.Error(u") expected");
      Stack.pop_back();
      continue;
    }
    PopToOutput();
  }
  // The indexes refer to Stack, which is empty now.
  FuncStack.clear();
  // When a token stopped the parse, the end is the character before it: with ";" at 10 it is 9.
  ScriptEnd = tk.Empty ? tk.Token.EndPos : tk.Token.StartPos - 1;
  ComputeMaxDepth();
}

// Walks the items and counts slots without evaluating. For a b c eoMul eoPlus the depth runs 1, 2,
// 3, 2, 1, so the most is 3 and fMaxDepth is 4.
void TScriptExpression::ComputeMaxDepth() {
  // The most slots one evaluation needs above its base, so that Calc can make room before it starts; and whether
  // every item finds the operands it takes (a text parsed in tolerant mode may leave an operator without them).
  Integer depth = 0, most = 1;
  fMalformed = false;
  for (const TExItem& it : FItems) {
    Integer takes = 0, gives = 1;
    switch (it.ItemType) {
      case xtOperation:
        // Relies on the order of the enum: operations before eoNot take two operands, eoNot and
        // those after it take one. A new operation must be placed accordingly.
        takes = it.Operation < eoNot ? 2 : 1;
        break;
      case xtFunction:
        // A member also takes its object, unless it is a class's.
        takes = it.ParamCount + (it.FuncType != ftFunction && !it.Call->ScriptClass ? 1 : 0);
        break;
      case xtNone:
      case xtBracket:
        gives = 0;
        break;
      default:
        break;
    }
    // "a *" leaves one value where two are taken, which marks the expression malformed. The depth
    // is then held at zero so that the count can go on.
    if (depth < takes) fMalformed = true;
    depth = std::max(depth - takes, 0) + gives;
    most = std::max(most, depth);
  }
  fMaxDepth = most + 1;
}

bool TScriptExpression::ParseInlinePart(TReservedType Word) {
  THtScriptParser* P = fParser;
  // Saved now because parsing the construct moves the tokenizer past its first word.
  const TScriptPoint at{Tokenizer->Token.StartPos, Tokenizer->Token.EndPos};
  if (!P->EnterNesting()) return false;
  // Leaves the nesting level on every way out, exceptions included. It is created only after
  // EnterNesting succeeded, so a refused entry is not undone.
  struct TLeave {
    THtScriptParser* P;
    ~TLeave() { P->LeaveNesting(); }
  } leave{P};
  TExItem it;
  it.ScriptPos = at;
  if (Word == rtFunc || Word == rtProc) {
    it.ItemType = xtProcRef;
    it.SF = P->ParseFunction(false, true);
    it.IsAnonymous = true;
  } else {
    std::unique_ptr<TScriptStatement> st;
    if (Word == rtIf)
      st = std::make_unique<TTernaryStatement>(stIf, P, nullptr);
    else
      st = std::make_unique<TExCaseStatement>(stCase, P, nullptr);
    st->Parse();
    it.ItemType = xtStatement;
    // Until Parse has succeeded the unique_ptr owns the statement and frees it if an exception is
    // thrown; from here the item does, through FreeItemsOf.
    it.Statement = st.release();
  }
  Stack.push_back(std::move(it));
  fEverAdded = true;
  return true;
}

// ---- String literals for code insight ----------------------------------------------------------------------------

String TScriptExpression::GetStringAt(Integer& AScriptPos) {
  // Returns the joined text of the literals around a source position and replaces AScriptPos with
  // the place inside that text, or with 0 if the position is not in a literal. If no item covers
  // the position, the result is empty and AScriptPos keeps its value.
  const Integer n = ItemsCount();
  Integer at = -1;
  for (Integer i = 0; i < n; ++i) {
    const TScriptPoint p = FItems[static_cast<size_t>(i)].ScriptPos;
    if (p.X <= AScriptPos && AScriptPos <= p.Y) {
      at = i;
      break;
    }
  }
  if (at < 0) return String();
  const auto kind = [this](Integer i) { return FItems[static_cast<size_t>(i)].ItemType; };
  const auto isPlus = [this](Integer i) {
    return FItems[static_cast<size_t>(i)].ItemType == xtOperation && FItems[static_cast<size_t>(i)].Operation == eoPlus;
  };
  // In postfix order 'a' + 'b' + 'c' is stored as 'a' 'b' eoPlus 'c' eoPlus, so the search has to
  // step over operators lying between and after the strings.
  Integer first = at, last = at;
  while (last + 1 < n && (kind(last + 1) == xtString || kind(last + 1) == xtOperation)) ++last;
  while (first > 0 && (kind(first - 1) == xtString || isPlus(first - 1))) --first;
  while (last + 1 < n && (kind(last + 1) == xtString || isPlus(last + 1))) ++last;
  // Drops an operator left at either end of the range, as only its strings are joined.
  if (kind(first) == xtOperation && first < last) ++first;
  if (kind(last) == xtOperation && last > first) --last;
  String result;
  Integer offset = 0;
  bool inLiteral = false;
  for (Integer i = first; i <= last; ++i) {
    const TExItem& it = FItems[static_cast<size_t>(i)];
    if (it.ItemType != xtString) continue;
    const String text = it.StringValue ? *it.StringValue : String();
    if (i == at) {
      // ScriptPos.X is the opening quote, so the first character gets 1. With three characters
      // joined before this literal, its first character gets 4.
      offset = static_cast<Integer>(result.size()) + AScriptPos - it.ScriptPos.X;
      inLiteral = true;
    }
    result += text;
  }
  AScriptPos = inLiteral ? offset : 0;
  return result;
}

TScriptPoint TScriptExpression::StringPostoScriptPos(TScriptPoint P, Integer FirstItemIndex) {
  // The source offset of character n of a literal: 1 for the quote, then one per character and one more for each
  // apostrophe (written twice).
  const auto sourceOffset = [](const String& s, Integer n) {
    // For the text it's, character 4 gives 1 + 1 + 1 + 2 = 5, which is where the s stands after
    // the opening quote of 'it''s'.
    Integer off = 1;
    for (Integer k = 0; k < n - 1 && k < static_cast<Integer>(s.size()); ++k) off += s[static_cast<size_t>(k)] == u'\'' ? 2 : 1;
    return off;
  };
  TScriptPoint r;
  bool foundX = false, foundY = false;
  Integer sum = 0;
  for (Integer i = FirstItemIndex; i >= 0 && i < ItemsCount(); ++i) {
    const TExItem& it = FItems[static_cast<size_t>(i)];
    if (it.ItemType != xtString) continue;
    const String s = it.StringValue ? *it.StringValue : String();
    const Integer len = static_cast<Integer>(s.size());
    // Each end is looked up separately, so a range may start in one literal and end in another.
    // With 'abc' and 'de', position 4 is past the first three characters and becomes character 1
    // of the second.
    if (!foundX && sum < P.X && P.X - sum <= len) {
      r.X = it.ScriptPos.X + sourceOffset(s, P.X - sum);
      foundX = true;
    }
    if (!foundY && sum < P.Y && P.Y - sum <= len) {
      r.Y = it.ScriptPos.X + sourceOffset(s, P.Y - sum);
      foundY = true;
    }
    Integer apostrophes = 0;
    for (Char c : s) apostrophes += c == u'\'';
    sum += len - apostrophes;
  }
  if (!foundX) {
    if (FirstItemIndex >= 0 && FirstItemIndex < ItemsCount()) {
      const TScriptPoint p = FItems[static_cast<size_t>(FirstItemIndex)].ScriptPos;
      return p;
    }
    return TScriptPoint{};
  }
  return r;
}

// ---- The driver's text of the items -------------------------------------------------------------------------------

namespace {
String LiteralText(const TExItem& it) {
  switch (it.ItemType) {
    case xtString: {
      // A string item without a value stands for a null constant and must not look like the empty
      // string, which is written as two quotes.
      if (!it.StringValue) return u"Null";
      String s = u"'";
      for (Char c : *it.StringValue) {
        // Apostrophes are doubled, as in script source.
        if (c == u'\'') s += u'\'';
        s += c;
      }
      return s + u"'";
    }
    case xtInteger:
      return IntToStr(it.IntValue);
    case xtInt64:
      return IntToStr(it.Int64Value);
    case xtFloat:
      return FloatToJSText(it.FloatValue);
    case xtBoolean:
      return it.BoolValue ? u"True" : u"False";
    default:
      return String();
  }
}
}  // namespace

// Writes the items in evaluation order, separated by spaces. A call shows its argument count and a
// member starts with a dot, so "a.b" gives "a .b/0"; a blanked class item shows as "_".
String PostfixText(const TScriptExpression& E) {
  String out;
  for (const TExItem& it : E.Items()) {
    if (!out.empty()) out += u' ';
    switch (it.ItemType) {
      case xtNone:
      case xtBracket:
        out += u"_";
        break;
      case xtOperation:
        out += EnumName(it.Operation);
        break;
      case xtVar:
        out += it.Variable ? it.Variable->Name : String(u"?");
        break;
      case xtClass:
        out += it.ScriptClass ? it.ScriptClass->Declaration : String(u"?");
        break;
      case xtFunction: {
        // A call without a Func is known only by the name written in the script.
        const String name = it.Call->Func ? it.Call->Func->Name() : it.Call->MethodName;
        if (it.FuncType != ftFunction) out += u'.';
        out += name + u"/" + IntToStr(it.ParamCount);
        break;
      }
      case xtProcRef:
        out += u"@" + (it.SF ? it.SF->Name() : String());
        break;
      case xtStatement:
        out += u"<statement>";
        break;
      default:
        out += LiteralText(it);
        break;
    }
  }
  return out;
}

}  // namespace ht
