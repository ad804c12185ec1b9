// The element modules: its classes declared, for headers that only name them (pointers, references, owned pointers of
// members defined out of line). Include the class's own header to use it.
#pragma once

namespace ht {

struct TCellLayoutKeep;
class TControlElement;
class TDetailsElement;
class TFieldSetElement;
class TFrameElement;
class TFrameSetElement;
class THtCommentElement;
class THtLabelElement;
class TIFrameElement;
class TImageElement;
class TInputElement;
class TInternalListBox;
class TSelectElement;
class TTableCell;
struct TTableColumn;
class TTableColumns;
struct TTableColumnsDeleter;
class TTableElement;
class TTableRow;
class TTextAreaElement;

}  // namespace ht
