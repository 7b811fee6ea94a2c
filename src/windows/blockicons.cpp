#include "windows/blockicons.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <utility>

namespace qw {
namespace {

using F = TBlockIconFamily;

void setAll(std::array<F, blocktypeCount>& table, std::initializer_list<blocktypes> types, F family) {
    for (blocktypes type : types) table[type] = family;
}

void setRange(std::array<F, blocktypeCount>& table, blocktypes first, blocktypes last, F family) {
    for (int type = first; type <= last; ++type) table[static_cast<std::size_t>(type)] = family;
}

// Every type not named below is information of some kind (registers, hardware, switches).
std::array<F, blocktypeCount> makeFamilyTable() {
    std::array<F, blocktypeCount> table;
    table.fill(F::bf_info);
    table[noblock] = F::bf_unknown;

    setAll(table,
           {tapeprogramheader, tapeprogramlineheader, tapebyteheader, tapescreensheader, mdrprintheader,
            tapebrokenheader, tapecustomheader, mdrprogramheader, mdrprogramlineheader, mdrbyteheader,
            mdrscreensheader, dskprogramheader, dskprogramlineheader, dskbyteheader, dskscreensheader,
            dskcustomheader, dskbrokenheader, trdprogramheader, trdprogramlineheader, trdbyteheader,
            trdscreensheader, trdcustomheader, trdprintheader, mgtprogramheader, mgtprogramlineheader,
            mgtbyteheader, mgtbyteautostartheader, mgtscreensheader, mgtcustomheader, mgt48ksnapshotheader,
            mgt128ksnapshotheader, mgtopentypeheader, mgtscreensautostartheader, mgtexecuteheader,
            mgtcreateheader, tzxmsxheader, imageformatdescription},
           F::bf_header);
    setAll(table,
           {tapenumheader, tapealphaheader, mdrnumheader, mdralphaheader, dsknumheader, dskalphaheader,
            trdnumheader, trdalphaheader, mgtnumheader, mgtalphaheader},
           F::bf_array);
    setAll(table, {programblock}, F::bf_program);
    setRange(table, standardloader, betabasicloader, F::bf_program);
    setAll(table, {varsblock}, F::bf_variables);
    setAll(table,
           {romblock, sysvarblock, channelblock, stacksblock, mcodeblock, udgblock, standardblock, customblock,
            sltlevelblock, extendeddatablock, szxplusdromblock, szxZXATASPblock, remlinecode, datalinecode,
            filecontent, mappositiondata},
           F::bf_code);
    setAll(table,
           {screensblock, tzxpictureblock, tzxseparatescreensblock, colouredcharmap, transparentcharmap,
            ulapluspalette, timexhicolorscreensblock, timexhiresscreensblock, ctileblock, mltscreensblock,
            btileblock, pixelsscreenblock, ifliscreensblock, wtileblock},
           F::bf_screen);
    setRange(table, rampage0block, rampage7block, F::bf_memory);
    setRange(table, rampage8block, rampage63block, F::bf_memory);
    setAll(table,
           {tzxsnapshotblock, szxgeneralsoundrampage, szxZXATASPrampage, szxcompactflashrampage, szxtimexrampage},
           F::bf_memory);
    setAll(table,
           {tzxtextblock, tzxmessageblock, tzxarchiveblock, tzxcustominfoblock, tzxasciiblock, tzxquillworkblock,
            commondescription, quillworkdocument},
           F::bf_text);
    setAll(table,
           {tzxpuredata, warajevotonesampleblock, tzxpuretone, tzxpulsesequence, tzxdirectrecording, tzxc64block,
            tzxc64turboblock, tzxturbodata, szxembeddedtapeblock, szxlinkedtapeblock, cswrecordingblock,
            cswsetsignallevel, tzxgenericpulses, pzxdatablock, tzxgeneralizeddatablock, tzxmsxdata, tzxkcsdata},
           F::bf_pulses);
    setRange(table, tzxgeneralizedsync, tzxdatastream, F::bf_pulses);
    setAll(table,
           {sltborderblock, tzxpauseblock, tzxstopblock, tzxjumpblock, tzxloopstartblock, tzxloopendblock,
            tzxcallblock, tzxreturnblock, tzxselectionblock, tzxstoptape48kblock, tzxskipblock, pzxpauseblock,
            browsepoint, tzxexceptionruleblock},
           F::bf_tapeflow);
    setAll(table, {tzxgroupstartblock, tzxgroupendblock, metablock, mgtunidossubdir}, F::bf_group);
    setRange(table, commondiskcreatorinfo, dskformat_720k_plus3, F::bf_disk);
    setRange(table, trdformat_ds80tracks, trdformat_ss40tracks, F::bf_disk);
    setAll(table,
           {szxlinkedcartridgeblock, szxlinkeddskblock, szxembeddedbeta128diskblock, szxlinkedbeta128diskblock,
            writeprotection, volumelabel, dskheaderless, dskformat_180k_CPCdata, dskformat_180k_CPCsystem,
            szxembeddedplusdiskblock, szxlinkedplusdiskblock, szxcompactflash, mgtformat, imgformat, mgtsamfile},
           F::bf_disk);
    setAll(table, {brokenblock, brokencustomblock, fragmentblock, extendedfragmentblock}, F::bf_broken);
    return table;
}

// ---- Drawing ----

QImage blankImage(int width = kBlockIconSize, int height = kBlockIconSize) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Digits of 3 x 5 pixels, one row of bits per string (bit 2 = left column).
constexpr std::array<std::array<int, 5>, 10> kDigits = {{
    {7, 5, 5, 5, 7},  // 0
    {2, 6, 2, 2, 7},  // 1
    {7, 1, 7, 4, 7},  // 2
    {7, 1, 3, 1, 7},  // 3
    {5, 5, 7, 1, 1},  // 4
    {7, 4, 7, 1, 7},  // 5
    {7, 4, 7, 5, 7},  // 6
    {7, 1, 1, 2, 2},  // 7
    {7, 5, 7, 5, 7},  // 8
    {7, 5, 7, 1, 7},  // 9
}};

void drawDigit(QPainter& painter, int digit, int x, int y, const QColor& colour) {
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 3; ++column)
            if (kDigits[static_cast<std::size_t>(digit)][static_cast<std::size_t>(row)] & (4 >> column))
                painter.fillRect(QRect(x + column, y + row, 1, 1), colour);
}

// A sheet of paper with a dark edge.
void drawPage(QPainter& painter, const QColor& paper, int left = 2, int right = 13) {
    painter.fillRect(QRect(left, 1, right - left + 1, 14), QColor(64, 64, 64));
    painter.fillRect(QRect(left + 1, 2, right - left - 1, 12), paper);
}

void drawFolder(QPainter& painter, int x, int y, int width, int height) {
    const QColor edge(150, 110, 20);
    painter.fillRect(QRect(x, y, width / 2, 2), edge);
    painter.fillRect(QRect(x, y + 1, width, height - 1), edge);
    painter.fillRect(QRect(x + 1, y + 2, width - 2, height - 3), QColor(250, 205, 70));
    painter.fillRect(QRect(x + 1, y + 2, width - 2, 1), QColor(255, 235, 140));
}

void paintFamily(QPainter& painter, TBlockIconFamily family) {
    const QColor dark(40, 40, 40);
    switch (family) {
    case F::bf_header: {
        // A luggage tag with its hole and two lines of writing.
        const QPolygon tag({QPoint(1, 8), QPoint(5, 3), QPoint(14, 3), QPoint(14, 13), QPoint(5, 13)});
        painter.setPen(QPen(QColor(120, 70, 10), 1));
        painter.setBrush(QColor(255, 200, 90));
        painter.drawPolygon(tag);
        painter.setPen(Qt::NoPen);
        painter.fillRect(QRect(4, 7, 2, 2), Qt::white);
        painter.fillRect(QRect(8, 6, 5, 1), dark);
        painter.fillRect(QRect(8, 9, 4, 1), dark);
        break;
    }
    case F::bf_array:
        // A grid of three by three cells.
        painter.fillRect(QRect(1, 1, 13, 13), QColor(20, 90, 40));
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                painter.fillRect(QRect(2 + column * 4, 2 + row * 4, 3, 3), QColor(170, 235, 170));
        break;
    case F::bf_program:
        // A listing: line numbers in blue, statements as black strokes.
        drawPage(painter, Qt::white);
        drawDigit(painter, 1, 3, 3, QColor(0, 0, 200));
        drawDigit(painter, 0, 7, 3, QColor(0, 0, 200));
        painter.fillRect(QRect(11, 5, 2, 1), dark);
        drawDigit(painter, 2, 3, 9, QColor(0, 0, 200));
        drawDigit(painter, 0, 7, 9, QColor(0, 0, 200));
        painter.fillRect(QRect(11, 11, 2, 1), dark);
        break;
    case F::bf_variables:
        // "x=1" on a card.
        painter.fillRect(QRect(0, 3, 16, 10), QColor(110, 60, 0));
        painter.fillRect(QRect(1, 4, 14, 8), QColor(255, 240, 180));
        for (int i = 0; i < 5; ++i) {
            painter.fillRect(QRect(2 + i, 5 + i, 1, 1), QColor(170, 0, 0));
            painter.fillRect(QRect(6 - i, 5 + i, 1, 1), QColor(170, 0, 0));
        }
        painter.fillRect(QRect(8, 6, 3, 1), dark);
        painter.fillRect(QRect(8, 8, 3, 1), dark);
        drawDigit(painter, 1, 11, 5, QColor(0, 0, 200));
        break;
    case F::bf_code:
        // Rows of bits on a page.
        drawPage(painter, QColor(230, 240, 255));
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 8; ++column)
                if ((row * 5 + column * 3) % 4 < 2)
                    painter.fillRect(QRect(4 + column, 3 + row * 2, 1, 1), QColor(0, 40, 160));
        break;
    case F::bf_screen:
        // A monitor showing a landscape.
        painter.fillRect(QRect(0, 1, 16, 12), QColor(90, 90, 90));
        painter.fillRect(QRect(1, 2, 14, 10), QColor(90, 170, 255));
        painter.fillRect(QRect(1, 9, 14, 3), QColor(40, 170, 40));
        painter.fillRect(QRect(4, 7, 5, 2), QColor(40, 170, 40));
        painter.fillRect(QRect(10, 3, 3, 3), QColor(255, 230, 0));
        painter.fillRect(QRect(6, 13, 4, 1), QColor(90, 90, 90));
        painter.fillRect(QRect(4, 14, 8, 1), QColor(90, 90, 90));
        break;
    case F::bf_memory:
        // A memory chip with legs on both sides.
        for (int y = 3; y <= 12; y += 3) {
            painter.fillRect(QRect(1, y, 2, 1), QColor(190, 190, 190));
            painter.fillRect(QRect(13, y, 2, 1), QColor(190, 190, 190));
        }
        painter.fillRect(QRect(3, 1, 10, 14), QColor(30, 30, 30));
        painter.fillRect(QRect(4, 2, 2, 2), QColor(120, 120, 120));
        painter.fillRect(QRect(6, 6, 4, 1), QColor(255, 210, 0));
        painter.fillRect(QRect(6, 8, 4, 1), QColor(255, 210, 0));
        painter.fillRect(QRect(6, 10, 4, 1), QColor(255, 210, 0));
        break;
    case F::bf_info:
        // An "i" in a blue disc.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(30, 90, 200));
        painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        painter.fillRect(QRect(7, 3, 2, 2), Qt::white);
        painter.fillRect(QRect(7, 6, 2, 7), Qt::white);
        painter.fillRect(QRect(6, 6, 1, 1), Qt::white);
        painter.fillRect(QRect(6, 12, 4, 1), Qt::white);
        break;
    case F::bf_text:
        // A note with lines of writing.
        drawPage(painter, QColor(255, 250, 200));
        for (int y = 4; y <= 12; y += 2) painter.fillRect(QRect(4, y, y == 12 ? 4 : 8, 1), QColor(90, 90, 90));
        break;
    case F::bf_pulses: {
        // A square wave on a scope.
        painter.fillRect(QRect(0, 2, 16, 12), QColor(20, 20, 20));
        const QColor trace(60, 255, 60);
        int x = 1;
        for (int i = 0; x < 15; ++i) {
            const int width = i % 3 == 2 ? 3 : 2;
            const int y = i % 2 == 0 ? 4 : 11;
            painter.fillRect(QRect(x, y, std::min(width, 15 - x), 1), trace);
            x += width;
            if (x < 15) painter.fillRect(QRect(x, 4, 1, 8), trace);
        }
        break;
    }
    case F::bf_tapeflow:
        // A play button with a pause beside it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 130, 140));
        painter.drawRoundedRect(QRectF(0.5, 1.5, 15, 13), 3, 3);
        painter.setBrush(Qt::white);
        painter.drawPolygon(QPolygon({QPoint(3, 4), QPoint(8, 8), QPoint(3, 12)}));
        painter.fillRect(QRect(10, 4, 1, 8), Qt::white);
        painter.fillRect(QRect(12, 4, 1, 8), Qt::white);
        break;
    case F::bf_group:
        drawFolder(painter, 0, 2, 16, 12);
        break;
    case F::bf_disk:
        // A floppy disk with its shutter and label.
        painter.fillRect(QRect(1, 1, 14, 14), QColor(60, 60, 70));
        painter.fillRect(QRect(4, 1, 8, 5), QColor(200, 200, 210));
        painter.fillRect(QRect(9, 2, 2, 3), QColor(60, 60, 70));
        painter.fillRect(QRect(3, 8, 10, 7), QColor(245, 245, 245));
        painter.fillRect(QRect(4, 10, 8, 1), QColor(200, 60, 60));
        painter.fillRect(QRect(4, 12, 6, 1), QColor(140, 140, 140));
        break;
    case F::bf_broken:
        // A page struck through in red.
        drawPage(painter, Qt::white);
        painter.setPen(QPen(QColor(220, 0, 0), 2));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case F::bf_unknown:
        // A question mark on grey.
        painter.fillRect(QRect(1, 1, 14, 14), QColor(150, 150, 150));
        painter.fillRect(QRect(5, 3, 6, 2), Qt::white);
        painter.fillRect(QRect(10, 4, 2, 3), Qt::white);
        painter.fillRect(QRect(7, 7, 4, 2), Qt::white);
        painter.fillRect(QRect(7, 9, 2, 2), Qt::white);
        painter.fillRect(QRect(7, 12, 2, 2), Qt::white);
        break;
    }
}

