#include "library/tzx.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "common/format.h"
#include "library/bytecursor.h"
#include "library/csw.h"
#include "library/metafile.h"
#include "library/spectrumfile.h"
#include "library/tap.h"

namespace qw {

namespace {

constexpr std::array<std::string_view, kTzxResultCount> kTzxMessages = {
    "",
    "File read error!",
    "Unexpected end of file!",
    "Data block has no data!",
    "Invalid block type!",
    "Invalid header length!",
    "File write error!",
    "Invalid block length!",
    "Internal error!",
    "Too many pulses (max. 255)!",
    "Pulse duration mismatch (max. 65535)!",
    "Pulse repeats mismatch (max. 255)!",
    "Illegal pulse sequence string!",
    "CSW reading/extracting error!",
    "Unknown CSW compression method!",
    "CSW writing error!",
    "Invalid string length (max. 255)!",
    "Too many calls (max. 65535)!",
    "Invalid signal level!",
    "Too many archive info items (max. 255)!",
    "Pulse string has no pulses!",
    "Archive info too big!",
    "Too many hardware ids (max. 255)!",
    "Invalid emulation info parameters!",
    "Invalid snapshot type!",
    "Bad signature!",
    "Illegal pulse value (0..65535)!",
    "Illegal polarity value!",
    "Missing generalized symbol!",
    "Illegal generalized symbol string!",
    "Bad generalized symbol index!",
    "Invalid or incomplete generalized block!",
    "Too many generalized sync definitions!",
    "Too many generalized data definitions!",
    "Missing POKEs!",
    "POKE trainer block mismatch!",
    "Missing POKE trainer!",
    "Too many POKE definitions (max. 255)!",
    "Invalid picture type!",
    "Invalid custom block identification (max. 16 characters)!",
    "Unknown TZX block!",
    "Invalid additional block info!",
    "Too many pilot sync symbols (max. 256)!",
    "Needs only one sync data stream!",
    "Too many data symbols (max. 256)!",
    "Needs only one data stream!",
    "Too many select definitions (max. 255)!",
    "Too many archive info items (max. 255)!",
    "Empty pilot/sync symbol!",
    "Empty pilot/sync data stream!",
    "Not enough pulse symbols!",
    "Invalid meta block!",
};

// ---- Hardware lists ----

// One hardware type: its name, the ids of both lists and the ids only the 17-type list has.
struct THardwareType {
    std::string_view name;
    std::string_view ids;
    std::string_view ids17;  // appended in the 17-type list
};

constexpr std::array<THardwareType, kTzxHardwareTypes17> kHardwareTypes = {{
    {"Computer",
     "ZX Spectrum 16k|ZX Spectrum 48k, Plus|ZX Spectrum 48k Issue 1|ZX Spectrum 128k (Sinclair)|"
     "ZX Spectrum 128k +2 (Grey case)|ZX Spectrum 128k +2A, +3|Timex Sinclair TC-2048|Timex Sinclair TS-2068|"
     "Pentagon 128|Sam Coupe|Didaktik M|Didaktik Gama|ZX-81 with  1k RAM|ZX-81 with 16k RAM or more|"
     "ZX Spectrum 128k, Spanish version|ZX Spectrum, Arabic version|TK 90-X|TK 95|Byte|Elwro|ZS Scorpion|"
     "Amstrad CPC 464|Amstrad CPC 664|Amstrad CPC 6128|Amstrad CPC 464+|Amstrad CPC 6128+|Jupiter ACE|"
     "Enterprise|Commodore 64|Commodore 128",
     "Inves Spectrum+|Profi|GrandRomMax|Kay 1024|Ice Felix HC 91|Ice Felix HC 2000|Amaterske RADIO Mistrum|"
     "Quorum 128|MicroART ATM|MicroART ATM Turbo 2|Chrome|ZX Badaloc|TS-1500|Lambda|TK-65|ZX-97"},
    {"External storage",
     "Microdrive|Opus Discovery|Disciple|Plus-D|Rotronics Wafadrive|TR-DOS (BetaDisk)|Byte Drive|Watsford|FIZ|"
     "Radofin|Didaktik disk drives|BS-DOS (MB-02)|ZX Spectrum +3 disk drive|JLO (Oliger) disk interface|"
     "FDD3000|Zebra disk drive|Ramex Millenia|Larken",
     "Kempston disk interface|Sandy|ZX Spectrum +3e hard disk|ZXATASP|DivIDE|ZXCF"},
    {"ROM/RAM type add-on", "Sam Ram|Multiface|Multiface 128k|Multiface +3|MultiPrint|MB-02 ROM/RAM expansion",
     "SoftROM|1k|16k|48k|Memory in 8-16k used"},
    {"Sound device",
     "Classic AY hardware (compatible with 128k ZXs)|Fuller Box AY sound hardware|Currah microSpeech|SpecDrum|"
     "AY ACB stereo (A+C=left, B+C=right); Melodik|AY ABC stereo (A+B=left, B+C=right)",
     "RAM Music Machine|Covox|General Sound|Intec Electronics Digital Interface B8001|Zon-X AY|QuickSilva AY|"
     "Jupiter ACE"},
    {"Joystick", "Kempston|Cursor, Protek, AGF|Sinclair 2 Left (12345)|Sinclair 1 Right (67890)|Fuller", ""},
    {"Mouse", "AMX mouse|Kempston mouse", ""},
    {"Other controller", "Trickstick|ZX Light Gun|Zebra Graphics Tablet", "Defender Light Gun"},
    {"Serial port", "ZX Interface 1|ZX Spectrum 128k", ""},
    {"Parallel port",
     "Kempston S|Kempston E|ZX Spectrum +3|Tasman|DK\xB4"
     "Tronics|Hilderbay|INES Printerface|ZX LPrint Interface 3|MultiPrint|Opus Discovery|"
     "Standard 8255 chip with ports 31, 63, 95",
     ""},
    {"Printer", "ZX Printer, Alphacom 32 & compatibles|Generic Printer|EPSON Compatible", ""},
    {"Modem", "VTX 5000|T/S 2050 or Westridge 2050", ""},
    {"Digitizer",
     "RD Digital Tracer|DK\xB4"
     "Tronics Light Pen|British MicroGraph Pad",
     "Romantic Robot Videoface"},
    {"Network adapter", "ZX Interface 1", ""},
    {"Keyboard/keypad", "Keypad for ZX Spectrum 128k", ""},
    {"AD/DA converter", "Harley Systems ADC 8.2|Blackboard Electronics", ""},
    {"EPROM programmer", "Orme Electronics", ""},
    {"Graphics", "", "WRX Hi-Res|G007|Memotech|Lambda Colour"},
}};

void SplitBars(std::string_view text, std::vector<std::string_view>& out) {
    if (text.empty()) return;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = text.find('|', start);
        out.push_back(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) return;
        start = bar + 1;
    }
}

std::string HexName(int value) { return Format("(%2.2x)", {value}); }

// ---- Reading ----

// Callers check Has() before reading a fixed part.
using TCursor = TByteCursor;

// Reads the blocks of one TZX block into a document.
class TBlockReader {
public:
    TBlockReader(TSpectrumFile& document, std::string_view bytes, std::size_t position, int version)
        : doc_(document), in_(bytes, position), bytes_(bytes), version_(version) {}

