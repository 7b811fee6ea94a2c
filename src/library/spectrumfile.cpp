#include "library/spectrumfile.h"

#include <algorithm>
#include <charconv>
#include <atomic>
#include <cctype>
#include <istream>
#include <limits>
#include <set>

#include "library/crc32.h"

namespace qw {

namespace {

TMetaFileCodec& CodecSlot() {
    static TMetaFileCodec codec;
    return codec;
}

bool InRange(blocktypes type, int low, int high) {
    const int t = static_cast<int>(type);
    return t >= low && t <= high;
}

bool IsDataPart(blocktypes type) { return InRange(type, romblock, standardblock); }

bool IsDataAddition(blocktypes type) { return type == tzxpuredata || type == tzxturbodata; }

bool IsRegisterInfo(blocktypes type) { return InRange(type, reg1info, iff2info); }

const TBlockArray kHeaderTypes = {
    tapeprogramheader, tapeprogramlineheader, tapebyteheader,    tapescreensheader,
    dskprogramheader,  dskprogramlineheader,  dskbyteheader,     dskscreensheader,
    mdrprogramheader,  mdrprogramlineheader,  mdrbyteheader,     mdrscreensheader,
    trdprogramheader,  trdprogramlineheader,  trdbyteheader,     trdscreensheader,
    mgtprogramheader,  mgtprogramlineheader,  mgtbyteheader,     mgtbyteautostartheader,
    mgtscreensheader,  mgtscreensautostartheader,
};

const TBlockArray kProgramHeaders = {
    tapeprogramheader, tapeprogramlineheader, mdrprogramheader, mdrprogramlineheader, dskprogramheader,
    dskprogramlineheader, trdprogramheader, trdprogramlineheader, mgtprogramheader, mgtprogramlineheader,
};

const TBlockArray kLineProgramHeaders = {
    tapeprogramlineheader, mdrprogramlineheader, dskprogramlineheader, trdprogramlineheader, mgtprogramlineheader,
};

const TBlockArray kCodeHeaders = {
    tapebyteheader, mdrbyteheader, dskbyteheader, trdbyteheader, mgtbyteheader, mgtbyteautostartheader,
};

const TBlockArray kScreensHeaders = {
    tapescreensheader, mdrscreensheader, dskscreensheader, trdscreensheader, mgtscreensheader,
    mgtscreensautostartheader,
};

// Blocks that may follow one another in one group of a TZX list-like block.
const TBlockArray kTzxListTypes = {
    tzxpulsesequence, tzxcallblock,         tzxselectionblock,     tzxarchiveblock,
    tzxhardwareblock, tzxemulationblock,    tzxpokeblock,          tzxgenericpulses,
    mgt48ksnapshotheader, mgt128ksnapshotheader, tzxpilotsyncsymbols, tzxdatasymbols,
};

void PutWord(bytestring& s, std::size_t offset, unsigned value) {
    s[offset] = static_cast<char>(value & 0xFF);
    s[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

blocktypes ValidType(blocktypes type) {
    return static_cast<int>(type) < blocktypeCount ? type : noblock;
}

// "%4.4d": at least four digits, after the sign.
std::string NumberText(int number) {
    std::array<char, 16> digits{};
    const auto magnitude = number < 0 ? -static_cast<long long>(number) : static_cast<long long>(number);
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude).ptr;
    const std::size_t count = static_cast<std::size_t>(end - digits.data());
    std::string text(number < 0 ? "-" : "");
    if (count < 4) text.append(4 - count, '0');
    text.append(digits.data(), count);
    return text;
}

int PauseOf(const std::string& text) {
    const auto value = ParseInteger(text);
    return value ? *value : -1;
}

// The value of a field text that is a number as the store writes it (decimal digits, no sign
// or leading zero); -1 for any other text.
int PlainNumber(std::string_view text) {
    if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0')) return -1;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Blocks

TSpectrumFile::TBlockTexts& TSpectrumFile::TBlock::Texts() {
    // Texts shared with a copy of the block are copied before they change.
    if (!texts || texts.use_count() > 1) texts = std::make_shared<TBlockTexts>(texts ? *texts : TBlockTexts{});
    return const_cast<TBlockTexts&>(*texts);
}

std::string_view TSpectrumFile::TBlock::Description1() const {
    return texts && texts->ownDescription ? std::string_view(texts->description1) : BlockTypeDescription(type).part1;
}

std::string_view TSpectrumFile::TBlock::Description2() const {
    return texts && texts->ownDescription ? std::string_view(texts->description2) : BlockTypeDescription(type).part2;
}

void TSpectrumFile::TBlock::SetDescriptions(std::string description1, std::string description2) {
    const TBlockDescription entry = BlockTypeDescription(type);
    if (description1 == entry.part1 && description2 == entry.part2) {
        if (!texts || !texts->ownDescription) return;
        TBlockTexts& own = Texts();
        own.ownDescription = false;
        own.description1.clear();
        own.description2.clear();
        return;
    }
    TBlockTexts& own = Texts();
    own.ownDescription = true;
    own.description1 = std::move(description1);
    own.description2 = std::move(description2);
}

void TSpectrumFile::TBlock::SetType(blocktypes newType) {
    // The descriptions stay what they are, also when they were the old type's own.
    if (newType != type && !(texts && texts->ownDescription)) {
        std::string d1(Description1()), d2(Description2());
        type = newType;
        SetDescriptions(std::move(d1), std::move(d2));
    }
    type = newType;
}

std::string TSpectrumFile::TBlock::PauseText() const {
    if (texts && texts->pause) return *texts->pause;
    return pause < 0 ? std::string{} : std::to_string(pause);
}

int TSpectrumFile::TBlock::PauseValue() const { return texts && texts->pause ? PauseOf(*texts->pause) : pause; }

void TSpectrumFile::TBlock::SetPauseText(std::string text) {
    const int value = PlainNumber(text);
    if (value >= 0 || text.empty()) {
        pause = value;
        if (texts && texts->pause) Texts().pause.reset();
        return;
    }
    pause = -1;
    Texts().pause = std::move(text);
}

void TSpectrumFile::TBlock::FixCrc() const {
    if (crcState != cs_pending) return;
    const std::size_t n = std::min(data.size(), static_cast<std::size_t>(length));
    crcValue = Crc32(std::string_view(data).substr(0, n));
    crcState = cs_value;
}

std::string TSpectrumFile::TBlock::CrcText() const {
    FixCrc();
    switch (crcState) {
        case cs_value: return CrcValueText(crcValue);
        case cs_text: return texts && texts->crc ? *texts->crc : std::string{};
        default: return {};
    }
}

void TSpectrumFile::TBlock::SetCrcText(std::string text) {
    if (texts && texts->crc) Texts().crc.reset();
    if (text.empty()) {
        crcState = cs_empty;
    } else if (const auto value = CrcTextValue(text)) {
        crcValue = *value;
        crcState = cs_value;
    } else {
        crcState = cs_text;
        Texts().crc = std::move(text);
    }
}

void SetMetaFileCodec(TMetaFileCodec codec) { CodecSlot() = std::move(codec); }

const TMetaFileCodec& MetaFileCodec() { return CodecSlot(); }

TSpectrumFile::TSpectrumFile() = default;
TSpectrumFile::~TSpectrumFile() = default;

std::uint64_t TSpectrumFile::NewBlockId() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// ---------------------------------------------------------------------------------------------
// Notification

void TSpectrumFile::NoteRow(int row) {
    if (changes_.first < 0) {
        changes_.first = changes_.last = row;
        return;
    }
    changes_.first = std::min(changes_.first, row);
    changes_.last = std::max(changes_.last, row);
}

void TSpectrumFile::NoteStructure(int fromRow) {
    NoteRow(std::max(fromRow, 0));
    changes_.structural = true;
    changes_.last = std::numeric_limits<int>::max();
}

void TSpectrumFile::Notify() {
    if (updateCount_ == 0 && OnModified) OnModified();
}

void TSpectrumFile::Changed(int row) {
    modified_ = true;
    ++revision_;
    NoteRow(row);
    Notify();
}

void TSpectrumFile::StructureChanged(int fromRow) {
    modified_ = true;
    ++revision_;
    NoteStructure(fromRow);
    Notify();
}

void TSpectrumFile::SetModified() {
    modified_ = true;
    Notify();
}

void TSpectrumFile::BeginUpdate() {
    if (++updateCount_ == 1 && OnUpdateBracket) OnUpdateBracket(true);
}

void TSpectrumFile::EndUpdate() {
    if (updateCount_ == 0) return;
    if (--updateCount_ == 0 && OnUpdateBracket) OnUpdateBracket(false);
}

TBlockChanges TSpectrumFile::TakeChanges() {
    TBlockChanges taken = changes_;
    changes_ = TBlockChanges{};
    return taken;
}

// ---------------------------------------------------------------------------------------------
// Descriptions and descriptors

namespace {

bool HasConversion(const TBlockDescription& entry) {
    return entry.part1.find('%') != std::string_view::npos || entry.part2.find('%') != std::string_view::npos;
}

}  // namespace

std::pair<std::string, std::string> TSpectrumFile::FormatDescription(blocktypes type, const TFormatArgs& args) {
    const TBlockDescription entry = BlockTypeDescription(type);
    if (!entry.present) return {};
    // Most data blocks have a description without values, which is its own text.
    if (args.empty() && !HasConversion(entry)) return {std::string(entry.part1), std::string(entry.part2)};
    std::string format(entry.part1);
    format.push_back('\0');
    format.append(entry.part2);
    // Cleaned arguments hold no byte 0, so the first one is the separator of the parts.
    const std::string text = Format(format, CleanFormatArgs(args));
    const std::size_t split = text.find('\0');
    if (split == std::string::npos) return {text, {}};
    return {text.substr(0, split), text.substr(split + 1)};
}

std::optional<std::string> TSpectrumFile::DescriptionParams(blocktypes type, std::string_view description1,
                                                            std::string_view description2) {
    const TBlockDescription entry = BlockTypeDescription(type);
    if (!entry.present) return std::string{};
    // A description without values holds no parameters; it must still read as its format
    // (descriptions hold no byte 0, so the parts compare one by one).
    if (!HasConversion(entry)) {
        if (description1 == entry.part1 && description2.starts_with(entry.part2)) return std::string{};
        return std::nullopt;
    }
    std::string format(entry.part1);
    format.push_back('\0');
    format.append(entry.part2);
    std::string text(description1);
    text.push_back('\0');
    text.append(description2);
    return ParseParameters(format, text);
}

void TSpectrumFile::RefreshCrc(TBlock& block) {
    if (block.texts && block.texts->crc) block.SetCrcText({});
    block.crcState = block.length > 0 && !block.data.empty() ? cs_pending : cs_empty;
}

TSpectrumFile::TBlock TSpectrumFile::MakeBlock(blocktypes type, const TFormatArgs& args, int pause, bytestring data,
                                               int length) {
    TBlock block;
    block.type = ValidType(type);
    if (!args.empty() || HasConversion(BlockTypeDescription(block.type))) {
        auto [d1, d2] = FormatDescription(block.type, args);
        block.SetDescriptions(std::move(d1), std::move(d2));
    }
    if (!data.empty())
        block.length = static_cast<int>(std::min<std::size_t>(data.size(), std::numeric_limits<int>::max()));
    else
        block.length = length < 0 ? -1 : 0;
    block.data = std::move(data);
    block.pause = pause < 0 ? -1 : pause;
    RefreshCrc(block);
    return block;
}

std::string TSpectrumFile::FieldText(const TBlock& block, int field) {
    switch (field) {
        case df_type: return std::to_string(static_cast<int>(block.type));
        case df_number: return NumberText(block.number);
        case df_description1: return std::string(block.Description1());
        case df_description2: return std::string(block.Description2());
        case df_length: return block.length < 0 ? std::string{} : std::to_string(block.length);
        case df_loadaddress: return block.loadAddress < 0 ? std::string{} : std::to_string(block.loadAddress);
        case df_skip: return block.skip == 0 ? std::string{} : std::to_string(block.skip);
        case df_expand: return block.expand < 0 ? std::string{} : std::to_string(block.expand);
        case df_crc: return block.CrcText();
        case df_pause: return block.PauseText();
        default: return {};
    }
}

std::string TSpectrumFile::DescriptorText(const TBlock& block) {
    std::string text;
    for (int field = 1; field <= kDescriptorFieldCount; ++field) {
        if (field > 1) text.push_back('\0');
        text += FieldText(block, field);
    }
    return text;
}

TSpectrumFile::TBlock TSpectrumFile::ParseDescriptor(std::string_view descriptor) {
    std::array<std::string_view, kDescriptorFieldCount> fields{};
    std::size_t start = 0;
    for (int i = 0; i < kDescriptorFieldCount && start <= descriptor.size(); ++i) {
        const std::size_t end = std::min(descriptor.find('\0', start), descriptor.size());
        fields[i] = descriptor.substr(start, end - start);
        start = end + 1;
    }
    const auto number = [&](int field) { return ParseInteger(fields[field - 1]); };
    TBlock block;
    if (const auto type = number(df_type); type && *type >= 0 && *type < blocktypeCount)
        block.type = static_cast<blocktypes>(*type);
    block.number = number(df_number).value_or(0);
    block.SetDescriptions(CleanControlChars(fields[df_description1 - 1]),
                          CleanControlChars(fields[df_description2 - 1]));
    if (const auto v = number(df_length); v && *v >= 0) block.length = *v;
    if (const auto v = number(df_loadaddress); v && *v >= 0) block.loadAddress = *v;
    block.skip = number(df_skip).value_or(0);
    if (const auto v = number(df_expand); v && *v >= 0) block.expand = *v;
    block.SetCrcText(CleanControlChars(fields[df_crc - 1]));
    block.SetPauseText(CleanControlChars(fields[df_pause - 1]));
    return block;
}

// ---------------------------------------------------------------------------------------------
// Numbering

void TSpectrumFile::ShiftNumbers(int from, int delta) {
    if (delta == 0) return;
    for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < blocks_.size(); ++i)
        blocks_[i].number += delta;
    highestValid_ = false;
}

int TSpectrumFile::InsertBlocksAt(int index, std::vector<TBlock> blocks, const std::vector<bool>& joined) {
    if (blocks.empty()) return -1;
    const auto isJoined = [&](std::size_t k) { return k < joined.size() && joined[k]; };
    const int count = GetBlockCount();
    if (index < 0 || index >= count) {
        // Appending: a new group takes the highest number plus one, a joined block the
        // number of the block before it.
        int number = HighestBlockNumber();
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            if (!isJoined(k)) ++number;
            blocks[k].number = number;
        }
        const int first = blocks.front().number;
        if (highestValid_) highest_ = std::max(highest_, number);
        blocks_.insert(blocks_.end(), std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
        StructureChanged(count);
        return first;
    }
    const int groupNumber = blocks_[index].number;
    const bool insideGroup = index > 0 && blocks_[index - 1].number == groupNumber;
    int newGroups = 0;
    int number = groupNumber;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        if (insideGroup) {
            // Blocks put into the middle of a group join that group.
            number = groupNumber;
        } else if (isJoined(k) && (k > 0 || index > 0)) {
            if (k == 0) number = blocks_[index - 1].number;
        } else {
            // A new group takes the number of the group at the insertion point, which moves on.
            number = groupNumber + newGroups;
            ++newGroups;
        }
        blocks[k].number = number;
    }
    const int first = blocks.front().number;
    const int inserted = static_cast<int>(blocks.size());
    blocks_.insert(blocks_.begin() + index, std::make_move_iterator(blocks.begin()),
                   std::make_move_iterator(blocks.end()));
    ShiftNumbers(index + inserted, newGroups);
    highestValid_ = false;
    StructureChanged(index);
    return first;
}

void TSpectrumFile::DeleteMarked(const std::vector<bool>& marked) {
    const std::size_t n = blocks_.size();
    std::size_t firstMarked = n;
    for (std::size_t i = 0; i < n && i < marked.size(); ++i) {
        if (marked[i]) {
            firstMarked = i;
            break;
        }
    }
    if (firstMarked == n) return;
    // Every group that goes completely lowers the numbers of all blocks after it by one.
    std::deque<TBlock> kept;
    int lowered = 0;
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i;
        while (j + 1 < n && blocks_[j + 1].number == blocks_[i].number) ++j;
        bool whole = true;
        for (std::size_t k = i; k <= j; ++k) {
            if (k < marked.size() && marked[k]) continue;
            whole = false;
            blocks_[k].number -= lowered;
            kept.push_back(std::move(blocks_[k]));
        }
        if (whole) ++lowered;
        i = j + 1;
    }
    blocks_ = std::move(kept);
    highestValid_ = false;
    StructureChanged(static_cast<int>(firstMarked));
}

int TSpectrumFile::HighestBlockNumber() const {
    if (!highestValid_) {
        highest_ = 0;
        for (const auto& block : blocks_) highest_ = std::max(highest_, block.number);
        highestValid_ = true;
    }
    return blocks_.empty() ? 0 : highest_;
}

// ---------------------------------------------------------------------------------------------
// Adding and inserting

int TSpectrumFile::InsertBlock(int index, blocktypes type, const TFormatArgs& args, int pause, bytestring data,
                               int length, bool joinPrevious) {
    if (index < 0 || index >= GetBlockCount()) {
        // Appending, as readers do block by block: the block is made in its place.
        const int number = HighestBlockNumber() + (joinPrevious ? 0 : 1);
        blocks_.push_back(MakeBlock(type, args, pause, std::move(data), length));
        blocks_.back().number = number;
        if (highestValid_) highest_ = std::max(highest_, number);
        StructureChanged(GetBlockCount() - 1);
        return number;
    }
    std::vector<TBlock> one;
    one.push_back(MakeBlock(type, args, pause, std::move(data), length));
    return InsertBlocksAt(index, std::move(one), {joinPrevious});
}

int TSpectrumFile::AddBlock(blocktypes type, bytestring data, int length, int pause, bool joinPrevious) {
    return InsertBlock(-1, type, {}, pause, std::move(data), length, joinPrevious);
}

int TSpectrumFile::AddFormattedBlock(blocktypes type, const TFormatArgs& args, bytestring data, int length, int pause,
                                     bool joinPrevious) {
    return InsertBlock(-1, type, args, pause, std::move(data), length, joinPrevious);
}

int TSpectrumFile::AddInfoBlock(blocktypes type, const TFormatArgs& args, bool joinPrevious) {
    return InsertBlock(-1, type, args, -1, {}, -1, joinPrevious);
}

int TSpectrumFile::AddInfoBlockWithPause(blocktypes type, const TFormatArgs& args, int pause, bool joinPrevious) {
    return InsertBlock(-1, type, args, pause, {}, -1, joinPrevious);
}

int TSpectrumFile::AddEmptyBlock(blocktypes type, bool joinPrevious) {
    return InsertBlock(-1, type, {}, -1, {}, -1, joinPrevious);
}

int TSpectrumFile::InsertDataBlock(int index, blocktypes type, bytestring data, int length, int pause) {
    return InsertBlock(index, type, {}, pause, std::move(data), length, false);
}

int TSpectrumFile::InsertFormattedBlock(int index, blocktypes type, const TFormatArgs& args, bytestring data,
                                        int length, int pause) {
    return InsertBlock(index, type, args, pause, std::move(data), length, false);
}

// ---------------------------------------------------------------------------------------------
// Reading

blocktypes TSpectrumFile::GetBlockType(int index) const { return Valid(index) ? blocks_[index].type : noblock; }

bool TSpectrumFile::GetBlockType(int index, blocktypes& type) const {
    if (!Valid(index)) return false;
    type = blocks_[index].type;
    return true;
}

bool TSpectrumFile::GetBlock(int index, TBlockContent& out, int defaultLength) const {
    if (!Valid(index)) return false;
    const TBlock& block = blocks_[index];
    auto params = DescriptionParams(block.type, block.Description1(), block.Description2());
    if (!params) return false;
    out.type = block.type;
    out.params = std::move(*params);
    out.data = block.data;
    out.length = block.length < 0 ? defaultLength : block.length;
    out.pause = block.PauseValue();
    return true;
}

bool TSpectrumFile::GetBlockParams(int index, blocktypes& type, std::string& params) const {
    if (!Valid(index)) return false;
    const TBlock& block = blocks_[index];
    auto parsed = DescriptionParams(block.type, block.Description1(), block.Description2());
    if (!parsed) return false;
    type = block.type;
    params = std::move(*parsed);
    return true;
}

bool TSpectrumFile::GetBlockParams(int index, blocktypes& type, std::string& params, int& pause) const {
    if (!GetBlockParams(index, type, params)) return false;
    pause = blocks_[index].PauseValue();
    return true;
}

int TSpectrumFile::GetBlockNumber(int index) const { return Valid(index) ? blocks_[index].number : -1; }

std::string TSpectrumFile::GetBlockNumberText(int index) const {
    return Valid(index) ? NumberText(blocks_[index].number) : std::string{};
}

std::string_view TSpectrumFile::GetBlockData(int index) const {
    return Valid(index) ? std::string_view(blocks_[index].data) : std::string_view{};
}

bool TSpectrumFile::HasBlockData(int index) const { return Valid(index) && !blocks_[index].data.empty(); }

bytestring TSpectrumFile::GetBlockDataString(int index) const {
    if (!Valid(index) || blocks_[index].length < 0) return {};
    return blocks_[index].data;
}

int TSpectrumFile::GetBlockLength(int index) const { return Valid(index) ? blocks_[index].length : 0; }

bool TSpectrumFile::HasLengthField(int index) const { return Valid(index) && blocks_[index].length >= 0; }

int TSpectrumFile::GetLoadAddress(int index, bool inherit) const {
    if (!Valid(index)) return -1;
    const TBlock& block = blocks_[index];
    if (block.loadAddress >= 0 || !inherit) return block.loadAddress;
    // Inherited: the address of an earlier block of the group plus the lengths in between.
    long long offset = 0;
    for (int i = index - 1; i >= 0 && blocks_[i].number == block.number; --i) {
        offset += std::max(blocks_[i].length, 0);
        if (blocks_[i].loadAddress >= 0) {
            const long long address = blocks_[i].loadAddress + offset;
            return address > std::numeric_limits<int>::max() ? -1 : static_cast<int>(address);
        }
    }
    return -1;
}

int TSpectrumFile::GetSkip(int index) const { return Valid(index) ? blocks_[index].skip : 0; }

int TSpectrumFile::GetExpand(int index) const { return Valid(index) ? blocks_[index].expand : -1; }

std::string TSpectrumFile::GetPauseText(int index) const {
    return Valid(index) ? blocks_[index].PauseText() : std::string{};
}

int TSpectrumFile::GetPause(int index) const { return Valid(index) ? blocks_[index].PauseValue() : -1; }

std::string TSpectrumFile::GetCrcText(int index) const { return Valid(index) ? blocks_[index].CrcText() : std::string{}; }

std::string TSpectrumFile::GetDescription1(int index) const {
    return Valid(index) ? std::string(blocks_[index].Description1()) : std::string{};
}

std::string TSpectrumFile::GetDescription2(int index) const {
    return Valid(index) ? std::string(blocks_[index].Description2()) : std::string{};
}

std::string TSpectrumFile::GetDescriptor(int index) const {
    return Valid(index) ? DescriptorText(blocks_[index]) : std::string{};
}

std::string TSpectrumFile::GetDescriptorField(int index, int field) const {
    return Valid(index) ? FieldText(blocks_[index], field) : std::string{};
}

TBlockRow TSpectrumFile::GetBlockRow(int index) const {
    TBlockRow row;
    if (!Valid(index)) return row;
    const TBlock& block = blocks_[index];
    row.type = block.type;
    row.caption = NumberText(block.number);
    for (int field = df_description1; field <= df_pause; ++field)
        row.columns[static_cast<std::size_t>(field - df_description1)] = FieldText(block, field);
    return row;
}

// ---------------------------------------------------------------------------------------------
// Changing

void TSpectrumFile::SetBlockType(int index, blocktypes type) {
    if (!Valid(index)) return;
    blocks_[index].SetType(ValidType(type));
    Changed(index);
}

void TSpectrumFile::SetBlockNumber(int index, int number) {
    if (!Valid(index)) return;
    blocks_[index].number = number;
    highestValid_ = false;
    Changed(index);
}

void TSpectrumFile::SetBlockData(int index, bytestring data) {
    if (!Valid(index)) return;
    TBlock& block = blocks_[index];
    block.length = static_cast<int>(std::min<std::size_t>(data.size(), std::numeric_limits<int>::max()));
    block.data = std::move(data);
    RefreshCrc(block);
    Changed(index);
}

void TSpectrumFile::SetBlockDataPointer(int index, bytestring data) {
    if (!Valid(index)) return;
    blocks_[index].FixCrc();  // the CRC field stays that of the bytes it had
    blocks_[index].data = std::move(data);
    Changed(index);
}

bytestring TSpectrumFile::TakeBlockData(int index) {
    if (!Valid(index)) return {};
    blocks_[index].FixCrc();  // the CRC field stays that of the bytes it had
    bytestring data = std::move(blocks_[index].data);
    blocks_[index].data.clear();
    Changed(index);
    return data;
}

void TSpectrumFile::ReplaceBlock(int index, std::string_view descriptor, bytestring data) {
    if (!Valid(index)) return;
    TBlock block = ParseDescriptor(descriptor);
    block.number = blocks_[index].number;
    if (!data.empty())
        block.length = static_cast<int>(std::min<std::size_t>(data.size(), std::numeric_limits<int>::max()));
    else if (block.length > 0)
        block.length = 0;
    block.data = std::move(data);
    RefreshCrc(block);
    blocks_[index] = std::move(block);
    Changed(index);
}

void TSpectrumFile::SetLoadAddress(int index, int address) {
    if (!Valid(index)) return;
    blocks_[index].loadAddress = address < 0 ? -1 : address;
    Changed(index);
}

void TSpectrumFile::SetLoadAddressOfNumber(int number, int address) {
    SetLoadAddress(FindBlockByNumber(number), address);
}

void TSpectrumFile::SetDescription1(int index, std::string_view text) {
    if (!Valid(index)) return;
    blocks_[index].SetDescription1(CleanControlChars(text));
    Changed(index);
}

void TSpectrumFile::SetDescription2(int index, std::string_view text) {
    if (!Valid(index)) return;
    blocks_[index].SetDescription2(CleanControlChars(text));
    Changed(index);
}

void TSpectrumFile::ResetDescription1(int index) {
    if (!Valid(index)) return;
    blocks_[index].SetDescription1(std::string(BlockTypeDescription(blocks_[index].type).part1));
    Changed(index);
}

void TSpectrumFile::SetSkip(int index, int value) {
    if (!Valid(index)) return;
    blocks_[index].skip = value;
    Changed(index);
}

void TSpectrumFile::SetExpand(int index, int value) {
    if (!Valid(index)) return;
    blocks_[index].expand = value < 0 ? -1 : value;
    Changed(index);
}

void TSpectrumFile::SetPauseText(int index, std::string_view text) {
    if (!Valid(index)) return;
    blocks_[index].SetPauseText(CleanControlChars(text));
    Changed(index);
}

void TSpectrumFile::UpdateCrc(int index) {
    if (!Valid(index)) return;
    RefreshCrc(blocks_[index]);
    Changed(index);
}

void TSpectrumFile::DeleteBlock(int index) {
    if (!Valid(index)) return;
    const int number = blocks_[index].number;
    const bool shared = (index > 0 && blocks_[index - 1].number == number) ||
                        (index + 1 < GetBlockCount() && blocks_[index + 1].number == number);
    if (!shared) ShiftNumbers(index + 1, -1);
    blocks_.erase(blocks_.begin() + index);
    highestValid_ = false;
    StructureChanged(index);
}

void TSpectrumFile::DeleteBlocksOfTypes(const TBlockArray& types) {
    std::vector<bool> marked(blocks_.size(), false);
    bool any = false;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        marked[i] = InBlockArray(types, blocks_[i].type);
        any = any || marked[i];
    }
    if (!any) return;
    BeginUpdate();
    DeleteMarked(marked);
    EndUpdate();
    SetModified();
}

