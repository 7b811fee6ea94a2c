#include "platform/clipboard.h"

#include "common/text.h"

namespace qw {

QString Cp1252ToQString(std::string_view bytes) { return QString::fromStdString(Cp1252ToUtf8(bytes)); }

std::string QStringToCp1252(const QString& text) {
    std::string bytes;
    bytes.reserve(std::size_t(text.size()));
    for (const char32_t character : text.toStdU32String()) {
        if (character < 128) {
            bytes.push_back(char(character));
            continue;
        }
        const int code = UnicodeToCp1252(character);
        bytes.push_back(code < 0 ? '?' : char(code));
    }
    return bytes;
}

std::unique_ptr<QMimeData> ClipboardMimeData(const TClipboardData& data) {
    if (!data.privateFormat && !data.text) return nullptr;
    auto mime = std::make_unique<QMimeData>();
    if (data.privateFormat)
        mime->setData(privateClipboardMimeType,
                      QByteArray(data.privateFormat->data(), qsizetype(data.privateFormat->size())));
    if (data.text) mime->setText(Cp1252ToQString(*data.text));
    return mime;
}

TClipboardData ClipboardDataFromMime(const QMimeData* mime) {
    TClipboardData data;
    if (!mime) return data;
    if (mime->hasFormat(privateClipboardMimeType)) {
        const QByteArray bytes = mime->data(privateClipboardMimeType);
        data.privateFormat = bytestring(bytes.constData(), std::size_t(bytes.size()));
    }
    if (mime->hasText()) data.text = QStringToCp1252(mime->text());
    return data;
}

bool ClipboardHasEditorData(const QMimeData* mime) {
    return mime && (mime->hasFormat(privateClipboardMimeType) || mime->hasText());
}

}  // namespace qw
