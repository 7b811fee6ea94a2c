// The file kind table and the helpers built on it: kind recognition by extension, kind sets
// by category, and dialog filters.
#include "library/filekinds.h"

#include <algorithm>
#include <iterator>

namespace qw {

namespace {

constexpr TCategoryMask NOCATEGORY = 0;
constexpr TCategoryMask SNAPSHOT = CategoryBit(fc_snapshot);
constexpr TCategoryMask TAPE = CategoryBit(fc_tape);
constexpr TCategoryMask DISK = CategoryBit(fc_diskimage);
constexpr TCategoryMask MICRODRIVE = CategoryBit(fc_microdrive);
constexpr TCategoryMask PICTURE = CategoryBit(fc_picture);
constexpr TCategoryMask SCREEN = CategoryBit(fc_screen);
constexpr TCategoryMask CHARSET = CategoryBit(fc_characterset);
constexpr TCategoryMask BASIC = CategoryBit(fc_basicprogram);
constexpr TCategoryMask BASIN = CategoryBit(fc_basin);
constexpr TCategoryMask TEXT = CategoryBit(fc_text);
constexpr TCategoryMask ARCHIVE = CategoryBit(fc_archive);
constexpr TCategoryMask SPECTRUM = CategoryBit(fc_spectrumfile);

// Which dispatcher handles a kind.
constexpr unsigned NOIO = 0;
constexpr unsigned LOAD = 1;
constexpr unsigned SAVE = 2;

#define KIND(type, description, supported, categories, io, ...)                  \
    TFileKind{type, #type, description, supported, categories, ((io) & LOAD) != 0, \
              ((io) & SAVE) != 0, {__VA_ARGS__}}

// One row per kind in ordinal order: description, supported, categories, reader/writer,
// extensions. Warajevo tapes named *.tapw are loadable: the TAP reader detects the layout.
// clang-format off
constexpr TFileKind kFileKinds[] = {
    KIND(invalidfile, "", false, NOCATEGORY, NOIO),
    KIND(luntertapefile, "Simple tape files (*.tap;*.blk;*.zx)", true, TAPE | SPECTRUM, LOAD | SAVE, "tap", "blk", "zx"),
    KIND(tzxfile, "Complex tape files (*.tzx;*.tsx)", true, TAPE | SPECTRUM, LOAD | SAVE, "tzx", "tsx"),
    KIND(pzxfile, "Perfect tape files (*.pzx)", true, TAPE | SPECTRUM, LOAD | SAVE, "pzx"),
    KIND(z80file, "Z80 snapshot files (*.z80)", true, SNAPSHOT | SPECTRUM, LOAD, "z80"),
    KIND(snafile, "Mirage Microdriver snapshots (*.sna)", true, SNAPSHOT | SPECTRUM, LOAD | SAVE, "sna"),
    KIND(szxfile, "Spectaculator snapshot files (*.szx)", true, SNAPSHOT | SPECTRUM, LOAD, "szx"),
    KIND(zipfile, "ZIP-compressed files (*.zip)", true, ARCHIVE, NOIO, "zip"),
    KIND(rarfile, "RAR-compressed files (*.rar)", true, ARCHIVE, NOIO, "rar"),
    KIND(lzhfile, "LZH-compressed files (*.lzh)", true, ARCHIVE, NOIO, "lzh"),
    KIND(microdrivefile, "Microdrive files (*.mdr)", true, MICRODRIVE | SPECTRUM, LOAD, "mdr"),
    KIND(screenfile, "Screen files (*.scr)", true, SCREEN | SPECTRUM, LOAD | SAVE, "scr"),
    KIND(mltfile, "Timex Screen files (*.mlt)", true, SCREEN | SPECTRUM, LOAD | SAVE, "mlt"),
    KIND(iflifile, "Improved FLI screen files (*.ifli;*.ifl)", true, SCREEN | SPECTRUM, LOAD | SAVE, "ifli", "ifl"),
    KIND(sevfile, "SevenUp pictures (*.sev)", true, PICTURE | SPECTRUM, LOAD | SAVE, "sev"),
    KIND(textfile, "Text/Ascii files (*.txt;*.asc)", true, TEXT | SPECTRUM, LOAD, "txt", "asc"),
    KIND(pokefile, "Poke files (*.pok)", true, SPECTRUM, LOAD, "pok"),
    KIND(bscfile, "BASin code files (*.bsc)", true, BASIN | SPECTRUM, LOAD, "bsc"),
    KIND(bsdfile, "BASin data files (*.bsd)", true, BASIN | SPECTRUM, LOAD, "bsd"),
    KIND(basfile, "BASin BASIC files (*.bas)", true, BASIC | BASIN | SPECTRUM, LOAD | SAVE, "bas"),
    KIND(chxfile, "Big character files (*.chx)", true, CHARSET | SPECTRUM, LOAD | SAVE, "chx"),
    KIND(dskfile, "+3 Disk image files (*.dsk)", true, DISK | SPECTRUM, LOAD | SAVE, "dsk"),
    KIND(trdfile, "TR-DOS disk image files (*.trd)", true, DISK | SPECTRUM, LOAD | SAVE, "trd"),
    KIND(sclfile, "TR-DOS image files (*.scl)", true, DISK | SPECTRUM, LOAD | SAVE, "scl"),
    KIND(mgtfile, "M.G.T./Disciple/PlusD files (*.mgt)", true, DISK | SPECTRUM, LOAD | SAVE, "mgt"),
    KIND(imgfile, "Disciple/PlusD image files (*.img;*.dsk)", true, DISK | SPECTRUM, LOAD | SAVE, "img", "dsk"),
    KIND(hobetabasicfile, "TR-DOS hobeta BASIC files (*.$b)", true, DISK | BASIC | SPECTRUM, LOAD | SAVE, "$b"),
    KIND(hobetacodefile, "TR-DOS hobeta code files (*.$c)", true, DISK | SPECTRUM, LOAD | SAVE, "$c"),
    KIND(hobetadatafile, "TR-DOS hobeta data files (*.$d)", true, DISK | SPECTRUM, LOAD | SAVE, "$d"),
    KIND(cswfile, "CSW recording files (*.csw)", true, TAPE | SPECTRUM, LOAD, "csw"),
    KIND(chrfile, "8x8 character sets (*.chr)", true, CHARSET | SPECTRUM, NOIO, "chr"),
    KIND(ch8file, "8x8 character sets (*.ch8)", true, CHARSET | SPECTRUM, NOIO, "ch8"),
    KIND(ch6file, "6x8 character sets (*.ch6)", true, CHARSET | SPECTRUM, NOIO, "ch6"),
    KIND(ch4file, "4x8 character sets (*.ch4)", true, CHARSET | SPECTRUM, NOIO, "ch4"),
    KIND(bmpfile, "Windows bitmaps (*.bmp)", true, PICTURE | SPECTRUM, LOAD, "bmp"),
    KIND(giffile, "GIF image files (*.gif)", true, PICTURE | SPECTRUM, LOAD, "gif"),
    KIND(jpgfile, "JPG image files (*.jpg;*.jpeg)", true, PICTURE | SPECTRUM, LOAD, "jpg", "jpeg"),
    KIND(pngfile, "PNG image files (*.png)", true, PICTURE | SPECTRUM, LOAD, "png"),
    KIND(warajevotapefile, "Warajevo tape files (*.tap;*.tapw)", true, TAPE | SPECTRUM, LOAD, "tap", "tapw"),
    KIND(arjfile, "ARJ-compressed files (*.arj)", false, ARCHIVE, NOIO, "arj"),
    KIND(cabfile, "Cabinet-compressed files (*.cab)", false, ARCHIVE, NOIO, "cab"),
    KIND(lhafile, "LHA-compressed files (*.lha)", false, ARCHIVE, NOIO, "lha"),
    KIND(acefile, "ACE-compressed files (*.ace)", false, ARCHIVE, NOIO, "ace"),
    KIND(arcfile, "ARC-compressed files (*.arc)", false, ARCHIVE, NOIO, "arc"),
    KIND(sltfile, "Super level loader traps (*.slt)", true, SNAPSHOT | SPECTRUM, LOAD, "slt"),
    KIND(achfile, "Archimedes snapshot files (*.ach)", true, SNAPSHOT | SPECTRUM, LOAD, "ach"),
    KIND(sitfile, "Sinclair snapshot files (*.sit)", true, SNAPSHOT | SPECTRUM, LOAD, "sit"),
    KIND(snpfile, "ZX snapshot files (*.snp)", true, SNAPSHOT | SPECTRUM, LOAD, "snp"),
    KIND(prgfile, "SpecEm snapshot files (*.prg)", true, SNAPSHOT | SPECTRUM, LOAD, "prg"),
    KIND(zxfile, "KGB snapshot files (*.zx)", true, SNAPSHOT | SPECTRUM, LOAD, "zx"),
    KIND(spfile, "SPECTRUM snapshot files (*.sp)", true, SNAPSHOT | SPECTRUM, LOAD, "sp"),
    KIND(semfile, "SpecEmu snapshot files (*.sem)", true, SNAPSHOT | SPECTRUM, LOAD, "sem"),
    KIND(rawfile, "Spectrum raw code files (*.raw)", true, SNAPSHOT | SPECTRUM, LOAD, "raw"),
    KIND(snxfile, "Specci snapshot files (*.snx)", true, SNAPSHOT | SPECTRUM, LOAD, "snx"),
    KIND(qwdfile, "Old Quillwork (DOS) files (*.qwd)", true, TEXT | SPECTRUM, LOAD, "qwd"),
    KIND(qwlfile, "Old Quillwork (DOS) libraries (*.qwl)", true, TEXT | SPECTRUM, LOAD, "qwl"),
    KIND(thmfile, "Tarnhollow meta files (*.thm)", true, SPECTRUM, LOAD | SAVE, "thm"),
    KIND(qwefile, "Quillwork files (*.qwe)", true, TEXT | SPECTRUM, LOAD, "qwe"),
    KIND(ccpfile, "Colourcrafter pictures (*.ccp)", true, PICTURE | SPECTRUM, LOAD | SAVE, "ccp"),
    KIND(ccmfile, "Colourcrafter map (*.ccm)", true, PICTURE | SPECTRUM, LOAD | SAVE, "ccm"),
    KIND(hexfile, "Hexadecimal file (*.hex)", true, NOCATEGORY, NOIO, "hex"),
    KIND(asmfile, "Assembler data file (*.asm;*.inc)", true, NOCATEGORY, NOIO, "asm", "inc"),
    KIND(tarfile, "TAR-compressed files (*.tar)", false, ARCHIVE, NOIO, "tar"),
    KIND(tbzfile, "TBZ-compressed files (*.tbz)", false, ARCHIVE, NOIO, "tbz"),
    KIND(tgzfile, "TGZ-compressed files (*.tgz)", false, ARCHIVE, NOIO, "tgz"),
    KIND(binaryfile, "Binary files (*.bin)", true, NOCATEGORY, NOIO, "bin"),
    KIND(ctilefile, "Bifrost*ZXodus ctile files (*.ctile)", true, PICTURE | SPECTRUM, LOAD | SAVE, "ctile", "cti"),
    KIND(btilefile, "Nirvana btile files (*.btile)", true, PICTURE | SPECTRUM, LOAD | SAVE, "btile", "bti"),
    KIND(wtilefile, "Nirvana+ wtile files (*.wtile)", true, PICTURE | SPECTRUM, LOAD | SAVE, "wtile", "wti"),
    KIND(bhfile, "Black Hole-compressed files (*.bh)", false, ARCHIVE, NOIO, "bh"),
    KIND(bzfile, "BZ-compressed files (*.bz)", false, ARCHIVE, NOIO, "bz"),
    KIND(bz2file, "BZ2-compressed files (*.bz2)", false, ARCHIVE, NOIO, "bz2"),
    KIND(encfile, "ENC-compressed files (*.enc)", false, ARCHIVE, NOIO, "enc"),
    KIND(gzfile, "GZ-compressed files (*.gz)", false, ARCHIVE, NOIO, "gz"),
    KIND(jarfile, "JAR-compressed files (*.jar)", false, ARCHIVE, NOIO, "jar"),
    KIND(mbffile, "MBF-compressed files (*.mbf)", false, ARCHIVE, NOIO, "mbf"),
    KIND(mimfile, "MIM-compressed files (*.mim)", false, ARCHIVE, NOIO, "mim"),
    KIND(pakfile, "PAK-compressed files (*.pak)", false, ARCHIVE, NOIO, "pak"),
    KIND(pk3file, "PK3-compressed files (*.pk3)", false, ARCHIVE, NOIO, "pk3"),
    KIND(pk_file, "PK_-compressed files (*.pk_)", false, ARCHIVE, NOIO, "pk_"),
    KIND(uuefile, "UUE-compressed files (*.uue)", false, ARCHIVE, NOIO, "uue"),
    KIND(uufile, "UU-compressed files (*.uu)", false, ARCHIVE, NOIO, "uu"),
    KIND(warfile, "WAR-compressed files (*.war)", false, ARCHIVE, NOIO, "war"),
    KIND(xxefile, "XXE-compressed files (*.xxe)", false, ARCHIVE, NOIO, "xxe"),
    KIND(zfile, "Z-compressed files (*.z)", false, ARCHIVE, NOIO, "z"),
    KIND(zapfile, "ZAP-compressed files (*.zap)", false, ARCHIVE, NOIO, "zap"),
    KIND(zoofile, "ZOO-compressed files (*.zoo)", false, ARCHIVE, NOIO, "zoo"),
    KIND(ztvfile, "ZTV-compressed files (*.ztv)", false, ARCHIVE, NOIO, "ztv"),
    KIND(fzxfile, "FZX character sets (*.fzx)", true, CHARSET | SPECTRUM, NOIO, "fzx"),
};
// clang-format on

#undef KIND

static_assert(std::size(kFileKinds) == filetypeCount);

constexpr bool RowsInOrdinalOrder() {
    for (std::size_t i = 0; i < std::size(kFileKinds); ++i)
        if (kFileKinds[i].type != i) return false;
    return true;
}
static_assert(RowsInOrdinalOrder(), "file kind rows must follow the ordinals");

// Indexed by the category bit number.
constexpr std::string_view kCategoryNames[filecategoryCount] = {
    "All supported files",     "All snapshot files", "All tape files",
    "All disk image files",    "All microdrive files", "All picture files",
    "All screen files",        "All character set files", "All BASIC program files",
    "All BASin files",         "All text files",     "All compressed archives",
    "All Spectrum files",      "All files",
};

// Dialogs take pattern lists of limited length; a list stops growing before it reaches this.
constexpr std::size_t kPatternListLimit = 250;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameExtension(std::string_view tableExtension, std::string_view extension) {
    return tableExtension.size() == extension.size() &&
           std::equal(tableExtension.begin(), tableExtension.end(), extension.begin(),
                      [](char a, char b) { return a == LowerAscii(b); });
}

bool HasExtension(const TFileKind& kind, std::string_view extension) {
    const auto extensions = kind.Extensions();
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](std::string_view e) { return SameExtension(e, extension); });
}

