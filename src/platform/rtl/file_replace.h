// Replacing a file's contents so that a reader never sees a half-written file and a failed write never costs the
// old contents: the bytes go into a new file beside the target, which takes the target's name only once it is
// whole and on disk.
#pragma once

#include <string_view>

#include "platform/rtl/types.h"

namespace ht {

// Writes Bytes as the whole contents of FileName. A symbolic link is followed (the file it names is replaced, the
// link stays); an existing file keeps its permission bits, a new one gets the process's default. A target that
// exists but is not a regular file (a device, a pipe) is written in place, as it cannot be renamed over.
// Failures raise and leave the target as it was, with no temporary file left behind: EFCreateError "Cannot create
// file "<name>". <reason>" when the folder takes no new file or the rename fails, EWriteError "Stream write error"
// when the bytes do not all reach the disk (a full disk, the file-size limit).
void ReplaceFileContents(const String& FileName, std::string_view Bytes);

}  // namespace ht
