// `quillara-cli step` functions of the overlay geometry: sizes and positions from the extents,
// DPI and work area the platform would measure.
#include "desktop/overlay/overlay.h"
#include "tools/cli/step.h"

#include <cstdlib>

namespace quillara::cli {
namespace {

using namespace quillara::overlay;

// Runs the overlay's measuring and placing on numbers given in the request, so that no screen is
// needed. The helpers check DPI, coordinates and sizes before the geometry sees them, and a value
// out of range becomes a StepError, which the runner turns into that line's error. Sizes and
// points are both answered as two-element arrays.
double scaleArg(const Args& a, int i) {
    const int dpi = a.integer(i);
    if (dpi <= 0 || dpi > kMaxDpi)
        throw StepError("argument " + std::to_string(i + 1) + " must be a DPI from 1 to " +
                        std::to_string(kMaxDpi));
    return scaleForDpi(dpi);
}

// Screen coordinates and overlay sizes a desktop can have: beyond them the position arithmetic
// would overflow.
constexpr int kMaxCoordinate = 32767;

// The index counts from 0 but the message from 1: -40000 as the first coordinate gives "argument 1
// must be a coordinate from -32767 to 32767".
int32_t inRange(const Args& a, int i, int min, int max, const char* what) {
    const int v = a.integer(i);
    if (v < min || v > max)
        throw StepError("argument " + std::to_string(i + 1) + " must be " + what + " from " +
                        std::to_string(min) + " to " + std::to_string(max));
    return v;
}

int32_t coordinate(const Args& a, int i) {
    return inRange(a, i, -kMaxCoordinate, kMaxCoordinate, "a coordinate");
}

QJsonValue pair(int32_t a, int32_t b) {
    return QJsonArray{a, b};
}

const Step kOverlayMeasure{"overlayMeasure", [](const Args& a) {
                               // The kind is read before the count is checked, because it decides
                               // the count: four arguments for a button, three for a bubble.
                               const std::u16string kind = a.text(0);
                               Size size;
                               if (kind == u"button") {
                                   a.expect(4);
                                   std::optional<int32_t> hint;
                                   // The hint may be null but not left out, since four arguments
                                   // are required; null leaves it unset.
                                   if (a.has(3)) hint = a.integer(3);
                                   size = measureButton(scaleArg(a, 1), a.integer(2), hint);
                               } else if (kind == u"bubble") {
                                   a.expect(3);
                                   size = measureBubble(scaleArg(a, 1), a.integer(2));
                               } else {
                                   throw StepError("argument 1 must be \"button\" or \"bubble\"");
                               }
                               return pair(size.width, size.height);
                           }};

const Step kOverlayPlace{
    "overlayPlace", [](const Args& a) {
        a.expect(7);
        std::optional<Rect> work;
        // A null work area leaves work empty. This argument is checked before the others, so its
        // error is the one reported when several are wrong.
        if (a.has(6)) {
            const QJsonValue v = a.raw(6);
            const QJsonArray r = v.toArray();
            bool ok = v.isArray() && r.size() == 4;
            for (const auto& e : r)
                ok = ok && e.isDouble() && e.toDouble() == e.toInt() && std::abs(e.toInt()) <= kMaxCoordinate;
            if (!ok)
                throw StepError(
                    "argument 7 must be [left, top, right, bottom] or null, "
                    "coordinates from -32767 to 32767");
            work = Rect{r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()};
        }
        // Arguments 1 and 2 form the point, 4 and 5 the size, and 6 is a DPI that is converted to
        // a scale before the call.
        const Point p = place(
            {coordinate(a, 0), coordinate(a, 1)}, a.boolean(2),
            {inRange(a, 3, 0, kMaxOverlaySide, "a width"), inRange(a, 4, 0, kMaxOverlaySide, "a height")},
            scaleArg(a, 5), work);
        return pair(p.x, p.y);
    }};

}  // namespace
}  // namespace quillara::cli
