// Auto loaders for new tapes and +D disks: a BASIC loader program, the machine code and screen
// it needs and a starter program for the user, appended to a document as the tape and MGT
// writers expect them.
//
// The loader programs are BASIC source lines tokenized on demand. The turbo tape routine and the
// loading picture are our own and built into the library; the Beta BASIC interpreter images
// belong to another vendor and are read from files that the user supplies (TLoaderImages).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "common/userinterface.h"
#include "library/blocktypes.h"
#include "library/filekinds.h"

namespace qw {

class TSpectrumFile;

// The loader kinds of the new-file dialog, by number.
enum TLoaderKind : int {
    lk_none = 0,
    lk_standard = 1,
    lk_standardscreen = 2,
    lk_turbo = 3,
    lk_turboscreen = 4,
    lk_betabasic30 = 5,
    lk_betabasic31 = 6,
    lk_betabasic40 = 7,
    lk_betabasic40plusd = 8,
    lk_betabasic40plusdmgt = 9,  // the same loader on an MGT or IMG disk image
};

inline constexpr const char* kProgramTooLongMessage = "Program + variables length exceeds 65535 bytes!";

// The names the new-file path gives the loader's blocks.
inline constexpr const char* kLoaderProgramName = "loader";
inline constexpr const char* kLoaderScreenName = "screen";
inline constexpr const char* kStarterProgramName = "myprog";

// The caption of a kind in the dialog ("no loader", "standad loader", ...); empty for others.
std::string_view LoaderCaption(TLoaderKind kind);
// The name of a kind on the command line ("standard", "screen", "turbo", "turbo-screen",
// "betabasic30", ...); empty for lk_none and others. LoaderKindByName is its inverse
// (lk_none for "none" and for unknown names).
std::string_view LoaderCommandName(TLoaderKind kind);
TLoaderKind LoaderKindByName(std::string_view name);
// The kind of that name that a file kind offers: "betabasic40plusd" is lk_betabasic40plusdmgt
// on MGT and IMG disk images.
TLoaderKind LoaderKindByName(std::string_view name, filetypes kind);
// The kinds offered for new files of a file kind, lk_none first; only lk_none for kinds
// without loaders. The turbo kinds need TZX or PZX, whose blocks carry their timing; MGT and
// IMG disk images offer the +D loader in its disk form (lk_betabasic40plusdmgt).
std::vector<TLoaderKind> LoaderKindsFor(filetypes kind);
bool IsBetaBasicLoader(TLoaderKind kind);

// ---- Memory images ----

enum TLoaderImage : int {
    li_turboroutine,
    li_loadingpicture,
    li_betabasic30line0,
    li_betabasic30code,
    li_betabasic31line0,
    li_betabasic31code,
    li_betabasic40line0,
    li_betabasic40code,
    li_betabasic40second,
    li_betabasic40plusdcode,
    li_betabasic40plusdsecond,
};

// Where the turbo routine goes and its entry points (USR 64036; two vectors for machine code:
// load or verify a block, save a block).
inline constexpr int kTurboRoutineAddress = 64036;
inline constexpr int kTurboLoadVector = 64039;
inline constexpr int kTurboSaveVector = 64042;

// The timing of every turbo block: pilot, first and second sync, 0-bit and 1-bit pulse lengths
// in T-states, pilot pulses, bits used in the last byte.
struct TTurboTiming {
    int pilotPulse = 2165;
    int sync1 = 714;
    int sync2 = 714;
    int zeroPulse = 475;
    int onePulse = 951;
    int pilotPulses = 4868;
    int lastBits = 8;
};

// The assembled turbo routine (generated at build time from turboload.asm).
std::string_view TurboLoadingRoutine();
// The loading picture: 2048 bytes for the middle third of the screen.
bytestring LoadingPicture();

// The file a user-supplied image is read from and the size it must have; the built-in images
// have no file name.
std::string_view LoaderImageFileName(TLoaderImage image);
int LoaderImageSize(TLoaderImage image);

// The folders searched for user-supplied images, in order: the program's folder, the user's
// data folder ($XDG_DATA_HOME, else ~/.local/share, then "Tarnhollow/Quillwork"), then the
// installed data folder (<prefix>/share/quillwork, for images an administrator puts there for
// every user).
std::vector<std::string> DefaultLoaderImageFolders(const std::string& programFolder);

// Reads the images from a list of folders; the first folder holding a file of the name decides.
class TLoaderImages {
public:
    TLoaderImages() = default;
    explicit TLoaderImages(std::vector<std::string> folders) : folders_(std::move(folders)) {}

