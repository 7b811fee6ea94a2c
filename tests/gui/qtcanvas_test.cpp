#include "platform/qtcanvas.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "gui/gui_support.h"

namespace qw {
namespace {

constexpr TColour ink = 0xDC0000;
constexpr TColour paper = 0x00D4D4;
constexpr TColour background = 0x102030;

QImage blankImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(test::rgbOf(background)));
    return image;
}

QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// An 8 x 8 pattern without symmetry, so that flips and shifts show.
const std::array<std::uint8_t, 8> glyph = {0x80, 0xC1, 0x22, 0x14, 0x0F, 0xF0, 0x55, 0x01};

bool bitOf(const std::uint8_t* rows, int bytesPerRow, int x, int y) {
    return rows[y * bytesPerRow + x / 8] & (0x80 >> (x % 8));
}

struct TPatternCase {
    int scaleX, scaleY;
};

class PatternScale : public ::testing::TestWithParam<TPatternCase> {};

TEST_P(PatternScale, EveryPixelComesFromItsBit) {
    const auto [sx, sy] = GetParam();
    const TRect target{3, 5, 8 * sx, 8 * sy};
    QImage image = blankImage(target.Right() + 4, target.Bottom() + 4);
    {
        TQtCanvas canvas(image);
        canvas.DrawPattern(target, glyph.data(), 1, 8, 8, ink, paper);
    }
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool inside = x >= target.left && x < target.Right() && y >= target.top && y < target.Bottom();
            QRgb expected = test::rgbOf(background);
            if (inside) {
                const bool set = bitOf(glyph.data(), 1, (x - target.left) / sx, (y - target.top) / sy);
                expected = set ? ink : paper;
            }
            ASSERT_EQ(at(image, x, y), expected) << "pixel " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, PatternScale,
                         ::testing::Values(TPatternCase{1, 1}, TPatternCase{2, 2}, TPatternCase{3, 3},
                                           TPatternCase{8, 8}, TPatternCase{2, 1}, TPatternCase{4, 3}));

TEST(QtCanvas, PatternUsesOnlyTheCountedBitsOfWideRows) {
    // Two glyph rows side by side, 12 of 16 bits counted: the last 4 bits must not show.
    std::array<std::uint8_t, 16> rows{};
    for (int y = 0; y < 8; ++y) {
        rows[y * 2] = glyph[y];
        rows[y * 2 + 1] = std::uint8_t(0xF0 | (y & 0x0F));  // high nibble counted, low nibble not
    }
    QImage image = blankImage(30, 10);
    {
        TQtCanvas canvas(image);
        canvas.DrawPattern(TRect{0, 0, 24, 8}, rows.data(), 2, 12, 8, ink, paper);
    }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(at(image, x, y), bitOf(rows.data(), 2, x / 2, y) ? ink : paper) << x << "," << y;
    EXPECT_EQ(at(image, 24, 0), test::rgbOf(background));
}

TEST(QtCanvas, ImageIsStretchedNearestNeighbour) {
    TImage picture(2, 2);
    picture.At(0, 0) = 0xFF112233;
    picture.At(1, 0) = 0xFF445566;
    picture.At(0, 1) = 0xFF778899;
    picture.At(1, 1) = 0xFFAABBCC;
    QImage image = blankImage(8, 8);
    {
        TQtCanvas canvas(image);
        canvas.DrawImage(TRect{1, 1, 6, 6}, picture);
    }
    for (int y = 1; y < 7; ++y)
        for (int x = 1; x < 7; ++x)
            ASSERT_EQ(at(image, x, y), picture.At((x - 1) / 3, (y - 1) / 3) & 0xFFFFFF) << x << "," << y;
    EXPECT_EQ(at(image, 0, 0), background);
    EXPECT_EQ(at(image, 7, 7), background);
}

