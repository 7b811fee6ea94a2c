#include "library/cswfile.h"

#include <algorithm>
#include <string>

#include "common/format.h"
#include "library/blocktypes.h"
#include "library/csw.h"
#include "library/spectrumfile.h"
#include "library/tzx.h"

namespace qw {

namespace {

constexpr std::size_t kDescriptionSize = 16;

std::uint8_t Load(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options) {
    if (bytes.size() < kCswSignatureSize) return cs_unexpectedend;
    if (bytes.substr(0, kCswSignature.size()) != kCswSignature || byteAt(bytes, kCswSignature.size()) != 0x1A)
        return cs_badsignature;
    const int major = byteAt(bytes, 23);
    const int minor = byteAt(bytes, 24);
    const std::int64_t fileSize = options.fileSize > 0 ? options.fileSize : static_cast<std::int64_t>(bytes.size());
    document.AddFileKindBlocks(cswfile, options.crcText, true, fileSize);
    document.AddInfoBlock(commonversioninfo, {std::to_string(major) + "." + std::to_string(minor)});

    // A rate of 0 samples per second gives no pulse a length in time: the file is refused.
    std::size_t position = kCswSignatureSize;
    std::int64_t rate = 0;
    int compression = 0;
    int flags = 0;
    std::int64_t expected = -1;
    if (major * 100 + minor >= 200) {
        if (bytes.size() - position < kCswHeader2Size) return cs_unexpectedend;
        const std::string_view header = bytes.substr(position, kCswHeader2Size);
        rate = getDWordLE(header, 0);
        expected = getDWordLE(header, 4);
        compression = byteAt(header, 8);
        flags = byteAt(header, 9);
        const std::size_t extension = byteAt(header, 10);
        std::string_view description = header.substr(11, kDescriptionSize);
        description = description.substr(0, description.find('\0'));
        position += kCswHeader2Size;
        if (bytes.size() - position < extension) return cs_unexpectedend;
        position += extension;
        if (compression != kCswRle && compression != kCswZrle) return cs_compression;
        if (rate == 0) return cs_badrate;
        document.AddInfoBlock(commondescription, {description});
    } else {
        if (bytes.size() - position < kCswHeader1Size) return cs_unexpectedend;
        const std::string_view header = bytes.substr(position, kCswHeader1Size);
        rate = getWordLE(header, 0);
        compression = byteAt(header, 2);
        flags = byteAt(header, 3);
        position += kCswHeader1Size;
        if (compression != kCswRle) return cs_compression;
        if (rate == 0) return cs_badrate;
    }
    document.AddInfoBlock(cswsetsignallevel, {kTzxSignalLevelTexts[flags & 1]});

    std::int64_t pulses = 0;
    bytestring rle;
    // A Z-RLE stream unpacks to no more than the header's pulse count allows: more can only
    // fail the count, so a small file that would unpack to gigabytes stops early.
    bool tooLarge = false;
    const std::size_t limit = expected >= 0 ? CswStreamLimit(expected) : kCswMaxUnpacked;
    const std::uint8_t code = ReadCswPulses(bytes, position, static_cast<std::int64_t>(bytes.size() - position),
                                            compression, pulses, rle, limit, &tooLarge);
    if (tooLarge && expected >= 0) return cs_pulsecount;
    if (code == cs_uncompress && pulses > 0) {
        // A recording cut short: the pulses before the damage.
        const int length = static_cast<int>(std::min<std::size_t>(rle.size(), 0x7FFFFFFF));
        document.AddFormattedBlock(cswrecordingblock, {rate, pulses}, std::move(rle), length, -1);
        return code;
    }
    if (code != cs_ok) return code;
    // Some encoders (libspectrum among them) store the length of the RLE stream in place of
    // its pulse count; such a file is sound and loads without a question.
    if (expected >= 0 && pulses != expected && static_cast<std::int64_t>(rle.size()) != expected) {
        if (!options.showErrors || !options.ui) return cs_pulsecount;
        const std::string question = Format(kCswPulsesQuestion, {pulses, expected});
        if (options.ui->ask(TQuestionKind::qk_yesnocancel, question) != TAnswer::an_yes) return cs_declined;
    }
    const int length = static_cast<int>(std::min<std::size_t>(rle.size(), 0x7FFFFFFF));
    document.AddFormattedBlock(cswrecordingblock, {rate, pulses}, std::move(rle), length, -1);
    return cs_ok;
}

}  // namespace

std::uint8_t LoadCsw(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options) {
    document.BeginUpdate();
    const std::uint8_t code = Load(document, bytes, options);
    document.EndUpdate();
    document.SetModified();
    if (code >= cs_badpulses) ReportError(options.ui, options.showErrors, std::string(CswErrorMessage(code)));
    return code;
}

}  // namespace qw