void TSpectrumFile::Clear() {
    BeginUpdate();
    diskImage_.reset();
    const bool had = !blocks_.empty();
    blocks_.clear();
    highest_ = 0;
    highestValid_ = true;
    if (had) NoteStructure(0);
    modified_ = true;
    EndUpdate();
    SetModified();
}

// ---------------------------------------------------------------------------------------------
// Searching and groups

int TSpectrumFile::FindBlockByNumber(int number) const {
    for (std::size_t i = 0; i < blocks_.size(); ++i)
        if (blocks_[i].number == number) return static_cast<int>(i);
    return -1;
}

int TSpectrumFile::FindBlockOfType(int start, blocktypes type) const {
    for (int i = std::max(start, 0); i < GetBlockCount(); ++i)
        if (blocks_[i].type == type) return i;
    return -1;
}

int TSpectrumFile::FindBlockOfTypes(int start, const TBlockArray& types) const {
    for (int i = std::max(start, 0); i < GetBlockCount(); ++i)
        if (InBlockArray(types, blocks_[i].type)) return i;
    return -1;
}

int TSpectrumFile::FindLeadingBlockOfType(blocktypes type, bool anywhere) const {
    if (anywhere) return FindBlockOfType(0, type);
    for (int i = 0; i < GetBlockCount(); ++i) {
        const blocktypes t = blocks_[i].type;
        if (t == type) return i;
        if (t != commonversioninfo && t != commonfiletypeinfo && t != commonfileinfo) return -1;
    }
    return -1;
}