TEST(QtCanvas, FrameLiesJustInsideTheRectangle) {
    QImage image = blankImage(12, 10);
    const TRect rect{2, 3, 6, 4};
    {
        TQtCanvas canvas(image);
        canvas.FrameRect(rect, ink);
    }
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool inside = x >= rect.left && x < rect.Right() && y >= rect.top && y < rect.Bottom();
            const bool border =
                inside && (x == rect.left || x == rect.Right() - 1 || y == rect.top || y == rect.Bottom() - 1);
            ASSERT_EQ(at(image, x, y), border ? ink : background) << x << "," << y;
        }
    }
}

TEST(QtCanvas, FillCoversExactlyTheRectangle) {
    QImage image = blankImage(10, 10);
    {
        TQtCanvas canvas(image);
        canvas.FillRect(TRect{1, 2, 3, 4}, paper);
        canvas.FillRect(TRect{5, 5, 0, 3}, ink);  // empty: nothing
    }
    EXPECT_EQ(test::countPixels(image, paper), 12);
    EXPECT_EQ(at(image, 1, 2), paper);
    EXPECT_EQ(at(image, 3, 5), paper);
    EXPECT_EQ(at(image, 4, 5), background);
    EXPECT_EQ(test::countPixels(image, ink), 0);
}

TEST(QtCanvas, DottedLinesSetEveryOtherPixelIncludingTheEnds) {
    QImage image = blankImage(12, 12);
    {
        TQtCanvas canvas(image);
        canvas.DrawDottedLine(1, 2, 9, 2, ink);   // horizontal, 5 dots
        canvas.DrawDottedLine(10, 1, 10, 7, ink); // vertical, 4 dots
    }
    for (int x = 0; x < 12; ++x) EXPECT_EQ(at(image, x, 2), (x >= 1 && x <= 9 && x % 2 == 1) ? ink : background) << x;
    for (int y = 0; y < 12; ++y) EXPECT_EQ(at(image, 10, y), (y >= 1 && y <= 7 && y % 2 == 1) ? ink : background) << y;
    EXPECT_EQ(test::countPixels(image, ink), 9);
}

TEST(QtCanvas, TextIsMeasuredByFontAndSize) {
    TQtCanvas canvas;
    canvas.SetFont(TCanvasFont{"Courier New", 16});
    const int one = canvas.TextWidth("M");
    EXPECT_GT(one, 0);
    EXPECT_EQ(canvas.TextWidth(""), 0);
    // A fixed-pitch family: every character has the same advance.
    EXPECT_EQ(canvas.TextWidth("MMMM"), 4 * one);
    EXPECT_EQ(canvas.TextWidth("iiii"), 4 * one);
    const int height16 = canvas.TextHeight("M");
    EXPECT_GE(height16, 16);
    EXPECT_LT(height16, 32);

    canvas.SetFont(TCanvasFont{"Courier New", 32});
    EXPECT_GT(canvas.TextWidth("M"), one + one / 2);
    EXPECT_GT(canvas.TextHeight("M"), height16 + height16 / 2);

    // A proportional family is narrower for "i" than for "M".
    canvas.SetFont(TCanvasFont{"Arial", 16});
    EXPECT_LT(canvas.TextWidth("iiii"), canvas.TextWidth("MMMM"));
    // Bold text is not narrower.
    const int plain = canvas.TextWidth("Quillwork");
    canvas.SetFont(TCanvasFont{"Arial", 16, true});
    EXPECT_GE(canvas.TextWidth("Quillwork"), plain);
}

