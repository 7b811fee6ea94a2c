#include "links/exchangerecord.h"

#include <optional>
#include <vector>

#include "common/format.h"
#include "document/items.h"
#include "library/spectrumfile.h"

namespace qw {
namespace {

// Sizes of the screens that become embedded objects.
bool isScreenObjectLength(std::size_t length) {
    for (std::size_t size : {6912u, 6976u, 12288u, 12352u, 12289u, 12353u, 6144u, 9216u})
        if (length == size) return true;
    return false;
}

// The descriptor's fields, split at the byte 0.
std::vector<std::string_view> descriptorFields(std::string_view descriptor) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = descriptor.find('\0', start);
        fields.push_back(descriptor.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

}  // namespace

TExchangeRecord BlockRecord(std::string_view descriptor, std::string_view data, std::uint16_t command) {
    TExchangeRecord record;
    record.word = (static_cast<std::uint32_t>(command) << 16) | pk_textandbinary;
    appendDWordLE(record.payload, static_cast<std::uint32_t>(descriptor.size()));
    record.payload += descriptor;
    record.payload += data;
    return record;
}

TExchangeRecord ControlRecord(std::uint16_t code) {
    TExchangeRecord record;
    record.word = (static_cast<std::uint32_t>(kControlCommand) << 16) | code;
    return record;
}

bool DecodeRecord(const TExchangeRecord& record, TDecodedRecord& decoded) {
    decoded = TDecodedRecord{};
    decoded.command = record.Command();
    if (decoded.command == kControlCommand) {
        decoded.code = record.Low();
        return true;
    }
    if (decoded.command < 1 || decoded.command > 4) return true;
    const std::string_view payload = record.payload;
    switch (record.Low()) {
        case pk_text:
            decoded.text = payload;
            return true;
        case pk_binary:
            decoded.stream = payload;
            return true;
        case pk_textandbinary: {
            if (payload.size() < 4) return false;
            const std::uint32_t length = getDWordLE(payload, 0);
            if (length > payload.size() - 4) return false;
            decoded.text = payload.substr(4, length);
            decoded.stream = payload.substr(4 + length);
            return true;
        }
        default:
            return false;
    }
}

bytestring EncodeFrame(const TExchangeRecord& record) {
    bytestring frame;
    frame.reserve(kFrameHeaderSize + record.payload.size());
    appendDWordLE(frame, record.word);
    appendDWordLE(frame, static_cast<std::uint32_t>(record.payload.size()));
    frame += record.payload;
    return frame;
}

TFrameReader::TStatus TFrameReader::Next(TExchangeRecord& record) {
    if (buffer_.size() < kFrameHeaderSize) return fs_incomplete;
    const std::uint32_t length = getDWordLE(buffer_, 4);
    if (length > kMaxFramePayload) return fs_toobig;
    if (buffer_.size() - kFrameHeaderSize < length) return fs_incomplete;
    record.word = getDWordLE(buffer_, 0);
    record.payload = buffer_.substr(kFrameHeaderSize, length);
    buffer_.erase(0, kFrameHeaderSize + length);
    return fs_record;
}

bool ParseReceivedBlock(std::string_view descriptor, bytestring data, TReceivedBlock& block) {
    const std::vector<std::string_view> fields = descriptorFields(descriptor);
    const std::optional<int> type = ParseInteger(fields[0]);
    if (!type || *type < 0 || *type >= blocktypeCount) return false;
    block.type = static_cast<blocktypes>(*type);
    const std::string_view description1 = fields.size() > 2 ? fields[2] : std::string_view();
    const std::string_view description2 = fields.size() > 3 ? fields[3] : std::string_view();
    block.params = TSpectrumFile::DescriptionParams(block.type, description1, description2).value_or(std::string());
    block.data = std::move(data);
    return true;
}

TReceiveAction ReceiveActionOf(const TReceivedBlock& block) {
    const std::size_t length = block.data.size();
    switch (block.type) {
        case tzxpictureblock:
        case colouredcharmap:
        case transparentcharmap:
            return ra_object;
        case screensblock:
        case timexhicolorscreensblock:
            return isScreenObjectLength(length) ? ra_object : ra_ignore;
        case mltscreensblock:
            return length == 12288 || length == 12352 ? ra_object : ra_ignore;
        case programblock:
            return ra_program;
        case varsblock:
            return ra_variables;
        default:
            return ra_ignore;
    }
}

bytestring ReceivedObjectText(const TReceivedBlock& block) {
    std::string kind;
    if (block.type == screensblock || block.type == timexhicolorscreensblock)
        kind = "SCR";
    else if (block.type == mltscreensblock)
        kind = "MLT";
    else
        kind = ParamField(block.params, 2).substr(0, 3);
    return BuildPlainObject(kind, block.data);
}

}  // namespace qw