// The extension of a file name without its dot.
std::string_view BareExtension(std::string_view fileName) {
    const std::string_view withDot = FileNameExtension(fileName);
    return withDot.empty() ? withDot : withDot.substr(1);
}

std::string Pattern(std::string_view extension) { return "*." + std::string(extension); }

std::string JoinPatterns(const TFileKind& kind) {
    std::string text;
    for (const std::string_view extension : kind.Extensions()) {
        if (!text.empty()) text += ';';
        text += Pattern(extension);
    }
    return text;
}

// Collects distinct patterns into a ";"-separated list; with a limit, stops at the first
// pattern that would bring the list (counting a ";" after every pattern) to the limit.
class TPatternList {
public:
    explicit TPatternList(std::size_t limit = std::string::npos) : limit_(limit) {}

    void Add(const std::string& pattern) {
        if (full_ || std::find(patterns_.begin(), patterns_.end(), pattern) != patterns_.end()) return;
        if (limit_ != std::string::npos && length_ + pattern.size() + 1 >= limit_) {
            full_ = true;
            return;
        }
        patterns_.push_back(pattern);
        length_ += pattern.size() + 1;
    }

    void AddKind(const TFileKind& kind) {
        for (const std::string_view extension : kind.Extensions()) Add(Pattern(extension));
    }