bool TSpectrumFile::GetGroupRange(int index, int& first, int& last) const {
    if (!Valid(index)) {
        first = last = -1;
        return false;
    }
    const int number = blocks_[index].number;
    first = last = index;
    while (first > 0 && blocks_[first - 1].number == number) --first;
    while (last + 1 < GetBlockCount() && blocks_[last + 1].number == number) ++last;
    return last > first;
}

bool TSpectrumFile::GetDataPartRun(int index, TDataPartRun& run) const {
    run = TDataPartRun{};
    if (!Valid(index) || !IsDataPart(blocks_[index].type)) return false;
    const int number = blocks_[index].number;
    int first = index;
    int last = index;
    while (first > 0 && blocks_[first - 1].number == number && IsDataPart(blocks_[first - 1].type)) --first;
    while (last + 1 < GetBlockCount() && blocks_[last + 1].number == number && IsDataPart(blocks_[last + 1].type))
        ++last;
    run.first = first;
    run.last = last;
    run.followedByAddition = last + 1 < GetBlockCount() && blocks_[last + 1].number == number &&
                             IsDataAddition(blocks_[last + 1].type);
    return true;
}

bool TSpectrumFile::IsDataPartRun(int index) const {
    TDataPartRun run;
    return GetDataPartRun(index, run) && run.last > run.first;
}

