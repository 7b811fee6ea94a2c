// The document of the file library: an ordered list of typed blocks.
//
// Every reader fills a TSpectrumFile through the operations below, every writer walks one,
// the block list shows one. Per block the document keeps a descriptor (type, block number,
// the two description texts, length, load address, skip, expand, CRC text, pause) and the
// block's bytes. What a format knows about a block beyond its bytes lives in the description
// and is read back with GetBlock / GetBlockParams.
//
// Indexes are 0-based list positions. Reads answer an index out of range with a neutral value,
// changes ignore it. Every change sets the modified flag and calls OnModified unless an update
// bracket (BeginUpdate / EndUpdate) is open.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/bytes.h"
#include "common/format.h"
#include "library/blocktypes.h"
#include "library/filekinds.h"

namespace qw {

class TCommonDiskImage;  // the disk model; a document owns at most one
class TSpectrumFile;

// Numbers of the ten descriptor fields.
enum TDescriptorField : int {
    df_type = 1,
    df_number = 2,
    df_description1 = 3,
    df_description2 = 4,
    df_length = 5,
    df_loadaddress = 6,
    df_skip = 7,
    df_expand = 8,
    df_crc = 9,
    df_pause = 10,
};

inline constexpr int kDescriptorFieldCount = 10;
inline constexpr int kScreenLength = 6912;
inline constexpr int kRamPageLength = 16384;

// A block as GetBlock delivers it. The data view points into the document and stays valid
// until the document changes.
struct TBlockContent {
    blocktypes type = noblock;
    std::string params;     // description values joined with kParamSeparator
    std::string_view data;  // the bytes; empty when the block has none
    int length = 0;         // descriptor field 5, or the default length when it is empty
    int pause = -1;         // milliseconds; -1 when none
};

// One row of a block list: the type (icon index), the block number text and descriptor
// fields 3 to 10 in order.
struct TBlockRow {
    blocktypes type = noblock;
    std::string caption;
    std::array<std::string, 8> columns;
};

// Rows touched since the last TakeChanges: the lowest and highest row whose fields changed,
// and whether rows were inserted, deleted or moved from `first` on (then `last` is the end).
struct TBlockChanges {
    int first = -1;
    int last = -1;
    bool structural = false;

    bool Any() const { return first >= 0; }
};

struct THeaderRef {
    blocktypes type = noblock;
    int index = -1;
};

struct TDataPartRun {
    int first = -1;
    int last = -1;
    bool followedByAddition = false;  // the next block is a data addition of the same group
};

// The data of a data-part run joined into one.
struct TMergedData {
    bytestring data;
    int loadAddress = -1;   // of the run's first block
    std::string pauseText;  // of the run's last block
    int pause = -1;
    int newIndex = -1;      // the block that replaced the run (MergeDataPartRun with replace)
};

// Register values for AddRegisterBlocks; negative IM, IFF1, IFF2 leave their blocks out.
struct TRegisterValues {
    int a = 0, f = 0, bc = 0, de = 0, hl = 0;
    int a_ = 0, f_ = 0, bc_ = 0, de_ = 0, hl_ = 0;
    int i = 0, r = 0, ix = 0, iy = 0, sp = 0;
    int pc = 0;
    int im = -1, iff1 = -1, iff2 = -1;
};

// Result of moving a run of blocks past its neighbouring group.
struct TMoveResult {
    bool moved = false;
    int oldStart = -1;
    int runLength = 0;
    int neighbourLength = 0;
};

// Conversion of documents to meta-file bytes and back, supplied by the meta-file module.
// write: all blocks of the document as a meta file; read: appends the blocks of a meta file
// (without file information blocks). Both return false on failure.
struct TMetaFileCodec {
    std::function<bool(const TSpectrumFile& document, bytestring& out)> write;
    std::function<bool(std::string_view bytes, TSpectrumFile& document)> read;
};

void SetMetaFileCodec(TMetaFileCodec codec);
const TMetaFileCodec& MetaFileCodec();

class TSpectrumFile {
public:
    TSpectrumFile();
    ~TSpectrumFile();
    TSpectrumFile(const TSpectrumFile&) = delete;
    TSpectrumFile& operator=(const TSpectrumFile&) = delete;