    std::uint8_t Read(int id, bool& versionMismatch);
    std::size_t Position() const { return in_.Position(); }

private:
    bool New() const { return version_ >= kTzxVersion120; }

    std::uint8_t Record(int prefixKind, int pause);
    std::uint8_t StandardSpeed();
    std::uint8_t TurboSpeed();
    std::uint8_t PureTone();
    std::uint8_t PulseSequence();
    std::uint8_t PureData();
    std::uint8_t DirectRecording();
    std::uint8_t C64Rom();
    std::uint8_t C64Turbo();
    std::uint8_t CswRecording();
    std::uint8_t Generalized();
    std::uint8_t Symbols(int count, int pulses, blocktypes type);
    std::uint8_t Pause();
    std::uint8_t GroupStart();
    std::uint8_t Jump();
    std::uint8_t LoopStart();
    std::uint8_t CallSequence();
    std::uint8_t Select();
    std::uint8_t StopIf48k();
    std::uint8_t SignalLevel();
    std::uint8_t TextDescription();
    std::uint8_t Message();
    std::uint8_t ArchiveInfo();
    std::uint8_t HardwareInfo();
    std::uint8_t EmulationInfo();
    std::uint8_t CustomInfo();
    std::uint8_t Pokes(TCursor& body);
    std::uint8_t Snapshot();
    std::uint8_t Kcs();
    std::uint8_t Glue();
    std::uint8_t Unknown(int id);