    std::string Text() const {
        std::string text;
        for (const std::string& pattern : patterns_) {
            if (!text.empty()) text += ';';
            text += pattern;
        }
        return text;
    }

private:
    std::size_t limit_;
    std::size_t length_ = 0;
    bool full_ = false;
    std::vector<std::string> patterns_;
};

bool Admits(TSupportFilter support, const TFileKind& kind) {
    if (support == sf_any) return true;
    return (support & (kind.supported ? sf_supported : sf_unsupported)) != 0;
}

}  // namespace

int TFileKind::ExtensionCount() const {
    return static_cast<int>(std::count_if(extensionSlots.begin(), extensionSlots.end(),
                                          [](std::string_view e) { return !e.empty(); }));
}

std::string_view FileCategoryName(filecategory category) {
    return category < filecategoryCount ? kCategoryNames[category] : std::string_view{};
}

TFileTypeSet FileTypeSet(std::initializer_list<filetypes> kinds) {
    TFileTypeSet set;
    for (const filetypes kind : kinds)
        if (kind < filetypeCount) set.set(kind);
    return set;
}

const TFileKind& FileKind(filetypes kind) {
    return kind < filetypeCount ? kFileKinds[kind] : kFileKinds[invalidfile];
}

std::string_view FileNameExtension(std::string_view fileName) {
    const std::size_t dot = fileName.find_last_of(".\\/:");
    if (dot == std::string_view::npos || fileName[dot] != '.') return {};
    return fileName.substr(dot);
}

