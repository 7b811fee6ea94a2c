/*
 * Turns a header block's attribute text into TFileAttributes and back, and checks and writes new
 * attributes. ReadFileAttributes finds the attribute parameter by counting the conversions that
 * come before Attr:" in the block type's description, then parses that field. CheckFileAttributes
 * tests the wanted set against what the family supports. ChangeFileAttributes rewrites that one
 * parameter, formats both descriptions again and, for MGT records, sets bytes 11 and 12, all
 * inside one update bracket.
 */
#include "library/disks/fileattributes.h"

#include <vector>

#include "common/format.h"
#include "library/spectrumfile.h"

namespace qw {
namespace {

// Offsets of the protected and hidden flags in the MGT record; they are written only when the
// record is longer than 12 bytes.
constexpr std::size_t kMgtProtectedByte = 11;
constexpr std::size_t kMgtHiddenByte = 12;

// The number (1-based) of the block parameter that holds the attribute text: the conversions
// of the description in front of `Attr:"`. 0 when the type's description has none.
int AttributeParameter(blocktypes type) {
    const TBlockDescription description = BlockTypeDescription(type);
    constexpr std::string_view kMarker = "Attr:\"";
    // The marker is searched for in part2 only, so every conversion of part1 counts as coming
    // before it: part1 with 2 conversions and 1 in part2 before the marker gives parameter 4.
    const std::size_t at = description.part2.find(kMarker);
    if (at == std::string_view::npos) return 0;
    const auto before1 = DescriptionConversions(description.part1);
    const auto before2 = DescriptionConversions(description.part2.substr(0, at));
    // If either part fails to parse, the result is 0, the same as having no attribute parameter.
    if (!before1 || !before2) return 0;
    return static_cast<int>(before1->size() + before2->size()) + 1;
}

}  // namespace

TFileAttributes FileAttributesOfText(THeaderFamily family, std::string_view text) {
    TFileAttributes attributes;
    attributes.family = family;
    const std::string upper = UpperText(text);
    // A letter counts wherever it stands, so order and the "." placeholders do not matter: "R.A3"
    // sets read-only and archive.
    const auto has = [&](std::string_view letters) { return upper.find_first_of(letters) != std::string::npos; };
    attributes.readOnly = has("R");
    if (family == hf_plus3) {
        attributes.system = has("HS");
        attributes.archive = has("AB");
        int user = 0;
        for (char c : upper)
            if (c >= '0' && c <= '9' && user <= kMaxPlus3User) user = user * 10 + (c - '0');
        attributes.user = user <= kMaxPlus3User ? user : 0;
    } else {
        // For MGT, and any other family that is not +3DOS, H or S sets hidden.
        attributes.hidden = has("HS");
    }
    return attributes;
}

std::string FileAttributeText(const TFileAttributes& attributes) {
    std::string text = attributes.readOnly ? "R" : ".";
    if (attributes.family == hf_plus3) {
        text += attributes.system ? "H" : ".";
        text += attributes.archive ? "A" : ".";
        if (attributes.user != 0) text += std::to_string(attributes.user);
    } else {
        text += attributes.hidden ? "H" : ".";
    }
    return text;
}

std::optional<TFileAttributes> ReadFileAttributes(const TSpectrumFile& document, int index) {
    blocktypes type = noblock;
    std::string params;
    if (!document.GetBlockParams(index, type, params)) return std::nullopt;
    const THeaderFamily family = HeaderFamilyOf(type);
    // TR-DOS blocks give an empty set without parsing, so callers can tell them apart from blocks
    // that have no attributes at all.
    if (family == hf_trdos) return TFileAttributes{hf_trdos};
    const int parameter = AttributeParameter(type);
    if ((family != hf_plus3 && family != hf_mgt) || parameter == 0) return std::nullopt;
    return FileAttributesOfText(family, ParamField(params, parameter));
}

bool HasReadOnly(THeaderFamily family) { return family == hf_plus3 || family == hf_mgt; }
bool HasSystemArchiveAndUser(THeaderFamily family) { return family == hf_plus3; }
bool HasHidden(THeaderFamily family) { return family == hf_mgt; }

std::string CheckFileAttributes(const TSpectrumFile& document, int index, const TFileAttributes& wanted) {
    const std::optional<TFileAttributes> old = ReadFileAttributes(document, index);
    if (!old) {
        const THeaderFamily family = HeaderFamilyOf(document.GetBlockType(index));
        if (family == hf_tape) return "Tape blocks have no file attributes";
        return "Only the file headers of +3, TR-DOS and +D disks have attributes";
    }
    const THeaderFamily family = old->family;
    // A TR-DOS block passes only when the wanted set equals the empty set that was read.
    if (family == hf_trdos && !(wanted == *old))
        return "TR-DOS files have no attributes: their catalogue keeps only the name, type, start and length";
    if (!HasReadOnly(family) && wanted.readOnly) return "These files have no read-only flag";
    if (!HasSystemArchiveAndUser(family) && (wanted.system || wanted.archive || wanted.user != 0))
        return "+D files have no system or archive flag and no user number";
    if (!HasHidden(family) && wanted.hidden)
        return "+3DOS files have no hidden flag: the system flag hides them from CAT and DIR";
    if (wanted.user < 0 || wanted.user > kMaxPlus3User) return "A user number lies in 0..15";
    return {};
}

bool ChangeFileAttributes(TSpectrumFile& document, int index, const TFileAttributes& wanted) {
    // Passing this check means ReadFileAttributes returned a value and found a parameter, which
    // the dereference of old and the index below rely on.
    if (!CheckFileAttributes(document, index, wanted).empty()) return false;
    const std::optional<TFileAttributes> old = ReadFileAttributes(document, index);
    if (old->family == hf_trdos) return false;  // nothing to change
    TFileAttributes attributes = wanted;
    // The family comes from the block, not from the caller's set.
    attributes.family = old->family;
    blocktypes type = noblock;
    std::string params;
    document.GetBlockParams(index, type, params);
    std::vector<std::string> values = SplitParams(params);
    const int parameter = AttributeParameter(type);
    if (static_cast<int>(values.size()) < parameter) return false;
    values[static_cast<std::size_t>(parameter - 1)] = FileAttributeText(attributes);
    const TFormatArgs args(values.begin(), values.end());
    const auto [description1, description2] = TSpectrumFile::FormatDescription(type, args);
    TUpdateBracket bracket(document);
    if (attributes.family == hf_mgt) {
        // The record keeps the flags too.
        bytestring record = document.GetBlockDataString(index);
        // The record is written only when it reaches byte 12.
        if (record.size() > kMgtHiddenByte) {
            record[kMgtProtectedByte] = attributes.readOnly ? 1 : 0;
            record[kMgtHiddenByte] = attributes.hidden ? 1 : 0;
            document.SetBlockData(index, std::move(record));
        }
    }
    document.SetDescription1(index, description1);
    document.SetDescription2(index, description2);
    return true;
}

}  // namespace qw