    TSpectrumFile& doc_;
    TCursor in_;
    std::string_view bytes_;
    int version_;
};

std::uint8_t TBlockReader::Read(int id, bool& versionMismatch) {
    switch (id) {
        case 0x10: return StandardSpeed();
        case 0x11: return TurboSpeed();
        case 0x12: return PureTone();
        case 0x13: return PulseSequence();
        case 0x14: return PureData();
        case 0x15: return DirectRecording();
        case 0x16: if (!New()) return C64Rom(); break;
        case 0x17: if (!New()) return C64Turbo(); break;
        case 0x18: if (New()) return CswRecording(); break;
        case 0x19: if (New()) return Generalized(); break;
        case 0x20: return Pause();
        case 0x21: return GroupStart();
        case 0x22: doc_.AddInfoBlock(tzxgroupendblock, {}); return tz_ok;
        case 0x23: return Jump();
        case 0x24: return LoopStart();
        case 0x25: doc_.AddInfoBlock(tzxloopendblock, {}); return tz_ok;
        case 0x26: return CallSequence();
        case 0x27: doc_.AddInfoBlock(tzxreturnblock, {}); return tz_ok;
        case 0x28: return Select();
        case 0x2A: return StopIf48k();
        case 0x2B: if (New()) return SignalLevel(); break;
        case 0x30: return TextDescription();
        case 0x31: return Message();
        case 0x32: return ArchiveInfo();
        case 0x33: return HardwareInfo();
        case 0x34: if (!New()) return EmulationInfo(); break;
        case 0x35: return CustomInfo();
        case 0x40: if (!New()) return Snapshot(); break;
        case 0x4B: if (New()) return Kcs(); break;
        case 0x5A: return Glue();
        default: break;
    }
    versionMismatch = true;
    return Unknown(id);
}

// A tape record with a length prefix: a fragment for lengths 0 and 1, else the typed blocks of
// the record.
std::uint8_t TBlockReader::Record(int prefixKind, int pause) {
    if (!in_.Has(static_cast<std::size_t>(TapePrefixBytes(prefixKind)))) return tz_unexpectedend;
    std::size_t position = in_.Position();
    TTapeRecord record = ReadTapeRecord(bytes_, position, prefixKind);
    if (!record.Found()) return tz_nodata;
    in_ = TCursor(bytes_, position);
    if (record.fragment) {
        doc_.AddBlock(fragmentblock, std::move(record.data), record.length, pause);
    } else {
        const bool sound = record.Sound();
        AddTapeRecord(doc_, sound, std::move(record.data), record.flag, record.checksum, pause);
    }
    return tz_ok;
}

std::uint8_t TBlockReader::StandardSpeed() {
    if (!in_.Has(2)) return tz_unexpectedend;
    return Record(1, static_cast<int>(in_.Word()));
}

std::uint8_t TBlockReader::TurboSpeed() {
    if (!in_.Has(15)) return tz_unexpectedend;
    const unsigned pilot = in_.Word(), sync1 = in_.Word(), sync2 = in_.Word();
    const unsigned zero = in_.Word(), one = in_.Word(), pilotCount = in_.Word();
    const unsigned lastBits = in_.Byte();
    const int pause = static_cast<int>(in_.Word());
    if (const std::uint8_t code = Record(2, pause)) return code;
    doc_.AddInfoBlockWithPause(tzxturbodata, {pilot, sync1, sync2, zero, one, pilotCount, lastBits}, pause, true);
    return tz_ok;
}

std::uint8_t TBlockReader::PureTone() {
    if (!in_.Has(4)) return tz_unexpectedend;
    const unsigned length = in_.Word();
    const unsigned count = in_.Word();
    doc_.AddInfoBlock(tzxpuretone, {count, length});
    return tz_ok;
}

std::uint8_t TBlockReader::PulseSequence() {
    if (!in_.Has(1)) return tz_unexpectedend;
    const unsigned count = in_.Byte();
    if (!in_.Has(2 * count)) return tz_unexpectedend;
    std::vector<int> pulses;
    for (unsigned i = 0; i < count; ++i) pulses.push_back(static_cast<int>(in_.Word()));
    doc_.AddInfoBlock(tzxgenericpulses, {TzxPulseText(pulses)});
    return tz_ok;
}

std::uint8_t TBlockReader::PureData() {
    if (!in_.Has(7)) return tz_unexpectedend;
    const unsigned zero = in_.Word(), one = in_.Word();
    const unsigned lastBits = in_.Byte();
    const int pause = static_cast<int>(in_.Word());
    if (const std::uint8_t code = Record(2, pause)) return code;
    doc_.AddInfoBlockWithPause(tzxpuredata, {zero, one, lastBits}, pause, true);
    return tz_ok;
}

std::uint8_t TBlockReader::DirectRecording() {
    if (!in_.Has(8)) return tz_unexpectedend;
    const unsigned tstates = in_.Word();
    const int pause = static_cast<int>(in_.Word());
    const unsigned lastBits = in_.Byte();
    const std::size_t length = in_.Triple();
    if (!in_.Has(length)) return tz_unexpectedend;
    doc_.AddFormattedBlock(tzxdirectrecording, {tstates, lastBits}, bytestring(in_.Take(length)), 0, pause);
    return tz_ok;
}

std::uint8_t TBlockReader::C64Rom() {
    if (!in_.Has(40)) return tz_unexpectedend;
    in_.DWord();  // block length; the data length below decides
    TFormatArgs args;
    for (int i = 0; i < 8; ++i) args.emplace_back(in_.Word());  // pilot, waves, syncs, 0-bit and 1-bit pulses
    const unsigned checksumBit = in_.Byte();
    if (checksumBit > 1)
        args.emplace_back("none");
    else
        args.emplace_back(checksumBit);
    for (int i = 0; i < 6; ++i) args.emplace_back(in_.Word());  // finish pulses, trailing tone
    args.emplace_back(in_.Byte());                                 // last bits
    const unsigned flags = in_.Byte();
    args.emplace_back(kTzxBitOrderTexts[flags & 1]);
    const int pause = static_cast<int>(in_.Word());
    const std::size_t length = in_.Triple();
    if (!in_.Has(length)) return tz_unexpectedend;
    doc_.AddFormattedBlock(tzxc64block, args, bytestring(in_.Take(length)), 0, pause);
    return tz_ok;
}

std::uint8_t TBlockReader::C64Turbo() {
    if (!in_.Has(22)) return tz_unexpectedend;
    in_.DWord();  // block length; the data length below decides
    const unsigned zero = in_.Word(), one = in_.Word();
    const unsigned bits = in_.Byte();
    const unsigned leadInCount = in_.Word();
    const unsigned leadInByte = in_.Byte();
    const unsigned lastBits = in_.Byte();
    const unsigned flags = in_.Byte();
    const unsigned trailingCount = in_.Word();
    const unsigned trailingByte = in_.Byte();
    const int pause = static_cast<int>(in_.Word());
    const std::size_t length = in_.Triple();
    if (!in_.Has(length)) return tz_unexpectedend;
    doc_.AddFormattedBlock(tzxc64turboblock,
                           {zero, one, bits & 3, kTzxBitPositionTexts[(bits >> 2) & 1], (bits >> 3) & 1, leadInCount,
                            leadInByte, lastBits, kTzxBitOrderTexts[flags & 1], trailingCount, trailingByte},
                           bytestring(in_.Take(length)), 0, pause);
    return tz_ok;
}

std::uint8_t TBlockReader::CswRecording() {
    if (!in_.Has(14)) return tz_unexpectedend;
    const std::uint32_t blockLength = in_.DWord();
    const int pause = static_cast<int>(in_.Word());
    const unsigned rate = in_.Triple();
    const unsigned compression = in_.Byte();
    const std::uint32_t expected = in_.DWord();
    if (blockLength < 10) return tz_invalidblocklength;
    if (compression != kCswRle && compression != kCswZrle) return tz_cswcompression;
    const std::size_t packedLength = blockLength - 10;
    if (!in_.Has(packedLength)) return tz_unexpectedend;
    // An RLE stream of n pulses has at most 5n bytes; more can only fail the count.
    const std::size_t limit = CswStreamLimit(expected);
    std::size_t position = in_.Position();
    std::int64_t pulses = 0;
    bytestring rle;
    const std::uint8_t code = ReadCswPulses(bytes_, position, static_cast<std::int64_t>(packedLength),
                                            static_cast<int>(compression), pulses, rle, limit);
    in_.Take(packedLength);
    if (code != cs_ok || pulses != static_cast<std::int64_t>(expected)) return tz_cswread;
    doc_.AddFormattedBlock(cswrecordingblock, {rate, pulses}, std::move(rle), 0, pause);
    return tz_ok;
}

// Symbol definitions of a generalized data block: a flag byte and `pulses` lengths each.
std::uint8_t TBlockReader::Symbols(int count, int pulses, blocktypes type) {
    const std::uint64_t size = std::uint64_t{1} + 2 * static_cast<std::uint64_t>(pulses);
    if (!in_.Has(size * static_cast<std::uint64_t>(count))) return tz_unexpectedend;
    for (int symbol = 0; symbol < count; ++symbol) {
        const unsigned flag = in_.Byte();
        std::vector<unsigned> lengths;
        for (int i = 0; i < pulses; ++i) lengths.push_back(in_.Word());
        while (!lengths.empty() && lengths.back() == 0) lengths.pop_back();
        std::string text;
        for (unsigned length : lengths) {
            if (!text.empty()) text += ", ";
            text += std::to_string(length);
        }
        doc_.AddInfoBlock(type, {symbol, kTzxPolarityTexts[flag & 3], text}, true);
    }
    return tz_ok;
}

std::uint8_t TBlockReader::Generalized() {
    if (!in_.Has(18)) return tz_unexpectedend;
    const std::uint32_t blockLength = in_.DWord();
    const int pause = static_cast<int>(in_.Word());
    const std::uint32_t totp = in_.DWord();
    const int npp = static_cast<int>(in_.Byte());
    int asp = static_cast<int>(in_.Byte());
    const std::uint32_t totd = in_.DWord();
    const int npd = static_cast<int>(in_.Byte());
    int asd = static_cast<int>(in_.Byte());
    if (asp == 0) asp = 256;
    if (asd == 0) asd = 256;
    const std::size_t bodyStart = in_.Position() - 14;  // the counter counts from the pause

    if (totp != 0) {
        doc_.AddInfoBlockWithPause(tzxgeneralizedsync, {totp, npp}, pause);
        if (const std::uint8_t code = Symbols(asp, npp, tzxpilotsyncsymbols)) return code;
        if (!in_.Has(3 * std::uint64_t{totp})) return tz_unexpectedend;
        std::string text;
        for (std::uint32_t i = 0; i < totp; ++i) {
            const unsigned symbol = in_.Byte();
            const unsigned repeats = in_.Word();
            if (!text.empty()) text += ", ";
            text += repeats == 1 ? Format("#%d", {symbol}) : Format("#%d *%d", {symbol, repeats});
        }
        doc_.AddInfoBlock(tzxpilotsyncdatastream, {text}, true);
    }
    if (totd != 0) {
        int bitsPerSymbol = 0;
        while ((1 << bitsPerSymbol) < asd) ++bitsPerSymbol;
        const std::uint64_t totalBits = std::uint64_t{totd} * static_cast<std::uint64_t>(bitsPerSymbol);
        const std::uint64_t dataBytes = (totalBits + 7) / 8;
        doc_.AddInfoBlockWithPause(tzxgeneralizeddata,
                                   {totd, npd, static_cast<std::int64_t>(totalBits), bitsPerSymbol}, pause,
                                   totp != 0);
        if (const std::uint8_t code = Symbols(asd, npd, tzxdatasymbols)) return code;
        if (in_.Position() - bodyStart + dataBytes != blockLength || !in_.Has(dataBytes)) return tz_unexpectedend;
        doc_.AddBlock(tzxdatastream, bytestring(in_.Take(static_cast<std::size_t>(dataBytes))), 0, -1, true);
    } else if (in_.Position() - bodyStart != blockLength) {
        // Without data the block must end where its length says, or what follows is unknown.
        return tz_unexpectedend;
    }
    return tz_ok;
}

std::uint8_t TBlockReader::Pause() {
    if (!in_.Has(2)) return tz_unexpectedend;
    const unsigned pause = in_.Word();
    if (pause == 0)
        doc_.AddInfoBlock(tzxstopblock, {});
    else
        doc_.AddInfoBlock(tzxpauseblock, {pause});
    return tz_ok;
}

std::uint8_t TBlockReader::GroupStart() {
    std::string name;
    if (!in_.Text(name)) return tz_unexpectedend;
    doc_.AddInfoBlock(tzxgroupstartblock, {name});
    return tz_ok;
}

std::uint8_t TBlockReader::Jump() {
    if (!in_.Has(2)) return tz_unexpectedend;
    const int offset = in_.SignedWord();
    doc_.AddInfoBlock(tzxjumpblock, {doc_.HighestBlockNumber() + offset + 1});
    return tz_ok;
}

std::uint8_t TBlockReader::LoopStart() {
    if (!in_.Has(2)) return tz_unexpectedend;
    doc_.AddInfoBlock(tzxloopstartblock, {in_.Word()});
    return tz_ok;
}

std::uint8_t TBlockReader::CallSequence() {
    if (!in_.Has(2)) return tz_unexpectedend;
    const unsigned count = in_.Word();
    if (!in_.Has(2 * std::size_t{count})) return tz_unexpectedend;
    const int base = doc_.HighestBlockNumber() + 1;
    for (unsigned i = 0; i < count; ++i) doc_.AddInfoBlock(tzxcallblock, {base + in_.SignedWord()}, i > 0);
    return tz_ok;
}

std::uint8_t TBlockReader::Select() {
    if (!in_.Has(2)) return tz_unexpectedend;
    const std::size_t length = in_.Word();
    if (!in_.Has(length)) return tz_unexpectedend;
    TCursor body(in_.Take(length), 0);
    if (!body.Has(1)) return tz_unexpectedend;
    const unsigned count = body.Byte();
    const int base = doc_.HighestBlockNumber() + 1;
    for (unsigned i = 0; i < count; ++i) {
        if (!body.Has(2)) return tz_unexpectedend;
        const int target = base + body.SignedWord();
        std::string title;
        if (!body.Text(title)) return tz_unexpectedend;
        doc_.AddInfoBlock(tzxselectionblock, {target, title}, i > 0);
    }
    return tz_ok;
}

std::uint8_t TBlockReader::StopIf48k() {
    if (!in_.Has(4)) return tz_unexpectedend;
    in_.DWord();  // block length, always 0
    doc_.AddInfoBlock(tzxstoptape48kblock, {});
    return tz_ok;
}

std::uint8_t TBlockReader::SignalLevel() {
    if (!in_.Has(5)) return tz_unexpectedend;
    in_.DWord();  // block length, always 1
    const unsigned level = in_.Byte();
    if (level > 1) return tz_signallevel;
    doc_.AddInfoBlock(cswsetsignallevel, {kTzxSignalLevelTexts[level]});
    return tz_ok;
}

std::uint8_t TBlockReader::TextDescription() {
    std::string text;
    if (!in_.Text(text)) return tz_unexpectedend;
    doc_.AddInfoBlock(tzxtextblock, {text});
    return tz_ok;
}

std::uint8_t TBlockReader::Message() {
    if (!in_.Has(1)) return tz_unexpectedend;
    const unsigned time = in_.Byte();
    std::string text;
    if (!in_.Text(text)) return tz_unexpectedend;
    doc_.AddInfoBlock(tzxmessageblock, {text, time});
    return tz_ok;
}

std::uint8_t TBlockReader::ArchiveInfo() {
    if (!in_.Has(2)) return tz_unexpectedend;
    const std::size_t length = in_.Word();
    if (!in_.Has(length)) return tz_unexpectedend;
    TCursor body(in_.Take(length), 0);
    if (!body.Has(1)) return tz_unexpectedend;
    const unsigned count = body.Byte();
    for (unsigned i = 0; i < count; ++i) {
        if (!body.Has(1)) return tz_unexpectedend;
        const int id = static_cast<int>(body.Byte());
        std::string text;
        if (!body.Text(text)) return tz_unexpectedend;
        doc_.AddInfoBlock(tzxarchiveblock, {TzxArchiveName(id), text}, i > 0);
    }
    return tz_ok;
}

std::uint8_t TBlockReader::HardwareInfo() {
    if (!in_.Has(1)) return tz_unexpectedend;
    const unsigned count = in_.Byte();
    if (!in_.Has(3 * count)) return tz_unexpectedend;
    for (unsigned i = 0; i < count; ++i) {
        const int type = static_cast<int>(in_.Byte());
        const int id = static_cast<int>(in_.Byte());
        const int use = static_cast<int>(in_.Byte());
        auto texts = TzxHardwareTexts(type, id, use, New());
        doc_.AddInfoBlock(tzxhardwareblock, {texts[0], texts[1], texts[2]}, i > 0);
    }
    return tz_ok;
}

std::uint8_t TBlockReader::EmulationInfo() {
    if (!in_.Has(8)) return tz_unexpectedend;
    const unsigned flags = in_.Word();
    const unsigned refreshDelay = in_.Byte();
    const unsigned frequency = in_.Word();
    in_.Take(3);
    const unsigned videoSync = (flags >> 3) & 3;
    doc_.AddInfoBlock(rreginfo, {kTzxYesNoTexts[flags & 1]});
    doc_.AddInfoBlock(ldirinfo, {kTzxYesNoTexts[(flags >> 1) & 1]});
    doc_.AddInfoBlock(videosyncinfo, {kTzxVideoSyncTexts[videoSync]});
    bool first = true;
    for (const TTzxEmulationFlag& flag : kTzxEmulationFlags) {
        const unsigned value = (flags >> flag.firstBit) & static_cast<unsigned>(flag.mask);
        const std::string_view text =
            flag.name == kTzxVideoSyncFlagName ? kTzxVideoSyncTexts[value] : kTzxYesNoTexts[value == 1 ? 1 : 0];
        doc_.AddInfoBlock(tzxemulationblock, {flag.name, text}, !first);
        first = false;
    }
    doc_.AddInfoBlock(tzxemulationblock, {kTzxScreenRefreshDelayName, std::to_string(refreshDelay)}, true);
    doc_.AddInfoBlock(tzxemulationblock, {kTzxInterruptFrequencyName, std::to_string(frequency)}, true);
    return tz_ok;
}

// The POKE trainer list of a "POKEs" block; the body must be used up exactly (else code 1).
std::uint8_t TBlockReader::Pokes(TCursor& body) {
    std::string description;
    if (!body.Text(description)) return tz_readerror;
    doc_.AddInfoBlock(tzxpoketrainerlist, {description});
    if (!body.Has(1)) return tz_readerror;
    const unsigned trainers = body.Byte();
    for (unsigned trainer = 1; trainer <= trainers; ++trainer) {
        std::string name;
        if (!body.Text(name)) return tz_readerror;
        doc_.AddInfoBlock(tzxtrainerblock, {trainer, name}, true);
        if (!body.Has(1)) return tz_readerror;
        const unsigned pokes = body.Byte();
        if (!body.Has(5 * pokes)) return tz_readerror;
        for (unsigned i = 0; i < pokes; ++i) {
            const unsigned flags = body.Byte();
            const unsigned address = body.Word();
            const unsigned value = body.Byte();
            const unsigned original = body.Byte();
            const TFormatArg page = (flags & 8) ? TFormatArg("?") : TFormatArg(flags & 7);
            const TFormatArg valueText = (flags & 16) ? TFormatArg("?") : TFormatArg(value);
            const TFormatArg originalText = (flags & 32) ? TFormatArg("?") : TFormatArg(original);
            doc_.AddInfoBlock(tzxpokeblock, {address, valueText, page, originalText}, true);
        }
    }
    return body.AtEnd() ? tz_ok : tz_readerror;
}

std::uint8_t TBlockReader::CustomInfo() {
    if (!in_.Has(20)) return tz_unexpectedend;
    std::string_view idField = in_.Take(kTzxCustomIdLength);
    while (!idField.empty() && idField.front() == ' ') idField.remove_prefix(1);
    while (!idField.empty() && idField.back() == ' ') idField.remove_suffix(1);
    const std::string id(idField);
    std::string upper = id;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::uint32_t length = in_.DWord();
    if (!in_.Has(length)) return tz_unexpectedend;
    const std::string_view bodyBytes = in_.Take(length);
    TCursor body(bodyBytes, 0);

    if (!New()) {
        if (upper == "POKES") return Pokes(body);
        if (upper == "INSTRUCTIONS") {
            doc_.AddFormattedBlock(tzxasciiblock, {}, bytestring(bodyBytes), 0, -1);
            return tz_ok;
        }
        if (upper == "SPECTRUM SCREEN") {
            std::string text;
            if (!body.Text(text) || !body.Has(1 + kScreenLength)) return tz_readerror;
            const unsigned border = body.Byte();
            bytestring screen(body.Take(kScreenLength));
            if (!body.AtEnd()) return tz_readerror;
            if (text.empty()) text = kTzxDefaultScreenText;
            doc_.AddFormattedBlock(tzxseparatescreensblock, {text, border}, std::move(screen), 0, -1);
            return tz_ok;
        }
        if (upper == "QUILLWORK DOCMNT") {
            std::string title;
            if (!body.Text(title)) return tz_readerror;
            if (title.empty()) title = kTzxDefaultQuillworkTitle;
            doc_.AddFormattedBlock(tzxquillworkblock, {title}, bytestring(body.Take(body.Left())), 0, -1);
            return tz_ok;
        }
        if (upper == "PICTURE") {
            if (!body.Has(1)) return tz_readerror;
            const unsigned format = body.Byte();
            if (format > 2) return tz_picturetype;
            std::string text;
            if (!body.Text(text)) return tz_readerror;
            if (text.empty()) text = kTzxDefaultPictureText;
            doc_.AddFormattedBlock(tzxpictureblock, {text, kTzxPictureFormatTexts[format]},
                                   bytestring(body.Take(body.Left())), 0, -1);
            return tz_ok;
        }
    }
    doc_.AddFormattedBlock(tzxcustominfoblock, {id}, bytestring(bodyBytes), 0, -1);
    return tz_ok;
}

std::uint8_t TBlockReader::Snapshot() {
    if (!in_.Has(4)) return tz_unexpectedend;
    const unsigned type = in_.Byte();
    const std::size_t length = in_.Triple();
    if (!in_.Has(length)) return tz_unexpectedend;
    const std::string_view typeText = type < kTzxSnapshotTypeTexts.size() ? kTzxSnapshotTypeTexts[type]
                                                                          : kTzxUnknownSnapshotText;
    doc_.AddFormattedBlock(tzxsnapshotblock, {typeText}, bytestring(in_.Take(length)), 0, -1);
    return tz_ok;
}

std::uint8_t TBlockReader::Kcs() {
    if (!in_.Has(16)) return tz_unexpectedend;
    const std::uint32_t blockLength = in_.DWord();
    const int pause = static_cast<int>(in_.Word());
    const unsigned pilot = in_.Word(), pilotCount = in_.Word();
    const unsigned zero = in_.Word(), one = in_.Word();
    const unsigned bitSettings = in_.Byte();
    const unsigned byteSettings = in_.Byte();
    if (blockLength < 12) return tz_invalidblocklength;
    const std::size_t length = blockLength - 12;
    if (!in_.Has(length)) return tz_unexpectedend;
    const std::string_view data = in_.Take(length);

    const unsigned zeroPulses = (bitSettings >> 4) == 0 ? 16 : bitSettings >> 4;
    const unsigned onePulses = (bitSettings & 15) == 0 ? 16 : bitSettings & 15;
    const unsigned leadingBits = (byteSettings >> 6) & 3;
    const unsigned leadingValue = (byteSettings >> 5) & 1;
    const unsigned trailingBits = (byteSettings >> 3) & 3;
    const unsigned trailingValue = (byteSettings >> 2) & 1;
    const unsigned bitOrder = byteSettings & 1;
    const bool msx = leadingBits == 1 && leadingValue == 0 && trailingBits == 2 && trailingValue == 1 &&
                     bitOrder == 0 && zeroPulses == 2 && onePulses == 4;
    if (!msx) {
        doc_.AddFormattedBlock(tzxkcsdata,
                               {zero, one, pilot, pilotCount, zeroPulses, onePulses, leadingBits, leadingValue,
                                trailingBits, trailingValue, kTzxBitOrderTexts[bitOrder]},
                               bytestring(data), 0, pause);
        return tz_ok;
    }
    int fileType = -1;
    if (data.size() == 16) {
        for (std::size_t k = 0; k < kTzxMsxHeaderMarkers.size() && fileType < 0; ++k) {
            if (std::all_of(data.begin(), data.begin() + 10,
                            [&](char c) { return static_cast<std::uint8_t>(c) == kTzxMsxHeaderMarkers[k]; }))
                fileType = static_cast<int>(k);
        }
    }
    const bool header = fileType >= 0;
    std::size_t speed = 2;
    if (zero == 1458 && one == 729 && pilot == 729 && pilotCount == (header ? 30720u : 7680u))
        speed = 0;
    else if (zero == 729 && one == 365 && pilot == 365 && pilotCount == (header ? 63488u : 15872u))
        speed = 1;
    if (header) {
        doc_.AddFormattedBlock(tzxmsxheader,
                               {kTzxMsxFileTypeTexts[static_cast<std::size_t>(fileType)], data.substr(10, 6),
                                kTzxMsxSpeedTexts[speed], zero, one, pilot, pilotCount},
                               bytestring(data), 0, pause);
    } else {
        doc_.AddFormattedBlock(tzxmsxdata, {kTzxMsxSpeedTexts[speed], zero, one, pilot, pilotCount},
                               bytestring(data), 0, pause);
    }
    return tz_ok;
}

std::uint8_t TBlockReader::Glue() {
    if (!in_.Has(9)) return tz_unexpectedend;
    const std::string_view mark = in_.Take(7);
    if (mark.substr(0, 6) != kTzxSignature.substr(1) || byteAt(mark, 6) != kTzxEndOfText) return tz_badsignature;
    in_.Take(2);  // the version of the joined file
    doc_.AddInfoBlock(tzxskipblock, {});
    return tz_ok;
}

std::uint8_t TBlockReader::Unknown(int id) {
    if (!in_.Has(4)) return tz_unexpectedend;
    const std::uint32_t length = in_.DWord();
    if (!in_.Has(length)) return tz_unexpectedend;
    doc_.AddFormattedBlock(tzxexceptionruleblock, {id}, bytestring(in_.Take(length)), 0, -1);
    return tz_ok;
}

}  // namespace

