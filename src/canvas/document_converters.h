// The process-wide registries through which optional modules plug in file converters: document converters that turn
// a file or stream of some format into HTML or text (registered by format name), one format qualifier that names
// the format of a stream, and one image converter that decodes and encodes image formats for back-ends without
// decoders of their own. Registration happens during start-up on the main thread; lookups take no lock and must not
// run while something registers. The canvas layer's shut-down frees the registry and drops every reference.
#pragma once

#include <functional>
#include <memory>

#include "base/base64.h"
#include "base/object_list.h"

namespace ht {

class TStream;
class THtBitmapData;

// Reports text as a converter produces it.
using THtTextCallback = std::function<void(const String& Text)>;

class IHtDocumentConverter {
 public:
  virtual ~IHtDocumentConverter() = default;
  // Options is reserved for the converter; the registry passes it empty.
  virtual String FiletoHTML(const String& AFileName, const String& AOptions) = 0;
  virtual String StreamtoHTML(TStream& AStream, const String& AOptions) = 0;
  virtual String StreamtoText(TStream& AStream, const THtTextCallback& AOnText, const String& AOptions) = 0;
  // The document class the converter serves, by which it is unregistered.
  virtual TClass DocumentClass() = 0;
};

class IHtDocumentFormatQualifier {
 public:
  virtual ~IHtDocumentFormatQualifier() = default;
  // The format name of the stream's content, empty when it is not recognised.
  virtual String GetStreamFormat(TStream& AStream) = 0;
};

// The image operations the engine asks of an image converter (paste of metafiles, decoding for the back-ends that
// have no decoder, encoding of cropped images). Callers check that one is registered first.
class IHtImageConverter {
 public:
  virtual ~IHtImageConverter() = default;
  virtual String MetafiletoHTML(const THtBytes& AData) = 0;
  virtual std::unique_ptr<THtBitmapData> DecodeJPEG(const THtBytes& AData) = 0;
  virtual std::unique_ptr<THtBitmapData> DecodePNG(const THtBytes& AData) = 0;
  virtual std::unique_ptr<THtBitmapData> DecodeGIF(const THtBytes& AData) = 0;
  virtual THtBytes EncodePNG(const THtBitmapData& ABitmap) = 0;
};

// One registered converter.
class THtDocumentConverterRec : public TObject {
  HT_DECLARE_CLASS(THtDocumentConverterRec, TObject)

 public:
  THtDocumentConverterRec() = default;
  String FileType;  // the format name, such as "HTML"
  String FileExt;
  String Name;      // for display
  std::shared_ptr<IHtDocumentConverter> Converter;
};

// The registry: one process-wide instance, made on the first registration, owning its records in registration
// order. Every operation is class-level. With nothing registered, lookups give null and conversions give "".
class THtDocumentConverter : public THtObjectList {
  HT_DECLARE_CLASS(THtDocumentConverter, THtObjectList)

 public:
  THtDocumentConverter() : THtObjectList(true) {}

  // Replaces the converter of the record with exactly this FileType (case-sensitive), else appends a record.
  static void RegisterConverter(const String& AFileType, const String& AFileExt, const String& AName,
                                std::shared_ptr<IHtDocumentConverter> AConverter);
  // Removes and frees the first record whose converter serves ADocumentClass.
  static void UnRegisterConverter(TClass ADocumentClass);
  static void RegisterFormatQualifier(std::shared_ptr<IHtDocumentFormatQualifier> AQualifier);
  static void RegisterImageConverter(std::shared_ptr<IHtImageConverter> AConverter);

  // The converter of the first record whose FileType equals AFileFormat without regard to case.
  static std::shared_ptr<IHtDocumentConverter> GetConverter(const String& AFileFormat);
  static Integer ConverterCount();
  // The record at Index (EListError outside 0 .. ConverterCount - 1).
  static THtDocumentConverterRec* Converters(Integer Index);
  static std::shared_ptr<IHtImageConverter> ImageConverter();

  // The qualifier's answer; "" without one. The stream is back at its position afterwards.
  static String GetStreamFormat(TStream& ADocument);
  // The format of a file opened for reading with sharing allowed; "" on any failure.
  static String GetFileFormat(const String& AFileName);
  // The format from the extension (".HTM" is "HTML"; EMF, WMF, HTML and TXT by name), else from the qualifier,
  // else the extension as written; "" without a converter for it.
  static String FiletoHTML(const String& AFileName);
  // AFormat "" asks the qualifier.
  static String StreamtoHTML(TStream& AStream, const String& AFormat);
  // Like FiletoHTML (EPUB, PDF and FB2 named by extension too) with no fallback to the extension; the file is
  // open while the converter reads it and closed also when it fails.
  static String FiletoText(const String& AFileName, const THtTextCallback& AOnText);
  static String StreamtoText(TStream& AStream, const THtTextCallback& AOnText);
};

// Frees the registry with its records and drops the qualifier and the image converter (canvas shut-down).
void FreeDocumentConverters();

}  // namespace ht
