// The font combo of "htcli edit": a THtFontCombo on the editor's form, bound to the editor with its live preview on,
// driven and read by the commands listed in cmd_edit_combo.cpp.
#pragma once

#include <memory>
#include <string>

namespace ht {
class THtmlEditor;
class THtFontCombo;
}  // namespace ht

namespace htcli {

class TEditComboDriver {
 public:
  explicit TEditComboDriver(ht::THtmlEditor& Editor);
  ~TEditComboDriver();
  TEditComboDriver(const TEditComboDriver&) = delete;
  TEditComboDriver& operator=(const TEditComboDriver&) = delete;

  // Runs Name:Arg when it is a combo command or query; False otherwise.
  bool Run(const std::string& Name, const std::string& Arg);
  // Frees the combo (before the editor goes).
  void Release();

 private:
  ht::THtFontCombo& Combo();
  ht::THtmlEditor& FEditor;
  std::unique_ptr<ht::THtFontCombo> FCombo;
};

extern const char* const kEditComboUsage;

}  // namespace htcli
