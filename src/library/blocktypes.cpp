// The block type catalogue: identifiers and description formats of all block types.
#include "library/blocktypes.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <unordered_map>

namespace qw {

namespace {

struct TBlockTypeRow {
    blocktypes type;
    std::string_view name;
    std::string_view part1;  // empty: the type has no description
    std::string_view part2;
};

#define DESC(type, part1, part2) TBlockTypeRow{type, #type, part1, part2}
#define NONE(type) TBlockTypeRow{type, #type, {}, {}}

// One row per ordinal, in ordinal order: the type, its description part 1 and part 2.
// Leading blanks indent subordinate blocks in the block list; "\xB4" is the acute accent
// (Windows-1252) that marks the alternate registers.
// clang-format off
constexpr TBlockTypeRow kBlockTypes[] = {
    NONE(noblock),
    DESC(tapeprogramheader, "PROGR \"%s\"", "Prog:%d;  Vars:%d"),
    DESC(tapeprogramlineheader, "PROGR \"%s\" LINE %d", "Prog:%d;  Vars:%d"),
    DESC(tapenumheader, "DATA# \"%s\"", "%s;  Len:%d"),
    DESC(tapealphaheader, "DATA$ \"%s\"", "%s;  Len:%d"),
    DESC(tapebyteheader, "BYTES \"%s\" CODE %d,%d", ""),
    DESC(tapescreensheader, "BYTES \"%s\" SCREEN$", ""),
    DESC(mdrprintheader, "PRINT \"%s\"", ""),
    DESC(tapebrokenheader, "BROKEN HEADER \"%s\"", "Type:%d;  Len:%d;  Param1:%d;  Param2:%d;  Parity:%d"),
    DESC(romblock, "  ROM data", ""),
    DESC(screensblock, "  Screen data", ""),
    DESC(sysvarblock, "  System variables", ""),
    DESC(channelblock, "  Channel information", ""),
    DESC(programblock, "  Program data", ""),
    DESC(varsblock, "  Variables data", ""),
    DESC(stacksblock, "  Basic stacks", ""),
    DESC(mcodeblock, "  MCode data", ""),
    DESC(udgblock, "  UDG data", ""),
    DESC(standardblock, "  Standard data", ""),
    DESC(customblock, "  Custom data", "Flag:%d"),
    DESC(brokenblock, "  Broken standard data", "Parity:%d"),
    DESC(brokencustomblock, "  Broken custom data", "Flag:%d;  Parity:%d"),
    DESC(fragmentblock, "  Fragment data", ""),
    DESC(tzxpuredata, "  - Pure data addition", "0-Bit pulse length:%d;  1-Bit pulse length:%d;  Last bits:%d"),
    DESC(rampage0block, "  RAM page 0", ""),
    DESC(rampage1block, "  RAM page 1", ""),
    DESC(rampage2block, "  RAM page 2", ""),
    DESC(rampage3block, "  RAM page 3", ""),
    DESC(rampage4block, "  RAM page 4", ""),
    DESC(rampage5block, "  RAM page 5", ""),
    DESC(rampage6block, "  RAM page 6", ""),
    DESC(rampage7block, "  RAM page 7", ""),
    DESC(warajevotonesampleblock, "  Tone sample data", "Freq:%d;  Lastbits:%d"),
    DESC(sltlevelblock, "  Level data", "Level:%d"),
    DESC(sltborderblock, "  Border colour", "Colour:%d"),
    DESC(tzxpauseblock, "  Pause", "Delay in ms:%d"),
    DESC(tzxstopblock, "  Stop the tape", ""),
    DESC(tzxpuretone, "  Pure tone", "Pulses count:%d;  T-State length:%d"),
    DESC(tzxpulsesequence, "  Sequence of pulses", "T-State length:%d"),
    DESC(tzxdirectrecording, "  Direct recording", "T-States per sample:%d;  Lastbits:%d"),
    DESC(tzxc64block, "  C64 ROM data", "Pilot tone pulses:%d;  Pilot tone waves:%d;  1st sync pulses:%d;  2nd sync pulses:%d;  1st 0-bit pulses:%d;  2nd 0-bit pulses:%d;  1st 1-bit pulses:%d;  2nd 1-bit pulses:%d;  XOR checksum bit:%s;  1st finish byte pulses:%d;  2nd finish byte pulses:%d;  1st finish data pulses:%d;  2nd finish data pulses:%d;  Trailing tone pulses:%d;  Trailing tone waves:%d;  Last bits:%d;  Data endianess:%s"),
    DESC(tzxc64turboblock, "  C64 turbo data", "0-Bit pulses:%d;  1-Bit pulses:%d;  Additional bits:%d;  Playing bits type:%s;  Value of bits:%d;  Lead-in bytes:%d;  Lead-in byte:%d;  Last bits:%d;  Data endianess:%s;  Trailing bytes:%d;  Trailing byte:%d"),
    DESC(tzxgroupstartblock, "Group Start", "\"%s\""),
    DESC(tzxgroupendblock, "Group End", ""),
    DESC(tzxjumpblock, "  Jump to block %4.4d", ""),
    DESC(tzxloopstartblock, "Loop %d times", ""),
    DESC(tzxloopendblock, "Loop End", ""),
    DESC(tzxcallblock, "  Call block %4.4d", ""),
    DESC(tzxreturnblock, "  Return", ""),
    DESC(tzxselectionblock, "  Select block %4.4d", "Title:\"%s\""),
    DESC(tzxstoptape48kblock, "  Stop tape at 48k", ""),
    DESC(tzxtextblock, "  Text", "\"%s\""),
    DESC(tzxmessageblock, "  Message", "\"%s\";  Display time in s:%d"),
    DESC(tzxarchiveblock, "  Archive info \"%s\"", "\"%s\""),
    DESC(tzxhardwareblock, "  Hardware info \"%s\"", "\"%s\";  \"%s\""),
    DESC(tzxemulationblock, "  Emulation info \"%s\"", "%s"),
    DESC(tzxcustominfoblock, "  Custom info \"%s\"", ""),
    DESC(tzxsnapshotblock, "  Snapshot data", "Type:%s"),
    DESC(tzxskipblock, "  Skip", ""),
    DESC(tzxpoketrainerlist, "  POKE Trainer list", "\"%s\""),
    DESC(tzxtrainerblock, "  - Trainer %d", "\"%s\""),
    DESC(tzxpokeblock, "    - POKE %d,%s", "RAM page:%s;  Old value:%s"),
    DESC(tzxasciiblock, "  Instructions", ""),
    DESC(tzxquillworkblock, "  Quillwork text", "\"%s\""),
    DESC(tzxpictureblock, "  Picture data", "\"%s\";  Type:%s"),
    DESC(tzxseparatescreensblock, "  Screen data", "\"%s\";  Border:%d"),
    DESC(tzxturbodata, "  - Turbo data addition", "Pilot pulse length:%d;  1st sync pulses:%d;  2nd sync pulses:%d;  0-Bit pulse length:%d;  1-Bit pulse length:%d;  Pilot tone pulses:%d;  Last bits:%d"),
    DESC(szxcreatorblock, "  Creator data", "Name:\"%s\";  Version:%s"),
    DESC(szxmultifaceblock, "  Multiface data", "Type:%s;  Paged:%s;  Software lockout:%s;  Red button disabled:%s;  Disabled:%s;  write over ROM:%s"),
    DESC(szxembeddedtapeblock, "  Embedded tape data", "Ext:\"%s\";  Current block:%d"),
    DESC(szxlinkedtapeblock, "  Linked tape data", "File:\"%s\";  Current block:%d"),
    DESC(szxinterface2block, "  Interface 2 ROM data", ""),
    DESC(szxinterface1block, "  Interface 1 ROM data", "Microdrives:%d;  Paged:%s;  Enabled:%s"),
    DESC(szxlinkedcartridgeblock, "  Linked cartidge data", "File:\"%s\";  Cartridge no:%d;  Drive running:%s;  Drive position:%d;  Preamble:%d"),
    DESC(szxlinkeddskblock, "  Linked disk data", "File:\"%s\";  Drive no:%d"),
    DESC(tapecustomheader, "CUSTOM HEADER \"%s\"", "Type:%d;  Len:%d;  Param1:%d;  Param2:%d"),
    NONE(standardloader),
    NONE(standardscreenloader),
    NONE(turboloader),
    NONE(turboscreenloader),
    NONE(betabasicloader),
    DESC(szxbeta128block, "  Beta 128 data", "Connected:%s;  Custom ROM:%s;  Paged:%s;  Auto boot:%s;  Seek direction:%s;  Drives:%d;  SysReg:%d;  TrackReg:%d;  SectorReg:%d;  DataReg:%d;  StatusReg:%d"),
    DESC(szxembeddedbeta128diskblock, "  Embedded Beta 128 disk", "Drive:%d;  Cylinder:%d;  Type:%s;  Writeprotected:%s"),
    DESC(szxlinkedbeta128diskblock, "  Linked Beta 128 disk", "File:\"%s\";  Drive:%d;  Cylinder:%d;  Type:%s;  Writeprotected:%s"),
    DESC(szxgeneralsoundblock, "  General Sound ROM", ""),
    DESC(szxgeneralsoundrampage, "  General Sound RAM page", "RAM page:%d"),
    DESC(reg1info, "  Registers", "A :%2.2x  F :%2.2x  BC :%4.4x  DE :%4.4x  HL :%4.4x"),
    DESC(reg2info, "  Registers", "A\xB4:%2.2x  F\xB4:%2.2x  BC\xB4:%4.4x  DE\xB4:%4.4x  HL\xB4:%4.4x"),
    DESC(reg3info, "  Registers", "I :%2.2x  R :%2.2x  IX :%4.4x  IY :%4.4x  SP :%4.4x"),
    DESC(pcinfo, "  Program counter", "PC:%4.4x"),
    DESC(iminfo, "  Interrupt mode", "IM:%1x"),
    DESC(iff1info, "  Interrupt flipflop 1", "IFF1:%1x"),
    DESC(iff2info, "  Interrupt flipflop 2", "IFF2:%1x"),
    DESC(borderinfo, "  Border colour", "%d"),
    DESC(rreginfo, "  R register emulation", "%s"),
    DESC(ldirinfo, "  LDIR emulation", "%s"),
    DESC(videosyncinfo, "  Video synchronisation", "%s"),
    DESC(z80switch, "  %s", "%s"),
    DESC(joystickmap, "  %s", "%4.4x %4.4x %4.4x %4.4x %4.4x"),
    DESC(joystickinfo, "  Joystick type", "%s"),
    DESC(out7ffdinfo, "  OUT 7FFDh value", "%2.2x"),
    DESC(outfffdinfo, "  OUT FFFDh value", "%2.2x"),
    DESC(ayregsinfo, "  AY Sound chip regs", "%2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x %2.2x"),
    DESC(hardwaretype, "  Hardware type", "%s"),
    DESC(writeprotection, "  Write-protection", "%s"),
    DESC(volumelabel, "  Volume label:\"%s\"", ""),
    DESC(sempokeinfo, "  POKE %d , %d", ""),
    DESC(semswitch, "  %s", "%d"),
    DESC(snaswitch, "  %s", "%s"),
    DESC(spswitch, "  %s", "%s"),
    DESC(zxswitch, "  %s", "%s"),
    DESC(rawswitch, "  %s", "%s"),
    DESC(commonversioninfo, "  Version", "%s"),
    DESC(szxswitch, "  %s", "%s"),
    DESC(szxoutfeinfo, "  OUT FEh value", "%2.2x"),
    DESC(szxmicrospeechinfo, "  Microspeech", "Paged?:%s"),
    DESC(szxspecdruminfo, "  SpecDrum", "Volume:%d"),
    DESC(szxkeyboardspecialinfo, "  Keyboard", "Issue 2?:%s;  Joystick Emulation:%s"),
    DESC(szxjoystickspecialinfo, "  Joystick", "Type:%s;  Function:%s"),
    DESC(szxmouseinfo, "  Mouse", "Type:%s;  CTRLA Regs:%d, %d, %d; CTRLB Regs:%d, %d, %d"),
    DESC(szxplus3info, "  Plus 3", "Drives:%d;  Motor on:%s"),
    DESC(szxtimexCLDregsinfo, "  Timex registers", "Port f4:%d;  Port ff:%d"),
    DESC(szxgschannelvolumes, "  GS channel volumes", "%d, %d, %d, %d"),
    DESC(szxgschanneloutputs, "  GS channel output levels", "%d, %d, %d, %d"),
    DESC(szxcovoxinfo, "  Covox", "Amplitude:%d"),
    DESC(commonfiletypeinfo, "FILE TYPE", "%s"),
    DESC(commonfileinfo, "FILE INFO", "Format:%s,  CRC:%s,  Size:%d"),
    DESC(mdrprogramheader, "PROGR \"%s\"", "Prog:%d;  Vars:%d"),
    DESC(mdrprogramlineheader, "PROGR \"%s\" LINE %d", "Prog:%d;  Vars:%d"),
    DESC(mdrnumheader, "DATA# \"%s\"", "%s;  Len:%d"),
    DESC(mdralphaheader, "DATA$ \"%s\"", "%s;  Len:%d"),
    DESC(mdrbyteheader, "BYTES \"%s\" CODE %d,%d", ""),
    DESC(mdrscreensheader, "BYTES \"%s\" SCREEN$", ""),
    DESC(dskprogramheader, "PROGR \"%s\"", "Prog:%d;  Vars:%d;  Attr:\"%s\""),
    DESC(dskprogramlineheader, "PROGR \"%s\" LINE %d", "Prog:%d;  Vars:%d;  Attr:\"%s\""),
    DESC(dsknumheader, "DATA# \"%s\"", "%s;  Len:%d;  Attr:\"%s\""),
    DESC(dskalphaheader, "DATA$ \"%s\"", "%s;  Len:%d;  Attr:\"%s\""),
    DESC(dskbyteheader, "BYTES \"%s\" CODE %d,%d", "Attr:\"%s\""),
    DESC(dskscreensheader, "BYTES \"%s\" SCREEN$", "Attr:\"%s\""),
    DESC(dskcustomheader, "CUSTOM HEADER \"%s\"", "Type:%d;  Len:%d;  Param1:%d;  Param2:%d;  Attr:\"%s\""),
    DESC(dskbrokenheader, "BROKEN HEADER \"%s\"", "Type:%d;  Len:%d;  Param1:%d;  Param2:%d;  Parity:%d;  Attr:\"%s\""),
    DESC(dskheaderless, "HEADERLESS \"%s\"", "Attr:\"%s\""),
    DESC(extendeddatablock, "  Extended data", ""),
    DESC(extendedfragmentblock, "  Extended fragment data", ""),
    DESC(commondiskcreatorinfo, "  Creator data", "Name:\"%s\""),
    DESC(commondisktypeinfo, "  Disk format (type)", "Type:\"%s\""),
    DESC(commondisksidesinfo, "  Disk format (sides)", "Sides:%d"),
    DESC(commondisktracksinfo, "  Disk format (tracks)", "Tracks per side:%d"),
    DESC(commondisksectorinfo, "  Disk format (sectors)", "Sectors per track:%d;  Sector size:%d"),
    DESC(commondiskblocksinfo, "  Disk specification (blocks)", "Block size:%d; Max blocks:%d"),
    DESC(commondiskreservedinfo, "  Disk specification (reserved)", "Reserved size:%d;  Reserved tracks:%d"),
    DESC(commondiskfatinfo, "  Disk specification (FAT)", "FAT size:%d;  Max FAT entries:%d"),
    NONE(dskformat_180k_plus3),
    NONE(dskformat_720k_plus3),
    DESC(imageformatdescription, "IMAGE FORMAT", "X-Pixels:%d;  Y-Pixels:%d"),
    DESC(colouredcharmap, "  Color char map", "ID:\"%s\";  X-Chars:%d;  Y-Chars:%d"),
    DESC(transparentcharmap, "  Transparent char map", "ID:\"%s\";  X-Chars:%d;  Y-Chars:%d"),
    NONE(dskformat_180k_CPCdata),
    NONE(dskformat_180k_CPCsystem),
    DESC(metablock, "META BLOCK", "Title:\"%s\""),
    DESC(trdprogramheader, "PROGR \"%s\"", "Prog:%d;  Vars:%d"),
    DESC(trdprogramlineheader, "PROGR \"%s\" LINE %d", "Prog:%d;  Vars:%d"),
    DESC(trdnumheader, "DATA# \"%s\"", "%s;  Len:%d"),
    DESC(trdalphaheader, "DATA$ \"%s\"", "%s;  Len:%d"),
    DESC(trdbyteheader, "BYTES \"%s\" CODE %d,%d", ""),
    DESC(trdscreensheader, "BYTES \"%s\" SCREEN$", ""),
    DESC(trdcustomheader, "CUSTOM HEADER \"%s\"", "Type:%s;  Len:%d;  Param1:%d;  Param2:%s"),
    DESC(trdprintheader, "PRINT \"%s\"", "Extent:%s;  Len:%d"),
    NONE(trdformat_ds80tracks),
    NONE(trdformat_ds40tracks),
    NONE(trdformat_ss80tracks),
    NONE(trdformat_ss40tracks),
    DESC(out1ffdinfo, "  OUT 1FFDh value", "%2.2x"),
    DESC(outeff7info, "  OUT EFF7h value", "%2.2x"),
    DESC(rampage8block, "  RAM page 8", ""),
    DESC(rampage9block, "  RAM page 9", ""),
    DESC(rampage10block, "  RAM page 10", ""),
    DESC(rampage11block, "  RAM page 11", ""),
    DESC(rampage12block, "  RAM page 12", ""),
    DESC(rampage13block, "  RAM page 13", ""),
    DESC(rampage14block, "  RAM page 14", ""),
    DESC(rampage15block, "  RAM page 15", ""),
    DESC(rampage16block, "  RAM page 16", ""),
    DESC(rampage17block, "  RAM page 17", ""),
    DESC(rampage18block, "  RAM page 18", ""),
    DESC(rampage19block, "  RAM page 19", ""),
    DESC(rampage20block, "  RAM page 20", ""),
    DESC(rampage21block, "  RAM page 21", ""),
    DESC(rampage22block, "  RAM page 22", ""),
    DESC(rampage23block, "  RAM page 23", ""),
    DESC(rampage24block, "  RAM page 24", ""),
    DESC(rampage25block, "  RAM page 25", ""),
    DESC(rampage26block, "  RAM page 26", ""),
    DESC(rampage27block, "  RAM page 27", ""),
    DESC(rampage28block, "  RAM page 28", ""),
    DESC(rampage29block, "  RAM page 29", ""),
    DESC(rampage30block, "  RAM page 30", ""),
    DESC(rampage31block, "  RAM page 31", ""),
    DESC(rampage32block, "  RAM page 32", ""),
    DESC(rampage33block, "  RAM page 33", ""),
    DESC(rampage34block, "  RAM page 34", ""),
    DESC(rampage35block, "  RAM page 35", ""),
    DESC(rampage36block, "  RAM page 36", ""),
    DESC(rampage37block, "  RAM page 37", ""),
    DESC(rampage38block, "  RAM page 38", ""),
    DESC(rampage39block, "  RAM page 39", ""),
    DESC(rampage40block, "  RAM page 40", ""),
    DESC(rampage41block, "  RAM page 41", ""),
    DESC(rampage42block, "  RAM page 42", ""),
    DESC(rampage43block, "  RAM page 43", ""),
    DESC(rampage44block, "  RAM page 44", ""),
    DESC(rampage45block, "  RAM page 45", ""),
    DESC(rampage46block, "  RAM page 46", ""),
    DESC(rampage47block, "  RAM page 47", ""),
    DESC(rampage48block, "  RAM page 48", ""),
    DESC(rampage49block, "  RAM page 49", ""),
    DESC(rampage50block, "  RAM page 50", ""),
    DESC(rampage51block, "  RAM page 51", ""),
    DESC(rampage52block, "  RAM page 52", ""),
    DESC(rampage53block, "  RAM page 53", ""),
    DESC(rampage54block, "  RAM page 54", ""),
    DESC(rampage55block, "  RAM page 55", ""),
    DESC(rampage56block, "  RAM page 56", ""),
    DESC(rampage57block, "  RAM page 57", ""),
    DESC(rampage58block, "  RAM page 58", ""),
    DESC(rampage59block, "  RAM page 59", ""),
    DESC(rampage60block, "  RAM page 60", ""),
    DESC(rampage61block, "  RAM page 61", ""),
    DESC(rampage62block, "  RAM page 62", ""),
    DESC(rampage63block, "  RAM page 63", ""),
    DESC(commonrambankinfo, "  Paged RAM banks", "0000h:%s;  4000h:%s;  8000h:%s;  C000h:%s"),
    DESC(state74ls259info, "  State of 74LS259 chip", "%2.2x"),
    DESC(szxplusdinfo, "  Plus D data", "ROM/RAM paged?:%s;  ROM type:%s;  Seek direction:%s;  Drives:%d;  CtrlReg:%d;  TrackReg:%d;  SectorReg:%d;  DataReg:%d;  StatusReg:%d"),
    DESC(szxplusdromblock, "  Plus D ROM", ""),
    DESC(szxsimpleideinfo, "  Simple IDE interface", ""),
    DESC(szxembeddedplusdiskblock, "  Embedded Plus D disk data", "Drive:%d;  Cylinder:%d;  Type:%s;  Writeprotected?:%s"),
    DESC(szxlinkedplusdiskblock, "  Linked Plus D disk data", "File:\"%s\";  Drive:%d;  Cylinder:%d;  Type:%s;  Writeprotected:%s"),
    DESC(szxZXATASPrampage, "  ZXATASP RAM page", "RAM page:%d"),
    DESC(szxZXATASPblock, "  ZXATASP", "Upload jumper enabled?:%s;  Writeprotected?:%s;  Port A:%2.2x;  Port B:%2.2x;  Port C:%2.2x;  Ctrl port:%2.2x;  RAM pages:%d;  Active page:%d"),
    DESC(szxcompactflash, "  Compact Flash", "Upload jumper enabled?:%s;  Memory Ctrl reg:%2.2x;  RAM pages:%d"),
    DESC(szxcompactflashrampage, "  Compact Flash RAM page", "RAM page:%d"),
    DESC(szxtimexrampage, "  Timex RAM page", "Read and write?:%s;  Bank:%s;  RAM page:%d"),
    DESC(cswrecordingblock, "  CSW recording", "Sampling rate:%d;  Pulses:%d"),
    DESC(tzxgeneralizedsync, "  Generalized pilot/sync", "Total symbols:%d;  Max pulses per symbol:%d"),
    DESC(tzxpilotsyncsymbols, "  - Pilot/Sync symbol #%d", "Polarity:%s;  Pulse lengths:%s"),
    DESC(tzxpilotsyncdatastream, "  - Pilot/Sync data stream", "%s"),
    DESC(tzxgeneralizeddata, "  Generalized data", "Total symbols:%d;  Max pulses per symbol:%d;  Total bits:%d;  Bits per symbol:%d"),
    DESC(tzxdatasymbols, "  - Data symbol #%d", "Polarity:%s;  Pulse lengths:%s"),
    DESC(tzxdatastream, "  - Data stream", ""),
    DESC(cswsetsignallevel, "  Set signal level", "Signal level:%s"),
    DESC(commondescription, "  Description", "\"%s\""),
    DESC(quillworkdocument, "  Quillwork text", "\"%s\""),
    DESC(tzxgenericpulses, "  Sequence of pulses", "%s"),
    DESC(pzxpauseblock, "  Pause", "Delay in ms:%d;  Initial signal level:%s"),
    DESC(pzxdatablock, "  Data stream (Last bits:%d;  Extra pulse:%d)", "0-Bit pulses:%s;  1-Bit pulses:%s;  Initial signal level:%s"),
    DESC(browsepoint, "  Browse point", "%s"),
    NONE(tzxgeneralizeddatablock),
    DESC(mgtprogramheader, "PROGR \"%s\"", "Prog:%d;  Vars:%d;  Attr:\"%s\";  Memory addr:%d"),
    DESC(mgtprogramlineheader, "PROGR \"%s\" LINE %d", "Prog:%d;  Vars:%d;  Attr:\"%s\";  Memory addr:%d"),
    DESC(mgtnumheader, "DATA# \"%s\"", "%s;  Len:%d;  Attr:\"%s\";  Memory addr:%d"),
    DESC(mgtalphaheader, "DATA$ \"%s\"", "%s;  Len:%d;  Attr:\"%s\";  Memory addr:%d"),
    DESC(mgtbyteheader, "BYTES \"%s\" CODE %d,%d", "Attr:\"%s\""),
    DESC(mgtbyteautostartheader, "BYTES \"%s\" CODE %d,%d", "Attr:\"%s\";  Autostart addr:%d"),
    DESC(mgtscreensheader, "BYTES \"%s\" SCREEN$", "Attr:\"%s\""),
    DESC(mgtcustomheader, "CUSTOM HEADER \"%s\"", "File type:%s;  Data type:%d;  Len:%d;  Param1:%d;  Param2:%d;  Param3:%d;  Attr:\"%s\""),
    DESC(mgt48ksnapshotheader, "SNP48 \"%s\"", "Attr:\"%s\""),
    DESC(mgt128ksnapshotheader, "SP128 \"%s\"", "Attr:\"%s\""),
    DESC(mgtopentypeheader, "OPENT \"%s\"", "Len:%d;  Attr:\"%s\""),
    NONE(mgtformat),
    NONE(imgformat),
    DESC(mgtscreensautostartheader, "BYTES \"%s\" SCREEN$", "Attr:\"%s\";  Autostart addr:%d"),
    DESC(mgtexecuteheader, "XECUT \"%s\"", "Attr:\"%s\""),
    DESC(mgtunidossubdir, "DIR \"%s\"", "Capacity:%d;  Attr:\"%s\""),
    DESC(mgtcreateheader, "CREAT \"%s\"", "Len:%d;  Attr:\"%s\""),
    DESC(mgtsamfile, "SAM File \"%s\"", "File type:%s;  Len:%d;  Attr:\"%s\""),
    NONE(remlinecode),
    NONE(datalinecode),
    DESC(ulapluspalette, "  ULA Plus palette", ""),
    DESC(ulaplusreginfo, "  ULA Plus registers", "Enabled?:%s;  Current register:%d"),
    DESC(timexhicolorscreensblock, "  Timex hi-color screen data", ""),
    DESC(timexhiresscreensblock, "  Timex hi-res screen data", ""),
    DESC(outffinfo, "  OUT FFh value", "%2.2x"),
    DESC(ctileblock, "BIFROST*ZXodus ctile", ""),
    DESC(mltscreensblock, "  Timex hi-color screen data (MLT)", ""),
    DESC(btileblock, "NIRVANA btile", ""),
    DESC(pixelsscreenblock, "  Pixels data", ""),
    DESC(filecontent, "  File content", "file name:\"%s\""),
    DESC(mappositiondata, "map position list", "%s"),
    DESC(ifliscreensblock, "  Improved FLI screen data (IFLI)", ""),
    DESC(tzxmsxheader, "  MSX header", "Type:%s;  Name:\"%s\";  Baud rate:%s;  0-Bit-pulse length:%d;  1-Bit-pulse length:%d;  Pilot pulse length:%d;  Pilot pulses:%d"),
    DESC(tzxmsxdata, "  MSX data", "Baud rate:%s;  0-Bit-pulse length:%d;  1-Bit-pulse length:%d;  Pilot pulse length:%d;  Pilot pulses:%d"),
    DESC(tzxkcsdata, "  KCS custom", "0-Bit-pulse length:%d;  1-Bit-pulse length:%d;  Pilot pulse length:%d;  Pilot pulses:%d;  0-Bit-pulses:%d;  1-Bit-pulses:%d;  Leading bits:%d;  Leading bit value:%d;  Trailing bits:%d;  Trailing bit value:%d;  Data endianess:%s"),
    DESC(tzxexceptionruleblock, "  Exception rule block", "ID:%2x"),
    DESC(wtileblock, "NIRVANA+ wtile", ""),
};
// clang-format on

#undef DESC
#undef NONE

static_assert(std::size(kBlockTypes) == blocktypeCount);

constexpr bool RowsInOrdinalOrder() {
    for (std::size_t i = 0; i < std::size(kBlockTypes); ++i)
        if (kBlockTypes[i].type != i) return false;
    return true;
}
static_assert(RowsInOrdinalOrder(), "block type rows must follow the ordinals");

bool InRange(blocktypes type) { return static_cast<int>(type) < blocktypeCount; }

}  // namespace

bool InBlockArray(const TBlockArray& set, blocktypes type) {
    return std::find(set.begin(), set.end(), type) != set.end();
}

std::string_view BlockTypeName(blocktypes type) {
    return InRange(type) ? kBlockTypes[type].name : std::string_view{};
}

std::optional<blocktypes> BlockTypeFromName(std::string_view name) {
    static const std::unordered_map<std::string_view, blocktypes> byName = [] {
        std::unordered_map<std::string_view, blocktypes> map;
        for (const auto& row : kBlockTypes) map.emplace(row.name, row.type);
        return map;
    }();
    const auto found = byName.find(name);
    if (found == byName.end()) return std::nullopt;
    return found->second;
}

TBlockDescription BlockTypeDescription(blocktypes type) {
    if (!InRange(type) || kBlockTypes[type].part1.empty()) return {};
    return {kBlockTypes[type].part1, kBlockTypes[type].part2, true};
}

std::optional<std::string> DescriptionConversions(std::string_view format) {
    std::string conversions;
    const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        ++i;
        while (i < format.size() && isDigit(format[i])) ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (i >= format.size() || !isDigit(format[i])) return std::nullopt;
            while (i < format.size() && isDigit(format[i])) ++i;
        }
        if (i >= format.size()) return std::nullopt;
        const char conversion = format[i];
        if (conversion != 'd' && conversion != 's' && conversion != 'x') return std::nullopt;
        conversions.push_back(conversion);
    }
    return conversions;
}

}  // namespace qw
