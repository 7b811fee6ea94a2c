#include "library/filekinds.h"

#include <gtest/gtest.h>

#include <string>

namespace qw {
namespace {

constexpr TCategoryMask kAllSupported = CategoryBit(fc_allsupported);
constexpr TCategoryMask kAllFiles = CategoryBit(fc_allfiles);

TEST(FileKinds, KindFromFileName) {
    const struct {
        std::string_view name;
        filetypes kind;
    } cases[] = {
        {"GAME.TAP", luntertapefile},
        {"game.tap", luntertapefile},
        {"Game.Tap", luntertapefile},
        {"game.zx", luntertapefile},  // the tape kind comes first, not the KGB snapshot
        {"disk.dsk", dskfile},        // not the +D image kind that shares the extension
        {"tape.tapw", warajevotapefile},
        {"game.TZX", tzxfile},
        {"game.tsx", tzxfile},
        {"prog.$B", hobetabasicfile},
        {"prog.$c", hobetacodefile},
        {"photo.JPEG", jpgfile},
        {"tiles.cti", ctilefile},
        {"font.fzx", fzxfile},
        {"old.pk_", pk_file},
        {"x.z", zfile},
        {"game.tap.zip", zipfile},
        {"game.zip.tap", luntertapefile},
        {"C:\\Spectrum\\Games\\manic.z80", z80file},
        {"/home/user/spectrum/manic.sna", snafile},
        {"game", invalidfile},
        {"game.", invalidfile},
        {"", invalidfile},
        {"C:\\games.tap\\readme", invalidfile},  // a dot in a folder name is no extension
        {"/tmp/games.tzx/readme", invalidfile},
        {"game.doc", invalidfile},
        {"game.tapx", invalidfile},
        {"game.ta", invalidfile},
    };
    for (const auto& c : cases) EXPECT_EQ(KindFromFileName(c.name), c.kind) << c.name;
}

TEST(FileKinds, FileNameExtensionKeepsTheDot) {
    EXPECT_EQ(FileNameExtension("GAME.TAP"), ".TAP");
    EXPECT_EQ(FileNameExtension("game.tap.zip"), ".zip");
    EXPECT_EQ(FileNameExtension("game"), "");
    EXPECT_EQ(FileNameExtension("dir.x/game"), "");
    EXPECT_EQ(FileNameExtension("game."), ".");
}

TEST(FileKinds, IsArchiveName) {
    const struct {
        std::string_view name;
        bool archive;
    } cases[] = {
        {"games.zip", true}, {"GAMES.ZIP", true},  {"games.rar", true},  {"games.lzh", true},
        {"games.arj", true}, {"games.tar", true},  {"games.bz2", true},  {"games.z", true},
        {"games.pk_", true}, {"games.tap", false}, {"games.zx", false},  {"games", false},
        {"games.", false},   {"zip", false},       {"games.zip.tap", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsArchiveName(c.name), c.archive) << c.name;
}

TEST(FileKinds, TableRecords) {
    const TFileKind& tap = FileKind(luntertapefile);
    EXPECT_EQ(tap.name, "luntertapefile");
    EXPECT_EQ(tap.description, "Simple tape files (*.tap;*.blk;*.zx)");
    EXPECT_TRUE(tap.supported);
    EXPECT_TRUE(tap.InCategory(fc_tape));
    EXPECT_TRUE(tap.InCategory(fc_spectrumfile));
    EXPECT_FALSE(tap.InCategory(fc_snapshot));
    ASSERT_EQ(tap.ExtensionCount(), 3);
    EXPECT_EQ(tap.Extensions()[2], "zx");
    EXPECT_TRUE(tap.loadable);
    EXPECT_TRUE(tap.savable);

    const TFileKind& arj = FileKind(arjfile);
    EXPECT_FALSE(arj.supported);
    EXPECT_EQ(arj.categories, CategoryBit(fc_archive));

    const TFileKind& bas = FileKind(basfile);
    EXPECT_EQ(bas.categories,
              CategoryBit(fc_basicprogram) | CategoryBit(fc_basin) | CategoryBit(fc_spectrumfile));

    EXPECT_EQ(FileKind(hexfile).categories, 0);
    EXPECT_EQ(FileKind(invalidfile).ExtensionCount(), 0);
    EXPECT_EQ(FileKind(static_cast<filetypes>(200)).type, invalidfile);
}

TEST(FileKinds, ReadersAndWritersFollowTheDispatchers) {
    // Only SNA among the snapshots is written; Microdrive, CSW and the text kinds are read only.
    for (const filetypes kind : {z80file, szxfile, sltfile, microdrivefile, cswfile, textfile, qwefile, pokefile}) {
        EXPECT_TRUE(FileKind(kind).loadable) << FileKind(kind).name;
        EXPECT_FALSE(FileKind(kind).savable) << FileKind(kind).name;
    }
    for (const filetypes kind : {luntertapefile, tzxfile, pzxfile, snafile, basfile, dskfile, trdfile, sclfile,
                                 hobetadatafile, mgtfile, imgfile, thmfile, ccpfile, ccmfile, wtilefile}) {
        EXPECT_TRUE(FileKind(kind).loadable) << FileKind(kind).name;
        EXPECT_TRUE(FileKind(kind).savable) << FileKind(kind).name;
    }
    for (const filetypes kind : {invalidfile, zipfile, rarfile, arjfile, chrfile, fzxfile, hexfile, binaryfile}) {
        EXPECT_FALSE(FileKind(kind).loadable) << FileKind(kind).name;
        EXPECT_FALSE(FileKind(kind).savable) << FileKind(kind).name;
    }
    // *.tapw files are offered by the tape filters, so they must open.
    EXPECT_TRUE(FileKind(warajevotapefile).loadable);
}

TEST(FileKinds, CategoryNames) {
    EXPECT_EQ(FileCategoryName(fc_allsupported), "All supported files");
    EXPECT_EQ(FileCategoryName(fc_basicprogram), "All BASIC program files");
    EXPECT_EQ(FileCategoryName(fc_archive), "All compressed archives");
    EXPECT_EQ(FileCategoryName(fc_allfiles), "All files");
    EXPECT_EQ(FileCategoryName(static_cast<filecategory>(14)), "");
}

TEST(FileKinds, KindsOfCategories) {
    EXPECT_EQ(KindsOfCategories({}, CategoryBit(fc_tape)),
              FileTypeSet({luntertapefile, tzxfile, pzxfile, cswfile, warajevotapefile}));
    EXPECT_EQ(KindsOfCategories(FileTypeSet({z80file}), CategoryBit(fc_microdrive)),
              FileTypeSet({z80file, microdrivefile}));
    EXPECT_EQ(KindsOfCategories({}, CategoryBit(fc_basicprogram) | CategoryBit(fc_screen)),
              FileTypeSet({basfile, hobetabasicfile, screenfile, mltfile, iflifile}));
    // Bits 0 and 13 are requests to the filter builder, not categories of any kind.
    EXPECT_EQ(KindsOfCategories(FileTypeSet({hexfile}), kAllSupported | kAllFiles), FileTypeSet({hexfile}));
    EXPECT_EQ(KindsOfCategories({}, CategoryBit(fc_archive)).count(), 30u);
    EXPECT_EQ(KindsOfCategories({}, CategoryBit(fc_spectrumfile)).count(), 55u);
}

TEST(FileKinds, KindPatterns) {
    // The kinds the editor opens from inside an archive.
    const TFileTypeSet editorKinds =
        FileTypeSet({luntertapefile, tzxfile, pzxfile, textfile, basfile, dskfile, trdfile, sclfile, mgtfile,
                     imgfile, hobetabasicfile, qwdfile, qwlfile, thmfile, qwefile});
    // "*.dsk" of the +D image kind is not repeated.
    EXPECT_EQ(KindPatterns(editorKinds, kAllSupported),
              "*.tap;*.blk;*.zx;*.tzx;*.tsx;*.pzx;*.txt;*.asc;*.bas;*.dsk;*.trd;*.scl;*.mgt;*.img;*.$b;"
              "*.qwd;*.qwl;*.thm;*.qwe");
    EXPECT_EQ(KindPatterns({}, CategoryBit(fc_tape)), "*.tap;*.blk;*.zx;*.tzx;*.tsx;*.pzx;*.csw;*.tapw");
    EXPECT_EQ(KindPatterns(FileTypeSet({z80file}), CategoryBit(fc_characterset)),
              "*.z80;*.chx;*.chr;*.ch8;*.ch6;*.ch4;*.fzx");
    EXPECT_EQ(KindPatterns(editorKinds, kAllFiles), "*.*");
    EXPECT_EQ(KindPatterns({}, 0), "");
}

TEST(FileFilter, TapeCategoryWithAllSupportedEntry) {
    const std::string tape = "*.tap;*.blk;*.zx;*.tzx;*.tsx;*.pzx;*.csw;*.tapw";
    EXPECT_EQ(BuildFileFilter({}, CategoryBit(fc_tape) | kAllSupported, sf_supported),
              "All supported files (" + tape + ")|" + tape +                        //
                  "|All tape files (" + tape + ")|" + tape +                        //
                  "|Simple tape files (*.tap;*.blk;*.zx)|*.tap;*.blk;*.zx"          //
                  "|Complex tape files (*.tzx;*.tsx)|*.tzx;*.tsx"                   //
                  "|Perfect tape files (*.pzx)|*.pzx"                               //
                  "|CSW recording files (*.csw)|*.csw"                              //
                  "|Warajevo tape files (*.tap;*.tapw)|*.tap;*.tapw");
}

TEST(FileFilter, SingleKindCategoryHasNoGroupEntry) {
    EXPECT_EQ(BuildFileFilter({}, CategoryBit(fc_microdrive) | kAllFiles, sf_supported),
              "Microdrive files (*.mdr)|*.mdr|All files (*.*)|*.*");
    EXPECT_EQ(BuildFileFilter(FileTypeSet({hexfile, asmfile}), 0, sf_supported),
              "Hexadecimal file (*.hex)|*.hex|Assembler data file (*.asm;*.inc)|*.asm;*.inc");
    EXPECT_EQ(BuildFileFilter({}, 0, sf_supported), "");
}

TEST(FileFilter, GroupEntriesFollowCategoryOrderBeforeTheKinds) {
    const std::vector<TFileFilterEntry> entries =
        FileFilterEntries(FileTypeSet({tzxfile}), CategoryBit(fc_basicprogram) | CategoryBit(fc_basin), sf_supported);
    const std::vector<TFileFilterEntry> expected = {
        {"All BASIC program files (*.bas;*.$b)", "*.bas;*.$b"},
        {"All BASin files (*.bsc;*.bsd;*.bas)", "*.bsc;*.bsd;*.bas"},
        {"Complex tape files (*.tzx;*.tsx)", "*.tzx;*.tsx"},
        {"BASin code files (*.bsc)", "*.bsc"},
        {"BASin data files (*.bsd)", "*.bsd"},
        {"BASin BASIC files (*.bas)", "*.bas"},
        {"TR-DOS hobeta BASIC files (*.$b)", "*.$b"},
    };
    EXPECT_EQ(entries, expected);
}

TEST(FileFilter, SupportFilterDropsListedOnlyArchives) {
    EXPECT_EQ(BuildFileFilter({}, CategoryBit(fc_archive), sf_supported),
              "All compressed archives (*.zip;*.rar;*.lzh)|*.zip;*.rar;*.lzh"
              "|ZIP-compressed files (*.zip)|*.zip|RAR-compressed files (*.rar)|*.rar"
              "|LZH-compressed files (*.lzh)|*.lzh");
    EXPECT_EQ(BuildFileFilter(FileTypeSet({zipfile, arjfile}), 0, sf_unsupported), "ARJ-compressed files (*.arj)|*.arj");
    EXPECT_EQ(FileFilterEntries({}, CategoryBit(fc_archive), sf_any).size(), 1u + 30u);
}

TEST(FileFilter, LongPatternListsStopBelow250Characters) {
    const TCategoryMask mask = CategoryBit(fc_spectrumfile) | kAllSupported;
    const std::vector<TFileFilterEntry> entries = FileFilterEntries({}, mask, sf_supported);
    ASSERT_FALSE(entries.empty());

    // Every Spectrum file kind is supported, so the full list is the kinds' distinct patterns.
    const std::string all = KindPatterns({}, CategoryBit(fc_spectrumfile));
    ASSERT_GT(all.size(), 250u);
    const std::string& collected = entries.front().patterns;
    EXPECT_EQ(entries.front().description, "All supported files (" + collected + ")");
    EXPECT_LT(collected.size() + 1, 250u);
    ASSERT_EQ(all.compare(0, collected.size() + 1, collected + ";"), 0) << collected;
    // The next pattern would have brought the list to the limit.
    const std::size_t next = all.find(';', collected.size() + 1);
    EXPECT_GE(next + 1, 250u);

    for (const TFileFilterEntry& entry : entries) EXPECT_LT(entry.patterns.size(), 250u) << entry.description;
}

TEST(FileDialog, FilterIndexAndDefaultExtension) {
    const TCategoryMask tape = CategoryBit(fc_tape);
    const TFileDialogSetup tzx = FileDialogSetup(tzxfile, tape, {});
    EXPECT_EQ(tzx.filter, BuildFileFilter({}, tape, sf_supported));
    EXPECT_EQ(tzx.filterIndex, 3);  // All tape files, Simple tape files, Complex tape files
    EXPECT_EQ(tzx.defaultExtension, "tzx");

    // The kind's own entry, although the Warajevo entry after it also lists *.tap.
    EXPECT_EQ(FileDialogSetup(luntertapefile, tape, {}).filterIndex, 2);
    EXPECT_EQ(FileDialogSetup(dskfile, CategoryBit(fc_diskimage), {}).filterIndex, 2);

    // Not in the filter: the last entry that takes its files.
    const TFileDialogSetup zx = FileDialogSetup(zxfile, tape, {});
    EXPECT_EQ(zx.filterIndex, 2);
    EXPECT_EQ(zx.defaultExtension, "zx");
    EXPECT_EQ(FileDialogSetup(z80file, tape, {}).filterIndex, 1);

    EXPECT_EQ(FileDialogSetup(pzxfile, tape | kAllSupported, {}).filterIndex, 1);
    EXPECT_EQ(FileDialogSetup(invalidfile, tape, {}).defaultExtension, "");
}

}  // namespace
}  // namespace qw