void paintCommand(QPainter& painter, TBlockCommandIcon command) {
    const QColor dark(50, 50, 50);
    switch (command) {
    case TBlockCommandIcon::ci_copy:
        // Two overlapping sheets.
        painter.fillRect(QRect(1, 1, 9, 11), dark);
        painter.fillRect(QRect(2, 2, 7, 9), Qt::white);
        painter.fillRect(QRect(6, 4, 9, 11), dark);
        painter.fillRect(QRect(7, 5, 7, 9), Qt::white);
        for (int y = 7; y <= 11; y += 2) painter.fillRect(QRect(8, y, 5, 1), QColor(120, 120, 120));
        break;
    case TBlockCommandIcon::ci_cut:
        // Scissors: two blades crossing above two handles.
        painter.setPen(QPen(dark, 1.5));
        painter.drawLine(QPointF(4, 1), QPointF(10, 10));
        painter.drawLine(QPointF(12, 1), QPointF(6, 10));
        painter.setPen(QPen(QColor(200, 0, 0), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(2, 10, 4, 4));
        painter.drawEllipse(QRectF(10, 10, 4, 4));
        break;
    case TBlockCommandIcon::ci_paste:
        // A clipboard with a sheet on it.
        painter.fillRect(QRect(2, 2, 12, 14), QColor(140, 90, 40));
        painter.fillRect(QRect(4, 4, 8, 10), Qt::white);
        painter.fillRect(QRect(6, 1, 4, 3), QColor(170, 170, 170));
        for (int y = 6; y <= 12; y += 2) painter.fillRect(QRect(5, y, 6, 1), QColor(120, 120, 120));
        break;
    case TBlockCommandIcon::ci_delete:
        painter.setPen(QPen(QColor(210, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(3, 3), QPointF(13, 13));
        painter.drawLine(QPointF(13, 3), QPointF(3, 13));
        break;
    case TBlockCommandIcon::ci_movedown:
    case TBlockCommandIcon::ci_moveup: {
        const bool down = command == TBlockCommandIcon::ci_movedown;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 150, 40));
        const int tip = down ? 15 : 0;
        const int base = down ? 8 : 7;
        painter.drawPolygon(QPolygon({QPoint(8, tip), QPoint(1, base), QPoint(15, base)}));
        painter.fillRect(down ? QRect(5, 1, 6, 8) : QRect(5, 7, 6, 8), QColor(0, 150, 40));
        break;
    }
    case TBlockCommandIcon::ci_explode:
        // A folder sending its blocks out.
        drawFolder(painter, 0, 7, 10, 8);
        painter.fillRect(QRect(11, 1, 4, 4), QColor(30, 90, 200));
        painter.fillRect(QRect(12, 7, 3, 3), QColor(30, 90, 200));
        painter.fillRect(QRect(6, 1, 3, 3), QColor(30, 90, 200));
        break;
    case TBlockCommandIcon::ci_compose:
        // A new block: a sheet with a green plus.
        drawPage(painter, Qt::white);
        painter.fillRect(QRect(8, 3, 3, 9), QColor(0, 150, 40));
        painter.fillRect(QRect(5, 6, 9, 3), QColor(0, 150, 40));
        break;
    case TBlockCommandIcon::ci_bytes:
        // Rows of hex digits: a grid of small dark and blue cells.
        painter.fillRect(QRect(1, 1, 14, 14), Qt::white);
        painter.fillRect(QRect(1, 1, 14, 1), dark);
        painter.fillRect(QRect(1, 14, 14, 1), dark);
        for (int y = 3; y <= 11; y += 4)
            for (int x = 2; x <= 12; x += 4)
                painter.fillRect(QRect(x, y, 3, 2), (x + y) % 8 == 1 ? QColor(30, 90, 200) : dark);
        break;
    case TBlockCommandIcon::ci_pulses:
        // A square wave.
        painter.setPen(QPen(QColor(200, 80, 0), 1.5));
        painter.drawPolyline(QPolygonF({QPointF(0, 12), QPointF(3, 12), QPointF(3, 4), QPointF(6, 4), QPointF(6, 12),
                                        QPointF(9, 12), QPointF(9, 4), QPointF(12, 4), QPointF(12, 12),
                                        QPointF(15, 12)}));
        break;
    case TBlockCommandIcon::ci_header:
        // A tag with a pen across it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(230, 170, 30));
        painter.drawPolygon(QPolygon({QPoint(1, 4), QPoint(10, 4), QPoint(14, 8), QPoint(10, 12), QPoint(1, 12)}));
        painter.setPen(QPen(QColor(30, 90, 200), 2));
        painter.drawLine(QPointF(4, 15), QPointF(15, 1));
        break;
    case TBlockCommandIcon::ci_attributes:
        // A disk with check marks.
        painter.fillRect(QRect(1, 1, 14, 14), QColor(60, 60, 110));
        painter.fillRect(QRect(4, 1, 8, 5), QColor(200, 200, 210));
        painter.fillRect(QRect(3, 8, 10, 6), Qt::white);
        painter.setPen(QPen(QColor(0, 150, 40), 1.5));
        painter.drawPolyline(QPolygonF({QPointF(4, 11), QPointF(6, 13), QPointF(11, 8)}));
        break;
    }
}

QImage drawn(TBlockIconFamily family) {
    QImage image = blankImage();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintFamily(painter, family);
    return image;
}

}  // namespace

