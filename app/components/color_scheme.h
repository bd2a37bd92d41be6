#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace scriva {

// A light colour scheme derived from one seed colour, in the manner of
// Material 3: tonal palettes that keep the seed's hue, with each role taken at
// a fixed tone (perceived lightness, CIE L*). Computed in CIE LCh(ab).
class ColorScheme : public QObject {
    Q_OBJECT
    QML_ANONYMOUS  // the roles, as properties of Theme
    Q_PROPERTY(QColor seed READ seed CONSTANT)
    Q_PROPERTY(QColor primary MEMBER m_primary CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER m_onPrimary CONSTANT)
    Q_PROPERTY(QColor primaryContainer MEMBER m_primaryContainer CONSTANT)
    Q_PROPERTY(QColor onPrimaryContainer MEMBER m_onPrimaryContainer CONSTANT)
    Q_PROPERTY(QColor secondary MEMBER m_secondary CONSTANT)
    Q_PROPERTY(QColor onSecondary MEMBER m_onSecondary CONSTANT)
    Q_PROPERTY(QColor secondaryContainer MEMBER m_secondaryContainer CONSTANT)
    Q_PROPERTY(QColor onSecondaryContainer MEMBER m_onSecondaryContainer CONSTANT)
    Q_PROPERTY(QColor tertiary MEMBER m_tertiary CONSTANT)
    Q_PROPERTY(QColor onTertiary MEMBER m_onTertiary CONSTANT)
    Q_PROPERTY(QColor error MEMBER m_error CONSTANT)
    Q_PROPERTY(QColor onError MEMBER m_onError CONSTANT)
    Q_PROPERTY(QColor errorContainer MEMBER m_errorContainer CONSTANT)
    Q_PROPERTY(QColor onErrorContainer MEMBER m_onErrorContainer CONSTANT)
    Q_PROPERTY(QColor background MEMBER m_background CONSTANT)
    Q_PROPERTY(QColor onBackground MEMBER m_onBackground CONSTANT)
    Q_PROPERTY(QColor surface MEMBER m_surface CONSTANT)
    Q_PROPERTY(QColor onSurface MEMBER m_onSurface CONSTANT)
    Q_PROPERTY(QColor surfaceVariant MEMBER m_surfaceVariant CONSTANT)
    Q_PROPERTY(QColor onSurfaceVariant MEMBER m_onSurfaceVariant CONSTANT)
    Q_PROPERTY(QColor outline MEMBER m_outline CONSTANT)
    Q_PROPERTY(QColor outlineVariant MEMBER m_outlineVariant CONSTANT)
public:
    explicit ColorScheme(QColor seed, QObject* parent = nullptr);

    QColor seed() const { return m_seed; }
    QColor onPrimary() const { return m_onPrimary; }

    // The colour of the given tone (0 black .. 100 white) with the hue and,
    // as far as sRGB allows, the chroma given (both CIE LCh(ab)).
    static QColor tone(double hueDegrees, double chroma, double tone);
    // CIE L*, C*ab and h(ab) in degrees of an sRGB colour.
    struct Lch {
        double lightness;
        double chroma;
        double hue;
    };
    static Lch toLch(QColor color);

private:
    QColor m_seed;
    QColor m_primary, m_onPrimary, m_primaryContainer, m_onPrimaryContainer;
    QColor m_secondary, m_onSecondary, m_secondaryContainer, m_onSecondaryContainer;
    QColor m_tertiary, m_onTertiary;
    QColor m_error, m_onError, m_errorContainer, m_onErrorContainer;
    QColor m_background, m_onBackground, m_surface, m_onSurface;
    QColor m_surfaceVariant, m_onSurfaceVariant, m_outline, m_outlineVariant;
};

}  // namespace scriva