    // Called after each change while no update bracket is open.
    std::function<void()> OnModified;
    // Called with true when the outermost update bracket opens and with false when it closes:
    // a list view freezes in between and refreshes at the close.
    std::function<void(bool opened)> OnUpdateBracket;

    // ---- Modified flag, update brackets, change tracking ----
    bool Modified() const { return modified_; }
    void ClearModified() { modified_ = false; }
    void SetModified();
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    const TBlockChanges& PendingChanges() const { return changes_; }
    TBlockChanges TakeChanges();

    // ---- Adding and inserting; each returns the number given to the new block ----
    // Data empty with length -1 makes an info block (no length field); empty data with a
    // length of 0 or more an empty data block (length 0); otherwise the length field is the
    // data's size. Pause -1 leaves the pause empty. Index out of range appends.
    int InsertBlock(int index, blocktypes type, const TFormatArgs& args, int pause, bytestring data, int length,
                    bool joinPrevious = false);
    int AddBlock(blocktypes type, bytestring data, int length, int pause, bool joinPrevious = false);
    int AddFormattedBlock(blocktypes type, const TFormatArgs& args, bytestring data, int length, int pause,
                          bool joinPrevious = false);
    int AddInfoBlock(blocktypes type, const TFormatArgs& args, bool joinPrevious = false);
    int AddInfoBlockWithPause(blocktypes type, const TFormatArgs& args, int pause, bool joinPrevious = false);
    int AddEmptyBlock(blocktypes type, bool joinPrevious = false);
    int InsertDataBlock(int index, blocktypes type, bytestring data, int length, int pause);
    int InsertFormattedBlock(int index, blocktypes type, const TFormatArgs& args, bytestring data, int length,
                             int pause);

    // ---- Reading ----
    int GetBlockCount() const { return static_cast<int>(blocks_.size()); }
    blocktypes GetBlockType(int index) const;
    bool GetBlockType(int index, blocktypes& type) const;
    bool GetBlock(int index, TBlockContent& out, int defaultLength = -1) const;
    bool GetBlockParams(int index, blocktypes& type, std::string& params) const;
    bool GetBlockParams(int index, blocktypes& type, std::string& params, int& pause) const;
    int GetBlockNumber(int index) const;                // -1
    std::string GetBlockNumberText(int index) const;    // "%4.4d"; empty
    std::string_view GetBlockData(int index) const;     // empty when no data
    bool HasBlockData(int index) const;
    bytestring GetBlockDataString(int index) const;
    int GetBlockLength(int index) const;                // 0 out of range, -1 for an empty field
    bool HasLengthField(int index) const;
    int GetLoadAddress(int index, bool inherit = false) const;  // -1
    int GetSkip(int index) const;                       // 0
    int GetExpand(int index) const;                     // -1
    std::string GetPauseText(int index) const;
    int GetPause(int index) const;                      // -1
    std::string GetCrcText(int index) const;
    std::string GetDescription1(int index) const;
    std::string GetDescription2(int index) const;
    std::string GetDescriptor(int index) const;         // ten fields joined by byte 0; empty
    std::string GetDescriptorField(int index, int field) const;
    TBlockRow GetBlockRow(int index) const;

    // ---- Changing ----
    void SetBlockType(int index, blocktypes type);
    void SetBlockNumber(int index, int number);
    // Replaces the data; the length field becomes its size and the CRC is recomputed.
    void SetBlockData(int index, bytestring data);
    // Replaces the bytes only (length and CRC fields stay); with TakeBlockData it hands a
    // buffer from one document to another without copying.
    void SetBlockDataPointer(int index, bytestring data);
    bytestring TakeBlockData(int index);
    // Stores a descriptor text and data in place of a block, keeping the block's own number.
    void ReplaceBlock(int index, std::string_view descriptor, bytestring data);
    void SetLoadAddress(int index, int address);
    void SetLoadAddressOfNumber(int number, int address);
    void SetDescription1(int index, std::string_view text);
    void SetDescription2(int index, std::string_view text);
    void ResetDescription1(int index);
    void SetSkip(int index, int value);
    void SetExpand(int index, int value);
    void SetPauseText(int index, std::string_view text);
    void UpdateCrc(int index);
    void DeleteBlock(int index);
    void DeleteBlocksOfTypes(const TBlockArray& types);
    void Clear();

