/*
 * Supplies the program icon, from the desktop's icon theme if it has one and otherwise painted at
 * five sizes. All coordinates are fractions of the edge length, so one routine serves every size.
 */
#include "app/ApplicationIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tesuvo::app {

namespace {

// The same picture as data/icons/tesuvo.svg: a framed sky with a sun over two hills.
QPixmap drawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal edge = size;
    const QRectF frame(edge * 0.06, edge * 0.14, edge * 0.88, edge * 0.72);
    const qreal radius = edge * 0.08;
    QPainterPath inside;
    inside.addRoundedRect(frame, radius, radius);
    painter.fillPath(inside, QColor(120, 180, 235));
    // The clip keeps the sun and hills inside the rounded corners; the hills start right at the
    // frame's bottom edge.
    painter.setClipPath(inside);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 205, 60));
    painter.drawEllipse(QPointF(edge * 0.70, edge * 0.34), edge * 0.09, edge * 0.09);
    QPainterPath hill;
    hill.moveTo(frame.left(), frame.bottom());
    // A quadratic curve rises only halfway to its control point: from 0.86 towards 0.30 the
    // hilltop lies at 0.58 of the edge.
    hill.quadTo(edge * 0.35, edge * 0.30, edge * 0.62, frame.bottom());
    hill.closeSubpath();
    painter.setBrush(QColor(70, 150, 80));
    painter.drawPath(hill);
    QPainterPath farHill;
    farHill.moveTo(edge * 0.43, frame.bottom());
    farHill.quadTo(edge * 0.70, edge * 0.47, frame.right(), frame.bottom());
    farHill.closeSubpath();
    painter.setBrush(QColor(58, 127, 68));
    painter.drawPath(farHill);
    // The outline is centred on the frame's edge, so with the clip still on its outer half would
    // be cut away.
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(40, 40, 48), edge / 16.0));
    painter.drawRoundedRect(frame, radius, radius);
    return pixmap;
}

}  // namespace

QIcon applicationIcon() {
    // The installed theme icon when there is one; a build tree draws the same picture itself.
    const QIcon themed = QIcon::fromTheme(QStringLiteral("tesuvo"));
    if (!themed.isNull()) return themed;
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128}) icon.addPixmap(drawIcon(size));
    return icon;
}

}  // namespace tesuvo::app
