/*
 * Writes a snapshot of the running chat window into a folder when a signal asks for it. The signal
 * handlers only set flags; a timer owned by the form reads them on the main loop and either calls
 * WriteChatDump, which saves the two documents, the layout lines and a picture of the screen, or
 * ends the main loop. InstallDumpHooks does nothing unless the environment names a folder, so
 * ordinary runs keep their signal handling unchanged.
 */
#include "app/chat_dump.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/chat_form.h"
#include "document/document.h"
#include "editor/html_editor.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/panel.h"
#include "platform/ui/controls/push_button.h"
#include "platform/ui/controls/tool_bar.h"
#include "platform/ui/image_list.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/timers.h"
#include "platform/ui/viewer_window.h"
#include "viewer/float_window.h"
#include "viewer/viewer_panel.h"

namespace ht {

namespace {

volatile std::sig_atomic_t gDumpAsked = 0;
volatile std::sig_atomic_t gQuitAsked = 0;

extern "C" void AskForDump(int) { gDumpAsked = 1; }
extern "C" void AskToQuit(int) { gQuitAsked = 1; }

std::string Num(Integer V) { return std::to_string(V); }

// The control's top-left corner in the form's client pixels.
TPoint InForm(const TWinControl* C, const TWinControl* Form) {
  TPoint p{0, 0};
  // Offsets are summed up to but not including the form, so the form's own screen position stays
  // out. SendButton at 856, 39 inside Panel1 at 0, 448 gives 856, 487.
  for (; C && C != Form; C = C->Parent()) {
    p.X += C->Left();
    p.Y += C->Top();
  }
  return p;
}

void WriteFile(const std::string& Path, const std::string& Bytes) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  if (!out) throw Exception("cannot write " + Path);
}

}  // namespace

String DumpFolder() {
  const char* v = std::getenv("TAMBERLOOK_DUMP_DIR");
  return v && *v ? Utf8ToUtf16(v) : String();
}

String ChatLayoutText(TChatForm& Form) {
  std::string out;
  const std::pair<const char*, TWinControl*> controls[] = {
      {"HtPanel1", Form.HtPanel1},   {"Panel1", Form.Panel1},         {"HtmlEditor1", Form.HtmlEditor1},
      {"SendButton", Form.SendButton}, {"ToolBar1", Form.ToolBar1},   {"SmileMenuBtn", Form.SmileMenuBtn},
      {"ImageBtn", Form.ImageBtn},   {"ImageEdit", Form.ImageEdit},   {"MapBtn", Form.MapBtn},
      {"MapEdit", Form.MapEdit},     {"SendFileBtn", Form.SendFileBtn}, {"FileEdit", Form.FileEdit}};
  for (const auto& [name, c] : controls) {
    const TPoint p = InForm(c, &Form);
    out += std::string("control ") + name + " " + Num(p.X) + " " + Num(p.Y) + " " + Num(c->Width()) + " " +
           Num(c->Height()) + " " + (c->Showing() ? "1" : "0") + "\n";
  }
  THtPanel* v = Form.HtPanel1;
  for (Integer i = 0; i < v->ControlCount(); ++i) {
    TWinControl* c = v->Controls(i);
    const TPoint p = InForm(c, &Form);
    out += "embedded " + Utf16ToUtf8(c->ClassName()) + " " + Num(p.X) + " " + Num(p.Y) + " " + Num(c->Width()) + " " +
           Num(c->Height()) + " " + (c->Showing() ? "1" : "0") + "\n";
  }
  if (THtDocument* doc = v->Doc()) {
    const TPoint origin = InForm(v, &Form);
    for (TElement* e = doc; e; e = e->NextElement()) {
      if (e->Tag() != u"a") continue;
      // The file entries made by SendFileBtnClick carry no href, so they are listed under their
      // file attribute; anchors with neither are left out.
      String target = e->GetAttribute(u"href");
      if (target.empty()) target = e->GetAttribute(u"file");
      if (target.empty()) continue;
      // The rectangle is relative to the viewer, hence the added origin. Fractions are cut off
      // after the subtraction: left 10.6 and right 20.4 give offset 10 and width 9.
      const TRectF r = e->GetBoundingClientRect();
      out += "link " + Utf16ToUtf8(target) + " " + Num(origin.X + static_cast<Integer>(r.Left)) + " " +
             Num(origin.Y + static_cast<Integer>(r.Top)) + " " + Num(static_cast<Integer>(r.Right - r.Left)) + " " +
             Num(static_cast<Integer>(r.Bottom - r.Top)) + "\n";
    }
  }
  if (THtFloatWindow* w = Form.ChatProducer ? Form.ChatProducer->SmileWindow() : nullptr; w && w->Showing()) {
    const TWinControl* c = w->Form();
    out += "popup " + Num(c->Left()) + " " + Num(c->Top()) + " " + Num(c->Width()) + " " + Num(c->Height()) + "\n";
  }
  return Utf8ToUtf16(out);
}

