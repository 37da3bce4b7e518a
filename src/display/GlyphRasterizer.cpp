#include "display/GlyphRasterizer.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace tesuvo::display {

GlyphRasterizer::GlyphRasterizer(const QString& family, int height)
    : cellSize_(height), font_(family.isEmpty() ? QString(kFallbackFamily) : family) {
    font_.setWeight(QFont::Normal);
    font_.setItalic(false);
    font_.setStyleStrategy(QFont::NoAntialias);
    if (cellSize_ <= 0) return;
    // Qt's pixel size is the em size, smaller than ascent + descent; shrink it until a whole line
    // of the font fits into the cell.
    for (int pixelSize = cellSize_; pixelSize >= 1; --pixelSize) {
        font_.setPixelSize(pixelSize);
        const QFontMetrics metrics(font_);
        if (metrics.ascent() + metrics.descent() <= cellSize_) break;
    }
}

int GlyphRasterizer::advance(char16_t character) const {
    return QFontMetrics(font_).horizontalAdvance(QChar(character));
}

GlyphRasterizer::Glyph GlyphRasterizer::render(char16_t character) const {
    Glyph glyph;
    const QChar ch(character);
    glyph.advance = advance(character);
    if (cellSize_ <= 0) return glyph;

    QImage image(cellSize_, cellSize_, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(font_);
        painter.setPen(Qt::white);
        // Without Qt::TextShowMnemonic or Qt::TextHideMnemonic an '&' is an ordinary character.
        painter.drawText(QRect(0, 0, cellSize_, cellSize_),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString(ch));
    }

    glyph.texels.resize(size_t(cellSize_) * size_t(cellSize_));
    for (int row = 0; row < cellSize_; ++row) {
        // QImage rows run top-down; texel rows run bottom-up.
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        uint16_t* out = glyph.texels.data() + size_t(cellSize_ - 1 - row) * size_t(cellSize_);
        for (int x = 0; x < cellSize_; ++x) out[x] = (pixels[x] & 0x00FFFFFFu) ? 0xFFFF : 0x0000;
    }
    return glyph;
}

}  // namespace tesuvo::display
