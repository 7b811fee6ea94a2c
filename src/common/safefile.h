// Reading whole files, and writing them so that a failure never destroys the previous file.
#pragma once

#include <string>
#include <string_view>

#include "common/bytes.h"
#include "common/userinterface.h"

namespace qw {

inline constexpr const char* kWriteFailedMessage = "Could not write file to disk!";

// Reads the whole file; false when it cannot be opened or read, with the system's reason
// ("No such file or directory") in `reason` when one is given.
bool ReadWholeFile(const std::string& path, bytestring& bytes, std::string* reason = nullptr);

// The same, a failure shown through `ui` (when given) as "Could not read file PATH: REASON".
bool ReadWholeFile(const std::string& path, bytestring& bytes, TUserInterface* ui);

// Why WriteFileSafely wrote nothing.
enum class TWriteFailure {
    wf_none,
    wf_notregular,  // the path names a folder, a device, a FIFO or a socket
    wf_readonly,    // the file is read-only
    wf_linked,      // the file has other names (hard links), which would keep the old content
    wf_system,      // the system refused a step
};

struct TWriteResult {
    TWriteFailure failure = TWriteFailure::wf_none;
    std::string reason;  // in words: the system's reason (strerror) or why the file is protected
    explicit operator bool() const { return failure == TWriteFailure::wf_none; }
};

// Writes `bytes` to a temporary file beside the file `path` names, flushes it to the disk and
// renames it over that file. On any failure the temporary file is removed and the file is left
// as it was. A symbolic link is followed: the file it points to is written and the link stays.
// The new file keeps the permission bits of the one it replaces and, where the system allows
// it, its owner and group. Anything but a regular file is refused; so are a read-only file
// and a file with other names (hard links) unless `replaceProtected` is set. While the
// temporary file exists, SIGINT, SIGTERM and SIGHUP remove it before they end the program.
// The temporary file's name is kept within the file system's limit for names.
TWriteResult WriteFileSafely(const std::string& path, std::string_view bytes, bool replaceProtected = false);

// A failure text with the file and the reason on the same line: "TEXT (PATH: REASON)".
std::string WriteFailedText(std::string_view text, const std::string& path, const std::string& reason);

// Saves as the windows and commands do: WriteFileSafely, where a read-only or hard-linked file
// is replaced only when ui.confirmReplace agrees. A failure is shown as `failureText` with the
// file's name and the reason. False when nothing was written.
bool SaveFile(const std::string& path, std::string_view bytes, TUserInterface& ui,
              std::string_view failureText = kWriteFailedMessage);

}  // namespace qw
