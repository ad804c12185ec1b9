// The static checks of tolerant compiling: each expression's evaluation simulated on a stack of inferred types, the
// likely errors reported to the module's diagnostics instead of stopping the compile.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/types.h"
#include "platform/rtl/variant.h"

namespace ht {

class IScriptMetaClass;
class TScriptClass;
class TScriptExpression;
class THtScriptParser;

// The type code of a class reference on the type stack; the array flag is varArray (0x2000).
constexpr Integer varClassRef = 0x4000;

// One inferred type.
struct THtTypeStackItem {
  Integer VarType = 0;
  TScriptClass* ClassType = nullptr;
  // The value when it is a known constant, else Null.
  Variant ConstValue = Variant::Null();
  // The element types of an array built by the array constructor.
  std::vector<THtTypeStackItem> ArrayTypes;
  std::shared_ptr<IScriptMetaClass> MetaObject;
};
using PHtTypeStackItem = THtTypeStackItem*;

// The most items the type stack of one expression holds; one more is the error "Expression too complex".
constexpr Integer MaxTypeStack = 65;

// Offered each variable item and each checked member of an object of known class, with the top of the type stack,
// which the handler may change.
using THtExpressionCompileEvent = std::function<void(THtScriptParser* Sender, TScriptExpression* Ex,
                                                     Integer ItemIndex, PHtTypeStackItem ResultType)>;

// A value of type Given (of class GivenClass) may stand where Expected (of class ExpectedClass) is declared.
bool TypesCompatible(Integer Expected, Integer Given, TScriptClass* ExpectedClass, TScriptClass* GivenClass);
// The type's name in messages ("Integer", "String", "array of Double"); empty for a code without one.
String VarTypeName(Integer VarType);
bool IsNumericType(Integer VarType);
bool IsStringType(Integer VarType);
// The static check of an assignment whose sides were compiled with these inferred types: classes that do not fit
// are reported, and a variable target takes the value's checking object.
void CheckAssignment(TScriptExpression& Left, const THtTypeStackItem& LeftType, const THtTypeStackItem& RightType);
// The helper class that adds members to values of a simple type ("integer", "single", "double", "string"), or
// nullptr.
TScriptClass* FindHelperClass(THtScriptParser* Parser, Integer VarType);

}  // namespace ht