TEST(QtCanvas, RunIsAsWideAsItsCharactersAndDrawnTheSame) {
    // Kerning pairs, a ligature candidate and characters above 127: measured one by one and as
    // a run, and as Qt measures the run itself.
    const std::string text = "AVATAR fit Wo \xC2\xA3\xC2\xA9 \xC3\xA9";
    const std::vector<std::string> characters = {"A", "V", "A", "T", "A", "R", " ", "f", "i", "t", " ", "W", "o",
                                                 " ", "\xC2\xA3", "\xC2\xA9", " ", "\xC3\xA9"};
    for (const TCanvasFont& font : {TCanvasFont{"Arial", 16}, TCanvasFont{"Arial", 27, true, true},
                                    TCanvasFont{"Courier New", 13}}) {
        SCOPED_TRACE(font.name + " " + std::to_string(font.pixelHeight));
        TQtCanvas canvas;
        canvas.SetFont(font);
        int sum = 0;
        for (const std::string& c : characters) sum += canvas.TextWidth(c);
        EXPECT_EQ(canvas.TextWidth(text), sum);
        QImage device(1, 1, QImage::Format_RGB32);
        EXPECT_EQ(QFontMetrics(TQtCanvas::MakeFont(font), &device).horizontalAdvance(QString::fromUtf8(text.c_str())),
                  sum);

        // Drawn as a run or character by character at the measured places: the same pixels.
        QImage run = blankImage(sum + 10, 40), single = blankImage(sum + 10, 40);
        {
            TQtCanvas paint(run);
            paint.SetFont(font);
            paint.DrawText(2, 2, text, ink);
        }
        {
            TQtCanvas paint(single);
            paint.SetFont(font);
            int x = 2;
            for (const std::string& c : characters) {
                paint.DrawText(x, 2, c, ink);
                x += paint.TextWidth(c);
            }
        }
        EXPECT_TRUE(run == single) << "the run is drawn differently";
    }
}

TEST(QtCanvas, MeasuringAndPaintingCanvasesAgree) {
    TQtCanvas measure;
    QImage image = blankImage(200, 40);
    TQtCanvas paint(image);
    for (const TCanvasFont& font : {TCanvasFont{"Arial", 16}, TCanvasFont{"Courier New", 24, false, true}}) {
        measure.SetFont(font);
        paint.SetFont(font);
        EXPECT_EQ(measure.TextWidth("PRINT \"Hello\""), paint.TextWidth("PRINT \"Hello\""));
        EXPECT_EQ(measure.TextHeight("M"), paint.TextHeight("M"));
    }
}

TEST(QtCanvas, TextStandsBelowAndRightOfItsTopLeftCorner) {
    QImage image = blankImage(120, 60);
    int width = 0, height = 0;
    {
        TQtCanvas canvas(image);
        canvas.SetFont(TCanvasFont{"Arial", 24});
        width = canvas.TextWidth("MW");
        height = canvas.TextHeight("MW");
        canvas.DrawText(20, 10, "MW", ink);
    }
    // The ink pixels of the capitals (anti-aliased edges aside) lie in the text's box, and the
    // capitals reach into its upper half.
    int top = image.height(), bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (at(image, x, y) != background) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    ASSERT_GE(bottom, 0) << "nothing drawn";
    EXPECT_GE(top, 10);
    EXPECT_LT(top, 10 + height / 2);
    EXPECT_LT(bottom, 10 + height);
    EXPECT_GE(left, 20);
    EXPECT_LE(right, 20 + width);
    EXPECT_GT(test::countPixels(image, ink), 20);
}

TEST(QtCanvas, MeasuringCanvasIgnoresDrawing) {
    TQtCanvas canvas;
    canvas.FillRect(TRect{0, 0, 10, 10}, ink);
    canvas.DrawText(0, 0, "x", ink);
    canvas.DrawPattern(TRect{0, 0, 8, 8}, glyph.data(), 1, 8, 8, ink, paper);
    canvas.DrawImage(TRect{0, 0, 8, 8}, TImage(2, 2));
    canvas.DrawDottedLine(0, 0, 5, 0, ink);
    canvas.FrameRect(TRect{0, 0, 4, 4}, ink);
    canvas.SetFont(TCanvasFont{"Arial", 12});
    EXPECT_GT(canvas.TextWidth("x"), 0);
}

TEST(QtCanvas, PictureWithTooFewPixelsIsNotDrawn) {
    TImage broken;
    broken.width = 4;
    broken.height = 4;
    broken.pixels.assign(3, 0xFFFFFFFFu);
    QImage image = blankImage(8, 8);
    {
        TQtCanvas canvas(image);
        canvas.DrawImage(TRect{0, 0, 8, 8}, broken);
    }
    EXPECT_EQ(test::countPixels(image, background), 64);
}

}  // namespace
}  // namespace qw
