// Reading files that document content names. A linked or imported style sheet, a font of @font-face or a URL that
// the shared object fetches can come from a chat message, which may name any path: such a name is joined to the
// document's base folder, made canonical (links resolved, "." and ".." gone) and read only when the result is a
// regular file inside one of the allowed folders. The allowed folders are a setting of the shared object
// (IHtGlobal::SetAllowedFolders); by default they are the asking document's base folder alone, and none at all for a
// document that has no file (one made from a string: list items, hints, messages).
#pragma once

#include <vector>

#include "platform/rtl/types.h"

namespace ht {

class THtDocument;

// The folder of the running program, with its trailing "/".
String ProgramFolder();
// The folder relative names of Doc's content are taken from, with its trailing "/": the folder of its CurrentFile
// (taken from the working folder when CurrentFile is relative), else (no document, or no CurrentFile) the
// program's.
String ContentBaseFolder(const THtDocument* Doc);
// The file name a URL of Doc's content stands for: Url percent-decoded and, unless it then holds ":" or begins with
// "\\" or "//", put after ContentBaseFolder(Doc). The result is not checked (AllowedContentFile does that); a URL that
// holds a NUL, or decodes to one, gives the empty string (no file).
String ContentFileName(const THtDocument* Doc, const String& Url);
// The folders Doc's content may read from: the shared object's setting, else the folder of Doc's CurrentFile; none
// for a document with NoLocalFiles, and none without a setting for a document with no file (or no document).
std::vector<String> ContentFolders(const THtDocument* Doc);

// The canonical name of FileName when it is an absolute name of a regular file that lies, once links are resolved,
// inside one of Folders (each made canonical too); empty otherwise. A name beginning with "//" is never a file here,
// nor one whose canonical name is not UTF-8 (its text would name another file).
String AllowedContentFile(const String& FileName, const std::vector<String>& Folders);

// The largest file content may have read whole: a name in a message can point at any file the folders hold (a
// video, a disk image), and reading it would take its size in memory, and twice that again once decoded as text.
// Text files (style sheets, scripts) are small; fonts and images may be larger.
inline constexpr Int64 kMaxContentTextFileSize = Int64(4) << 20;
inline constexpr Int64 kMaxContentFileSize = Int64(64) << 20;
// A font file of @font-face: the size the font back-ends take at most.
inline constexpr Int64 kMaxFontFileSize = Int64(64) << 20;

// Reads FileName whole when it is a regular file of at most MaxSize bytes: opened without blocking (a pipe or device
// put in place of a checked file must not hang the reader), checked on the open descriptor, and its size counted
// while reading, since a file may grow meanwhile. A last link is not followed unless FollowLink says so (a file the
// user chose, as a dropped picture, may be a link; a name from content may not lead out through one). The name is
// not checked against any folder (AllowedContentFile does that). False, with Bytes untouched, when it cannot be read
// so.
Boolean ReadRegularFile(const String& FileName, RawByteString& Bytes, Int64 MaxSize, Boolean FollowLink = false);

// Reads the file that Url of Doc's content names (ContentFileName) when ContentFolders(Doc) allow it and it holds
// at most MaxSize bytes (checked on its size and again while reading, as a file may grow meanwhile). False, with
// Bytes empty, when the name is not allowed, the file is larger or it cannot be read.
Boolean ReadContentFile(const THtDocument* Doc, const String& Url, RawByteString& Bytes,
                        Int64 MaxSize = kMaxContentFileSize);
// The same, decoded as a text file (byte-order marks honoured, else the system code page), for files of at most
// kMaxContentTextFileSize bytes.
Boolean ReadContentTextFile(const THtDocument* Doc, const String& Url, String& Text);

}  // namespace ht