bool TSpectrumFile::GetEnclosingTzxGroup(int index, int& start, int& end) const {
    start = end = -1;
    if (!Valid(index)) return false;
    int depth = 0;
    for (int i = index; i >= 0; --i) {
        const blocktypes t = blocks_[i].type;
        if (t == tzxgroupendblock && i != index) {
            ++depth;
        } else if (t == tzxgroupstartblock) {
            if (depth == 0) {
                start = i;
                break;
            }
            --depth;
        }
    }
    if (start < 0) return false;
    depth = 0;
    for (int i = start + 1; i < GetBlockCount(); ++i) {
        const blocktypes t = blocks_[i].type;
        if (t == tzxgroupstartblock) {
            ++depth;
        } else if (t == tzxgroupendblock) {
            if (depth == 0) {
                end = i;
                break;
            }
            --depth;
        }
    }
    if (end < index) {
        start = end = -1;
        return false;
    }
    return start < end;
}

bool TSpectrumFile::CanJoinPrevious(int index) const {
    if (!Valid(index) || index == 0) return false;
    const TBlock& block = blocks_[index];
    const TBlock& previous = blocks_[index - 1];
    if (block.number != previous.number + 1) return false;
    if (IsDataPart(block.type) && IsDataPart(previous.type)) return true;
    if (IsRegisterInfo(block.type) && IsRegisterInfo(previous.type)) return true;
    if (IsDataAddition(block.type))
        return InRange(previous.type, tapeprogramheader, tapescreensheader) ||
               InRange(previous.type, tapebrokenheader, fragmentblock) || previous.type == tapecustomheader;
    if (InBlockArray(kTzxListTypes, block.type)) return InBlockArray(kTzxListTypes, previous.type);
    return block.type == tzxgeneralizeddata && previous.type == tzxpilotsyncdatastream;
}

bool TSpectrumFile::IsJoinedToPrevious(int index, bool invert) const {
    if (!Valid(index) || index == 0) return false;
    const bool joined = blocks_[index].number == blocks_[index - 1].number;
    return invert ? !joined : joined;
}

void TSpectrumFile::JoinLastBlock() {
    if (blocks_.size() < 2) return;
    --blocks_.back().number;
    highestValid_ = false;
    Changed(GetBlockCount() - 1);
}

// ---------------------------------------------------------------------------------------------
// Headers