// ---- Tables ----

std::string_view TzxErrorMessage(int code) {
    if (code < 0 || code >= kTzxResultCount) return {};
    return kTzxMessages[static_cast<std::size_t>(code)];
}

std::string TzxVersionText(int major, int minor) { return std::to_string(major) + "." + std::to_string(minor); }

std::string TzxArchiveName(int id) {
    for (const TTzxArchiveInfo& row : kTzxArchiveInfo)
        if (row.id == id) return std::string(row.name);
    return HexName(id);
}

int FindTzxArchiveId(std::string_view name) {
    for (const TTzxArchiveInfo& row : kTzxArchiveInfo)
        if (SameText(row.name, name)) return row.id;
    return -1;
}

int TzxHardwareTypeCount(bool list17) { return list17 ? kTzxHardwareTypes17 : kTzxHardwareTypes16; }

std::string_view TzxHardwareTypeName(int type, bool list17) {
    if (type < 0 || type >= TzxHardwareTypeCount(list17)) return {};
    return kHardwareTypes[static_cast<std::size_t>(type)].name;
}

std::vector<std::string_view> TzxHardwareIdNames(int type, bool list17) {
    std::vector<std::string_view> names;
    if (type < 0 || type >= TzxHardwareTypeCount(list17)) return names;
    const THardwareType& row = kHardwareTypes[static_cast<std::size_t>(type)];
    SplitBars(row.ids, names);
    if (list17) SplitBars(row.ids17, names);
    return names;
}