filetypes KindFromFileName(std::string_view fileName) {
    const std::string_view extension = BareExtension(fileName);
    if (extension.empty()) return invalidfile;
    for (const TFileKind& kind : kFileKinds)
        if (HasExtension(kind, extension)) return kind.type;
    return invalidfile;
}

bool IsArchiveName(std::string_view fileName) {
    const std::string_view extension = BareExtension(fileName);
    if (extension.empty()) return false;
    return std::any_of(std::begin(kFileKinds), std::end(kFileKinds), [&](const TFileKind& kind) {
        return kind.InCategory(fc_archive) && HasExtension(kind, extension);
    });
}

TFileTypeSet KindsOfCategories(const TFileTypeSet& start, TCategoryMask mask) {
    TFileTypeSet set = start;
    for (const TFileKind& kind : kFileKinds)
        if ((kind.categories & mask) != 0) set.set(kind.type);
    return set;
}

std::string KindPatterns(const TFileTypeSet& kinds, TCategoryMask mask) {
    if ((mask & CategoryBit(fc_allfiles)) != 0) return "*.*";
    const TFileTypeSet set = KindsOfCategories(kinds, mask);
    TPatternList patterns;
    for (const TFileKind& kind : kFileKinds)
        if (set.test(kind.type)) patterns.AddKind(kind);
    return patterns.Text();
}