// Prints "dumped" after the four files are written, so a waiting test can take that word as its
// cue; an exception on the way skips it. A missing document or body gives an empty HTML file.
void WriteChatDump(TChatForm& Form, const String& Folder) {
  const std::string dir = Utf16ToUtf8(Folder) + "/";
  String viewer, editor;
  if (THtDocument* d = Form.HtPanel1->Doc(); d && d->BodyElement) viewer = d->BodyElement->OuterHTML();
  if (THtDocument* d = Form.HtmlEditor1->Doc(); d && d->BodyElement) editor = d->BodyElement->InnerHTML();
  WriteFile(dir + "viewer.html", Utf16ToUtf8(viewer));
  WriteFile(dir + "editor.html", Utf16ToUtf8(editor));
  WriteFile(dir + "layout.txt", Utf16ToUtf8(ChatLayoutText(Form)));
  // The client area as the screen shows it.
  HtSyncDisplay();
  const TPoint origin = Form.ClientToScreen(TPoint{0, 0});
  const Integer w = Form.ClientWidth(), h = Form.ClientHeight();
  std::vector<uint32_t> pixels = HtReadScreenPixels(TRect{origin.X, origin.Y, origin.X + w, origin.Y + h});
  std::string png;
  // The picture is encoded only if the screen gave exactly one pixel per client point; otherwise
  // png stays empty and window.png is written with no bytes.
  if (pixels.size() == static_cast<size_t>(w) * static_cast<size_t>(h) && w > 0 && h > 0) {
    // Sets the alpha byte, so that the saved picture is opaque whatever the screen read returned
    // there.
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    const THtBytes bytes = TPicture(w, h, std::move(pixels)).SaveToPng();
    png.assign(bytes.begin(), bytes.end());
  }
  WriteFile(dir + "window.png", png);
  std::fputs("dumped\n", stderr);
  std::fflush(stderr);
}

void InstallDumpHooks(TChatForm& Form) {
  const String folder = DumpFolder();
  if (folder.empty()) return;
  std::signal(SIGUSR1, AskForDump);
  // A test ends the program with SIGTERM: it leaves the main loop, so the dump of its end is written too.
  std::signal(SIGTERM, AskToQuit);
  // The signal handler only sets a flag; the main loop looks at it often enough for a test's taste.
  auto* poll = new TTimer(&Form);
  poll->SetInterval(50);
  poll->SetOnTimer([&Form, folder](TObject*) {
    // Quitting comes first: a dump asked for in the same interval is not written on this turn.
    if (gQuitAsked) {
      gQuitAsked = 0;
      HtQuitMainLoop();
      return;
    }
    if (!gDumpAsked) return;
    // Cleared before the work, so a signal that arrives during the dump leads to another one at a
    // later tick; several signals before a tick give a single dump.
    gDumpAsked = 0;
    try {
      WriteChatDump(Form, folder);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tamberlook: dump failed: %s\n", e.what());
    }
  });
}

}  // namespace ht
