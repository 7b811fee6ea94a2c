// Files inside archives (ZIP, RAR, 7z, LHA, TAR, single gzip/bzip2/xz files and the rest that
// libarchive reads): the list of members that the editor can open, and extracting one member
// into a folder, from which it is opened like any other file.
//
// Nothing is ever written outside the given folder: a member is read into memory and written
// under its name without any folder part, so absolute names and ".." components lose their
// meaning. Members larger than the size limit are not extracted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "common/userinterface.h"

namespace qw {

inline constexpr const char* kNoArchiveMemberMessage = "No compressed file found!";
inline constexpr const char* kNoTemporaryFolderMessage = "Temporary files folder not present!";

// The largest member that is read out of an archive (64 MiB): far above any Spectrum file, low
// enough that a forged size or a compression bomb cannot exhaust the memory.
inline constexpr std::int64_t kMaxArchiveMemberSize = std::int64_t{64} << 20;

// One member of the chooser's list.
struct TArchiveMember {
    std::string name;        // as stored in the archive
    std::int64_t size = 0;   // uncompressed size
    std::string type;        // the type name of its extension ("Simple tape files")
    std::string time;        // "YYYY-MM-DD hh:mm:ss" in local time; empty when unknown
    std::string attributes;  // "R", "H", "S", "A" or "." each
    std::string crc;         // CRC-32 of its bytes, 8 upper-case hexadecimal digits

    // The six fields joined by TAB, as the chooser's rows hold them.
    std::string Text() const;
};

// Result codes of listing and extracting.
enum TArchiveResult : std::uint8_t {
    ar_ok = 0,
    ar_password = 1,  // the archive or the member is protected by a password
    ar_failed = 2,    // unreadable or damaged archive, member missing, empty, too big, not written
    ar_nomatch = 3,   // no member matches the patterns
};

// The patterns of the members the editor opens: "*." and each extension of the tape, text, BASIC,
// disk and meta kinds and of the editor's own document kinds, joined by ";".
const std::string& ArchiveMemberPatterns();

// Whether a file name matches one of the ";"-separated patterns ("*.*", "*.tap"), compared
// without regard to case.
bool MatchesPatterns(std::string_view fileName, std::string_view patterns);

// Whether the file is opened as an archive: a kind with its extension is a compressed archive,
// or it has one of the other extensions of archives libarchive reads (7z, xz, iso, ...).
bool IsArchivePath(std::string_view fileName);

// The name an extracted member gets: the member's name without any folder part ("/" or "\");
// empty when nothing usable is left ("", "." or "..").
std::string ExtractedFileName(std::string_view memberName);

// An archive to read: a file, or bytes in memory (with the name the archive would have).
struct TArchiveSource {
    std::string path;        // read from this file when `bytes` is empty
    std::string_view bytes;  // read from memory when not empty
    std::string name;        // the archive's file name, for messages and single compressed files

    static TArchiveSource File(const std::string& path);
    static TArchiveSource Memory(std::string_view bytes, const std::string& name);
};

// Lists the regular-file members that match the patterns, sorted by name; every matching member
// of at most `sizeLimit` bytes is read to check it and compute its CRC. Reports through `ui`
// (when given) why the listing failed: "No compressed file found!" for ar_nomatch, else the
// password or the reason the archive could not be read. `members` is empty unless ar_ok.
TArchiveResult ListArchiveMembers(const TArchiveSource& source, std::string_view patterns,
                                  std::vector<TArchiveMember>& members, TUserInterface* ui,
                                  std::int64_t sizeLimit = kMaxArchiveMemberSize);

// Reads the bytes of the member named `member` (as listed) into `data`. Fails, with a message
// through `ui` when given, for a missing, empty or oversized member, a password or a damaged
// archive.
TArchiveResult ReadArchiveMember(const TArchiveSource& source, std::string_view member, bytestring& data,
                                 TUserInterface* ui, std::int64_t sizeLimit = kMaxArchiveMemberSize);

// Extracts the member into `folder` under ExtractedFileName(member), replacing a file of that
// name; `extractedPath` receives its path. Fails as ReadArchiveMember does, and with "Temporary
// files folder not present!" when the folder does not exist.
TArchiveResult ExtractArchiveMember(const TArchiveSource& source, std::string_view member, const std::string& folder,
                                    std::string& extractedPath, TUserInterface* ui);

// A private folder under the system's temporary folder (mode 0700), removed with everything in
// it when the object goes. Path() is empty when it could not be made.
class TTemporaryFolder {
public:
    TTemporaryFolder();
    ~TTemporaryFolder();
    TTemporaryFolder(const TTemporaryFolder&) = delete;
    TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace qw
