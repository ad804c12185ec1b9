// Paged exporters: THtPagedExporter turns the recorded pages of a recording canvas into a document, one page at a
// time, and is through its class-level operations the process-wide registry of exporter classes by format name
// ("PDF" ...). The engine registers none; a back-end or host module registers its own during start-up.
#pragma once

#include <memory>

#include "platform/rtl/object.h"

namespace ht {

class TStream;
class THtMetaList;
class THtPagedExporter;

class THtPagedExporterMeta : public TClassMeta {
 public:
  using TClassMeta::TClassMeta;
  using TClassMeta::Create;
  // The format name of the exporter class. Abstract.
  virtual String FileFormat() const;
  virtual std::unique_ptr<THtPagedExporter> CreateExporter() const;
};

template <class T>
class THtPagedExporterMetaImpl : public TClassMetaImpl<T, THtPagedExporterMeta> {
 public:
  using TClassMetaImpl<T, THtPagedExporterMeta>::TClassMetaImpl;
  using TClassMetaImpl<T, THtPagedExporterMeta>::Create;
  std::unique_ptr<THtPagedExporter> CreateExporter() const override {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      return Construct<T>();
    else
      this->RaiseAbstract();
  }
};

using THtPagedExporterClass = const THtPagedExporterMeta*;

class THtPagedExporter : public TObject {
  HT_DECLARE_CLASS_META(THtPagedExporter, TObject, THtPagedExporterMeta, THtPagedExporterMetaImpl)

 public:
  THtPagedExporter() = default;

  // Abstract: start and complete the output document.
  virtual void BeginDocument();
  virtual void EndDocument();
  // Counts the page and keeps its size; true. A concrete exporter calls this first, replays AMeta on a canvas of its
  // own and answers false to end the export.
  virtual Boolean RenderPage(THtMetaList* AMeta, Integer APageWidthPixels, Integer APageHeightPixels);
  // Abstract: writes the finished document.
  virtual void SavetoStream(TStream& AStream);
  // Creates (or empties) the file and hands it to SavetoStream.
  virtual void SavetoFile(const String& AFileName);

  Integer Page() const { return fPage; }
  Single PageWidthPixels() const { return FPageWidthPixels; }
  Single PageHeightPixels() const { return FPageHeightPixels; }

  // The registry (filled during start-up, read without a lock). Registering a format again replaces its class.
  static void RegisterExporter(const String& AFormat, THtPagedExporterClass AExporterClass);
  // Null when nothing is registered under exactly AFormat (case matters).
  static THtPagedExporterClass FindExporter(StringView AFormat);

 protected:
  Integer fPage = -1;
  Single FPageWidthPixels = 0;
  Single FPageHeightPixels = 0;
};

// One registry entry.
class THtExporterContainer : public TObject {
  HT_DECLARE_CLASS(THtExporterContainer, TObject)

 public:
  THtExporterContainer() = default;

  String Format;
  THtPagedExporterClass ExporterClass = nullptr;
};

// Frees the registry and its entries (CanvasShutdown).
void FreeExporterList();

}  // namespace ht
