// The theme derived from the seed colour: each role at its tone, in the
// seed's hue, and inside sRGB.
#include "color_scheme.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>

namespace scriva {
namespace {

// Hue is an angle, so the shorter way round counts: 359 and 2 differ by 357 one way and 3 the
// other, and the result is 3.
double hueDistance(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

TEST(ColorSchemeTest, RolesSitAtTheirTonesInTheSeedsHue) {
    const QColor seed = QColor::fromRgba(0xFF2E7D32);
    ColorScheme scheme(seed);
    const double seedHue = ColorScheme::toLch(seed).hue;

    struct Role {
        const char* name;
        QColor color;
        double tone;
        // Set for roles that must keep the seed's hue. The neutral roles and the error colour are
        // checked for tone alone.
        bool seedHue;
    };
    const Role roles[] = {
        {"primary", scheme.property("primary").value<QColor>(), 40, true},
        {"onPrimary", scheme.property("onPrimary").value<QColor>(), 100, true},
        {"primaryContainer", scheme.property("primaryContainer").value<QColor>(), 90, true},
        {"onPrimaryContainer", scheme.property("onPrimaryContainer").value<QColor>(), 10, true},
        {"secondary", scheme.property("secondary").value<QColor>(), 40, true},
        {"surface", scheme.property("surface").value<QColor>(), 99, false},
        {"onSurface", scheme.property("onSurface").value<QColor>(), 10, false},
        {"outline", scheme.property("outline").value<QColor>(), 50, false},
        {"error", scheme.property("error").value<QColor>(), 40, false},
    };
    for (const Role& role : roles) {
        const ColorScheme::Lch lch = ColorScheme::toLch(role.color);
        EXPECT_NEAR(lch.lightness, role.tone, 1.0) << role.name;
        // Near grey, hue is mostly rounding noise, so it is compared only above a chroma of 5.
        // White for onPrimary, at tone 100, is the clearest such case. The flag role.seedHue is
        // not the outer seedHue, which is the angle.
        if (role.seedHue && lch.chroma > 5) {
            EXPECT_LT(hueDistance(lch.hue, seedHue), 4.0) << role.name;
        }
    }
    EXPECT_EQ(scheme.property("onPrimary").value<QColor>(), QColor(Qt::white));
    // A primary that had faded to grey would slip past the hue check above, so its chroma gets a
    // lower limit of its own.
    EXPECT_GT(ColorScheme::toLch(scheme.property("primary").value<QColor>()).chroma, 30);
}

TEST(ColorSchemeTest, ToneKeepsColoursInsideSrgb) {
    // A chroma no sRGB colour has at these tones: the chroma gives way, the
    // tone stays.
    for (double tone : {5.0, 50.0, 95.0}) {
        // The result is a QColor, already limited to what sRGB can show, so measuring its
        // lightness again reveals whether fitting it in shifted the tone.
        const QColor color = ColorScheme::tone(140, 200, tone);
        EXPECT_NEAR(ColorScheme::toLch(color).lightness, tone, 1.0) << tone;
    }
}

}  // namespace
}  // namespace scriva