std::vector<TFileFilterEntry> FileFilterEntries(const TFileTypeSet& kinds, TCategoryMask mask,
                                                TSupportFilter support) {
    std::vector<const TFileKind*> taking;
    const TFileTypeSet set = KindsOfCategories(kinds, mask);
    for (const TFileKind& kind : kFileKinds)
        if (kind.type != invalidfile && set.test(kind.type) && Admits(support, kind)) taking.push_back(&kind);

    std::vector<TFileFilterEntry> entries;
    const bool allSupported = (mask & CategoryBit(fc_allsupported)) != 0;
    if (allSupported) entries.push_back({});  // filled in below, once all patterns are known

    for (int c = fc_snapshot; c <= fc_archive; ++c) {
        const auto category = static_cast<filecategory>(c);
        TPatternList patterns(kPatternListLimit);
        int members = 0;
        for (const TFileKind* kind : taking) {
            if (!kind->InCategory(category)) continue;
            ++members;
            patterns.AddKind(*kind);
        }
        if (members > 1) {
            const std::string text = patterns.Text();
            entries.push_back({std::string(FileCategoryName(category)) + " (" + text + ")", text});
        }
    }

    TPatternList collected(kPatternListLimit);
    for (const TFileKind* kind : taking) {
        entries.push_back({std::string(kind->description), JoinPatterns(*kind)});
        collected.AddKind(*kind);
    }

    if (allSupported) {
        const std::string text = collected.Text();
        entries.front() = {std::string(FileCategoryName(fc_allsupported)) + " (" + text + ")", text};
    }
    if ((mask & CategoryBit(fc_allfiles)) != 0) entries.push_back({"All files (*.*)", "*.*"});
    return entries;
}

