#include "desktop/program/windowplacement.h"

#include <algorithm>

namespace quillara {

namespace {

QRect frameRect(const WindowPlace& p, QMargins frame) {
    return QRect(p.frameTopLeft, p.clientSize.grownBy(frame));
}

// The work area on which the title bar of `p` can be grabbed, or none.
std::optional<QRect> reachableArea(const WindowPlace& p, const QList<QRect>& areas, QMargins frame) {
    const QRect outer = frameRect(p, frame);
    const QRect titleBar(outer.topLeft(), QSize(outer.width(), std::max(frame.top(), 24)));
    std::optional<QRect> best;
    int bestWidth = 0;
    for (const QRect& area : areas) {
        const QRect seen = titleBar & area;
        const int width = seen.width();
        if (width >= 100 && seen.height() >= std::min(10, titleBar.height()) && width > bestWidth) {
            best = area;
            bestWidth = width;
        }
    }
    return best;
}

// Fits the frame's extent [pos, pos + client + frameExtra) into [low, low + room). The client part
// is first cut to what the work area can hold; `keepPos` (the default place) then cuts it further
// so the frame stays where it starts; what still sticks out is moved back. Nothing goes below
// `minimum`, and the start never goes below `low`, so the title bar and the left edge stay visible.
void fit(int& pos, int& client, int frameExtra, int low, int room, int minimum, bool keepPos) {
    const int end = low + room;
    client = std::max(minimum, std::min(client, room - frameExtra));
    if (keepPos) client = std::max(minimum, std::min(client, end - pos - frameExtra));
    if (pos + client + frameExtra > end) pos = end - client - frameExtra;
    pos = std::max(pos, low);
}

}  // namespace

WindowPlace placeWindow(std::optional<WindowPlace> stored, const QList<QRect>& workAreas, QMargins frame,
                        QSize minimum) {
    WindowPlace place{kDefaultFramePos, kDefaultClientSize};
    if (workAreas.isEmpty()) return place;
    QRect area = workAreas.first();
    std::optional<QRect> reachable;
    if (stored && stored->clientSize.isValid()) reachable = reachableArea(*stored, workAreas, frame);
    if (reachable) {
        place = *stored;
        area = *reachable;
    } else {
        // (10, 10) on the primary screen, below or beside a panel that covers that point.
        place.frameTopLeft =
            QPoint(std::max(kDefaultFramePos.x(), area.left()), std::max(kDefaultFramePos.y(), area.top()));
    }
    int x = place.frameTopLeft.x(), y = place.frameTopLeft.y();
    int w = place.clientSize.width(), h = place.clientSize.height();
    fit(x, w, frame.left() + frame.right(), area.left(), area.width(), minimum.width(), !reachable);
    fit(y, h, frame.top() + frame.bottom(), area.top(), area.height(), minimum.height(), !reachable);
    return {QPoint(x, y), QSize(w, h)};
}

}  // namespace quillara
