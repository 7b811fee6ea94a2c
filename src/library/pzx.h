// PZX tape images: pulse-level tapes made of tagged blocks ("PZXT" information, "PULS" pulse
// sequences, "DATA" bits played with per-bit pulse symbols, "PAUS", "BRWS" browse points and
// "STOP").
//
// The reader turns a PZX file into the same blocks the TZX reader makes: with convertSamples
// set it recognises standard-speed, turbo, pure-data, direct-recording and generalized data in
// the pulses. The writer renders a document into pulses: tape records become pilot, sync and
// DATA blocks, TZX pulse blocks become PULS blocks, pauses PAUS blocks. Times are Z80 T-states
// at 3.5 MHz; numbers are little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "library/fileio.h"
#include "library/tzxwrite.h"

namespace qw {

class TSpectrumFile;

// Result codes of the PZX reader and writer; 0 is success, 1 a save the user declined.
enum TPzxResult : std::uint8_t {
    pz_ok = 0,
    pz_declined = 1,
    pz_readerror = 2,
    pz_unexpectedend = 3,
    pz_missingversion = 4,
    pz_version = 5,
    pz_badpause = 6,
    pz_badstop = 7,
    pz_badpulses = 8,
    pz_internalerror = 9,
    pz_baddataheader = 10,
    pz_symbolnotfound = 11,
    pz_toomanypulsesymbols = 12,
    pz_invalidblocktype = 13,
    pz_invalidheaderlength = 14,
    pz_invalidblocklength = 15,
    pz_writeerror = 16,
    pz_additionalinfo = 17,
    pz_signallevel = 18,
    pz_toomanyarchiveinfo = 19,
    pz_datatoolarge = 20,
    pz_lastbits = 21,
    pz_tailpulse = 22,
    pz_pulsecount = 23,
    pz_pulsevalue = 24,
    pz_browsepoint = 25,
    pz_polarity = 26,
    pz_toomanypulses = 27,
    pz_illegalpulse = 28,
    pz_notenoughsymbols = 29,
    pz_emptysymbol = 30,
    pz_generalizedblock = 31,
    pz_toomanysyncsymbols = 32,
    pz_toomanysyncdefinitions = 33,
    pz_onedatastream = 34,
    pz_toomanydatasymbols = 35,
    pz_toomanydatadefinitions = 36,
    pz_onesyncstream = 37,
    pz_symbolindex = 38,
    pz_symbolstring = 39,
    pz_missingsymbol = 40,
    pz_emptystream = 41,
    pz_cswpulses = 42,
    pz_cswrate = 43,
    pz_cswcount = 44,
    pz_notpzx = 45,  // the file does not begin with a PZXT block
};

// "File read error!" ... "Number of CSW pulses do not match!"; empty for 0, 1 and unknown codes.
std::string_view PzxErrorMessage(int code);

inline constexpr std::string_view kPzxCswPulsesQuestion =
    "There are %d pulses in the CSW block, but there\n\nshould be %d instead. Save anyway?";

// T-states per millisecond.
inline constexpr int kPzxTStatesPerMs = 3500;
// The largest PULS, BRWS or PZXT body the writer produces.
inline constexpr std::int64_t kPzxMaxBody = 0x7FFFFFEE;

// Collects pulses for one PULS block. Each pulse has a duration and the signal level it is
// played at. Consecutive pulses at the same level are one pulse (a zero-length pulse between
// them is what keeps them apart in the file); equal durations in a row become one run entry.
// A PULS block starts at the low level, so a list whose first pulse is high begins with a
// zero-length pulse.
class TPulseList {
public:
    // Adds a pulse of `duration` T-states at `high`. A duration of 0 adds nothing: a zero
    // pulse only toggles the level, which the caller tracks.
    void Add(std::int64_t duration, bool high);
    // Adds `count` pulses of `duration`, the first at `high`, alternating.
    void AddAlternating(std::int64_t duration, std::int64_t count, bool high);
    bool Empty() const { return !pending_ && entries_.empty() && runCount_ == 0; }
    // The PULS body (the encoded entries) of everything added; the list is empty afterwards.
    bytestring Flush();

private:
    void PushPulse(std::int64_t duration);
    void PushPulses(std::int64_t duration, std::int64_t count);
    void FlushRun();

    bytestring entries_;
    std::int64_t pendingDuration_ = 0;
    bool pendingHigh_ = false;
    bool pending_ = false;
    std::int64_t runDuration_ = 0;
    int runCount_ = 0;
};

// Reads a PZX file. options.convertSamples turns pulse-level blocks into tape records and TZX
// pulse blocks where they match; without it PULS, DATA and PAUS keep their PZX form. Reading
// stops at the first bad block and keeps the blocks read before.
std::uint8_t LoadPzx(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options);

// What one save learns besides the bytes.
struct TPzxWriteState {
    bool notAllSaved = false;
    // Generalized headers whose shown symbol counts differ from what was written.
    std::vector<TTzxHeaderUpdate> headerUpdates;
};

// Writes the document as a PZX file into `out` (replaced). Blocks PZX cannot hold set the
// not-all-saved flag; the first failing block stops the save with its code.
std::uint8_t SavePzx(const TSpectrumFile& document, bytestring& out, TPzxWriteState& state,
                     const TSaveOptions& options);
std::uint8_t SavePzx(const TSpectrumFile& document, bytestring& out, bool& notAllSaved, const TSaveOptions& options);

// As above; after a successful save the generalized headers are brought in step with what was
// written.
std::uint8_t SavePzx(TSpectrumFile& document, bytestring& out, bool& notAllSaved, const TSaveOptions& options);

}  // namespace qw
