/*
 * Holds the table that maps format names to exporter classes, and the default behaviour a concrete
 * exporter inherits. RegisterExporter creates the table on first use, FindExporter looks a class
 * up without creating anything, and FreeExporterList resets the pointer so that a later
 * registration starts afresh. In the base exporter, page counting and saving to a file work as
 * they stand, while the document steps raise until overridden.
 */
#include "canvas/paged_exporters.h"

#include "base/dictionary.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace ht {

HT_DEFINE_CLASS(THtPagedExporter)
HT_DEFINE_CLASS(THtExporterContainer)

namespace {

// The registry: exporter entries keyed by their Format, owned.
class THtExporterList : public THtObjectDictionary {
 public:
  THtExporterList() : THtObjectDictionary(4, true, FieldOffset<&THtExporterContainer::Format>) {}
};

THtExporterList*& ExporterList() {
  static THtExporterList* List = nullptr;
  return List;
}

[[noreturn]] void Abstract() { throw EAbstractError(String(u"Abstract Error")); }

}  // namespace

String THtPagedExporterMeta::FileFormat() const { RaiseAbstract(); }
std::unique_ptr<THtPagedExporter> THtPagedExporterMeta::CreateExporter() const { RaiseAbstract(); }

void THtPagedExporter::BeginDocument() { Abstract(); }
void THtPagedExporter::EndDocument() { Abstract(); }
void THtPagedExporter::SavetoStream(TStream&) { Abstract(); }

// fPage starts at -1, so the first page rendered is number 0.
Boolean THtPagedExporter::RenderPage(THtMetaList*, Integer APageWidthPixels, Integer APageHeightPixels) {
  ++fPage;
  FPageWidthPixels = static_cast<Single>(APageWidthPixels);
  FPageHeightPixels = static_cast<Single>(APageHeightPixels);
  return true;
}

void THtPagedExporter::SavetoFile(const String& AFileName) {
  TFileStream Stream(AFileName, fmCreate);
  SavetoStream(Stream);
}

void THtPagedExporter::RegisterExporter(const String& AFormat, THtPagedExporterClass AExporterClass) {
  THtExporterList*& List = ExporterList();
  if (!List) List = new THtExporterList();
  if (auto* Entry = static_cast<THtExporterContainer*>(List->Find(AFormat))) {
    Entry->ExporterClass = AExporterClass;
    return;
  }
  // The dictionary takes its key from the Format field, so Format is filled in before AddItem. The
  // unique_ptr holds the entry until AddItem has returned, so a throw there does not leak it.
  auto Entry = std::make_unique<THtExporterContainer>();
  Entry->Format = AFormat;
  Entry->ExporterClass = AExporterClass;
  List->AddItem(Entry.get());
  Entry.release();
}

THtPagedExporterClass THtPagedExporter::FindExporter(StringView AFormat) {
  THtExporterList* List = ExporterList();
  if (!List) return nullptr;
  auto* Entry = static_cast<THtExporterContainer*>(List->Find(AFormat));
  return Entry ? Entry->ExporterClass : nullptr;
}

void FreeExporterList() {
  THtExporterList*& List = ExporterList();
  delete List;
  List = nullptr;
}

}  // namespace ht
