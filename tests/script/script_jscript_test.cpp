/*
 * Feeds small script programs to the engine and compares the JavaScript it produces with the exact
 * expected text. The tables of script and expected output go through Check, which calls Js for
 * each row; Js parses, compiles and translates, and turns a thrown Exception into text, so
 * refusals are tested in the same tables as translations. Two tests also reach below that path:
 * one calls JScriptEscape directly, and one walks the parsed tree to check its AsString form. Each
 * row gets its own engine, so no names or state carry over between rows.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/rtl/unicode.h"
#include "script/script_engine.h"
#include "script/script_jscript.h"

namespace ht {
namespace {

// The program's JavaScript with its CR LF pairs as "\n", or "error: " and the message of a refusal.
std::string Js(const char* Text) {
  try {
    // All three steps stand inside the try, so a refusal at parsing, compiling or translating
    // comes back in the same "error: " form.
    THtScriptParser engine(Utf8ToUtf16(Text));
    engine.Parse();
    engine.Compile();
    std::string out = Utf16ToUtf8(engine.AsJScript());
    std::string lines;
    // Drops a CR just when an LF follows it: "a\r\nb" becomes "a\nb", while a lone CR stays and
    // would show up as a difference.
    for (size_t i = 0; i < out.size(); ++i)
      if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) lines += out[i];
    return lines;
  } catch (const Exception& e) {
    return "error: " + Utf16ToUtf8(e.Message());
  }
}

struct TCase {
  const char* Script;
  const char* Expected;
};

void Check(const std::vector<TCase>& Cases) {
  // Js returns a std::string, so this compares contents, not pointers. The script is printed on
  // failure because the rows share this one line.
  for (const TCase& c : Cases) EXPECT_EQ(Js(c.Script), c.Expected) << c.Script;
}

TEST(ScriptJScript, ExpressionsKeepTheirMeaning) {
  // Spaces and brackets are compared exactly. The "|0" after a division cuts the fraction off, so
  // 7 div 2 gives 3, and after ">>>" it turns the unsigned result back into a signed 32-bit one.
  // "- -a" needs its space, since "--a" would be a decrement. In "!(a in [1, 2])" the brackets
  // matter because "!" binds tighter than "in".
  Check({
      // Brackets where a weaker operator stands inside a stronger one, and on the right of an equal one.
      {"x := (a = 1) and (b < 2)", "x = (a == 1) && (b < 2);\n"},
      {"x := a + b = c", "x = a + b == c;\n"},
      {"x := (a - b) * c", "x = (a - b) * c;\n"},
      {"x := a - b * c", "x = a - b * c;\n"},
      {"x := a - (b - c)", "x = a - (b - c);\n"},
      {"x := a - b - c", "x = a - b - c;\n"},
      {"x := a / (b * c)", "x = a / (b * c);\n"},
      {"x := a div b", "x = (a / b|0);\n"},
      {"x := a mod (b + 1)", "x = a%(b + 1);\n"},
      {"x := -(a + b)", "x =  -(a + b);\n"},
      {"x := not (a or b)", "x = !(a || b);\n"},
      {"x := a not in [1, 2]", "x = !(a in [1, 2]);\n"},
      {"x := (a in b) = false", "x = (a in b) == false;\n"},
      {"x := a is TStringList", "x = a instanceof tstringlist;\n"},
      // The script ranks and, shl and shr with the products and or, xor with the sums; JavaScript ranks them
      // below the sums, so the written brackets follow JavaScript's ranks.
      {"x := a + b and c", "x = a + (b && c);\n"},
      {"x := a xor b + c", "x = (a ^ b) + c;\n"},
      {"x := a shl b * c", "x = (a << b) * c;\n"},
      {"x := a * b shl c", "x = a * b << c;\n"},
      {"x := a or b and c", "x = a || b && c;\n"},
      {"x := a shr 2 + b shr 0", "x = (a >>> 2|0) + (b >>> 0|0);\n"},
      {"x := --7 + -(-a)", "x =  -(-7) +  - -a;\n"},
      {"x := (a or b) and c", "x = (a || b) && c;\n"},
      {"x := a xor b or c", "x = a ^ b || c;\n"},
      {"x := a or (b xor c)", "x = a || (b ^ c);\n"},
      {"x := if a > 1 then 'y' else 'n'", "x = ( a > 1 ? 'y' : 'n');\n"},
      // Literals.
      {"x := 2.5 + 0.125 + 1.0 + 0.000000001", "x = 2.5 + 0.125 + 1 + 0;\n"},
      {"x := 2147483647 + 7", "x = 2147483647 + 7;\n"},
      {"x := true or False", "x = true || false;\n"},
      {"x := [1, 'a']", "x = [1, 'a'];\n"},
      {"x := ''", "x = '';\n"},
      // Names: lower case; a JavaScript word gets an "x".
      {"New := Delete + Count", "xnew = xdelete + count;\n"},
      // Calls, members, indexing.
      {"x := obj.Items[3].Name", "x = obj.Items(3).Name();\n"},
      {"x := a[2] + Length(s)", "x = a[2] + length(s);\n"},
      {"x := TStringList.Create", "x = tstringlist.Create();\n"},
  });
}

TEST(ScriptJScript, StringLiteralsNeverEndEarly) {
  // The C++ literals add a layer of escaping: "'it\\'s'" here is 'it\'s' in the JavaScript. The
  // alert row holds a quote followed by code; with the quote escaped, all of it stays inside the
  // string.
  Check({
      {"x := 'a' + #9 + '\"q\"'", "x = 'a' + '\\t' + '\\\"q\\\"';\n"},
      {"x := 'it''s'", "x = 'it\\'s';\n"},
      {"x := 'back\\slash'", "x = 'back\\\\slash';\n"},
      {"x := #13#10 + #8 + #$2028 + #$2029", "x = '\\r\\n' + '\\b' + '\\u2028' + '\\u2029';\n"},
      {"x := ''');alert(1);//'", "x = '\\');alert(1);//';\n"},
      {"function f: string; var s: string = 'a''b\"'; begin result := s end;",
       "function f(){\n  var s = 'a\\'b\\\"';\n  var result;\n  result = s;\n  return result;\n}\n\n"},
  });
  EXPECT_EQ(Utf16ToUtf8(JScriptEscape(u"\\\"'\t\b\r\n\u2028\u2029")), "\\\\\\\"\\'\\t\\b\\r\\n\\u2028\\u2029");
  // Other control characters, lone surrogate halves (which have no UTF-8 form) and "<" (a literal must not close
  // a page's script element) are escapes; a whole surrogate pair stands as it is.
  const std::u16string hostile = {u'a', 0, 1, 0x1F, 0xD800, u'b', 0xDC00, 0xD83D, 0xDE00, u'<', u'/'};
  // The list of code units allows a zero in the middle, where a plain literal would end. 0xD800 is
  // followed by "b" and so has no partner, while 0xD83D and 0xDE00 together form U+1F600, the four
  // bytes F0 9F 98 80.
  EXPECT_EQ(Utf16ToUtf8(JScriptEscape(hostile)), "a\\x00\\x01\\x1F\\uD800b\\uDC00\xF0\x9F\x98\x80\\x3C/");
  EXPECT_EQ(Js("x := '</script>' + #0"), "x = '\\x3C/script>' + '\\x00';\n");
}

TEST(ScriptJScript, Assignments) {
  // A call cannot be assigned to in JavaScript, so an indexed property takes the new value as its
  // last argument: Items[2] := v + 1 becomes Items(2, v + 1). A plain member keeps its assignment
  // and loses the "()" it has when read.
  Check({
      {"x := 1", "x = 1;\n"},
      {"x += 2; x -= 3; x *= 4", "x += 2;\nx -= 3;\nx *= 4;\n"},
      {"obj.Name := 'n'", "obj.Name = 'n';\n"},
      {"obj.Items[2] := v + 1", "obj.Items(2, v + 1);\n"},
      {"f(1, 2)", "f(1, 2);\n"},
  });
}

TEST(ScriptJScript, Statements) {
  // A "repeat" ends when its condition holds but "do while" goes on while it holds, hence the
  // negation. Case branches do not run on into each other in the script, so each ends with
  // "break"; the labels 1 and 2 share one body by standing together.
  Check({
      {"if a then b := 1 else b := 2", "if (a) {\n  b = 1;\n} else {\n  b = 2;\n};\n"},
      {"if a then begin b := 1; c := 2 end", "if (a) {\n  b = 1;\n  c = 2;\n};\n"},
      {"var i: integer; for i := 1 to n do x := i", "for (var i=1; i <= n;i++){\n  x = i;\n};\n"},
      {"var i: integer; for i := n + 1 downto 1 do x := i", "for (var i=n + 1; i >= 1;i--){\n  x = i;\n};\n"},
      {"while x < 3 do x += 1", "while(x < 3){\n  x += 1;\n};\n"},
      {"while x < 3 do begin if x = 1 then continue; break end",
       "while(x < 3){\n  if (x == 1) {\n    continue;\n  };\n  break;\n};\n"},
      {"repeat x := x + 1 until x > 2", "do {\n  x = x + 1;\n} while(!(x > 2));\n"},
      {"case a of 1, 2: x := 1; 3: begin end else x := 0 end",
       "switch (a){\n  case 1:\n  case 2:\n    x = 1;\n    break;\n  case 3:\n    \n    break;\n  default: x = 0;\n};\n"},
      {"try x := 1 except x := 2 end", "try {\n  x = 1;\n} catch(_e){\n  x = 2;\n}\n"},
      {"try x := 1 except on E: Exception do raise end", "try {\n  x = 1;\n} catch(e){\n  throw e;\n}\n"},
      {"try x := 1 finally x := 2 end", "try {\n  x = 1;\n} finally {\n  x = 2;\n}\n"},
      {"raise Exception.Create('a'' + b')", "throw exception.Create('a\\' + b');\n"},
  });
}

TEST(ScriptJScript, Routines) {
  // A function returns through its local "result", so a bare exit becomes "return result", while
  // in a procedure it is an empty return. The closing "return result" is written even after exit(N
  // * 2), where it is not reached.
  Check({
      {"function f(A: integer): integer; begin if A > 0 then exit; result := A end; x := f(2)",
       "function f(a){\n  var result;\n  if (a > 0) {\n    return result;\n  };\n  result = a;\n  return result;\n}\n\n"
       "x = f(2);\n"},
      {"function f(N: integer): integer; begin exit(N * 2) end;",
       "function f(n){\n  var result;\n  return n * 2;\n  return result;\n}\n\n"},
      {"procedure p(a, b: integer); var k: integer = 5; d: double = 1.25; begin exit end;",
       "function p(a, b){\n  var k = 5;\n  var d = 1.25;\n  return ;\n}\n\n"},
      {"x := function(a: integer): integer begin result := a end",
       "x = function (a){\n  var result;\n  result = a;\n  return result;\n};\n"},
      // A routine named like a JavaScript word gets an "x" in front where it is declared and where it is called.
      {"function new(a: integer): integer; begin result := a end; x := new(1)",
       "function xnew(a){\n  var result;\n  result = a;\n  return result;\n}\n\nx = xnew(1);\n"},
      {"procedure this; begin end; this()", "function xthis(){\n  }\n\nxthis();\n"},
  });
}

TEST(ScriptJScript, WhatJavaScriptCannotSayIsRefused) {
  Check({
      {"x := case a of 1: 2 else 3 end", "error: Inline case statement cannot be translated into JavaScript"},
      {"x := y^", "error: Pointer reference is not supported in JS"},
      {"x := @y", "error: Object is not supported in JS"},
  });
}

TEST(ScriptJScript, AsStringListsTheItems) {
  // The pointers below point into the tree that the engine holds, so the engine must outlive them.
  THtScriptParser engine(u"x := 'a b' + 2 * 1.5 - true");
  engine.Parse();
  const auto* seq = static_cast<TScriptStatementSequence*>(engine.Tree.get());
  // These casts are unchecked and rely on the program being a single assignment; change the script
  // text and the casts together.
  const auto* assign = static_cast<TAssignStatement*>(seq->List[0].get());
  // Operands come before their operator: 2 and 1.5, then eoMul, then eoPlus for 'a b' and that
  // product. True is listed as -1.
  EXPECT_EQ(Utf16ToUtf8(assign->Right->AsString()), "a b 2 1.5 eoMul eoPlus -1 eoMinus ");
}

}  // namespace
}  // namespace ht
