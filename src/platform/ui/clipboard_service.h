// The clipboard as the clipboard exchange sees it: formats named by their MIME type or X target name, each with
// its bytes. The program takes the clipboard with a set of formats or adds one to the set it owns, asks which
// formats are offered, reads the bytes of one, and asks for text the way GTK does (converting the X text formats).
//
// The process uses the GTK clipboard (CLIPBOARD selection) unless a test installed another service, such as the
// in-memory one. Every operation of the GTK service raises EClipboardException without a display, as a failed
// open does. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

namespace ht {

HT_DECLARE_EXCEPTION(EClipboardException, Exception)

struct THtClipboardFormat {
  std::string Target;  // "text/html", "UTF8_STRING", "HTML Format" ...
  std::string Data;    // the bytes, exactly as offered
};

class THtClipboardService {
 public:
  virtual ~THtClipboardService() = default;
  // Takes the clipboard with exactly these formats; an empty list empties it (the program owns it with none).
  virtual void SetFormats(std::vector<THtClipboardFormat> Formats) = 0;
  // Adds one format to those the program owns (replacing one of the same target); when another program owns the
  // clipboard, it becomes the only format.
  virtual void AddFormat(THtClipboardFormat Format) = 0;
  // True while this program owns the clipboard.
  virtual bool Owned() = 0;
  // The formats offered now, in the owner's order.
  virtual std::vector<std::string> Targets() = 0;
  bool HasTarget(std::string_view Target);
  // The bytes of a format; none when it is not offered or its owner gives nothing.
  virtual std::optional<std::string> GetBytes(std::string_view Target) = 0;
  // Text as GTK reads it: "text/plain;charset=utf-8" (CR LF and lone CR become LF), else UTF8_STRING, else the
  // Latin-1 STRING, each up to its first NUL; none without readable text.
  virtual std::optional<String> GetText() = 0;
};

// The service in use: the GTK clipboard unless one was installed.
THtClipboardService& HtClipboardService();
// Installs a service for the whole process; nullptr goes back to the GTK clipboard.
void HtSetClipboardService(std::shared_ptr<THtClipboardService> Service);
// A clipboard that lives in this process only (for tests and tools): formats set by SetFormats are "another
// program's" once ReleaseOwnership is called.
class THtMemoryClipboard : public THtClipboardService {
 public:
  void SetFormats(std::vector<THtClipboardFormat> Formats) override;
  void AddFormat(THtClipboardFormat Format) override;
  bool Owned() override { return FOwned; }
  std::vector<std::string> Targets() override;
  std::optional<std::string> GetBytes(std::string_view Target) override;
  std::optional<String> GetText() override;
  // Makes the current formats those of another program (as if it had put them there).
  void ReleaseOwnership() { FOwned = false; }

 private:
  std::vector<THtClipboardFormat> FFormats;
  bool FOwned = false;
};

// The text GTK makes of the bytes of a text format ("text/plain;charset=utf-8", UTF8_STRING, STRING): up to the
// first NUL, the UTF-8 or Latin-1 conversion and GTK's line-end rule; none for other targets or ill-formed UTF-8.
std::optional<String> ClipboardTextFromTarget(std::string_view Target, std::string_view Data);

}  // namespace ht
