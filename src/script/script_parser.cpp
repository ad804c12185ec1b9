// The top of the script grammar: program and module headers, uses clauses, const and var sections, routine
// declarations, and the dispatch from the first word of a statement to the statement classes.
#include <cmath>

#include "platform/rtl/case_mapping.h"
#include "platform/rtl/strings.h"
#include "script/script_compiled.h"
#include "script/script_debugger.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_tables.h"
#include "script/script_tokenizer.h"
#include "script/script_unit.h"

namespace ht {

namespace {
// Turns a token stream into constants, variables, routines and the statement tree of the main
// script. Parse reads the header, then the declaration sections, then the statements; a uses
// clause re-enters Parse with a temporary tokenizer, so a unit's declarations land in the same
// parser. The methods share one Tokenizer, whose current token is the only position they pass to
// each other, so what a method leaves current matters to its caller. Units, statements and
// anonymous routines count against one nesting limit, which keeps recursion on deeply nested
// source bounded.
constexpr Integer kMaxNesting = 256;

bool IsWordOf(const TScriptTokenizer& tk, TReservedType rt) {
  return !tk.Empty && tk.Token.TokenType == ttReserved && tk.Token.ReservedType == rt;
}
bool IsKind(const TScriptTokenizer& tk, TScriptTokenType t) { return !tk.Empty && tk.Token.TokenType == t; }
bool IsStringCode(Word code) { return code == varString || code == varOleStr || code == varUString; }
}  // namespace

// A true result must be paired with LeaveNesting. On false the counter was not raised, so the
// caller has to return without leaving. With the limit of 256, the 256th open level is accepted
// and the next one is refused.
bool THtScriptParser::EnterNesting() {
  if (fNesting >= kMaxNesting) {
    Tokenizer->Error(u"Nesting too deep");
    return false;
  }
  ++fNesting;
  return true;
}

void THtScriptParser::Parse() {
  // The mutex has to be recursive because UseUnit calls Parse again on the same thread while this
  // lock is held.
  std::lock_guard<std::recursive_mutex> lock(fLock);
  if (!fScriptGlobal) fScriptGlobal = GetHtScriptGlobal();
  TScriptTokenizer& tk = *Tokenizer;
  if (!tk.NextNonSpace()) return;
  ParseHeader();
  // Declarations.
  while (!tk.Empty) {
    if (IsWordOf(tk, rtConst)) {
      ParseConstSection();
    } else if (IsWordOf(tk, rtVar)) {
      ParseVarSection();
    } else if (IsWordOf(tk, rtFunc) || IsWordOf(tk, rtProc)) {
      ParseFunction(true, false);
    } else if (IsWordOf(tk, rtImplementation)) {
      // From here on ParseFunction completes routines the interface declared instead of reporting
      // them as duplicates.
      tk.ParseBlock = tpbImplementation;
      tk.NextNonSpace();
    } else if (IsWordOf(tk, rtInitialization)) {
      tk.ParseBlock = tpbInitialization;
      tk.NextNonSpace();
      // What follows the word is statements, so the declaration loop ends and the tree below
      // starts at the next token.
      break;
    } else {
      break;
    }
  }
  // Still being in the interface here means the loop stopped at something that is neither a
  // declaration nor the word that opens the implementation.
  if (tk.ParseBlock == tpbInterface) tk.ErrorFmt(u"Unexpected token %s", {tk.Token.Name});
  // A used unit adds just its declarations. Building a tree for it would replace the Tree of the
  // script that uses it.
  if (!tk.IsTemp) {
    auto tree = std::make_unique<TScriptStatementSequence>(this, nullptr);
    tree->Parse();
    // A compiled form belongs to the tree it was made from, so it is dropped when a new tree takes
    // over.
    fCompiledTree.reset();
    Tree = std::move(tree);
    // The sequence stops on its closing token, so one more token after it means trailing text,
    // which earns a warning and does not fail the parse.
    if (!tk.Empty && tk.NextNonSpace())
      MainUnit->AddWarning(u"Text after final end - ignored", tk.Token.Line, tk.Token.StartPos, tk.Token.EndPos,
                           swtWarning);
  }
  // A nested Parse of a unit gets here too: a script that uses two non-empty units reports three
  // times.
  if (THtScriptDebugger* d = Debugger()) d->OnCreate(this);
}

void THtScriptParser::ParseHeader() {
  TScriptTokenizer& tk = *Tokenizer;
  // Without a leading program or unit word no token is consumed, and the same token starts the
  // declarations. A uses clause is therefore read just after a header.
  if (!IsWordOf(tk, rtProgram) && !IsWordOf(tk, rtUnit)) return;
  const bool isProgram = IsWordOf(tk, rtProgram);
  tk.NextNonSpace();
  if (!tk.IsTemp && isProgram) {
    FProgramName = tk.Token.Name;
    MainUnit->SetScriptUnitName(tk.Token.Name);
  }
  // The first step goes from the name to its semicolon, the second past it: in "program Demo;
  // uses" the current token is now uses.
  tk.NextNonSpace();
  tk.NextNonSpace();
  if (IsWordOf(tk, rtInterface)) {
    tk.NextNonSpace();
    tk.ParseBlock = tpbInterface;
  }
  if (IsWordOf(tk, rtUses)) {
    while (tk.NextNonSpace() && tk.Token.TokenType != ttDelimiter)
      if (tk.Token.TokenType == ttVar) UseUnit(tk.Token.Name);
    tk.NextNonSpace();
  }
}

// Loads a unit's text if needed and parses its declarations into this parser. The script's own
// name and units already processed are skipped, so a unit named in several uses clauses is parsed
// once.
void THtScriptParser::UseUnit(const String& AUnitName) {
  if (AnsiSameText(AUnitName, MainUnit->ScriptUnitName())) return;
  THtScriptUnit* unit = UnitbyName(AUnitName);
  if (unit && unit->Processed) return;
  if (!unit || unit->UnitText().empty()) {
    String text;
    bool got = fOnGetUnit && fOnGetUnit(this, AUnitName, text);
    // The shared global parser's handler is the fallback. It is still given this parser as the
    // sender, since this is the one that wants the unit.
    if (!got && fScriptGlobal && fScriptGlobal != this && fScriptGlobal->fOnGetUnit)
      got = fScriptGlobal->fOnGetUnit(this, AUnitName, text);
    if (!got) {
      Tokenizer->ErrorFmt(u"Unit %s not found", {AUnitName});
      return;
    }
    if (!unit) unit = GetOrCreateUnit(AUnitName);
    unit->SetUnitText(std::move(text));
  }
  // Marked before its parse, so that a cycle of uses ends here.
  unit->Processed = true;
  if (!EnterNesting()) return;
  struct TLeave {
    THtScriptParser* P;
    // Gives the level back on every way out, including an exception from the nested parse.
    ~TLeave() { P->LeaveNesting(); }
  } leave{this};
  // The tokenizer borrows the unit's text instead of copying it, so that text must stay unchanged
  // until the nested Parse is done.
  auto temp = std::make_unique<TScriptTokenizer>(unit->UnitText(), TScriptTokenizer::TBorrowed{});
  // Must be set before Parse, which reads it to decide on the program name and the tree.
  temp->IsTemp = true;
  temp->ScriptUnit = unit;
  TTokenizerSwap swap(this, std::move(temp));
  Parse();
}

// Returns the type code for the name at the current token and stops on the last token of the type,
// so the caller steps past it. AClass is set for a known class and is null otherwise; an unknown
// class still gives varObject, with a warning if Tolerant is set.
Word THtScriptParser::ReadTypeName(TScriptClass*& AClass, bool Tolerant) {
  TScriptTokenizer& tk = *Tokenizer;
  AClass = nullptr;
  Word code = TypeNameToVarType(tk.Token.Name);
  if (code == varObject) {
    AClass = FindScriptClass(tk.Token.Name);
    if (!AClass && Tolerant && tk.ScriptUnit)
      tk.ScriptUnit->AddWarning(ScriptFormat(u"Class %s not found", {tk.Token.OriginalName}), tk.Token.Line,
                                tk.Token.StartPos, tk.Token.EndPos, swtWarning);
  } else if (code == varArray) {
    tk.NextNonSpace();
    if (!IsWordOf(tk, rtOf)) {
      tk.Error(u"of expected");
      return code;
    }
    tk.NextNonSpace();
    // The mask keeps just the element's base type, which is merged with the array flag: "array of
    // Integer" gives varArray combined with varInteger.
    code = static_cast<Word>(code | (TypeNameToVarType(tk.Token.Name) & varTypeMask));
  }
  return code;
}

// Reads entries until a token that is not a name, which stays current for the caller. "Max = 5;"
// registers a constant, while "Max: Integer = 5;" creates a variable with a starting value, which
// is why that form is checked against Vars.
void THtScriptParser::ParseConstSection() {
  TScriptTokenizer& tk = *Tokenizer;
  bool first = true;
  while (tk.NextNonSpace()) {
    if (tk.Token.TokenType != ttVar) {
      // An error only if no entry came before; after the first one, the same token simply ends the
      // section.
      if (first) tk.Error(u"const name expected");
      break;
    }
    first = false;
    const String name = tk.Token.Name;
    ExpectToken(TokenSet({ttBool, ttTypePref}), u"= or : expected", true);
    if (tk.Token.TokenType == ttBool) {
      tk.NextNonSpace();
      RegisterConst(name, ReadConstValue(tk.Token));
    } else {
      if (Vars->GetVariable(name)) tk.ErrorFmt(u"Variable %s already declared", {name});
      tk.NextNonSpace();
      TExVariable* v = Vars->AddVariable(name);
      v->fDataType = TypeNameToVarType(tk.Token.Name);
      ExpectToken(TokenSet({ttBool}), u"= expected", true);
      tk.NextNonSpace();
      v->SetValue(ReadConstValue(tk.Token));
    }
    ExpectToken(TokenSet({ttDelimiter}), u"; expected", true);
  }
}

void THtScriptParser::ParseVarSection() {
  TScriptTokenizer& tk = *Tokenizer;
  // Index of the first variable that still waits for its type. In "a, b: Integer; c: Double" on an
  // empty list, the first type goes to 0 and 1, mark moves to 2, and the second type goes to 2.
  Integer mark = Vars->Count();
  while (tk.NextNonSpace()) {
    const TScriptTokenType t = tk.Token.TokenType;
    if (t == ttParamdiv) {
      if (Vars->Count() == mark) tk.Error(u"Variable expected");
    } else if (t == ttVar) {
      if (Vars->GetVariable(tk.Token.Name))
        tk.ErrorFmt(u"Variable %s already declared", {tk.Token.Name});
      else
        Vars->AddVariable(tk.Token.OriginalName);
    } else if (t == ttTypePref) {
      if (Vars->Count() == mark) tk.Error(u"Variable name expected");
      tk.NextNonSpace();
      TScriptClass* cls = nullptr;
      const Word code = ReadTypeName(cls, TolerantMode);
      for (Integer i = mark; i < Vars->Count(); ++i) {
        TExVariable* v = Vars->GetVar(i);
        v->fDataType = code;
        v->fDataClass = cls;
        if (IsStringCode(code)) v->FValue.SetString(u"");
      }
      tk.NextNonSpace();
      // The token type alone does not prove an equals sign, so the text is compared as well.
      if (IsKind(tk, ttBool) && tk.Token.Name == u"=") {
        tk.NextNonSpace();
        const Variant value = ReadConstValue(tk.Token);
        // The value goes to the whole group: "a, b: Integer = 5" sets both to 5.
        for (Integer i = mark; i < Vars->Count(); ++i) Vars->GetVar(i)->SetValue(value);
        tk.NextNonSpace();
      }
      mark = Vars->Count();
      if (!IsKind(tk, ttDelimiter)) tk.Error(u"; expected");
    } else {
      break;
    }
  }
}

// Reads a routine's var section like the global one, but puts starting values in LocalVarsValues,
// whose index matches that of LocalVars. It stops on the first token that fits no declaration,
// normally the word that opens the body.
void THtScriptParser::ParseLocalVars(TScriptFunc* F) {
  TScriptTokenizer& tk = *Tokenizer;
  TExVariables& locals = *F->LocalVars;
  // Parameters and result are already in the list, so starting at its end keeps their types from
  // being overwritten: with two parameters and a result, mark is 3.
  Integer mark = locals.Count();
  while (tk.NextNonSpace()) {
    const TScriptTokenType t = tk.Token.TokenType;
    if (t == ttParamdiv) continue;
    if (t == ttVar) {
      locals.AddLocalVariable(tk.Token.OriginalName, 0);
      continue;
    }
    if (t != ttTypePref) break;
    tk.NextNonSpace();
    TScriptClass* cls = nullptr;
    const Word code = ReadTypeName(cls, TolerantMode);
    for (Integer i = mark; i < locals.Count(); ++i) {
      TExVariable* v = locals.GetVar(i);
      v->fDataType = code;
      v->fDataClass = cls;
      if (IsStringCode(code)) v->FValue.SetString(u"");
    }
    // The new names have no value slots yet, so the list must grow before the loop below writes to
    // it.
    F->LocalVarsValues.resize(static_cast<size_t>(locals.Count()));
    tk.NextNonSpace();
    if (IsKind(tk, ttBool) && tk.Token.Name == u"=") {
      tk.NextNonSpace();
      const Variant value = ReadConstValue(tk.Token);
      for (Integer i = mark; i < locals.Count(); ++i) F->LocalVarsValues[static_cast<size_t>(i)] = value;
      tk.NextNonSpace();
    }
    mark = locals.Count();
    if (!IsKind(tk, ttDelimiter)) tk.Error(u"; expected");
  }
  // Covers names that were added without a type after them, so both lists end with the same
  // length.
  F->LocalVarsValues.resize(static_cast<size_t>(locals.Count()));
}

// Parses a routine from its keyword through header and body. A global routine belongs to ProcList;
// for an anonymous or non-global one the caller takes ownership of the returned pointer. The
// routine may come back without a body, as for an interface header, an external routine or source
// that ends early.
TScriptFunc* THtScriptParser::ParseFunction(bool IsGlobal, bool Anonymous) {
  TScriptTokenizer& tk = *Tokenizer;
  const Integer headerStart = tk.Token.StartPos;
  const bool inImplementation = tk.ParseBlock == tpbImplementation;
  const bool inInterface = tk.ParseBlock == tpbInterface;
  String description;
  // A comment directly before the keyword becomes the description; the assignment below keeps one
  // that is already set.
  if (!Anonymous && tk.LastToken.TokenType == ttComment) description = tk.LastToken.Name;
  // A routine made here and kept by nobody yet is freed when the parse fails.
  std::unique_ptr<TScriptFunc> made;
  TScriptFunc* F = nullptr;
  const Integer nameLine = tk.Token.Line;
  if (!Anonymous) {
    ExpectToken(TokenSet({ttReserved, ttVar, ttFunc, ttVarType}), u"Function name expected", true);
    const String name = tk.Token.OriginalName;
    tk.NextNonSpace();
    if (IsGlobal && !inImplementation &&
        (ProcList->FindProc(name) || (fScriptGlobal && fScriptGlobal != this && fScriptGlobal->ProcList->FindProc(name))))
      tk.ErrorFmt(u"Duplicate function declaration: %s ", {name});
    // A body in the implementation fills in the object its interface header created. Without such
    // a header a new routine is made, and it does not become public.
    if (inImplementation) F = ProcList->FindProc(name);
    if (!F) {
      made = std::make_unique<TScriptFunc>(false);
      made->SetName(name);
    }
  } else {
    tk.NextNonSpace();
    made = std::make_unique<TScriptFunc>(false);
  }
  if (made) {
    made->Owner = this;
    made->ScriptUnit = tk.ScriptUnit;
    made->DeclarationLine = nameLine;
    F = made.get();
    // Added before the body is parsed, so the routine can already be found by name while its own
    // body is read. After the release, made is empty and the later release does nothing.
    if (IsGlobal) ProcList->AddProc(made.release());
  }
  if (F->Description.empty()) F->Description = description;
  F->ImplementationLine = nameLine;
  if (inInterface) F->IsPublic = true;
  if (!Anonymous && !IsKind(tk, ttDelimiter) && !IsKind(tk, ttBracket) && !IsKind(tk, ttTypePref))
    tk.ErrorFmt(u"; expected but %s found", {tk.Token.OriginalName});
  // Used for the normal returns: it gives up ownership so that F outlives this call. An exception
  // skips it, and made then frees a routine it still holds.
  const auto result = [&]() -> TScriptFunc* {
    made.release();
    return F;
  };

  // Parameters.
  if (IsKind(tk, ttBracket)) {
    ExpectToken(TokenSet({ttReserved, ttVar, ttCloseBr}), u") expected", true);
    // The interface header already filled Params, so a repeated list is skipped unread. Reading it
    // again would append the same parameters a second time.
    if (inImplementation && F->ParamCount > 0) {
      while (!tk.Empty && tk.Token.TokenType != ttCloseBr) tk.NextNonSpace();
    } else {
      while (!tk.Empty && tk.Token.TokenType != ttCloseBr) {
        // Remembered to detect a round that consumed nothing.
        const auto before = tk.SavePos();
        // a. The names of a group.
        while (!tk.Empty && !IsKind(tk, ttDelimiter) && !IsKind(tk, ttCloseBr) && !IsKind(tk, ttTypePref)) {
          CheckToken(TokenSet({ttReserved, ttVar}), u"Parameter name expected");
          if (F->ParamCount >= MaxScriptParams) {
            tk.Error(u"Too many parameters");
            tk.NextNonSpace();
            continue;
          }
          bool byRef = false;
          if (IsKind(tk, ttReserved)) {
            // Another reserved word before the name is accepted too, but var alone makes the
            // parameter by-reference.
            byRef = tk.Token.ReservedType == rtVar;
            ExpectToken(TokenSet({ttVar}), u"Parameter name expected", true);
          }
          TFuncParam& p = F->Params[F->ParamCount++];
          // Zero marks a parameter whose type has not been read; the loop that assigns types
          // relies on it.
          p.ParamType = 0;
          p.Name = tk.Token.OriginalName;
          p.VarFlag = byRef;
          ExpectToken(TokenSet({ttDelimiter, ttParamdiv, ttVar, ttCloseBr, ttTypePref}), u"',' expected", true);
          if (IsKind(tk, ttParamdiv)) tk.NextNonSpace();
        }
        // b. Their type.
        if (IsKind(tk, ttTypePref)) {
          ExpectToken(TokenSet({ttVar, ttVarType}), u"Type name expected", true);
          TScriptClass* cls = nullptr;
          const Word code = ReadTypeName(cls, false);
          // Walks back from the newest parameter to the first that has a type. In "a, b: Integer;
          // c: Double" the second type reaches c and stops at b.
          for (Integer i = F->ParamCount - 1; i >= 0 && F->Params[i].ParamType == 0; --i) {
            F->Params[i].ParamType = code;
            F->Params[i].ParamClass = cls;
          }
          ExpectToken(TokenSet({ttDelimiter, ttBool, ttCloseBr}), u") expected", true);
        }
        // c. A default for the group's last parameter.
        if (IsKind(tk, ttBool)) {
          ExpectToken(TokenSet({ttVar, ttStr, ttNum, ttInt, ttBoolValue}), u"Default value expected", true);
          if (F->ParamCount > 0) F->Params[F->ParamCount - 1].DefaultValue = ReadConstValue(tk.Token);
          ExpectToken(TokenSet({ttDelimiter, ttCloseBr}), u"; or ) expected", true);
        } else {
          // A group without a default makes everything up to it required. For "A: Integer; B:
          // Integer = 5" this is set to 1 after A and left alone after B, while ParamCount is 2.
          F->MinParamCount = F->ParamCount;
        }
        // d. The next group.
        if (IsKind(tk, ttDelimiter) && !tk.NextNonSpace()) return result();
        // Forces a step when malformed source left the position unchanged, or the loop would never
        // end.
        if (!tk.Empty && tk.SavePos() == before) tk.NextNonSpace();
      }
    }
    if (Anonymous) {
      tk.NextNonSpace();
    } else if (!ExpectToken(TokenSet({ttDelimiter, ttTypePref}), u"; or : expected", false)) {
      return result();
    }
  }
  // Result type.
  if (IsKind(tk, ttTypePref)) {
    ExpectToken(TokenSet({ttVar, ttVarType}), u"Function result type expected", true);
    // A ResultType other than zero is what marks a routine as having a result.
    F->ResultType = ReadTypeName(F->ResultClass, false);
    if (!tk.NextNonSpace()) return result();
    if (!Anonymous && !IsKind(tk, ttDelimiter)) tk.ErrorFmt(u"; expected but %s found", {tk.Token.OriginalName});
  }
  if (IsKind(tk, ttDelimiter) && !tk.NextNonSpace()) return result();
  if (tk.Empty) return result();
  // An interface section declares headers only.
  if (inInterface && !IsWordOf(tk, rtExternal)) return result();
  CheckToken(TokenSet({ttReserved}), u"begin or external expected");
  if (IsWordOf(tk, rtExternal)) {
    F->IsExternal = true;
    ExpectToken(TokenSet({ttStr}), u"DLL name expected", true);
    F->DllName = tk.Token.Name;
    ExpectToken(TokenSet({ttDelimiter, ttVar}), u"; expected", true);
    if (IsKind(tk, ttVar)) {
      if (tk.Token.Name != u"name") tk.Error(u"'name' expected");
      ExpectToken(TokenSet({ttStr}), u"DLL function name expected", true);
      // Scripts call it by the header's name; the library exports it under this one.
      F->SetName(tk.Token.Name);
      ExpectToken(TokenSet({ttDelimiter}), u"; expected", true);
      tk.NextNonSpace();
    }
    return result();
  }
  // The body.
  const StringView text = tk.SourceText();
  const Integer wordStart = tk.Token.StartPos;
  // Token positions count from 1. In "procedure P; begin" the header starts at 1 and begin at 14,
  // so 12 characters are copied, "procedure P;", without the blank before begin.
  if (wordStart - 1 > headerStart && static_cast<size_t>(wordStart - 2) <= text.size())
    F->Declaration = String(text.substr(static_cast<size_t>(headerStart - 1), static_cast<size_t>(wordStart - 1 - headerStart)));
  F->LocalVars = std::make_unique<TExVariables>(this);
  // Parameter i must become local i, so parameters go in first, then result, then the var section.
  for (Integer i = 0; i < F->ParamCount; ++i) {
    TExVariable* v = F->LocalVars->AddLocalVariable(F->Params[i].Name, F->Params[i].ParamType);
    v->fDataClass = F->Params[i].ParamClass;
  }
  if (F->ResultType != 0) F->LocalVars->AddLocalVariable(u"result", F->ResultType)->fDataClass = F->ResultClass;
  F->LocalVarsValues.resize(static_cast<size_t>(F->LocalVars->Count()));
  if (IsWordOf(tk, rtVar)) ParseLocalVars(F);
  // An anonymous routine sits inside an expression and can contain others, so it takes a nesting
  // level of its own.
  if (Anonymous && !EnterNesting()) return result();
  struct TBody {
    THtScriptParser* P;
    TScriptFunc* Saved;
    bool Nested;
    // Restores the enclosing routine even when the body throws; otherwise the code after an
    // anonymous routine would be parsed as part of it.
    ~TBody() {
      P->LocalFunc = Saved;
      if (Nested) P->LeaveNesting();
    }
  } body{this, LocalFunc, Anonymous};
  LocalFunc = F;
  tk.NextNonSpace();
  auto sequence = std::make_unique<TScriptStatementSequence>(this, nullptr);
  sequence->Parse();
  F->fBody = std::move(sequence);
  // A named routine also consumes "end;". An anonymous one stays on end, leaving the rest of the
  // statement to its caller.
  if (!IsWordOf(tk, rtEnd))
    tk.ErrorToken(u"end expected but '%s' found");
  else if (!Anonymous) {
    ExpectToken(TokenSet({ttDelimiter}), u"; expected", true);
    tk.NextNonSpace();
  }
  FLocalProcList.push_back(F);
  return result();
}

// Picks the statement class from the first token and lets it parse itself. A null result is not
// always an error: it also stands for an empty statement, the end of a block, a const section or
// the end of the source. On the paths that report an error here, a token is consumed so that the
// caller's loop moves on.
std::unique_ptr<TScriptStatement> THtScriptParser::ParseStatement(TScriptStatement* Parent) {
  TScriptTokenizer& tk = *Tokenizer;
  if (tk.Empty) return nullptr;
  if (!EnterNesting()) {
    tk.NextNonSpace();
    return nullptr;
  }
  struct TLeave {
    THtScriptParser* P;
    ~TLeave() { P->LeaveNesting(); }
  } leave{this};
  const TScriptToken& t = tk.Token;
  std::unique_ptr<TScriptStatement> st;
  if (t.TokenType == ttReserved) {
    switch (t.ReservedType) {
      case rtBegin: {
        tk.NextNonSpace();
        auto sequence = std::make_unique<TScriptStatementSequence>(this, Parent);
        sequence->Parse();
        if (!IsWordOf(tk, rtEnd))
          tk.ErrorToken(u"end expected but '%s' found");
        else
          tk.NextNonSpace();
        // The block has already consumed its end, so it returns here and bypasses the shared Parse
        // call below.
        return sequence;
      }
      case rtBreak:
      case rtContinue:
      case rtExit:
        st = std::make_unique<TFlowControlStatement>(stSequence, this, Parent);
        break;
      case rtCase:
        st = std::make_unique<TCaseStatement>(stCase, this, Parent);
        break;
      case rtConst:
        // Takes effect during parsing and leaves nothing to execute. The entries go into the same
        // tables as those of a global const section.
        ParseConstSection();
        return nullptr;
      case rtEnd:
        // Not consumed, because the enclosing block checks for it.
        return nullptr;
      case rtFor:
      case rtParallel:
        st = std::make_unique<TForStatement>(stFor, this, Parent);
        break;
      case rtFunc:
      case rtProc:
        st = std::make_unique<TAssignStatement>(stAssign, this, Parent);
        break;
      case rtIf:
        st = std::make_unique<TIfStatement>(stIf, this, Parent);
        break;
      case rtTry:
        st = std::make_unique<TTryExceptStatement>(stTry, this, Parent);
        break;
      case rtRaise:
        st = std::make_unique<TRaiseStatement>(stRaise, this, Parent);
        break;
      case rtWhile:
        st = std::make_unique<TWhileStatement>(stWhile, this, Parent);
        break;
      case rtRepeat:
        st = std::make_unique<TRepeatStatement>(stRepeat, this, Parent);
        break;
      default:
        break;
    }
  } else if (t.TokenType == ttDelimiter) {
    return nullptr;
  } else if (t.TokenType == ttVar || t.TokenType == ttFunc) {
    st = std::make_unique<TAssignStatement>(stAssign, this, Parent);
  }
  if (!st) {
    // The name is read before the step, since t refers to the tokenizer's live token and changes
    // with it.
    tk.ErrorFmt(u"Unexpected token %s", {t.Name});
    tk.NextNonSpace();
    return nullptr;
  }
  st->Parse();
  return st;
}

// Converts one token to a value without moving the tokenizer. A name must be nil, null or a
// registered constant, and this parser's constants hide those of the global one.
Variant THtScriptParser::ReadConstValue(const TScriptToken& Token) {
  switch (Token.TokenType) {
    case ttVar: {
      if (Token.Name == u"nil") return ObjectToVariant(nullptr);
      if (Token.Name == u"null") return Variant::Null();
      if (const Variant* c = fConstList->Find(Token.Name)) return *c;
      if (fScriptGlobal && fScriptGlobal != this)
        if (const Variant* c = fScriptGlobal->fConstList->Find(Token.Name)) return *c;
      Tokenizer->Error(u"const name expected");
      return Variant();
    }
    case ttStr:
      return Variant(Token.Name);
    case ttNum: {
      const double d = Token.AsNumber;
      // A whole number is stored as an integer where it fits: 3.0 becomes Integer 3, 3000000000.0
      // becomes Int64, and 2.5 or 1e19 stays a Double. The range is tested before the cast,
      // because casting a double that does not fit is undefined in C++.
      if (d == std::trunc(d) && std::isfinite(d)) {
        if (std::fabs(d) < 2147483647.0) return Variant(static_cast<Integer>(d));
        if (std::fabs(d) < 9223372032559808512.0) return Variant(static_cast<Int64>(d));
      }
      return Variant(d);
    }
    case ttInt: {
      const Int64 v = Token.AsInt64;
      // Picks the narrowest type: 2147483647 is an Integer, 3000000000 an unsigned 32-bit value,
      // 5000000000 an Int64. The lower bound leaves out -2147483648, which becomes an Int64.
      if (v >= -2147483647 && v <= 2147483647) return Variant(static_cast<Integer>(v));
      if (v >= 2147483648LL && v <= 4294967295LL) return Variant::FromLongWord(static_cast<Cardinal>(v));
      return Variant(v);
    }
    case ttBoolValue:
      return Variant(Token.Name == u"true");
    default:
      Tokenizer->Error(u"Not a value token");
      return Variant();
  }
}

}  // namespace ht
