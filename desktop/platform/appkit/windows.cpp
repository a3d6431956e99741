/*
 * Computes where an animation stands at a given uptime and hands mouse events to a view's methods.
 * Elapsed time becomes a progress, the timing curve turns that into a fraction, and linear
 * interpolation applies the fraction to a number or to each part of a Rect. The animation
 * functions keep no state, so callers may ask for any moment in any order.
 */
#include "platform/appkit/windows.hpp"

#include "core/process_service.hpp"

namespace pb::appkit {

namespace {

double bezier(double a, double b, double t) {
    // One coordinate of the cubic from (0, 0) to (1, 1) with control values a, b.
    const double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

double cubic_timing(double x1, double y1, double x2, double y2, double x) {
    // x(t) is increasing for control x values in [0, 1]: bisect for t.
    double lo = 0, hi = 1;
    // Each pass halves the interval, so after 64 it is narrower than the spacing of doubles near 1
    // and no tolerance is needed.
    for (int i = 0; i < 64; ++i) {
        const double mid = (lo + hi) / 2;
        if (bezier(x1, x2, mid) < x)
            lo = mid;
        else
            hi = mid;
    }
    return bezier(y1, y2, (lo + hi) / 2);
}

}  // namespace

double timing_value(AnimationTiming timing, double progress) {
    // Written as a negation so that NaN also gives 0.
    if (!(progress > 0)) return 0;
    if (progress >= 1) return 1;
    const double p = progress;
    switch (timing) {
        case AnimationTiming::ease_in:
            return cubic_timing(0.42, 0, 1, 1, p);
        case AnimationTiming::ease_out:
            return cubic_timing(0, 0, 0.58, 1, p);
        case AnimationTiming::linear:
            break;
    }
    return p;
}

namespace {

double lerp(double a, double b, double f) {
    return a + (b - a) * f;
}

Rect lerp(const Rect& a, const Rect& b, double f) {
    return {lerp(a.x, b.x, f), lerp(a.y, b.y, f), lerp(a.width, b.width, f), lerp(a.height, b.height, f)};
}

template <class T>
T value_at(const Animation<T>& a, double now) {
    // A zero, negative or NaN duration counts as already over, which also keeps zero out of the
    // division below.
    if (!(a.duration > 0)) return a.to;
    const double progress = (now - a.start) / a.duration;
    // Returns the exact target, free of interpolation rounding. Before the start, progress is
    // negative and the result is `from`. With start 10, duration 0.25 and now 10.125, progress is
    // 0.5.
    if (progress >= 1) return a.to;
    return lerp(a.from, a.to, timing_value(a.timing, progress));
}

}  // namespace

double animated_value(const Animation<double>& animation, double now) {
    return value_at(animation, now);
}

Rect animated_value(const Animation<Rect>& animation, double now) {
    return value_at(animation, now);
}

void deliver_mouse_event(View& view, const Event& e) {
    switch (e.type) {
        case EventType::left_mouse_down:
            return view.mouse_down(e);
        case EventType::left_mouse_dragged:
            return view.mouse_dragged(e);
        case EventType::left_mouse_up:
            return view.mouse_up(e);
        case EventType::right_mouse_down:
            return view.right_mouse_down(e);
        case EventType::right_mouse_up:
            return view.right_mouse_up(e);
        case EventType::other_mouse_down:
            return view.other_mouse_down(e);
        case EventType::other_mouse_up:
            return view.other_mouse_up(e);
        default:
            return;
    }
}

PB_INSTALLED_SERVICE(WindowSystem, window_system);

}  // namespace pb::appkit
