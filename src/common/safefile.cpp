#include "common/safefile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace qw {

namespace {

std::string systemReason(int error) { return std::strerror(error); }

}  // namespace

bool ReadWholeFile(const std::string& path, bytestring& bytes, std::string* reason) {
    bytes.clear();
    const auto fail = [&](int error) {
        bytes.clear();
        if (reason) *reason = systemReason(error);
        return false;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    // A regular file is read straight into the string at its size, without a copy; what
    // follows (the file grew, or its size is not known) is read on in steps.
    const auto readSome = [fd](char* into, std::size_t size) {
        ssize_t n;
        do n = ::read(fd, into, size);
        while (n < 0 && errno == EINTR);
        return n;
    };
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t filled = 0;
    ssize_t n = 1;
    while (filled < bytes.size() && (n = readSome(bytes.data() + filled, bytes.size() - filled)) > 0)
        filled += static_cast<std::size_t>(n);
    bytes.resize(filled);
    std::array<char, 1 << 16> buffer{};
    while (n > 0 && (n = readSome(buffer.data(), buffer.size())) > 0) bytes.append(buffer.data(), static_cast<std::size_t>(n));
    if (n < 0) {
        const int error = errno;  // a folder opens, then fails on reading
        ::close(fd);
        return fail(error);
    }
    ::close(fd);
    return true;
}

bool ReadWholeFile(const std::string& path, bytestring& bytes, TUserInterface* ui) {
    std::string reason;
    if (ReadWholeFile(path, bytes, &reason)) return true;
    if (ui) ui->error("Could not read file " + path + ": " + reason);
    return false;
}

namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// ---- The temporary file of a save in progress, removed when a signal ends the program ----

constexpr std::array<int, 3> kEndingSignals = {SIGINT, SIGTERM, SIGHUP};

// Written only while no handler is installed, read by the handler.
char gTemporaryName[PATH_MAX];
volatile std::sig_atomic_t gTemporaryActive = 0;
std::array<struct sigaction, kEndingSignals.size()> gPreviousActions{};
std::array<bool, kEndingSignals.size()> gInstalled{};

// Removes the temporary file, then lets the signal do what it did before: the handler that was
// there, or the default action, which ends the program. Only async-signal-safe calls.
extern "C" void removeTemporaryOnSignal(int signal) {
    if (gTemporaryActive) ::unlink(gTemporaryName);
    gTemporaryActive = 0;
    for (std::size_t k = 0; k < kEndingSignals.size(); ++k)
        if (kEndingSignals[k] == signal && gInstalled[k]) ::sigaction(signal, &gPreviousActions[k], nullptr);
    ::raise(signal);
}

// Guards one temporary file for its lifetime. The program runs its saves on one thread.
class TTemporaryFileGuard {
public:
    explicit TTemporaryFileGuard(const std::string& temporary) {
        if (temporary.size() >= sizeof(gTemporaryName)) return;
        std::memcpy(gTemporaryName, temporary.c_str(), temporary.size() + 1);
        gTemporaryActive = 1;
        struct sigaction action {};
        action.sa_handler = removeTemporaryOnSignal;
        sigemptyset(&action.sa_mask);
        for (const int signal : kEndingSignals) sigaddset(&action.sa_mask, signal);
        for (std::size_t k = 0; k < kEndingSignals.size(); ++k) {
            struct sigaction previous {};
            gInstalled[k] = false;
            // A signal the program ignores (SIGHUP under nohup) stays ignored.
            if (::sigaction(kEndingSignals[k], nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
            gPreviousActions[k] = previous;
            gInstalled[k] = true;
            ::sigaction(kEndingSignals[k], &action, nullptr);
        }
    }
    ~TTemporaryFileGuard() {
        for (std::size_t k = 0; k < kEndingSignals.size(); ++k) {
            if (gInstalled[k]) ::sigaction(kEndingSignals[k], &gPreviousActions[k], nullptr);
            gInstalled[k] = false;
        }
        gTemporaryActive = 0;
    }
    TTemporaryFileGuard(const TTemporaryFileGuard&) = delete;
    TTemporaryFileGuard& operator=(const TTemporaryFileGuard&) = delete;
};

// ---- Where the bytes go ----

// The file `path` names: symbolic links followed (at most 40, as the kernel does); a link to
// a file that does not exist yet gives that file. False with the system's error.
bool followLinks(const std::string& path, std::string& file, int& error) {
    namespace fs = std::filesystem;
    fs::path current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                error = errno;
                return false;
            }
            file = current.string();
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            file = current.string();
            return true;
        }
        std::error_code code;
        const fs::path target = fs::read_symlink(current, code);
        if (code) {
            error = code.value();
            return false;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    error = ELOOP;
    return false;
}

bool isReadOnly(const std::string& file, const struct stat& st) {
    // The superuser may write anything; a file without any write permission counts as
    // read-only for it too, as the user meant it to be.
    if (::geteuid() == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// The temporary file's name pattern beside `file`: the file's name and ".XXXXXX", the name cut
// so that the whole stays within the longest name the folder takes.
std::string temporaryPattern(const std::string& file) {
    namespace fs = std::filesystem;
    constexpr std::string_view kSuffix = ".XXXXXX";
    const fs::path path = file;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    std::string name = path.filename().string();
    const std::size_t room = static_cast<std::size_t>(longest) - kSuffix.size();
    if (name.size() > room) name.resize(room);
    return (path.has_parent_path() ? (folder / name).string() : name) + std::string(kSuffix);
}

TWriteResult failure(TWriteFailure kind, std::string reason) { return TWriteResult{kind, std::move(reason)}; }

}  // namespace

TWriteResult WriteFileSafely(const std::string& path, std::string_view bytes, bool replaceProtected) {
    std::string file;
    int error = 0;
    if (!followLinks(path, file, error)) return failure(TWriteFailure::wf_system, systemReason(error));

    struct stat existing {};
    const bool exists = ::stat(file.c_str(), &existing) == 0;
    if (exists) {
        if (!S_ISREG(existing.st_mode)) return failure(TWriteFailure::wf_notregular, "not a regular file");
        if (!replaceProtected && isReadOnly(file, existing))
            return failure(TWriteFailure::wf_readonly, "is read-only");
        if (!replaceProtected && existing.st_nlink > 1)
            return failure(TWriteFailure::wf_linked, "has " + std::to_string(existing.st_nlink) +
                                                         " names (hard links), which would keep the old content");
    }

    // The ending signals wait until the temporary file is guarded.
    sigset_t ending, previousMask;
    sigemptyset(&ending);
    for (const int signal : kEndingSignals) sigaddset(&ending, signal);
    ::sigprocmask(SIG_BLOCK, &ending, &previousMask);
    std::string temp = temporaryPattern(file);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    const int createError = errno;
    std::optional<TTemporaryFileGuard> guard;
    if (fd >= 0) guard.emplace(temp);
    ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    if (fd < 0) return failure(TWriteFailure::wf_system, systemReason(createError));

    mode_t mode = 0666;
    if (exists) {
        mode = existing.st_mode & 07777;
        // Another owner or group is kept where the system allows it (the superuser, or a
        // group the user belongs to); otherwise the file becomes the user's own.
        if ((existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
            ::fchown(fd, existing.st_uid, existing.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }

    bool ok = writeAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    if (!ok) error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return failure(TWriteFailure::wf_system, systemReason(error));
    }
    return {};
}

std::string WriteFailedText(std::string_view text, const std::string& path, const std::string& reason) {
    return std::string(text) + " (" + path + ": " + reason + ")";
}

bool SaveFile(const std::string& path, std::string_view bytes, TUserInterface& ui, std::string_view failureText) {
    TWriteResult result = WriteFileSafely(path, bytes);
    if (result.failure == TWriteFailure::wf_readonly || result.failure == TWriteFailure::wf_linked) {
        if (!ui.confirmReplace(path, result.reason)) return false;
        result = WriteFileSafely(path, bytes, true);
    }
    if (!result) ui.error(WriteFailedText(failureText, path, result.reason));
    return static_cast<bool>(result);
}

}  // namespace qw