TBlockIconFamily BlockIconFamily(blocktypes type) {
    static const std::array<F, blocktypeCount> table = makeFamilyTable();
    if (type >= blocktypeCount) return F::bf_unknown;
    return table[type];
}

QImage BlockFamilyImage(TBlockIconFamily family) { return drawn(family); }

const QPixmap& BlockTypePixmap(blocktypes type) {
    static std::array<QPixmap, kBlockIconFamilyCount> pixmaps;
    const int family = static_cast<int>(BlockIconFamily(type));
    QPixmap& pixmap = pixmaps[static_cast<std::size_t>(family)];
    if (pixmap.isNull()) pixmap = QPixmap::fromImage(drawn(static_cast<TBlockIconFamily>(family)));
    return pixmap;
}

QIcon BlockTypeIcon(blocktypes type) { return QIcon(BlockTypePixmap(type)); }

QImage CurrentBlockMarkerImage() {
    QImage image = blankImage();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(120, 0, 0), 1));
    painter.setBrush(QColor(230, 20, 20));
    painter.drawPolygon(QPolygon({QPoint(3, 2), QPoint(13, 8), QPoint(3, 14)}));
    return image;
}

const QPixmap& BlockRowPixmap(blocktypes type, bool current) {
    static std::map<std::pair<int, bool>, QPixmap> pixmaps;
    const int family = static_cast<int>(BlockIconFamily(type));
    QPixmap& pixmap = pixmaps[{family, current}];
    if (pixmap.isNull()) {
        QImage image = blankImage(2 * kBlockIconSize, kBlockIconSize);
        QPainter painter(&image);
        if (current) painter.drawImage(0, 0, CurrentBlockMarkerImage());
        painter.drawImage(kBlockIconSize, 0, drawn(static_cast<TBlockIconFamily>(family)));
        painter.end();
        pixmap = QPixmap::fromImage(image);
    }
    return pixmap;
}

QImage BlockCommandImage(TBlockCommandIcon command) {
    QImage image = blankImage();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintCommand(painter, command);
    return image;
}

QIcon BlockCommandIcon(TBlockCommandIcon command) { return QIcon(QPixmap::fromImage(BlockCommandImage(command))); }

}  // namespace qw