    // ---- Searching and groups ----
    int HighestBlockNumber() const;
    int NextBlockNumber() const { return HighestBlockNumber() + 1; }
    int FindBlockByNumber(int number) const;
    int FindBlockOfType(int start, blocktypes type) const;             // -1 when none
    int FindBlockOfTypes(int start, const TBlockArray& types) const;   // -1 when none
    int FindLeadingBlockOfType(blocktypes type, bool anywhere) const;
    bool GetGroupRange(int index, int& first, int& last) const;
    // The run of data parts (romblock to standardblock) of index's group around index; false
    // when index is out of range or no data part.
    bool GetDataPartRun(int index, TDataPartRun& run) const;
    bool IsDataPartRun(int index) const;
    bool GetEnclosingTzxGroup(int index, int& start, int& end) const;
    bool CanJoinPrevious(int index) const;
    bool IsJoinedToPrevious(int index, bool invert = false) const;
    void JoinLastBlock();

    // ---- Header and data helpers ----
    static const TBlockArray& DefaultHeaderSkipTypes();
    THeaderRef FindHeaderBefore(int index) const { return FindHeaderBefore(index, DefaultHeaderSkipTypes()); }
    THeaderRef FindHeaderBefore(int index, const TBlockArray& skipTypes) const;
    bool ReadProgramLengths(int headerIndex, int& prog, int& vars) const;
    bool ReadCodeParameters(int headerIndex, int& start, int& length) const;
    // Brings the header before a data block in step after its data was replaced: a program
    // header takes the lengths of the program and variables parts of the block's group (true
    // also when it already had them), a bytes header the block's length.
    bool UpdateHeaderForData(int dataIndex, int oldLength);
    // The analysis after a load: cuts program data behind a program header into program and
    // variables parts, and memory images (behind a bytes header, or with a load address) into
    // the regions their system variables describe; with includeMetaBlocks it expands meta
    // blocks first. Returns the index of the last block it split (-1).
    int SplitDataBlocks(bool includeMetaBlocks);
    // The analysis of SplitDataBlocks for one block, the first of its group; true when it split.
    bool SplitDataBlock(int index);
    // Cuts a block into Prog bytes of programblock and Vars bytes of varsblock (one empty
    // programblock when both are 0) when they add up to its length.
    bool SplitProgramData(int dataIndex, int prog, int vars);
    // Cuts a block of memory from startAddress into its regions; when the system variables do
    // not describe the data, only records startAddress as its load address.
    bool SplitByMemoryMap(int dataIndex, int startAddress);
    // Inserts parts of the data as blocks at position that all share one block number (the
    // number the first part gets by the rules of InsertBlock). Fails, inserting nothing, unless
    // the sizes (negative ones counted as 0) add up to totalLength and the data holds that
    // much, or when no part would result.
    bool InsertParts(int position, const std::vector<int>& sizes, const std::vector<blocktypes>& types,
                     bool allowEmpty, std::string_view pauseText, int loadAddress, int totalLength,
                     std::string_view data);
    std::optional<TMergedData> MergeDataPartRun(int index, bool replace);
    bytestring GetMergedData(int index) const;
    bool CollapseTzxGroup(int index);
    // Replaces a metablock by the blocks of its meta file; the number of those blocks, or -1.
    int ExpandMetaBlock(int index);

    // ---- Snapshot helpers ----
    static blocktypes RamPageType(int page);
    static int RamPageOfType(blocktypes type);  // -1 for other types
    int AddRamPage(int page, bytestring data);
    // Reads 16384 bytes as that page; false, adding nothing, when fewer remain. The second
    // form reads from bytes at pos and moves pos past them.
    bool ReadRamPage(std::istream& stream, int page);
    bool ReadRamPage(std::string_view bytes, std::size_t& pos, int page);
    int FindRamPage(int page) const;
    void RenumberRamPage(int page, int newPage);
    // Joins the pages into one standardblock (4000h, 8000h, C000h; with page0000 >= 0 the
    // 64K from 0000h); the index of the new block, or -1 when a page is missing.
    int MergeRamPages(int page4000, int page8000, int pageC000, int page0000, bool deletePages);
    void AddRegisterBlocks(const TRegisterValues& registers);
    void AddFileKindBlocks(filetypes kind, std::string_view crcText, bool withInfo, std::int64_t fileSize);

