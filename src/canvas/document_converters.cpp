/*
 * Routes files and streams to the converter registered for their format. A conversion settles on a
 * format name, taken from the caller, the extension or the qualifier, then looks it up without
 * regard to case and hands the work over. One pointer holds the table and the qualifier: the first
 * registration of either fills it and FreeDocumentConverters clears it, so lookups must allow for
 * null. The image converter has a pointer of its own.
 */
#include "canvas/document_converters.h"

#include <exception>
#include <initializer_list>

#include "platform/rtl/case_mapping.h"
#include "platform/rtl/streams.h"

namespace ht {

HT_DEFINE_CLASS(THtDocumentConverterRec)
HT_DEFINE_CLASS(THtDocumentConverter)

namespace {

// The registry with the qualifier it holds, and the image converter beside it.
struct TConverterRegistry {
  std::unique_ptr<THtDocumentConverter> List;
  std::shared_ptr<IHtDocumentFormatQualifier> Qualifier;
};
TConverterRegistry* gRegistry = nullptr;
std::shared_ptr<IHtImageConverter> gImageConverter;

// Creates the registry on demand, for registration alone; lookups test gRegistry themselves, so
// that asking never creates it.
TConverterRegistry& Registry() {
  if (!gRegistry) {
    gRegistry = new TConverterRegistry;
    gRegistry->List = std::make_unique<THtDocumentConverter>();
  }
  return *gRegistry;
}

THtDocumentConverterRec* Record(Integer Index) { return static_cast<THtDocumentConverterRec*>(gRegistry->List->Get(Index)); }

// The extension with its dot ("" when the last name has none).
String ExtractFileExt(const String& AFileName) {
  // Looks for whichever of the two comes last, so that a dot in a directory name does not count:
  // "a.b/c" stops at the slash and gives "", "a/b.tar.gz" gives ".gz".
  const size_t dot = AFileName.find_last_of(u"./");
  if (dot == String::npos || AFileName[dot] != u'.') return String();
  return AFileName.substr(dot);
}

// The format that FiletoHTML and FiletoText look up: named by the extension when it is one of Named, ".HTM" as
// "HTML", else the qualifier's answer for the file.
String FormatOfFile(const String& AFileName, const String& AExt, std::initializer_list<const char16_t*> Named) {
  const String ext = AnsiUpperCase(AExt);
  if (ext == u".HTM") return u"HTML";
  for (const char16_t* n : Named)
    if (ext == n) return ext.substr(1);
  return THtDocumentConverter::GetFileFormat(AFileName);
}

}  // namespace

void THtDocumentConverter::RegisterConverter(const String& AFileType, const String& AFileExt, const String& AName,
                                             std::shared_ptr<IHtDocumentConverter> AConverter) {
  // This scan is case-sensitive and GetConverter's is not: "html" registered after "HTML" gets a
  // record of its own, yet GetConverter goes on answering with the earlier one.
  THtDocumentConverter& list = *Registry().List;
  for (Integer i = 0; i < list.Count(); ++i) {
    THtDocumentConverterRec* rec = Record(i);
    if (rec->FileType == AFileType) {
      // The record keeps its place and the FileExt and Name of its first registration.
      rec->Converter = std::move(AConverter);
      return;
    }
  }
  auto rec = std::make_unique<THtDocumentConverterRec>();
  rec->FileType = AFileType;
  rec->FileExt = AFileExt;
  rec->Name = AName;
  rec->Converter = std::move(AConverter);
  list.Add(rec.get());
  // The list owns its records, but the pointer is given up only after Add returns, so that a
  // throwing Add leaks nothing.
  rec.release();
}

void THtDocumentConverter::UnRegisterConverter(TClass ADocumentClass) {
  if (!gRegistry) return;
  THtDocumentConverter& list = *gRegistry->List;
  for (Integer i = 0; i < list.Count(); ++i) {
    THtDocumentConverterRec* rec = Record(i);
    // A record registered without a converter serves no class.
    if (rec->Converter && rec->Converter->DocumentClass() == ADocumentClass) {
      // One record goes per call: a converter registered under two format names takes two calls to
      // remove.
      list.Delete(i);
      return;
    }
  }
}

void THtDocumentConverter::RegisterFormatQualifier(std::shared_ptr<IHtDocumentFormatQualifier> AQualifier) {
  Registry().Qualifier = std::move(AQualifier);
}

void THtDocumentConverter::RegisterImageConverter(std::shared_ptr<IHtImageConverter> AConverter) {
  gImageConverter = std::move(AConverter);
}

std::shared_ptr<IHtDocumentConverter> THtDocumentConverter::GetConverter(const String& AFileFormat) {
  if (!gRegistry) return nullptr;
  for (Integer i = 0; i < gRegistry->List->Count(); ++i) {
    THtDocumentConverterRec* rec = Record(i);
    // The first match ends the search even when its converter is null; the conversions treat that
    // like an unknown format.
    if (AnsiSameText(rec->FileType, AFileFormat)) return rec->Converter;
  }
  return nullptr;
}

Integer THtDocumentConverter::ConverterCount() { return gRegistry ? gRegistry->List->Count() : 0; }

THtDocumentConverterRec* THtDocumentConverter::Converters(Integer Index) {
  if (!gRegistry) {
    const THtDocumentConverter empty;
    empty.Get(Index);  // raises the list's own index error
    return nullptr;
  }
  return Record(Index);
}

std::shared_ptr<IHtImageConverter> THtDocumentConverter::ImageConverter() { return gImageConverter; }

String THtDocumentConverter::GetStreamFormat(TStream& ADocument) {
  if (!gRegistry || !gRegistry->Qualifier) return String();
  // The qualifier reads from the stream; whoever converts it next reads from where it stood.
  const Int64 position = ADocument.Position();
  String format = gRegistry->Qualifier->GetStreamFormat(ADocument);
  ADocument.SetPosition(position);
  return format;
}

String THtDocumentConverter::GetFileFormat(const String& AFileName) {
  if (!gRegistry || !gRegistry->Qualifier) return String();
  // Covers the opening as well as the qualifier's reading, so that FiletoHTML can still fall back
  // to the extension.
  try {
    TFileStream file(AFileName, fmOpenRead | fmShareDenyNone);
    return GetStreamFormat(file);
  } catch (...) {
    return String();
  }
}

String THtDocumentConverter::FiletoHTML(const String& AFileName) {
  const String ext = ExtractFileExt(AFileName);
  String format = FormatOfFile(AFileName, ext, {u".EMF", u".WMF", u".HTML", u".TXT"});
  // The extension keeps its case here, which GetConverter ignores: without a qualifier "a.rtf"
  // gives "rtf" and finds a converter registered as "RTF".
  if (format.empty() && !ext.empty()) format = ext.substr(1);
  const std::shared_ptr<IHtDocumentConverter> converter = GetConverter(format);
  return converter ? converter->FiletoHTML(AFileName, String()) : String();
}

String THtDocumentConverter::StreamtoHTML(TStream& AStream, const String& AFormat) {
  const String format = AFormat.empty() ? GetStreamFormat(AStream) : AFormat;
  const std::shared_ptr<IHtDocumentConverter> converter = GetConverter(format);
  return converter ? converter->StreamtoHTML(AStream, String()) : String();
}

String THtDocumentConverter::FiletoText(const String& AFileName, const THtTextCallback& AOnText) {
  const String format = FormatOfFile(AFileName, ExtractFileExt(AFileName),
                                     {u".EMF", u".WMF", u".HTML", u".TXT", u".EPUB", u".PDF", u".FB2"});
  if (format.empty()) return String();
  const std::shared_ptr<IHtDocumentConverter> converter = GetConverter(format);
  if (!converter) return String();
  // Opened only once a converter is known. Unlike in GetFileFormat, an exception from here on
  // reaches the caller.
  TFileStream file(AFileName, fmOpenRead | fmShareDenyNone);
  return converter->StreamtoText(file, AOnText, String());
}

String THtDocumentConverter::StreamtoText(TStream& AStream, const THtTextCallback& AOnText) {
  const std::shared_ptr<IHtDocumentConverter> converter = GetConverter(GetStreamFormat(AStream));
  return converter ? converter->StreamtoText(AStream, AOnText, String()) : String();
}

void FreeDocumentConverters() {
  // Frees the records and drops their references to converters, and the qualifier's. With the
  // pointer null again, a second call does nothing and a later registration starts a new registry.
  delete gRegistry;
  gRegistry = nullptr;
  gImageConverter.reset();
}

}  // namespace ht
