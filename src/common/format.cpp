#include "common/format.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace qw {

namespace {

// Widths and precisions beyond this are cut, so that a damaged format cannot ask for
// gigabytes of padding.
constexpr int kMaxWidth = 4096;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// One conversion: "%", optional "-", optional width, optional "." and precision, type letter.
struct TSpecifier {
    bool leftAlign = false;
    int width = -1;
    int precision = -1;
    char type = 0;       // 'd', 'u', 'x' or 's' (lower case)
    std::size_t end = 0;  // position after the type letter
};

std::optional<TSpecifier> ReadSpecifier(std::string_view format, std::size_t percent) {
    TSpecifier conv;
    std::size_t p = percent + 1;
    const auto readNumber = [&](int& out) {
        long long value = 0;
        bool any = false;
        while (p < format.size() && IsDigit(format[p])) {
            value = std::min<long long>(value * 10 + (format[p] - '0'), kMaxWidth);
            ++p;
            any = true;
        }
        if (any) out = static_cast<int>(value);
        return any;
    };
    if (p < format.size() && format[p] == '-') {
        conv.leftAlign = true;
        ++p;
    }
    readNumber(conv.width);
    if (p < format.size() && format[p] == '.') {
        ++p;
        conv.precision = 0;
        readNumber(conv.precision);
    }
    if (p >= format.size()) return std::nullopt;
    const char type = static_cast<char>(format[p] | 0x20);
    if (type != 'd' && type != 'u' && type != 'x' && type != 's') return std::nullopt;
    conv.type = type;
    conv.end = p + 1;
    return conv;
}

std::optional<std::int64_t> ReadDecimal64(std::string_view text) {
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    const auto signedValue = static_cast<std::int64_t>(value);
    return negative ? -signedValue : signedValue;
}

std::optional<std::int64_t> ReadHex64(std::string_view text) {
    text = TrimBlanks(text);
    if (text.empty() || text.size() > 15) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (!IsHexDigit(c)) return std::nullopt;
        const char u = UpperAscii(c);
        value = value * 16 + (IsDigit(u) ? u - '0' : u - 'A' + 10);
    }
    return value;
}

std::string Pad(std::string text, const TSpecifier& conv) {
    if (conv.width > 0 && text.size() < static_cast<std::size_t>(conv.width)) {
        const std::string fill(static_cast<std::size_t>(conv.width) - text.size(), ' ');
        text = conv.leftAlign ? text + fill : fill + text;
    }
    return text;
}

std::string FormatInteger(std::int64_t value, const TSpecifier& conv) {
    bool negative = false;
    std::uint64_t magnitude;
    if (conv.type == 'd') {
        negative = value < 0;
        magnitude = negative ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(value)
                             : static_cast<std::uint64_t>(value);
    } else if (value < 0 && value >= std::numeric_limits<std::int32_t>::min()) {
        // Negative values show as 32-bit two's complement, as for a 32-bit integer argument.
        magnitude = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    } else {
        magnitude = static_cast<std::uint64_t>(value);
    }
    const unsigned base = conv.type == 'x' ? 16 : 10;
    std::string digits;
    do {
        digits.push_back("0123456789ABCDEF"[magnitude % base]);
        magnitude /= base;
    } while (magnitude != 0);
    if (conv.precision > 0 && digits.size() < static_cast<std::size_t>(conv.precision))
        digits.append(static_cast<std::size_t>(conv.precision) - digits.size(), '0');
    if (negative) digits.push_back('-');
    std::reverse(digits.begin(), digits.end());
    return Pad(std::move(digits), conv);
}

std::string FormatOne(const TFormatArg& arg, const TSpecifier& conv) {
    if (conv.type == 's') {
        std::string text = arg.IsInteger() ? std::to_string(arg.Integer()) : arg.Text();
        if (conv.precision >= 0 && text.size() > static_cast<std::size_t>(conv.precision))
            text.resize(static_cast<std::size_t>(conv.precision));
        return Pad(std::move(text), conv);
    }
    if (arg.IsInteger()) return FormatInteger(arg.Integer(), conv);
    const auto number = conv.type == 'x' ? ReadHex64(arg.Text()) : ReadDecimal64(arg.Text());
    if (number) return FormatInteger(*number, conv);
    return Pad(arg.Text(), conv);
}

