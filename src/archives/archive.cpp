// Listing and extracting archive members through libarchive. The archive is walked entry by
// entry; member bytes are only ever read into memory and written by us, never by libarchive's
// own extraction to disk.
#include "archives/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

#include "common/format.h"
#include "common/safefile.h"
#include "library/crc32.h"
#include "library/filekinds.h"

namespace qw {
namespace {

// Extensions of archives libarchive reads that the kind table does not name.
constexpr std::array<std::string_view, 10> kOtherArchiveExtensions = {"7z",  "xz",  "txz", "lz", "lzma",
                                                                      "zst", "iso", "cpio", "cab", "lha"};

constexpr std::size_t kReadChunk = 64 * 1024;

struct TArchiveDeleter {
    void operator()(archive* handle) const { archive_read_free(handle); }
};
using TArchiveHandle = std::unique_ptr<archive, TArchiveDeleter>;

// A reader for the formats and in-process decompressors only: no format that reads other files
// of the disk (mtree) and no filter that runs an outside program. Raw data is taken only behind
// a decompressor, for single compressed files.
TArchiveHandle openArchive(const TArchiveSource& source) {
    TArchiveHandle handle(archive_read_new());
    if (!handle) return handle;
    archive* a = handle.get();
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_compress(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_lzip(a);
    archive_read_support_filter_zstd(a);
    archive_read_support_filter_lz4(a);
    archive_read_support_filter_uu(a);
    archive_read_support_format_zip(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_cpio(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_ar(a);
    archive_read_support_format_iso9660(a);
    archive_read_support_format_raw(a);
    const int opened = source.bytes.empty()
                           ? archive_read_open_filename(a, source.path.c_str(), kReadChunk)
                           : archive_read_open_memory(a, source.bytes.data(), source.bytes.size());
    if (opened != ARCHIVE_OK) handle.reset();
    return handle;
}

std::string errorText(archive* a) {
    const char* text = a ? archive_error_string(a) : nullptr;
    return text && *text ? std::string(text) : std::string("unknown format or damaged data");
}

void report(TUserInterface* ui, const std::string& text) {
    if (ui) ui->error(text);
}

std::string lowerText(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The name of the only member of a single compressed file: the archive's name without its last
// extension ("game.tzx.gz" holds "game.tzx").
std::string rawMemberName(const std::string& archiveName) {
    const std::string name = std::filesystem::path(archiveName).filename().string();
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The walk over an archive's regular files, with the archive's own failure states sorted out:
// a password, a damaged archive, or raw data that no decompressor unpacked (not an archive).
class TArchiveWalk {
public:
    explicit TArchiveWalk(const TArchiveSource& source) : source_(source), handle_(openArchive(source)) {
        if (!handle_) result_ = ar_failed;
    }

    // The next regular file; false at the end or on failure (see Result()).
    bool Next(std::string& name, archive_entry*& entry) {
        while (result_ == ar_ok) {
            const int status = archive_read_next_header(handle_.get(), &entry);
            if (status == ARCHIVE_EOF) return false;
            if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
                fail();
                return false;
            }
            if (archive_format(handle_.get()) == ARCHIVE_FORMAT_RAW) {
                if (archive_filter_count(handle_.get()) <= 1) {
                    result_ = ar_failed;
                    message_ = "The file " + source_.name + " is not an archive.";
                    return false;
                }
                name = rawMemberName(source_.name);
                return true;
            }
            if (archive_entry_filetype(entry) != AE_IFREG) continue;
            const char* utf8 = archive_entry_pathname_utf8(entry);
            const char* stored = utf8 ? utf8 : archive_entry_pathname(entry);
            if (!stored) continue;
            name = stored;
            return true;
        }
        return false;
    }

    bool Encrypted(archive_entry* entry) const { return archive_entry_is_encrypted(entry) != 0; }

    // Reads the current member's bytes, at most `limit` of them. False when they could not be
    // read (see Result()) or there are more than `limit` (see TooBig(); the walk can go on).
    bool ReadData(archive_entry* entry, const std::string& name, std::int64_t limit, bytestring& data) {
        data.clear();
        tooBig_.clear();
        if (Encrypted(entry)) {
            result_ = ar_password;
            return false;
        }
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > limit) return tooBig(name, limit);
        std::array<char, kReadChunk> chunk;
        for (;;) {
            const la_ssize_t got = archive_read_data(handle_.get(), chunk.data(), chunk.size());
            if (got == 0) return true;
            if (got < 0) {
                fail();
                return false;
            }
            if (static_cast<std::int64_t>(data.size()) + got > limit) return tooBig(name, limit);
            data.append(chunk.data(), static_cast<std::size_t>(got));
        }
    }

    // Why the last ReadData stopped at the size limit; empty when it did not.
    const std::string& TooBig() const { return tooBig_; }

    // Passes over an entry. Its data is read, not skipped: on a damaged stream libarchive's skip
    // can find the next entry elsewhere than reading does, and the listing and the extraction of
    // a member must walk the archive alike. Encrypted data cannot be read and is skipped.
    void Skip(archive_entry* entry) {
        if (Encrypted(entry)) {
            if (archive_read_data_skip(handle_.get()) != ARCHIVE_OK) fail();
            return;
        }
        std::array<char, kReadChunk> chunk;
        la_ssize_t got = 0;
        while ((got = archive_read_data(handle_.get(), chunk.data(), chunk.size())) > 0) {
        }
        if (got < 0) fail();
    }

    TArchiveResult Result() const { return result_; }

    // The message for a failure; empty while none happened.
    std::string Message() const {
        if (result_ == ar_ok) return {};
        if (!message_.empty()) return message_;
        if (result_ == ar_password)
            return "The archive " + source_.name + " is protected by a password. Archives with passwords are not supported.";
        return "The archive " + source_.name + " could not be read: " + errorText(handle_.get());
    }

private:
    void fail() {
        result_ = archive_read_has_encrypted_entries(handle_.get()) > 0 ? ar_password : ar_failed;
    }
    bool tooBig(const std::string& name, std::int64_t limit) {
        tooBig_ = name + " is larger than " + std::to_string(limit >> 20) + " MiB and is not extracted.";
        return false;
    }

    const TArchiveSource& source_;
    TArchiveHandle handle_;
    TArchiveResult result_ = ar_ok;
    std::string message_;
    std::string tooBig_;
};

std::string memberTime(archive_entry* entry) {
    if (!archive_entry_mtime_is_set(entry)) return {};
    const std::time_t seconds = archive_entry_mtime(entry);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return {};
    char text[32];
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) ? std::string(text) : std::string();
}

// "R" without write permission, "H" for a hidden (dot) name; system and archive bits have no
// counterpart here.
std::string memberAttributes(archive_entry* entry, std::string_view name) {
    std::string attributes = "....";
    if ((archive_entry_perm(entry) & 0222) == 0) attributes[0] = 'R';
    if (ExtractedFileName(name).starts_with('.')) attributes[1] = 'H';
    return attributes;
}

std::string typeName(std::string_view name) {
    const filetypes kind = KindFromFileName(name);
    if (kind == invalidfile) return {};
    std::string_view description = FileKind(kind).description;
    if (const std::size_t open = description.find(" ("); open != std::string_view::npos)
        description = description.substr(0, open);
    return std::string(Trim(description));
}

}  // namespace

std::string TArchiveMember::Text() const {
    return name + '\t' + std::to_string(size) + '\t' + type + '\t' + time + '\t' + attributes + '\t' + crc;
}

const std::string& ArchiveMemberPatterns() {
    static const std::string patterns =
        KindPatterns(FileTypeSet({luntertapefile, tzxfile, pzxfile, textfile, basfile, dskfile, trdfile, sclfile,
                                  mgtfile, imgfile, hobetabasicfile, qwdfile, qwlfile, thmfile, qwefile}),
                     CategoryBit(fc_allsupported));
    return patterns;
}

bool MatchesPatterns(std::string_view fileName, std::string_view patterns) {
    const std::string name = lowerText(ExtractedFileName(fileName));
    if (name.empty()) return false;
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(';', start);
        if (end == std::string_view::npos) end = patterns.size();
        const std::string pattern = lowerText(Trim(patterns.substr(start, end - start)));
        if (pattern == "*.*" || pattern == "*") return true;
        if (pattern.starts_with("*.") && name.size() > pattern.size() - 1 &&
            name.compare(name.size() - (pattern.size() - 1), pattern.size() - 1, pattern, 1) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool IsArchivePath(std::string_view fileName) {
    if (IsArchiveName(fileName)) return true;
    std::string_view extension = FileNameExtension(fileName);
    if (extension.empty()) return false;
    extension.remove_prefix(1);
    return std::any_of(kOtherArchiveExtensions.begin(), kOtherArchiveExtensions.end(),
                       [&](std::string_view known) { return SameText(known, extension); });
}

std::string ExtractedFileName(std::string_view memberName) {
    const std::size_t slash = memberName.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? memberName : memberName.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return {};
    return std::string(name);
}

TArchiveSource TArchiveSource::File(const std::string& path) {
    TArchiveSource source;
    source.path = path;
    source.name = std::filesystem::path(path).filename().string();
    return source;
}

TArchiveSource TArchiveSource::Memory(std::string_view bytes, const std::string& name) {
    TArchiveSource source;
    source.bytes = bytes;
    source.name = name;
    return source;
}

TArchiveResult ListArchiveMembers(const TArchiveSource& source, std::string_view patterns,
                                  std::vector<TArchiveMember>& members, TUserInterface* ui, std::int64_t sizeLimit) {
    members.clear();
    if (source.bytes.empty()) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(source.path, error)) {
            report(ui, "The archive " + source.path + " does not exist.");
            return ar_failed;
        }
    }
    TArchiveWalk walk(source);
    std::vector<TArchiveMember> listed;
    std::string name;
    archive_entry* entry = nullptr;
    bytestring data;
    // Members are named by their names: of several with one name, the first is the one that
    // reading by that name gives, so it is the one listed.
    std::set<std::string> seen;
    while (walk.Next(name, entry)) {
        if (!MatchesPatterns(name, patterns) || !seen.insert(name).second) {
            walk.Skip(entry);
            continue;
        }
        TArchiveMember member;
        member.name = name;
        member.size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        member.type = typeName(name);
        member.time = memberTime(entry);
        member.attributes = memberAttributes(entry, name);
        // Members too big to extract are still listed, without a CRC; extracting them says why
        // it fails.
        if (walk.ReadData(entry, name, sizeLimit, data)) {
            member.size = static_cast<std::int64_t>(data.size());
            member.crc = CrcText(data);
        } else if (walk.TooBig().empty()) {
            break;
        }
        listed.push_back(std::move(member));
    }
    if (walk.Result() != ar_ok) {
        report(ui, walk.Message());
        return walk.Result();
    }
    if (listed.empty()) {
        report(ui, kNoArchiveMemberMessage);
        return ar_nomatch;
    }
    std::sort(listed.begin(), listed.end(), [](const TArchiveMember& a, const TArchiveMember& b) {
        return a.Text() < b.Text();
    });
    members = std::move(listed);
    return ar_ok;
}

TArchiveResult ReadArchiveMember(const TArchiveSource& source, std::string_view member, bytestring& data,
                                 TUserInterface* ui, std::int64_t sizeLimit) {
    data.clear();
    TArchiveWalk walk(source);
    std::string name;
    archive_entry* entry = nullptr;
    while (walk.Next(name, entry)) {
        if (name != member) {
            walk.Skip(entry);
            continue;
        }
        if (!walk.ReadData(entry, name, sizeLimit, data)) {
            if (!walk.TooBig().empty()) {
                report(ui, walk.TooBig());
                return ar_failed;
            }
            break;
        }
        if (data.empty()) {
            report(ui, std::string(member) + " is empty and cannot be opened.");
            return ar_failed;
        }
        return ar_ok;
    }
    if (walk.Result() != ar_ok) {
        report(ui, walk.Message());
        return walk.Result();
    }
    report(ui, std::string(member) + " was not found in the archive " + source.name + ".");
    return ar_failed;
}

TArchiveResult ExtractArchiveMember(const TArchiveSource& source, std::string_view member, const std::string& folder,
                                    std::string& extractedPath, TUserInterface* ui) {
    extractedPath.clear();
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
        report(ui, kNoTemporaryFolderMessage);
        return ar_failed;
    }
    const std::string fileName = ExtractedFileName(member);
    if (fileName.empty()) {
        report(ui, std::string(member) + " has no file name and cannot be extracted.");
        return ar_failed;
    }
    bytestring data;
    const TArchiveResult result = ReadArchiveMember(source, member, data, ui);
    if (result != ar_ok) return result;
    const std::string path = (std::filesystem::path(folder) / fileName).string();
    if (const TWriteResult written = WriteFileSafely(path, data); !written) {
        report(ui, WriteFailedText(kWriteFailedMessage, path, written.reason));
        return ar_failed;
    }
    extractedPath = path;
    return ar_ok;
}

TTemporaryFolder::TTemporaryFolder() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / "quillwork-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
}

TTemporaryFolder::~TTemporaryFolder() {
    if (path_.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

}  // namespace qw
