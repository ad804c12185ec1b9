// Generated formulas for the MathML benchmark: a bracketed 20 x 20 matrix of scripts and fractions, a row of 2,000
// tokens, a chain of 50 superscripts each in the script of the one before, and 30 tables each in the one cell of the
// table around it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace htbench {

inline std::string MathMatrix(int n = 20) {
  std::string s = "<math><mfenced open=\"[\" close=\"]\"><mtable>";
  for (int r = 0; r < n; ++r) {
    s += "<mtr>";
    for (int c = 0; c < n; ++c) {
      const std::string i = std::to_string(r + 1), j = std::to_string(c + 1);
      s += (r + c) % 2 ? "<mtd><mfrac><mi>a</mi><mn>" + j + "</mn></mfrac></mtd>"
                       : "<mtd><msubsup><mi>x</mi><mn>" + i + "</mn><mn>" + j + "</mn></msubsup></mtd>";
    }
    s += "</mtr>";
  }
  return s + "</mtable></mfenced></math>";
}

inline std::string MathLongRow(int tokens = 2000) {
  std::string s = "<math><mrow>";
  for (int i = 0; i < tokens; ++i) s += i % 2 ? "<mo>+</mo>" : "<mi>x</mi>";
  return s + "</mrow></math>";
}

inline std::string MathScriptChain(int depth = 50) {
  std::string s = "<math>";
  for (int i = 0; i < depth; ++i) s += "<msup><mi>x</mi><mrow>";
  s += "<mn>2</mn>";
  for (int i = 0; i < depth; ++i) s += "</mrow></msup>";
  return s + "</math>";
}

inline std::string MathNestedTables(int depth = 30) {
  std::string s = "<math>";
  for (int i = 0; i < depth; ++i) s += "<mtable><mtr><mtd>";
  s += "<mi>x</mi>";
  for (int i = 0; i < depth; ++i) s += "</mtd></mtr></mtable>";
  return s + "</math>";
}

inline std::vector<std::pair<std::string, std::string>> MathFormulas() {
  return {{"matrix", MathMatrix()}, {"row2000", MathLongRow()}, {"chain50", MathScriptChain()},
          {"tables30", MathNestedTables()}};
}

}  // namespace htbench