    const std::vector<std::string>& Folders() const { return folders_; }
    // The image's bytes; empty when it is missing or not exactly its size.
    bytestring ReadImage(TLoaderImage image) const;
    // The first image of a kind that is missing or of the wrong size; nothing when all are there.
    std::optional<TLoaderImage> MissingImage(TLoaderKind kind) const;
    // Why a kind cannot be built (the first image missing or of the wrong size), naming the
    // file; empty when all its images are there.
    std::string MissingImageMessage(TLoaderKind kind) const;

private:
    std::string FindImage(TLoaderImage image) const;  // the path, or empty
    std::vector<std::string> folders_;
};

// ---- Block helpers (each appends one block; pause -1 for none) ----

// The name as a header holds it: cut to 10 characters.
std::string TapeFileName(std::string_view name);
// The 17 bytes of a tape header: type, the name cut to 10 characters and padded with blanks,
// the data length and the two parameters (each the low 16 bits of the value).
bytestring TapeHeaderBytes(int type, std::string_view name, int length, int param1, int param2);

bool AddTapeProgramHeader(TSpectrumFile& document, int programLength, int variablesLength, int autostartLine,
                          std::string_view name, int pause, TUserInterface& ui);
void AddTapeCodeHeader(TSpectrumFile& document, int start, int length, std::string_view name, int pause);
void AddTapeScreenHeader(TSpectrumFile& document, std::string_view name, int pause);
// The MGT headers of a +D disk (59-byte records): a program header with its start address and
// autostart line (refused like the tape form when the lengths exceed 65535), a code header
// with its autostart address (0: none). The attribute text sets the protected flag with "R",
// the hidden flag with "H".
bool AddMgtProgramHeader(TSpectrumFile& document, int programLength, int variablesLength,
                         std::string_view attributes, std::string_view name, int start, int autostartLine,
                         TUserInterface& ui);
void AddMgtCodeHeader(TSpectrumFile& document, int start, int length, std::string_view attributes,
                      std::string_view name, int autostart);
// Refused (false, nothing added) when the length differs from the byte count.
bool AddDataCopy(TSpectrumFile& document, blocktypes type, int length, bool joinPrevious, int pause,
                 std::string_view bytes);
// A tzxturbodata block with the turbo timing, joined to the block before it.
void AddTurboTiming(TSpectrumFile& document, int pause);

// ---- Builders ----
// Each appends its blocks to the document and returns false at the first step that fails
// (after its message); blocks appended before stay.

bool BuildStandardLoader(TSpectrumFile& document, int colour, std::string_view loaderName,
                         std::string_view programName, TUserInterface& ui);
bool BuildStandardScreenLoader(TSpectrumFile& document, int colour, std::string_view loaderName,
                               std::string_view screenName, std::string_view programName, TUserInterface& ui);
bool BuildTurboLoader(TSpectrumFile& document, int colour, std::string_view loaderName,
                      std::string_view programName, TUserInterface& ui);
bool BuildTurboScreenLoader(TSpectrumFile& document, int colour, std::string_view loaderName,
                            std::string_view screenName, std::string_view programName, TUserInterface& ui);
bool BuildBetaBasicLoader(TSpectrumFile& document, TLoaderKind kind, std::string_view programName,
                          const TLoaderImages& images, TUserInterface& ui);

// The loader of the new-file path: colour 0 and the names "loader", "screen" and the program
// name. All or nothing: on failure (a missing image, a step that fails) the document is left
// as it was and false returned after the message.
bool BuildLoader(TSpectrumFile& document, TLoaderKind kind, const TLoaderImages& images, TUserInterface& ui,
                 std::string_view programName = kStarterProgramName);

}  // namespace qw
