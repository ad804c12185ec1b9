// Printing and PDF export of documents: a document is paged on its recording surface, whose pages are then printed
// or handed to the PDF exporter registered for the process.
#include <memory>

#include "canvas/canvas.h"
#include "css/css_style_sheet.h"
#include "document/document.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace ht {

namespace {

// A document on the print canvas of the process's default canvas class, laid out on default pages.
std::unique_ptr<THtDocument> PagedDocument(const String& AHTML, const String& AStyles) {
  if (!HtDefaultCanvasClass)
    throw Exception(String(u"The default canvas class is not set: include the GDI+ canvas module"));
  auto Doc = Construct<THtDocument>(HtDefaultCanvasClass->PrintCanvasClass());
  if (!AStyles.empty()) Doc->Styles->Parse(AStyles, -1);
  Doc->Parse(AHTML, heDefault, 0);
  Doc->GeneratePagesForPrint(0, 0, false, 0);
  return Doc;
}

}  // namespace

THtBytes THtDocument::HTMLtoPDF(const String& AHTML, const String& AStyles) {
  std::unique_ptr<THtDocument> Doc = PagedDocument(AHTML, AStyles);
  TMemoryStream Stream;
  Doc->Surface->SavetoPDFStream(Stream);
  const Byte* Bytes = Stream.Memory();
  return THtBytes(Bytes, Bytes + Stream.Size());
}

void THtDocument::HTMLtoPDFFile(const String& AHTML, const String& FileName) {
  std::unique_ptr<THtDocument> Doc = PagedDocument(AHTML, u"");
  // The PDF is made in memory first: an export that fails (no exporter registered, an exporter's error) leaves no
  // empty or half-written file behind, and an existing file is only replaced by a whole one.
  TMemoryStream Stream;
  Doc->Surface->SavetoPDFStream(Stream);
  TFileStream File(FileName, fmCreate);
  File.WriteBuffer(Stream.Memory(), Stream.Size());
}

Boolean THtDocument::Print(TObject* PrintDialog) {
  if (!Paged) GeneratePagesForPrint(0, 0, false, 0);
  return Surface->Print(PrintDialog, u"");
}

}  // namespace ht