int FindTzxHardwareType(std::string_view name, bool list17) {
    for (int type = 0; type < TzxHardwareTypeCount(list17); ++type)
        if (SameText(kHardwareTypes[static_cast<std::size_t>(type)].name, name)) return type;
    return -1;
}

int FindTzxHardwareId(int type, std::string_view name, bool list17) {
    const std::vector<std::string_view> names = TzxHardwareIdNames(type, list17);
    for (std::size_t id = 0; id < names.size(); ++id)
        if (SameText(names[id], name)) return static_cast<int>(id);
    return -1;
}

std::array<std::string, 3> TzxHardwareTexts(int type, int id, int use, bool list17) {
    std::array<std::string, 3> texts;
    if (type < 0 || type >= TzxHardwareTypeCount(list17)) {
        texts[0] = HexName(type);
        texts[1] = HexName(id);
    } else {
        texts[0] = std::string(TzxHardwareTypeName(type, list17));
        const std::vector<std::string_view> names = TzxHardwareIdNames(type, list17);
        texts[1] = id >= 0 && static_cast<std::size_t>(id) < names.size() ? std::string(names[static_cast<std::size_t>(id)])
                                                                          : HexName(id);
    }
    texts[2] = use >= 0 && use < static_cast<int>(kTzxHardwareUseTexts.size())
                   ? std::string(kTzxHardwareUseTexts[static_cast<std::size_t>(use)])
                   : HexName(use);
    return texts;
}