const TBlockArray& TSpectrumFile::DefaultHeaderSkipTypes() {
    static const TBlockArray skip = {tzxturbodata, tzxpuredata};
    return skip;
}

THeaderRef TSpectrumFile::FindHeaderBefore(int index, const TBlockArray& skipTypes) const {
    if (index < 0 || index > GetBlockCount()) return {};
    int i = index - 1;
    while (i >= 0 && InBlockArray(skipTypes, blocks_[i].type)) --i;
    if (i >= 0 && InBlockArray(kHeaderTypes, blocks_[i].type)) return {blocks_[i].type, i};
    return {};
}

bool TSpectrumFile::ReadProgramLengths(int headerIndex, int& prog, int& vars) const {
    if (!Valid(headerIndex) || !InBlockArray(kProgramHeaders, blocks_[headerIndex].type)) return false;
    blocktypes type;
    std::string params;
    if (!GetBlockParams(headerIndex, type, params)) return false;
    const int first = InBlockArray(kLineProgramHeaders, type) ? 3 : 2;
    const auto p = ParseInteger(ParamField(params, first));
    const auto v = ParseInteger(ParamField(params, first + 1));
    if (!p || !v) return false;
    prog = *p;
    vars = *v;
    return true;
}

bool TSpectrumFile::ReadCodeParameters(int headerIndex, int& start, int& length) const {
    if (!Valid(headerIndex) || !InBlockArray(kCodeHeaders, blocks_[headerIndex].type)) return false;
    blocktypes type;
    std::string params;
    if (!GetBlockParams(headerIndex, type, params)) return false;
    const auto s = ParseInteger(ParamField(params, 2));
    const auto l = ParseInteger(ParamField(params, 3));
    if (!s || !l) return false;
    start = *s;
    length = *l;
    return true;
}

// Rewrites a program header with new Prog and Vars values (first, second) or a bytes header
// with a new start and length: its bytes in the layout of its format, its description and
// its CRC.
bool TSpectrumFile::RewriteHeader(int headerIndex, int first, int second) {
    if (!Valid(headerIndex)) return false;
    TBlock& header = blocks_[headerIndex];
    const blocktypes type = header.type;
    const bool program = InBlockArray(kProgramHeaders, type);
    if (!program && !InBlockArray(kCodeHeaders, type)) return false;
    const long long total = program ? static_cast<long long>(first) + second : second;
    if (first < 0 || second < 0 || total > 65535 || (!program && first > 65535)) return false;
    const auto params = DescriptionParams(type, header.Description1(), header.Description2());
    if (!params) return false;
    std::vector<std::string> values = SplitParams(*params);
    const std::size_t firstValue = program && InBlockArray(kLineProgramHeaders, type) ? 2 : 1;
    if (values.size() < firstValue + 2) return false;

    bytestring bytes = header.data;
    const auto need = [&](std::size_t size) { return bytes.size() >= size; };
    const unsigned total16 = static_cast<unsigned>(total);
    const unsigned prog = static_cast<unsigned>(first);
    switch (type) {
        case tapeprogramheader:
        case tapeprogramlineheader:
        case tapebyteheader:
            if (!need(17)) return false;
            PutWord(bytes, 11, total16);
            if (program) PutWord(bytes, 15, prog);
            break;
        case mdrprogramheader:
        case mdrprogramlineheader:
        case mdrbyteheader:
            if (!need(9)) return false;
            PutWord(bytes, 1, total16);
            if (program) PutWord(bytes, 5, prog);
            break;
        case dskprogramheader:
        case dskprogramlineheader:
        case dskbyteheader: {
            // Name record (12 bytes), then the 128-byte +3DOS header with its own checksum.
            if (!need(140)) return false;
            putDWordLE(bytes, 12 + 11, static_cast<std::uint32_t>(total + 128));
            PutWord(bytes, 12 + 16, total16);
            if (program) PutWord(bytes, 12 + 20, prog);
            unsigned sum = 0;
            for (std::size_t i = 12; i < 12 + 127; ++i) sum += byteAt(bytes, i);
            bytes[12 + 127] = static_cast<char>(sum & 0xFF);
            break;
        }
        case trdprogramheader:
        case trdprogramlineheader:
        case trdbyteheader:
            if (!need(15)) return false;
            if (program) {
                PutWord(bytes, 9, total16);
                PutWord(bytes, 11, prog);
            } else {
                PutWord(bytes, 11, total16);
            }
            break;
        case mgtprogramheader:
        case mgtprogramlineheader:
        case mgtbyteheader:
        case mgtbyteautostartheader:
            if (!need(59)) return false;
            PutWord(bytes, 15, total16);
            if (program) PutWord(bytes, 19, prog);
            break;
        default:
            return false;
    }

    TFormatArgs args;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i == firstValue)
            args.emplace_back(first);
        else if (i == firstValue + 1)
            args.emplace_back(second);
        else
            args.emplace_back(values[i]);
    }
    auto [d1, d2] = FormatDescription(type, args);
    header.SetDescriptions(std::move(d1), std::move(d2));
    header.data = std::move(bytes);
    RefreshCrc(header);
    Changed(headerIndex);
    return true;
}

