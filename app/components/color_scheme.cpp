/*
 * Turns a single seed colour into a full set of interface colours. The constructor measures the
 * seed with toLch, keeps its hue, and calls tone once for each role, mostly varying only lightness
 * and chroma. Both directions pass through linear sRGB and XYZ, so the conversion helpers come in
 * pairs that must stay each other's inverse. The roles are set once, in the constructor.
 */
#include "color_scheme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace scriva {

namespace {

// sRGB with the D65 white point.
constexpr double kWhite[3] = {0.95047, 1.0, 1.08883};
// Where the cube root gives way to a straight line. The two branches meet here: kKappa * kEpsilon
// is 8, and (8 + 16) / 116 is 6/29, the cube root of 216/24389.
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

double toLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double fromLinear(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }
double labF(double t) { return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16) / 116; }
double labFInverse(double f) {
    // Cubing first lets the test use the same threshold as labF, so each value goes back through
    // the branch it came from.
    const double cube = f * f * f;
    return cube > kEpsilon ? cube : (116 * f - 16) / kKappa;
}

// Linear sRGB of a CIE L*a*b* colour; components may fall outside 0..1.
std::array<double, 3> labToLinearRgb(double l, double a, double b) {
    const double fy = (l + 16) / 116;
    const double x = kWhite[0] * labFInverse(fy + a / 500);
    const double y = kWhite[1] * labFInverse(fy);
    const double z = kWhite[2] * labFInverse(fy - b / 200);
    return {3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
            -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
            0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
}

bool inGamut(const std::array<double, 3>& rgb) {
    // The small tolerance keeps rounding errors from rejecting a colour on the very edge of sRGB.
    return std::all_of(rgb.begin(), rgb.end(), [](double c) { return c >= -1e-9 && c <= 1 + 1e-9; });
}

QColor fromLinearRgb(const std::array<double, 3>& rgb) {
    // The inner clamp removes what inGamut tolerates, the outer one any rounding in the gamma
    // curve.
    auto channel = [](double c) { return std::clamp(fromLinear(std::clamp(c, 0.0, 1.0)), 0.0, 1.0); };
    return QColor::fromRgbF(static_cast<float>(channel(rgb[0])), static_cast<float>(channel(rgb[1])),
                            static_cast<float>(channel(rgb[2])));
}

}  // namespace

ColorScheme::Lch ColorScheme::toLch(QColor color) {
    const double r = toLinear(color.redF()), g = toLinear(color.greenF()), b = toLinear(color.blueF());
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / kWhite[0];
    const double y = (0.2126729 * r + 0.7151522 * g + 0.0721750 * b) / kWhite[1];
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / kWhite[2];
    const double l = 116 * labF(y) - 16;
    const double a = 500 * (labF(x) - labF(y));
    const double bb = 200 * (labF(y) - labF(z));
    double hue = std::atan2(bb, a) * 180 / std::numbers::pi;
    // atan2 gives -180..180; -90 becomes 270, so that hues run from 0 to 360.
    if (hue < 0) hue += 360;
    return {l, std::hypot(a, bb), hue};
}

QColor ColorScheme::tone(double hueDegrees, double chroma, double toneValue) {
    const double radians = hueDegrees * std::numbers::pi / 180;
    auto at = [&](double c) { return labToLinearRgb(toneValue, c * std::cos(radians), c * std::sin(radians)); };
    if (inGamut(at(chroma))) return fromLinearRgb(at(chroma));
    // Keep the tone and the hue; give up chroma until the colour fits sRGB.
    double low = 0, high = chroma;
    // Halves the interval 24 times: low fits sRGB or is 0, high does not fit. From a chroma of 48
    // the first try is 24, and the last step is under 0.00001. At tone 100 it closes in on 0,
    // which gives white.
    for (int i = 0; i < 24; ++i) {
        const double mid = (low + high) / 2;
        (inGamut(at(mid)) ? low : high) = mid;
    }
    return fromLinearRgb(at(low));
}

ColorScheme::ColorScheme(QColor seed, QObject* parent) : QObject(parent), m_seed(seed) {
    const Lch source = toLch(seed);
    const double hue = source.hue;
    // A dull seed still gets a vivid primary: a chroma of 20 is raised to 48, one of 60 stays.
    const double primaryChroma = std::max(source.chroma, 48.0);
    auto primary = [&](double t) { return tone(hue, primaryChroma, t); };
    auto secondary = [&](double t) { return tone(hue, 16, t); };
    // The hue wraps round the circle: 330 + 60 becomes 30.
    auto tertiary = [&](double t) { return tone(std::fmod(hue + 60, 360), 24, t); };
    auto neutral = [&](double t) { return tone(hue, 4, t); };
    auto neutralVariant = [&](double t) { return tone(hue, 8, t); };
    // Fixed hue and chroma, so errors look the same whatever the seed.
    auto error = [&](double t) { return tone(35, 84, t); };

    m_primary = primary(40);
    m_onPrimary = primary(100);
    m_primaryContainer = primary(90);
    m_onPrimaryContainer = primary(10);
    m_secondary = secondary(40);
    m_onSecondary = secondary(100);
    m_secondaryContainer = secondary(90);
    m_onSecondaryContainer = secondary(10);
    m_tertiary = tertiary(40);
    m_onTertiary = tertiary(100);
    m_error = error(40);
    m_onError = error(100);
    m_errorContainer = error(90);
    m_onErrorContainer = error(10);
    m_background = neutral(99);
    m_onBackground = neutral(10);
    m_surface = neutral(99);
    m_onSurface = neutral(10);
    m_surfaceVariant = neutralVariant(90);
    m_onSurfaceVariant = neutralVariant(30);
    m_outline = neutralVariant(50);
    m_outlineVariant = neutralVariant(80);
}

}  // namespace scriva
