#include "edit_tools/insert_dialog_items.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include "base/base64.h"
#include "base/files.h"
#include "css/css_computed_style.h"
#include "css/css_values.h"
#include "document/file_access.h"
#include "edit_tools/add_image_form.h"
#include "edit_tools/char_map.h"
#include "editor/html_editor.h"
#include "elements/image_element.h"
#include "layout/element.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"

namespace ht {

HT_DEFINE_CLASS(THtEditContextSymbol)
HT_DEFINE_CLASS(THtEditContextAddImage)

namespace {

constexpr std::uintmax_t kMaxPictureFileBytes = std::uintmax_t(64) << 20;

Boolean StartsWithText(const String& S, StringView Prefix) {
  return S.size() >= Prefix.size() && SameText(StringView(S).substr(0, Prefix.size()), Prefix);
}

// A box's text as a source: blanks alone name nothing (the dialog's close check reads them the same way).
String SourceText(const String& S) {
  for (Char c : S)
    if (c > u' ') return S;
  return String();
}

}  // namespace

String PictureFileUrl(const String& FileName) {
  String url = FileName;
  for (Char& c : url)
    if (c == u'\\') c = u'/';
  return StartsWithText(url, u"file://") ? url : u"file://" + url;
}

String PictureWebUrl(const String& Url) {
  return StartsWithText(Url, u"http://") || StartsWithText(Url, u"https://") ? Url : u"http://" + Url;
}

TBytes ReadPictureFile(const String& FileName) {
  // Only a regular file of a picture's size: a device or a pipe would never end, a huge file would fill memory. The
  // name is checked first for a clear message; the read itself checks again on the open descriptor and counts what
  // it reads, since a pipe may stand in the checked file's place by then, or the file may grow.
  std::error_code ec;
  const std::filesystem::path path(Utf16ToUtf8(FileName));
  if (!std::filesystem::is_regular_file(path, ec) || ec)
    throw EFOpenError(u"Cannot open file \"" + FileName + u"\"");
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxPictureFileBytes) throw EFOpenError(u"Cannot open file \"" + FileName + u"\": too large");
  RawByteString raw;
  if (!ReadRegularFile(FileName, raw, static_cast<Int64>(kMaxPictureFileBytes), true))
    throw EFOpenError(u"Cannot open file \"" + FileName + u"\"");
  return TBytes(raw.begin(), raw.end());
}

String SymbolMarkup(const String& Symbol, const String& Font) {
  if (Symbol.empty()) return String();
  char32_t cp = Symbol[0];
  if (cp >= 0xD800 && cp <= 0xDBFF && Symbol.size() > 1 && Symbol[1] >= 0xDC00 && Symbol[1] <= 0xDFFF)
    cp = 0x10000 + ((cp - 0xD800) << 10) + (Symbol[1] - 0xDC00);
  return u"<span style=\"font-family: " + AttributeFamily(Font) + u";\">&#" + IntToStr(static_cast<Int64>(cp)) +
         u";</span>";
}

String THtEditContextSymbol::Render() {
  Id = u"symbol";
  return u"<div class=\"ecbutton fade\" id=\"symbol\" style=\"text-align: center; position: relative;\"><div "
         u"style=\"font-size: 18px; position: absolute; top: 1.5px; color: steelblue;\">&#8486;</div></div>";
}

void THtEditContextSymbol::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextHTMLItem::OnClick(Sender, Button, Shift);
  THtCharMap map;
  if (!map.ShowModal()) return;
  Editor()->AddHTMLAtCursor(SymbolMarkup(map.Symbol, map.SymbolFont));
}

}  // namespace ht