    // ---- Other block-level operations ----
    // Puts a copy of a block at targetIndex of another document, keeping the number the
    // target has there; appends (not joined) when targetIndex is out of range.
    void CopyBlockTo(int index, TSpectrumFile& target, int targetIndex) const;
    // Appends copies of blocks first..last of source; blocks joined there stay joined.
    int AppendBlocksFrom(const TSpectrumFile& source, int first, int last);
    // Inserts copies of all blocks of source at index (appends when out of range), keeping
    // their groups; the number of blocks inserted.
    int InsertDocument(const TSpectrumFile& source, int index);
    void MarkScreenLengths(std::string_view lengths);
    int CountScreens(const TBlockArray& types, bool useLength) const;
    int FindScreen(int n, bool useLength, const TBlockArray& types) const;

    // ---- Operations on a selection of blocks (list view) ----
    // The indexes sorted, without repeats or indexes out of range, a block together with the
    // data addition of its group.
    std::vector<int> ExtendToDataAdditions(const std::vector<int>& indexes) const;
    int DeleteBlocks(const std::vector<int>& indexes);
    TMoveResult MoveBlocks(int first, int count, bool down);
    void CopyBlocksTo(const std::vector<int>& indexes, TSpectrumFile& target) const;

    // ---- Block identities and whole copies (the block list's undo history) ----
    // Every block carries an identity that stays with it through moves and changes of its
    // fields and data; a block copied from elsewhere gets a new one.
    std::uint64_t GetBlockId(int index) const;   // 0 out of range
    int FindBlockById(std::uint64_t id) const;    // -1 when no block has it
    // Makes this document a copy of source's blocks, numbers and identities included.
    void CopyBlocksFrom(const TSpectrumFile& source);
    // Exchanges the blocks of the two documents; both are changed (and modified).
    void SwapBlocks(TSpectrumFile& other);

    // ---- The disk image object of disk documents ----
    const std::shared_ptr<TCommonDiskImage>& DiskImage() const { return diskImage_; }
    void SetDiskImage(std::shared_ptr<TCommonDiskImage> image) { diskImage_ = std::move(image); }
    // A disk writer keeps the image it wrote, so that the next save reuses its layout; the image
    // is no part of the blocks, so writing a document does not change it in any other way.
    void KeepDiskImage(std::shared_ptr<TCommonDiskImage> image) const { diskImage_ = std::move(image); }
    void FreeDiskImage() { diskImage_.reset(); }

    // ---- Descriptions ----
    // The two parts of a type's description formatted with the (cleaned) arguments.
    static std::pair<std::string, std::string> FormatDescription(blocktypes type, const TFormatArgs& args);
    // The block parameters of a type's description texts; nothing when they do not fit.
    static std::optional<std::string> DescriptionParams(blocktypes type, std::string_view description1,
                                                        std::string_view description2);

private:
    // Texts of a block that its type, pause and CRC value do not give: descriptions formatted
    // with values or set by hand, a pause or CRC field that is no plain number. Most data blocks
    // have none, which keeps a tape of many blocks small. Copies of a block share them.
    struct TBlockTexts {
        bool ownDescription = false;  // else the descriptions are the type's own texts
        std::string description1;
        std::string description2;
        std::optional<std::string> pause;
        std::optional<std::string> crc;
    };

    // How field 9 is held: empty, to be computed from the data when first asked for (a
    // conversion never asks), a computed value, or a text of its own.
    enum TCrcState : std::uint8_t { cs_empty, cs_pending, cs_value, cs_text };

    struct TBlock {
        blocktypes type = noblock;  // changed only through SetType, which keeps the descriptions
        int number = 0;
        int length = -1;       // -1: no length field
        int loadAddress = -1;  // -1: none
        int skip = 0;          // 0: none
        int expand = -1;       // -1: none
        int pause = -1;        // field 10 when it is a plain number; -1: empty (or a text)
        mutable std::uint32_t crcValue = 0;
        mutable TCrcState crcState = cs_empty;
        bytestring data;
        std::shared_ptr<const TBlockTexts> texts;
        std::uint64_t id = NewBlockId();