namespace {

std::string JoinFilter(const std::vector<TFileFilterEntry>& entries) {
    std::string filter;
    for (const TFileFilterEntry& entry : entries) {
        if (!filter.empty()) filter += '|';
        filter += entry.description;
        filter += '|';
        filter += entry.patterns;
    }
    return filter;
}

// True when one of the ";"-separated patterns is "*." with an extension of the kind.
bool ListsExtensionOf(std::string_view patterns, const TFileKind& kind) {
    while (!patterns.empty()) {
        const std::size_t end = std::min(patterns.find(';'), patterns.size());
        const std::string_view pattern = patterns.substr(0, end);
        if (pattern.size() > 2 && pattern.substr(0, 2) == "*." && HasExtension(kind, pattern.substr(2)))
            return true;
        patterns.remove_prefix(std::min(end + 1, patterns.size()));
    }
    return false;
}

}  // namespace

std::string BuildFileFilter(const TFileTypeSet& kinds, TCategoryMask mask, TSupportFilter support) {
    return JoinFilter(FileFilterEntries(kinds, mask, support));
}

TFileDialogSetup FileDialogSetup(filetypes kind, TCategoryMask mask, const TFileTypeSet& kinds) {
    TFileDialogSetup setup;
    setup.entries = FileFilterEntries(kinds, mask, sf_supported);
    setup.filter = JoinFilter(setup.entries);
    const TFileKind& record = FileKind(kind);
    if (record.ExtensionCount() > 0) setup.defaultExtension = record.extensionSlots[0];
    if ((mask & CategoryBit(fc_allsupported)) != 0) return setup;

    // The kind's own entry; failing that, the last entry that takes its files. Several kinds
    // share an extension, so the last such entry may belong to another kind.
    int listing = 0;
    for (std::size_t i = 0; i < setup.entries.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        if (!record.description.empty() && setup.entries[i].description == record.description) {
            setup.filterIndex = index;
            return setup;
        }
        if (ListsExtensionOf(setup.entries[i].patterns, record)) listing = index;
    }
    if (listing > 0) setup.filterIndex = listing;
    return setup;
}

}  // namespace qw