namespace ht {

String THtEditContextAddImage::Render() {
  Id = u"addimage";
  return u"<div id=\"addimage\" class=\"ecbutton fade\" title=\"" + EscapeHTML(Localize(u"Insert image", String())) +
         u"\" width=\"18px\"><svg viewBox=\"60 80 190 200\" width=\"18\" height=\"18\"><path "
         u"style=\"fill:appworkspace;\" d=\"M60,280 L130,150 L175,220 L200,185 L250,280 Z\"/><circle "
         u"style=\"fill:#FFC107;\" cx=\"192\" cy=\"106.667\" r=\"30\"/></svg></div>";
}

void THtEditContextAddImage::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextHTMLItem::OnClick(Sender, Button, Shift);
  THtmlEditor* ed = Editor();
  TElement* cur = ed->Current();
  if (!cur) return;
  // Made for this click and freed by it, also when reading a file fails.
  auto form = std::make_unique<TAddImageForm>(nullptr);
  form->SetCaption(Localize(form->Caption(), form->Caption()));
  if (FOwner) FOwner->LocalizeForm(form.get());
  if (auto* img = dynamic_cast<TImageElement*>(cur)) {
    // 1. to 3. The picture as it is.
    // The address as the document holds it ("src" once the picture was read, the URL it was built with before).
    const String src = img->HasAttribute(u"src") && !img->GetAttribute(u"src").empty() ? img->GetAttribute(u"src")
                                                                                       : img->Url();
    if (img->Embedded() || StartsWithText(src, u"data:")) {
      form->FileNameEdit->SetEnabled(false);
      form->URLEdit->SetEnabled(false);
      form->EmbedBox->SetChecked(true);
    } else {
      form->URLEdit->SetText(src);
    }
    if (TBaseElementStyle* st = img->BaseStyle()) {
      const TFloat own = st->PropertySet[static_cast<size_t>(cspFloat)] && st->OwnProp(cspFloat) ? st->Float() : fNone;
      if (own == fLeft) form->AlignLeft->SetChecked(true);
      else if (own == fRight) form->AlignRight->SetChecked(true);
      TMeasure w = st->Width(), h = st->Height();
      if (!w.GetAuto()) form->WidthEdit->SetValue(w.ToIntPixels());
      if (!h.GetAuto()) form->HeightEdit->SetValue(h.ToIntPixels());
    }
    if (form->Execute() != mrOk) return;
    // 4. The changes, as one undo step.
    ed->DocChanged(img, eopOther, true);
    img->SetAttribute(u"align", form->AlignLeft->Checked() ? u"left" : form->AlignRight->Checked() ? u"right" : u"");
    const String file = SourceText(form->FileNameEdit->Text()), url = SourceText(form->URLEdit->Text());
    if (form->FileNameEdit->Enabled() && !file.empty())
      img->SetAttribute(u"src", file);
    else if (form->URLEdit->Enabled() && !url.empty())
      img->SetAttribute(u"src", url);
    if (const Integer v = form->WidthEdit->Value()) img->AddCSS(u"width: " + IntToStr(v) + u"px;", true);
    if (const Integer v = form->HeightEdit->Value()) img->AddCSS(u"height: " + IntToStr(v) + u"px;", true);
    ed->Refresh(true);
    return;
  }
  // 1. The blocks a background can go to, nearest first.
  auto* block = dynamic_cast<TElement*>(cur->NearestBlockParent());
  for (THtNode* n = block; n && n->Tag() != u"html"; n = n->Parent()) form->ElementCombo->Items().Add(n->Tag());
  if (form->ElementCombo->Items().Count() > 0) form->ElementCombo->SetItemIndex(0);
  if (form->Execute() != mrOk) return;
  // 2. The source.
  const String file = SourceText(form->FileNameEdit->Text());
  const Boolean embed = form->EmbedBox->Checked(), background = form->AlignBackground->Checked();
  if (!file.empty() && embed && !background) {
    // Whatever the file's kind, its bytes are written as a PNG data URL.
    (void)ed->AddImageAtCursor(ReadPictureFile(file), String(), u"PNG", String());
    return;
  }
  const String url = !file.empty() ? PictureFileUrl(file) : PictureWebUrl(form->URLEdit->Text());
  // 3. The alignment.
  const String align = form->AlignLeft->Checked() ? u"left" : form->AlignRight->Checked() ? u"right" : u"";
  // 4. A background on the chosen block.
  if (background) {
    TElement* target = block;
    for (Integer i = 0; target && i < form->ElementCombo->ItemIndex(); ++i) target = dynamic_cast<TElement*>(target->Parent());
    if (!target) return;
    if (embed) {
      const TBytes bytes = ReadPictureFile(file);
      ed->DocChanged(target, eopOther, true);
      target->SetAttribute(u"background", u"data:image/bitmap;base64," + FastBase64Encode(bytes));
    } else {
      String css = u"background-image: ";
      AppendURL(css, url);
      ed->DocChanged(target, eopOther, true);
      target->AddCSS(css + u";", true);
    }
    ed->Refresh(true);
    return;
  }
  // 5. A picture at the caret.
  (void)ed->AddImageAtCursor(url, static_cast<Integer>(std::lround(form->WidthEdit->Value())),
                             static_cast<Integer>(std::lround(form->HeightEdit->Value())), align);
}

}  // namespace ht