std::string TzxPulseText(const std::vector<int>& pulses) {
    std::string text;
    for (std::size_t i = 0; i < pulses.size();) {
        std::size_t run = 1;
        while (i + run < pulses.size() && pulses[i + run] == pulses[i]) ++run;
        if (!text.empty()) text += ", ";
        text += run == 1 ? Format("%d", {pulses[i]}) : Format("%d *%d", {pulses[i], run});
        i += run;
    }
    return text;
}

// ---- Reading ----

std::uint8_t ReadTzxBlock(int id, TSpectrumFile& document, std::string_view bytes, std::size_t& position,
                          int version, bool& versionMismatch) {
    TBlockReader reader(document, bytes, position, version);
    const std::uint8_t code = reader.Read(id, versionMismatch);
    position = reader.Position();
    return code;
}

std::uint8_t LoadTzx(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options,
                     bool showVersionNotice, bool* versionMismatch) {
    bool mismatch = false;
    std::uint8_t code = tz_ok;
    if (bytes.size() < kTzxHeaderSize) {
        code = tz_unexpectedend;
    } else if (bytes.substr(0, kTzxSignature.size()) != kTzxSignature || byteAt(bytes, 7) != kTzxEndOfText) {
        code = tz_badsignature;
    }
    if (code == tz_ok) {
        TUpdateBracket bracket(document);
        const int major = byteAt(bytes, 8);
        const int minor = byteAt(bytes, 9);
        const int version = TzxVersion(major, minor);
        const std::int64_t fileSize =
            options.fileSize > 0 ? options.fileSize : static_cast<std::int64_t>(bytes.size());
        document.AddFileKindBlocks(tzxfile, options.crcText, true, fileSize);
        document.AddInfoBlock(commonversioninfo, {TzxVersionText(major, minor)});
        TProgressScope progress(options.ui, options.showProgress, static_cast<std::int64_t>(bytes.size()));

        // With collapse groups, an outermost group is read into `group` and becomes one meta
        // block once it closes; `depth` counts the open groups.
        if (options.collapseGroups) RegisterMetaFileCodec();
        TSpectrumFile group;
        int depth = 0;
        const auto flushGroup = [&](bool collapse) {
            if (group.GetBlockCount() == 0) return;
            if (collapse) group.CollapseTzxGroup(0);
            document.AppendBlocksFrom(group, 0, group.GetBlockCount() - 1);
            group.Clear();
        };

        std::size_t position = kTzxHeaderSize;
        while (code == tz_ok && position < bytes.size()) {
            const int id = byteAt(bytes, position++);
            if (!options.collapseGroups) {
                code = ReadTzxBlock(id, document, bytes, position, version, mismatch);
            } else {
                if (id == 0x21) ++depth;
                if (depth <= 0) {
                    flushGroup(id == 0x22);
                    code = ReadTzxBlock(id, document, bytes, position, version, mismatch);
                } else {
                    code = ReadTzxBlock(id, group, bytes, position, version, mismatch);
                }
                if (id == 0x22) {
                    if (depth == 1) flushGroup(true);
                    // A group end without a start is kept as a block but opens nothing.
                    depth = std::max(depth - 1, 0);
                }
            }
            progress.Step(static_cast<std::int64_t>(std::min(position, bytes.size())));
        }
        flushGroup(false);
    }
    if (versionMismatch) *versionMismatch = mismatch;
    if (code != tz_ok && options.showErrors) {
        ReportError(options.ui, true, std::string(TzxErrorMessage(code)));
    } else if (showVersionNotice && mismatch && options.ui) {
        options.ui->information(std::string(kTzxVersionMismatchNotice));
    }
    return code;
}