// A format cut into literal runs and conversions, for reading values back.
struct TPiece {
    bool conversion = false;
    char type = 0;
    std::string literal;
};

std::vector<TPiece> SplitFormat(std::string_view format) {
    std::vector<TPiece> pieces;
    const auto addLiteral = [&](std::string_view text) {
        if (pieces.empty() || pieces.back().conversion) pieces.push_back(TPiece{});
        pieces.back().literal.append(text);
    };
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            const std::size_t next = std::min(format.find('%', i), format.size());
            addLiteral(format.substr(i, next - i));
            i = next;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            addLiteral("%");
            i += 2;
            continue;
        }
        if (const auto conv = ReadSpecifier(format, i)) {
            pieces.push_back(TPiece{true, conv->type == 'u' ? 'd' : conv->type, {}});
            i = conv->end;
        } else {
            addLiteral("%");
            ++i;
        }
    }
    return pieces;
}

// Walks the pieces over the text. In strict mode the text must be used up and a %s value may
// end at any occurrence of the following literal; otherwise a %s value ends at the first
// occurrence and text left over after the last piece is ignored. Failed states are
// remembered, so texts with many candidate split points stay cheap.
class TParameterMatcher {
public:
    TParameterMatcher(const std::vector<TPiece>& pieces, std::string_view text, bool strict)
        : pieces_(pieces), text_(text), strict_(strict), failed_((pieces.size() + 1) * (text.size() + 1), false) {}

    std::optional<std::string> Run() {
        if (!Match(0, 0)) return std::nullopt;
        std::vector<std::string> values;
        values.reserve(spans_.size());
        for (const TSpan& span : spans_) {
            std::string value(text_.substr(span.begin, span.end - span.begin));
            if (span.upper) std::transform(value.begin(), value.end(), value.begin(), UpperAscii);
            values.push_back(std::move(value));
        }
        return JoinParams(values);
    }

private:
    struct TSpan {
        std::size_t begin;
        std::size_t end;
        bool upper;
    };

    bool Match(std::size_t k, std::size_t pos) {
        if (k == pieces_.size()) return !strict_ || pos == text_.size();
        const std::size_t key = k * (text_.size() + 1) + pos;
        if (failed_[key]) return false;
        if (MatchPiece(k, pos)) return true;
        failed_[key] = true;
        return false;
    }

    bool TryValue(std::size_t k, std::size_t begin, std::size_t end, bool upper = false) {
        spans_.push_back({begin, end, upper});
        if (Match(k + 1, end)) return true;
        spans_.pop_back();
        return false;
    }

    bool MatchPiece(std::size_t k, std::size_t pos) {
        const TPiece& piece = pieces_[k];
        if (!piece.conversion) {
            return text_.substr(pos).starts_with(piece.literal) && Match(k + 1, pos + piece.literal.size());
        }
        if (piece.type == 'd' || piece.type == 'x') {
            std::size_t begin = pos;
            while (begin < text_.size() && text_[begin] == ' ') ++begin;
            const std::size_t limit = piece.type == 'd' ? 11 : 8;
            std::size_t end = begin;
            while (end < text_.size() && end - begin < limit &&
                   (piece.type == 'd' ? (IsDigit(text_[end]) || text_[end] == '-') : IsHexDigit(text_[end])))
                ++end;
            if (end == begin) return false;
            return TryValue(k, begin, end, piece.type == 'x');
        }
        // %s
        if (k + 1 == pieces_.size()) return TryValue(k, pos, text_.size());
        const TPiece& following = pieces_[k + 1];
        if (!following.conversion) {
            std::size_t at = text_.find(following.literal, pos);
            while (at != std::string_view::npos) {
                if (TryValue(k, pos, at)) return true;
                if (!strict_) return false;
                at = text_.find(following.literal, at + 1);
            }
            return false;
        }
        // Another conversion follows directly: any end will do in strict mode; otherwise the
        // value runs up to the next literal piece, or to the end when there is none.
        if (strict_) {
            for (std::size_t end = pos; end <= text_.size(); ++end)
                if (TryValue(k, pos, end)) return true;
            return false;
        }
        std::size_t end = text_.size();
        for (std::size_t j = k + 1; j < pieces_.size(); ++j) {
            if (!pieces_[j].conversion) {
                end = std::min(text_.find(pieces_[j].literal, pos), text_.size());
                break;
            }
        }
        return TryValue(k, pos, end);
    }