        std::string_view Description1() const;
        std::string_view Description2() const;
        void SetDescriptions(std::string description1, std::string description2);
        void SetDescription1(std::string text) { SetDescriptions(std::move(text), std::string(Description2())); }
        void SetDescription2(std::string text) { SetDescriptions(std::string(Description1()), std::move(text)); }
        void SetType(blocktypes newType);
        std::string PauseText() const;
        int PauseValue() const;  // -1 when empty or no number
        void SetPauseText(std::string text);
        std::string CrcText() const;
        void SetCrcText(std::string text);
        // The CRC of the data as it is now (computed now when still pending).
        void FixCrc() const;

    private:
        TBlockTexts& Texts();
    };

    static std::uint64_t NewBlockId();

    bool Valid(int index) const { return index >= 0 && index < GetBlockCount(); }
    static TBlock MakeBlock(blocktypes type, const TFormatArgs& args, int pause, bytestring data, int length);
    static void RefreshCrc(TBlock& block);
    static TBlock ParseDescriptor(std::string_view descriptor);
    static std::string DescriptorText(const TBlock& block);
    static std::string FieldText(const TBlock& block, int field);

    int InsertBlocksAt(int index, std::vector<TBlock> blocks, const std::vector<bool>& joined);
    void DeleteMarked(const std::vector<bool>& marked);
    void ShiftNumbers(int from, int delta);
    void ReplaceWithParts(int index, std::vector<TBlock> parts);
    std::vector<TBlock> MakeParts(const std::vector<int>& sizes, const std::vector<blocktypes>& types,
                                  bool allowEmpty, std::string_view pauseText, int loadAddress, int totalLength,
                                  std::string_view data, bool& ok) const;
    std::optional<std::vector<TBlock>> ProgramParts(int index, int prog, int vars) const;
    std::optional<std::vector<TBlock>> MemoryMapParts(int index, int startAddress) const;
    std::optional<std::vector<TBlock>> SplitPartsFor(int index);
    bool RewriteHeader(int headerIndex, int first, int second);
    std::vector<std::pair<TBlock, bool>> CopyRange(int first, int last) const;

    void Changed(int row);
    void StructureChanged(int fromRow);
    void NoteRow(int row);
    void NoteStructure(int fromRow);
    void Notify();

    // A deque: a tape of hundreds of thousands of blocks grows without moving them, and
    // without holding the old and the new array at once.
    std::deque<TBlock> blocks_;
    bool modified_ = false;
    std::uint64_t revision_ = 0;  // counts changes, so batches can tell whether anything changed
    int updateCount_ = 0;
    TBlockChanges changes_;
    mutable int highest_ = 0;
    mutable bool highestValid_ = true;
    mutable std::shared_ptr<TCommonDiskImage> diskImage_;
};

// Holds a document's notifications back while a reader adds blocks, then marks the document
// modified and notifies once.
class TUpdateBracket {
public:
    explicit TUpdateBracket(TSpectrumFile& document) : document_(document) { document_.BeginUpdate(); }
    ~TUpdateBracket() {
        document_.EndUpdate();
        document_.SetModified();
    }
    TUpdateBracket(const TUpdateBracket&) = delete;
    TUpdateBracket& operator=(const TUpdateBracket&) = delete;

private:
    TSpectrumFile& document_;
};

// A file name with its file kind; setting the name recomputes the kind from the extension.
class TSpectrumFileName {
public:
    TSpectrumFileName() = default;
    explicit TSpectrumFileName(std::string fileName) { SetFileName(std::move(fileName)); }

    // Called after the name or the kind changed.
    std::function<void()> OnChange;

    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string fileName);
    filetypes Kind() const { return kind_; }
    void SetKind(filetypes kind);
    // Whether file dialogs get the name without its folder.
    bool NameOnly() const { return nameOnly_; }
    void SetNameOnly(bool nameOnly) { nameOnly_ = nameOnly; }

private:
    std::string fileName_;
    filetypes kind_ = invalidfile;
    bool nameOnly_ = false;
};

}  // namespace qw