bool TSpectrumFile::UpdateHeaderForData(int dataIndex, int /*oldLength*/) {
    if (!Valid(dataIndex)) return false;
    const blocktypes type = blocks_[dataIndex].type;
    const int newLength = std::max(blocks_[dataIndex].length, 0);
    if (type == programblock || type == varsblock) {
        // The header announces the data block after it, which the program and variables
        // parts of one group make up: whatever the header said before (a header made for an
        // empty program, or moved above another program), it takes their lengths.
        TDataPartRun run;
        GetDataPartRun(dataIndex, run);
        int prog = 0;
        int vars = 0;
        for (int i = run.first; i <= run.last; ++i) {
            const TBlock& part = blocks_[i];
            if (part.type == programblock)
                prog += std::max(part.length, 0);
            else if (part.type == varsblock)
                vars += std::max(part.length, 0);
            else
                return false;  // a memory image, no program data
        }
        const THeaderRef header = FindHeaderBefore(run.first);
        if (!InBlockArray(kProgramHeaders, header.type)) return false;
        int announcedProg = 0;
        int announcedVars = 0;
        if (ReadProgramLengths(header.index, announcedProg, announcedVars) && announcedProg == prog &&
            announcedVars == vars)
            return true;
        return RewriteHeader(header.index, prog, vars);
    }
    if (InRange(type, standardblock, fragmentblock)) {
        const THeaderRef header = FindHeaderBefore(dataIndex);
        int start = 0;
        int length = 0;
        if (InBlockArray(kCodeHeaders, header.type) && ReadCodeParameters(header.index, start, length))
            return RewriteHeader(header.index, start, newLength);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Splitting and merging

std::vector<TSpectrumFile::TBlock> TSpectrumFile::MakeParts(const std::vector<int>& sizes,
                                                            const std::vector<blocktypes>& types, bool allowEmpty,
                                                            std::string_view pauseText, int loadAddress,
                                                            int totalLength, std::string_view data, bool& ok) const {
    ok = false;
    std::vector<TBlock> parts;
    long long sum = 0;
    for (int size : sizes) sum += std::max(size, 0);
    if (totalLength < 0 || sum != totalLength || static_cast<std::size_t>(totalLength) > data.size()) return parts;
    std::size_t pos = 0;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        const auto size = static_cast<std::size_t>(std::max(sizes[k], 0));
        if (size > 0 || allowEmpty) {
            const blocktypes type = k < types.size() ? types[k] : standardblock;
            parts.push_back(MakeBlock(type, {}, -1, bytestring(data.substr(pos, size)), 0));
        }
        pos += size;
    }
    if (parts.empty()) return parts;
    parts.front().loadAddress = loadAddress < 0 ? -1 : loadAddress;
    parts.back().SetPauseText(CleanControlChars(pauseText));
    ok = true;
    return parts;
}

bool TSpectrumFile::InsertParts(int position, const std::vector<int>& sizes, const std::vector<blocktypes>& types,
                                bool allowEmpty, std::string_view pauseText, int loadAddress, int totalLength,
                                std::string_view data) {
    bool ok = false;
    std::vector<TBlock> parts = MakeParts(sizes, types, allowEmpty, pauseText, loadAddress, totalLength, data, ok);
    if (!ok) return false;
    std::vector<bool> joined(parts.size(), true);
    joined[0] = false;
    InsertBlocksAt(position, std::move(parts), joined);
    return true;
}

// The parts take the place and the number of the split block, inside its group if it has one.
void TSpectrumFile::ReplaceWithParts(int index, std::vector<TBlock> parts) {
    const int number = blocks_[index].number;
    for (auto& part : parts) part.number = number;
    blocks_.erase(blocks_.begin() + index);
    blocks_.insert(blocks_.begin() + index, std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
    StructureChanged(index);
}

std::optional<std::vector<TSpectrumFile::TBlock>> TSpectrumFile::ProgramParts(int index, int prog, int vars) const {
    if (!Valid(index) || prog < 0 || vars < 0) return std::nullopt;
    const TBlock& block = blocks_[index];
    const long long length = static_cast<long long>(block.data.size());
    const long long total = static_cast<long long>(prog) + vars;
    std::vector<int> sizes;
    std::vector<blocktypes> types;
    bool allowEmpty = false;
    if (total == 0) {
        if (length != 0) return std::nullopt;
        sizes = {0};
        types = {programblock};
        allowEmpty = true;
    } else {
        if (total != length) return std::nullopt;
        sizes = {prog, vars};
        types = {programblock, varsblock};
    }
    bool ok = false;
    std::vector<TBlock> parts = MakeParts(sizes, types, allowEmpty, block.PauseText(), block.loadAddress,
                                          static_cast<int>(length), block.data, ok);
    if (!ok) return std::nullopt;
    return parts;
}

std::optional<std::vector<TSpectrumFile::TBlock>> TSpectrumFile::MemoryMapParts(int index, int startAddress) const {
    if (!Valid(index)) return std::nullopt;
    const TBlock& block = blocks_[index];
    const long long length = static_cast<long long>(block.data.size());
    const long long dataStart = startAddress;
    const long long dataEnd = dataStart + length;
    if (length <= 0 || startAddress < 0 || dataEnd > 65536) return std::nullopt;
    // The system variables as far as the data holds them.
    constexpr long long kSysvars = 23296;
    constexpr long long kSysvarsEnd = 23734;
    std::array<std::uint8_t, kSysvarsEnd - kSysvars> sysvars{};
    for (long long address = std::max(dataStart, kSysvars); address < std::min(dataEnd, kSysvarsEnd); ++address)
        sysvars[static_cast<std::size_t>(address - kSysvars)] =
            byteAt(block.data, static_cast<std::size_t>(address - dataStart));
    const auto variable = [&](long long address) {
        const auto offset = static_cast<std::size_t>(address - kSysvars);
        return static_cast<long long>(sysvars[offset] | (sysvars[offset + 1] << 8));
    };
    const long long prog = variable(23635);
    const long long vars = variable(23627);
    const long long eLine = variable(23641);
    const long long ramtop = variable(23730);
    const long long udg = variable(23675);
    const long long pRamt = variable(23732);
    // A region whose system variable is 0 starts at 0.
    const auto from = [](long long value, long long offset) { return value == 0 ? 0 : value + offset; };
    const std::array<long long, 11> starts = {
        0,           16384,          kSysvars,         kSysvarsEnd,       from(prog, 0),     from(vars, 0),
        from(eLine, -1), from(ramtop, 1), from(udg, 0), from(udg, 168), from(pRamt, 1),
    };
    static constexpr std::array<blocktypes, 11> kRegionTypes = {
        romblock,  screensblock, sysvarblock, channelblock, programblock,  varsblock,
        stacksblock, mcodeblock, udgblock,    standardblock, standardblock,
    };
    // Each region runs up to the start of the next; a part takes the region's type when it
    // fills the region. The parts must cover the data without gaps or overlaps, in table
    // order, or the system variables do not describe this data.
    std::vector<int> sizes;
    std::vector<blocktypes> types;
    long long cursor = dataStart;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const long long end = k + 1 < starts.size() ? starts[k + 1] : (pRamt != 0 ? 65536 : starts[k]);
        const long long size = std::max(end - starts[k], 0LL);
        const long long low = std::max(starts[k], dataStart);
        const long long high = std::min(starts[k] + size, dataEnd);
        if (high <= low) continue;
        if (low != cursor) return std::nullopt;
        cursor = high;
        sizes.push_back(static_cast<int>(high - low));
        types.push_back(high - low == size ? kRegionTypes[k] : standardblock);
    }
    if (cursor != dataEnd) return std::nullopt;
    bool ok = false;
    std::vector<TBlock> parts =
        MakeParts(sizes, types, false, block.PauseText(), startAddress, static_cast<int>(length), block.data, ok);
    if (!ok) return std::nullopt;
    return parts;
}

bool TSpectrumFile::SplitProgramData(int dataIndex, int prog, int vars) {
    auto parts = ProgramParts(dataIndex, prog, vars);
    if (!parts) return false;
    ReplaceWithParts(dataIndex, std::move(*parts));
    return true;
}

bool TSpectrumFile::SplitByMemoryMap(int dataIndex, int startAddress) {
    if (!Valid(dataIndex)) return false;
    auto parts = MemoryMapParts(dataIndex, startAddress);
    if (!parts) {
        if (startAddress >= 0) SetLoadAddress(dataIndex, startAddress);
        return false;
    }
    ReplaceWithParts(dataIndex, std::move(*parts));
    return true;
}

// The parts a block of the analysis is cut into; when a memory map does not fit, only its
// start address is recorded.
std::optional<std::vector<TSpectrumFile::TBlock>> TSpectrumFile::SplitPartsFor(int index) {
    const TBlock& block = blocks_[index];
    if (block.type != standardblock || IsDataPartRun(index)) return std::nullopt;
    const int loadAddress = block.loadAddress;
    THeaderRef header;
    if (index > 0 && loadAddress < 0) header = FindHeaderBefore(index);
    int start = loadAddress;
    if (InBlockArray(kProgramHeaders, header.type)) {
        int prog = 0;
        int vars = 0;
        if (!ReadProgramLengths(header.index, prog, vars)) return std::nullopt;
        return ProgramParts(index, prog, vars);
    }
    if (InBlockArray(kScreensHeaders, header.type)) {
        start = 16384;
    } else if (InBlockArray(kCodeHeaders, header.type)) {
        int length = 0;
        if (!ReadCodeParameters(header.index, start, length)) return std::nullopt;
    }
    if (start < 0) return std::nullopt;
    auto parts = MemoryMapParts(index, start);
    if (!parts) SetLoadAddress(index, start);
    return parts;
}

bool TSpectrumFile::SplitDataBlock(int index) {
    if (!Valid(index)) return false;
    auto parts = SplitPartsFor(index);
    if (!parts) return false;
    ReplaceWithParts(index, std::move(*parts));
    return true;
}

int TSpectrumFile::SplitDataBlocks(bool includeMetaBlocks) {
    // Splits are collected and applied in one pass at the end, so that a file of thousands of
    // blocks is not shifted once per split. Deferring is sound: a split only turns a
    // standardblock into data parts of its own number, which changes nothing the analysis of
    // later groups looks at.
    std::vector<std::pair<int, std::vector<TBlock>>> splits;
    const std::uint64_t revision = revision_;
    BeginUpdate();
    int i = 0;
    while (i < GetBlockCount()) {
        // i is the first block of its group.
        if (blocks_[i].type == metablock) {
            if (includeMetaBlocks && !blocks_[i].data.empty() && ExpandMetaBlock(i) >= 0)
                continue;  // the expanded blocks are analysed in turn
        } else if (auto parts = SplitPartsFor(i)) {
            splits.emplace_back(i, std::move(*parts));
            // The parts hold copies of the bytes; the block gives way to them below, so its own
            // bytes go now, and a large tape is never held twice.
            bytestring().swap(blocks_[i].data);
        }
        const int number = blocks_[i].number;
        ++i;
        while (i < GetBlockCount() && blocks_[i].number == number) ++i;
    }
    int lastSplit = -1;
    if (!splits.empty()) {
        std::deque<TBlock> result;
        std::size_t next = 0;
        for (std::size_t k = 0; k < blocks_.size(); ++k) {
            if (next < splits.size() && splits[next].first == static_cast<int>(k)) {
                lastSplit = static_cast<int>(result.size());
                for (auto& part : splits[next].second) {
                    part.number = blocks_[k].number;
                    result.push_back(std::move(part));
                }
                ++next;
            } else {
                result.push_back(std::move(blocks_[k]));
            }
        }
        blocks_ = std::move(result);
        StructureChanged(splits.front().first);
    }
    EndUpdate();
    if (revision_ != revision) SetModified();
    return lastSplit;
}

std::optional<TMergedData> TSpectrumFile::MergeDataPartRun(int index, bool replace) {
    TDataPartRun run;
    if (!GetDataPartRun(index, run)) return std::nullopt;
    TMergedData merged;
    std::size_t total = 0;
    for (int i = run.first; i <= run.last; ++i) total += blocks_[i].data.size();
    merged.data.reserve(total);
    for (int i = run.first; i <= run.last; ++i) merged.data += blocks_[i].data;
    merged.loadAddress = blocks_[run.first].loadAddress;
    merged.pauseText = blocks_[run.last].PauseText();
    merged.pause = PauseOf(merged.pauseText);
    if (replace) {
        TBlock block = MakeBlock(standardblock, {}, -1, merged.data, 0);
        block.loadAddress = merged.loadAddress;
        block.SetPauseText(merged.pauseText);
        block.number = blocks_[run.first].number;
        blocks_.erase(blocks_.begin() + run.first, blocks_.begin() + run.last + 1);
        blocks_.insert(blocks_.begin() + run.first, std::move(block));
        merged.newIndex = run.first;
        StructureChanged(run.first);
    }
    return merged;
}

bytestring TSpectrumFile::GetMergedData(int index) const {
    TDataPartRun run;
    if (!GetDataPartRun(index, run)) return {};
    bytestring data;
    for (int i = run.first; i <= run.last; ++i) data += blocks_[i].data;
    return data;
}

std::vector<std::pair<TSpectrumFile::TBlock, bool>> TSpectrumFile::CopyRange(int first, int last) const {
    std::vector<std::pair<TBlock, bool>> copies;
    first = std::max(first, 0);
    last = std::min(last, GetBlockCount() - 1);
    for (int i = first; i <= last; ++i) {
        copies.emplace_back(blocks_[i], i > first && blocks_[i].number == blocks_[i - 1].number);
        copies.back().first.id = NewBlockId();
    }
    return copies;
}

bool TSpectrumFile::CollapseTzxGroup(int index) {
    int start = -1;
    int end = -1;
    const TMetaFileCodec& codec = MetaFileCodec();
    if (!codec.write || !GetEnclosingTzxGroup(index, start, end)) return false;
    TSpectrumFile group;
    group.AppendBlocksFrom(*this, start, end);
    bytestring bytes;
    if (!codec.write(group, bytes)) return false;
    blocktypes type;
    std::string params;
    const std::string title = GetBlockParams(start, type, params) ? ParamField(params, 1) : std::string{};
    BeginUpdate();
    std::vector<bool> marked(blocks_.size(), false);
    for (int i = start; i <= end; ++i) marked[static_cast<std::size_t>(i)] = true;
    DeleteMarked(marked);
    std::vector<TBlock> meta;
    meta.push_back(MakeBlock(metablock, {title}, -1, std::move(bytes), 0));
    InsertBlocksAt(start, std::move(meta), {false});
    EndUpdate();
    SetModified();
    return true;
}

int TSpectrumFile::ExpandMetaBlock(int index) {
    const TMetaFileCodec& codec = MetaFileCodec();
    if (!Valid(index) || blocks_[index].type != metablock || blocks_[index].data.empty() || !codec.read) return -1;
    TSpectrumFile contents;
    if (!codec.read(blocks_[index].data, contents)) return -1;
    std::vector<TBlock> blocks;
    std::vector<bool> joined;
    for (auto& [block, isJoined] : contents.CopyRange(0, contents.GetBlockCount() - 1)) {
        blocks.push_back(std::move(block));
        joined.push_back(isJoined);
    }
    const int count = static_cast<int>(blocks.size());
    BeginUpdate();
    DeleteBlock(index);
    InsertBlocksAt(index, std::move(blocks), joined);
    EndUpdate();
    SetModified();
    return count;
}

// ---------------------------------------------------------------------------------------------
// Snapshot helpers

blocktypes TSpectrumFile::RamPageType(int page) {
    if (page >= 0 && page <= 7) return static_cast<blocktypes>(rampage0block + page);
    if (page >= 8 && page <= 63) return static_cast<blocktypes>(rampage8block + page - 8);
    return noblock;
}

int TSpectrumFile::RamPageOfType(blocktypes type) {
    if (InRange(type, rampage0block, rampage7block)) return type - rampage0block;
    if (InRange(type, rampage8block, rampage63block)) return type - rampage8block + 8;
    return -1;
}

int TSpectrumFile::AddRamPage(int page, bytestring data) {
    const int length = static_cast<int>(data.size());
    return AddBlock(RamPageType(page), std::move(data), length, -1);
}

bool TSpectrumFile::ReadRamPage(std::istream& stream, int page) {
    bytestring data(kRamPageLength, '\0');
    stream.read(data.data(), kRamPageLength);
    if (stream.gcount() != kRamPageLength) return false;
    AddRamPage(page, std::move(data));
    return true;
}

bool TSpectrumFile::ReadRamPage(std::string_view bytes, std::size_t& pos, int page) {
    if (pos > bytes.size() || bytes.size() - pos < static_cast<std::size_t>(kRamPageLength)) return false;
    AddRamPage(page, bytestring(bytes.substr(pos, kRamPageLength)));
    pos += kRamPageLength;
    return true;
}

int TSpectrumFile::FindRamPage(int page) const {
    const blocktypes type = RamPageType(page);
    return type == noblock ? -1 : FindBlockOfType(0, type);
}

void TSpectrumFile::RenumberRamPage(int page, int newPage) {
    const int index = FindRamPage(page);
    const blocktypes type = RamPageType(newPage);
    if (index < 0 || type == noblock) return;
    // The description names the page, so it follows the type.
    TBlock& block = blocks_[index];
    block.SetType(type);
    auto [d1, d2] = FormatDescription(type, {});
    block.SetDescriptions(std::move(d1), std::move(d2));
    Changed(index);
}

int TSpectrumFile::MergeRamPages(int page4000, int page8000, int pageC000, int page0000, bool deletePages) {
    std::vector<int> pages = {page4000, page8000, pageC000};
    int address = 16384;
    if (page0000 >= 0) {
        pages.insert(pages.begin(), page0000);
        address = 0;
    }
    std::vector<int> indexes;
    for (int page : pages) {
        const int index = FindRamPage(page);
        if (index < 0 || blocks_[index].data.size() != static_cast<std::size_t>(kRamPageLength)) return -1;
        indexes.push_back(index);
    }
    bytestring memory;
    memory.reserve(pages.size() * kRamPageLength);
    for (int index : indexes) memory += blocks_[index].data;
    BeginUpdate();
    for (std::size_t k = 0; k < indexes.size(); ++k)
        SetLoadAddress(indexes[k], address + static_cast<int>(k) * kRamPageLength);
    const int length = static_cast<int>(memory.size());
    AddBlock(standardblock, std::move(memory), length, -1);
    SetLoadAddress(GetBlockCount() - 1, address);
    if (deletePages) {
        std::vector<bool> marked(blocks_.size(), false);
        for (int index : indexes) marked[static_cast<std::size_t>(index)] = true;
        DeleteMarked(marked);
    }
    EndUpdate();
    SetModified();
    return GetBlockCount() - 1;
}

void TSpectrumFile::AddRegisterBlocks(const TRegisterValues& r) {
    const auto byte = [](int v) { return v & 0xFF; };
    const auto word = [](int v) { return v & 0xFFFF; };
    AddInfoBlock(reg1info, {byte(r.a), byte(r.f), word(r.bc), word(r.de), word(r.hl)});
    AddInfoBlock(reg2info, {byte(r.a_), byte(r.f_), word(r.bc_), word(r.de_), word(r.hl_)}, true);
    AddInfoBlock(reg3info, {byte(r.i), byte(r.r), word(r.ix), word(r.iy), word(r.sp)}, true);
    AddInfoBlock(pcinfo, {word(r.pc)}, true);
    if (r.im >= 0) AddInfoBlock(iminfo, {r.im}, true);
    if (r.iff1 >= 0) AddInfoBlock(iff1info, {r.iff1}, true);
    if (r.iff2 >= 0) AddInfoBlock(iff2info, {r.iff2}, true);
}

void TSpectrumFile::AddFileKindBlocks(filetypes kind, std::string_view crcText, bool withInfo, std::int64_t fileSize) {
    const TFileKind& record = FileKind(kind);
    std::string_view description = record.description;
    description = description.substr(0, std::min(description.find('('), description.size()));
    AddInfoBlock(commonfiletypeinfo, {description});
    if (!withInfo) return;
    std::string extensions;
    for (std::string_view extension : record.Extensions()) {
        if (!extensions.empty()) extensions.push_back('/');
        for (char c : extension) extensions.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    AddInfoBlock(commonfileinfo, {extensions, crcText, fileSize});
}

// ---------------------------------------------------------------------------------------------
// Other block-level operations

void TSpectrumFile::CopyBlockTo(int index, TSpectrumFile& target, int targetIndex) const {
    if (!Valid(index)) return;
    TBlock copy = blocks_[index];
    copy.id = NewBlockId();
    if (target.Valid(targetIndex)) {
        copy.number = target.blocks_[targetIndex].number;
        target.blocks_[targetIndex] = std::move(copy);
        target.Changed(targetIndex);
        return;
    }
    std::vector<TBlock> one;
    one.push_back(std::move(copy));
    target.InsertBlocksAt(-1, std::move(one), {false});
}

int TSpectrumFile::AppendBlocksFrom(const TSpectrumFile& source, int first, int last) {
    std::vector<TBlock> blocks;
    std::vector<bool> joined;
    for (auto& [block, isJoined] : source.CopyRange(first, last)) {
        blocks.push_back(std::move(block));
        joined.push_back(isJoined);
    }
    const int count = static_cast<int>(blocks.size());
    if (count == 0) return 0;
    BeginUpdate();
    InsertBlocksAt(-1, std::move(blocks), joined);
    EndUpdate();
    SetModified();
    return count;
}

int TSpectrumFile::InsertDocument(const TSpectrumFile& source, int index) {
    std::vector<TBlock> blocks;
    std::vector<bool> joined;
    for (auto& [block, isJoined] : source.CopyRange(0, source.GetBlockCount() - 1)) {
        blocks.push_back(std::move(block));
        joined.push_back(isJoined);
    }
    const int count = static_cast<int>(blocks.size());
    if (count == 0) return 0;
    BeginUpdate();
    InsertBlocksAt(index, std::move(blocks), joined);
    EndUpdate();
    SetModified();
    return count;
}

void TSpectrumFile::MarkScreenLengths(std::string_view lengths) {
    std::set<int> wanted;
    std::string current;
    const auto flush = [&] {
        if (const auto value = ParseInteger(current); value && *value >= 0) wanted.insert(*value);
        current.clear();
    };
    for (char c : lengths) {
        if (c >= '0' && c <= '9')
            current.push_back(c);
        else if (c == ',' || c == ';')
            flush();
    }
    flush();
    if (wanted.empty()) return;
    bool changed = false;
    BeginUpdate();
    for (int i = 0; i < GetBlockCount(); ++i) {
        if (blocks_[i].expand < 0 && blocks_[i].length >= 0 && wanted.count(blocks_[i].length) != 0) {
            SetExpand(i, kScreenLength);
            changed = true;
        }
    }
    EndUpdate();
    if (changed) SetModified();
}

int TSpectrumFile::CountScreens(const TBlockArray& types, bool useLength) const {
    int count = 0;
    for (const auto& block : blocks_)
        if (block.expand == kScreenLength || (useLength && block.length == kScreenLength) ||
            InBlockArray(types, block.type))
            ++count;
    return count;
}

int TSpectrumFile::FindScreen(int n, bool useLength, const TBlockArray& types) const {
    if (n < 1) return -1;
    for (int i = 0; i < GetBlockCount(); ++i) {
        const TBlock& block = blocks_[i];
        if (block.expand == kScreenLength || (useLength && block.length == kScreenLength) ||
            InBlockArray(types, block.type)) {
            if (--n == 0) return i;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Selections

std::vector<int> TSpectrumFile::ExtendToDataAdditions(const std::vector<int>& indexes) const {
    std::set<int> chosen;
    for (int i : indexes) {
        if (!Valid(i)) continue;
        chosen.insert(i);
        if (i + 1 < GetBlockCount() && IsDataAddition(blocks_[i + 1].type) &&
            blocks_[i + 1].number == blocks_[i].number)
            chosen.insert(i + 1);
        if (i > 0 && IsDataAddition(blocks_[i].type) && blocks_[i - 1].number == blocks_[i].number)
            chosen.insert(i - 1);
    }
    return {chosen.begin(), chosen.end()};
}

int TSpectrumFile::DeleteBlocks(const std::vector<int>& indexes) {
    const std::vector<int> chosen = ExtendToDataAdditions(indexes);
    if (chosen.empty()) return 0;
    std::vector<bool> marked(blocks_.size(), false);
    for (int i : chosen) marked[static_cast<std::size_t>(i)] = true;
    BeginUpdate();
    DeleteMarked(marked);
    EndUpdate();
    SetModified();
    return static_cast<int>(chosen.size());
}

TMoveResult TSpectrumFile::MoveBlocks(int first, int count, bool down) {
    TMoveResult result;
    const int n = GetBlockCount();
    if (count <= 0 || first < 0 || first + count > n) return result;
    int neighbour = 0;
    int target = 0;
    if (down) {
        const int next = first + count;
        if (next >= n) return result;
        int last = next;
        while (last + 1 < n && blocks_[last + 1].number == blocks_[next].number) ++last;
        neighbour = last - next + 1;
        target = first + neighbour;
    } else {
        if (first == 0) return result;
        const int previous = first - 1;
        int start = previous;
        while (start > 0 && blocks_[start - 1].number == blocks_[previous].number) --start;
        neighbour = previous - start + 1;
        target = first - neighbour;
    }
    std::vector<TBlock> run;
    std::vector<bool> joined;
    for (auto& [block, isJoined] : CopyRange(first, first + count - 1)) {
        run.push_back(std::move(block));
        joined.push_back(isJoined);
    }
    // The same blocks in another place keep their identities.
    for (int k = 0; k < count; ++k) run[static_cast<std::size_t>(k)].id = blocks_[static_cast<std::size_t>(first + k)].id;
    BeginUpdate();
    std::vector<bool> marked(blocks_.size(), false);
    for (int i = first; i < first + count; ++i) marked[static_cast<std::size_t>(i)] = true;
    DeleteMarked(marked);
    InsertBlocksAt(target, std::move(run), joined);
    EndUpdate();
    SetModified();
    result.moved = true;
    result.oldStart = first;
    result.runLength = count;
    result.neighbourLength = neighbour;
    return result;
}

void TSpectrumFile::CopyBlocksTo(const std::vector<int>& indexes, TSpectrumFile& target) const {
    const std::vector<int> chosen = ExtendToDataAdditions(indexes);
    if (chosen.empty()) return;
    std::vector<TBlock> blocks;
    std::vector<bool> joined;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        blocks.push_back(blocks_[chosen[k]]);
        blocks.back().id = NewBlockId();
        joined.push_back(k > 0 && blocks_[chosen[k]].number == blocks_[chosen[k - 1]].number);
    }
    target.BeginUpdate();
    target.InsertBlocksAt(-1, std::move(blocks), joined);
    target.EndUpdate();
    target.SetModified();
}

// ---------------------------------------------------------------------------------------------
// Identities and whole copies

std::uint64_t TSpectrumFile::GetBlockId(int index) const { return Valid(index) ? blocks_[index].id : 0; }

int TSpectrumFile::FindBlockById(std::uint64_t id) const {
    for (std::size_t i = 0; i < blocks_.size(); ++i)
        if (blocks_[i].id == id) return static_cast<int>(i);
    return -1;
}

void TSpectrumFile::CopyBlocksFrom(const TSpectrumFile& source) {
    if (&source == this) return;
    blocks_ = source.blocks_;
    highestValid_ = false;
    StructureChanged(0);
}

void TSpectrumFile::SwapBlocks(TSpectrumFile& other) {
    if (&other == this) return;
    blocks_.swap(other.blocks_);
    highestValid_ = false;
    other.highestValid_ = false;
    StructureChanged(0);
    other.StructureChanged(0);
}

// ---------------------------------------------------------------------------------------------
// TSpectrumFileName

void TSpectrumFileName::SetFileName(std::string fileName) {
    fileName_ = std::move(fileName);
    kind_ = KindFromFileName(fileName_);
    if (OnChange) OnChange();
}

void TSpectrumFileName::SetKind(filetypes kind) {
    kind_ = kind;
    if (OnChange) OnChange();
}

}  // namespace qw