std::uint8_t LoadTzx(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options) {
    return LoadTzx(document, bytes, options, options.showErrors);
}

namespace {

// Order of the generalized block types inside a group; -1 for other types.
int GeneralizedRank(blocktypes type) {
    switch (type) {
        case tzxgeneralizedsync: return 0;
        case tzxpilotsyncsymbols: return 1;
        case tzxpilotsyncdatastream: return 2;
        case tzxgeneralizeddata: return 3;
        case tzxdatasymbols: return 4;
        case tzxdatastream: return 5;
        default: return -1;
    }
}

}  // namespace

TGeneralizedGroupFault CheckGeneralizedGroup(const TSpectrumFile& document, int first, int last,
                                             std::array<int, 6>& counts) {
    counts.fill(0);
    int previous = 0;
    for (int i = first; i <= last; ++i) {
        const int rank = GeneralizedRank(document.GetBlockType(i));
        if (rank < 0) return gf_notgeneralized;
        if (rank < previous) return gf_order;
        previous = rank;
        ++counts[static_cast<std::size_t>(rank)];
    }
    if (counts[0] > 1) return gf_syncdefinitions;
    if (counts[0] == 1) {
        if (counts[1] < 1 || counts[1] > 256) return gf_syncsymbols;
        if (counts[2] != 1) return gf_syncstream;
    } else if (counts[1] != 0 || counts[2] != 0) {
        return gf_order;
    }
    if (counts[3] > 1) return gf_datadefinitions;
    if (counts[3] == 1) {
        if (counts[4] < 1 || counts[4] > 256) return gf_datasymbols;
        if (counts[5] != 1) return gf_datastream;
    } else if (counts[4] != 0 || counts[5] != 0) {
        return gf_order;
    }
    return gf_none;
}

}  // namespace qw