    const std::vector<TPiece>& pieces_;
    std::string_view text_;
    bool strict_;
    std::vector<TSpan> spans_;
    std::vector<bool> failed_;
};

}  // namespace

const std::string& TFormatArg::Text() const {
    static const std::string empty;
    return IsInteger() ? empty : std::get<std::string>(value_);
}

std::string Format(std::string_view format, const TFormatArgs& args) {
    std::string out;
    out.reserve(format.size() + 16);
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out.push_back('%');
            i += 2;
            continue;
        }
        const auto conv = ReadSpecifier(format, i);
        if (!conv) {
            out.push_back('%');
            ++i;
            continue;
        }
        if (next < args.size()) out += FormatOne(args[next], *conv);
        ++next;
        i = conv->end;
    }
    return out;
}

std::string CleanControlChars(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 32 && c != 13) c = '?';
    return out;
}

TFormatArgs CleanFormatArgs(const TFormatArgs& args) {
    TFormatArgs out;
    out.reserve(args.size());
    for (const auto& arg : args) {
        if (arg.IsInteger())
            out.push_back(arg);
        else
            out.emplace_back(CleanControlChars(arg.Text()));
    }
    return out;
}

std::optional<std::string> ParseParameters(std::string_view format, std::string_view text) {
    // A format of literal text alone reads no values: the text must begin with it.
    if (format.find('%') == std::string_view::npos)
        return text.starts_with(format) ? std::optional<std::string>(std::in_place) : std::nullopt;
    const std::vector<TPiece> pieces = SplitFormat(format);
    if (auto values = TParameterMatcher(pieces, text, true).Run()) return values;
    return TParameterMatcher(pieces, text, false).Run();
}

std::vector<std::string> SplitParams(std::string_view params) {
    std::vector<std::string> values;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = params.find(kParamSeparator, start);
        if (at == std::string_view::npos) {
            values.emplace_back(params.substr(start));
            return values;
        }
        values.emplace_back(params.substr(start, at - start));
        start = at + 1;
    }
}

std::string ParamField(std::string_view params, int n) {
    if (n < 1) return {};
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) {
        const std::size_t at = params.find(kParamSeparator, start);
        if (at == std::string_view::npos) return {};
        start = at + 1;
    }
    const std::size_t end = std::min(params.find(kParamSeparator, start), params.size());
    return std::string(params.substr(start, end - start));
}

std::string JoinParams(const std::vector<std::string>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out.push_back(kParamSeparator);
        out += values[i];
    }
    return out;
}

std::optional<int> ParseInteger(std::string_view text) {
    const auto value = ReadDecimal64(text);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

std::string HexBytes(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (!out.empty()) out.push_back(' ');
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 15]);
    }
    return out;
}

std::optional<std::string> ParseHexBytes(std::string_view text) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string bytes;
    int high = -1;
    for (const char c : text) {
        const int value = digit(c);
        if (value < 0) {
            if (c != ' ' && c != ':' && c != ',') return std::nullopt;
        } else if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + value));
            high = -1;
        }
    }
    if (high >= 0) return std::nullopt;
    return bytes;
}

namespace {
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

std::string UpperText(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string FitText(std::string_view text, std::size_t size) {
    std::string fitted(text.substr(0, std::min(text.size(), size)));
    fitted.resize(size, ' ');
    return fitted;
}

std::vector<std::string_view> ListItems(std::string_view text) {
    std::vector<std::string_view> items;
    if (Trim(text).empty()) return items;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        items.push_back(Trim(text.substr(start, comma - start)));
        if (comma == text.size()) break;
        start = comma + 1;
    }
    return items;
}

}  // namespace qw
