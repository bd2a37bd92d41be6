#pragma once

#include "brand_colours.h"
#include "color_scheme.h"

#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace scriva {

// Everything the QML draws with, in one object, read as the singleton Theme
// (import Scriva.Components): the roles of the colour scheme derived from the seed
// colour, the brand colour (the seed itself), the fixed colours the screens
// are drawn with where no role has their exact value (the screens use one
// role, onPrimary: white, as textOnBrand), and the type sizes.
class Theme : public ColorScheme {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor brand READ seed CONSTANT)
    Q_PROPERTY(QColor brandPressed MEMBER m_brandPressed CONSTANT)
    // Text and icons on the brand colour: the role onPrimary, under a name
    // that 6.4's qmllint does not take for a signal handler (on + capital).
    Q_PROPERTY(QColor textOnBrand READ onPrimary CONSTANT)

    // Pages, cards and dialogs.
    Q_PROPERTY(QColor paper MEMBER m_paper CONSTANT)
    Q_PROPERTY(QColor homeBackground MEMBER m_homeBackground CONSTANT)
    Q_PROPERTY(QColor loginBackground MEMBER m_loginBackground CONSTANT)
    Q_PROPERTY(QColor cardShadow MEMBER m_cardShadow CONSTANT)
    Q_PROPERTY(QColor cardEdge MEMBER m_cardEdge CONSTANT)
    Q_PROPERTY(QColor dialogEdge MEMBER m_dialogEdge CONSTANT)
    Q_PROPERTY(QColor scrim MEMBER m_scrim CONSTANT)
    Q_PROPERTY(QColor panel MEMBER m_panel CONSTANT)
    Q_PROPERTY(QColor idPanel MEMBER m_idPanel CONSTANT)
    Q_PROPERTY(QColor divider MEMBER m_divider CONSTANT)
    Q_PROPERTY(QColor separator MEMBER m_separator CONSTANT)

    // The connection and the dialogs' warnings.
    Q_PROPERTY(QColor connected MEMBER m_connected CONSTANT)
    Q_PROPERTY(QColor danger MEMBER m_danger CONSTANT)
    Q_PROPERTY(QColor alertIcon MEMBER m_alertIcon CONSTANT)
    Q_PROPERTY(QColor startupErrorTitle MEMBER m_startupErrorTitle CONSTANT)

    // Notice boxes: the auto-connect note, the status detail, why typing waits.
    Q_PROPERTY(QColor successContainer MEMBER m_successContainer CONSTANT)
    Q_PROPERTY(QColor successOutline MEMBER m_successOutline CONSTANT)
    Q_PROPERTY(QColor infoText MEMBER m_infoText CONSTANT)
    Q_PROPERTY(QColor infoContainer MEMBER m_infoContainer CONSTANT)
    Q_PROPERTY(QColor infoOutline MEMBER m_infoOutline CONSTANT)
    Q_PROPERTY(QColor noticeText MEMBER m_noticeText CONSTANT)
    Q_PROPERTY(QColor noticeBody MEMBER m_noticeBody CONSTANT)
    Q_PROPERTY(QColor noticeContainer MEMBER m_noticeContainer CONSTANT)
    Q_PROPERTY(QColor noticeOutline MEMBER m_noticeOutline CONSTANT)

    // Controls.
    Q_PROPERTY(QColor focusRing MEMBER m_focusRing CONSTANT)
    Q_PROPERTY(QColor fieldOutline MEMBER m_fieldOutline CONSTANT)
    Q_PROPERTY(QColor selection MEMBER m_selection CONSTANT)
    Q_PROPERTY(QColor sliderTrack MEMBER m_sliderTrack CONSTANT)
    Q_PROPERTY(QColor fastIcon MEMBER m_fastIcon CONSTANT)

    // Text, from the darkest.
    Q_PROPERTY(QColor textTitle MEMBER m_textTitle CONSTANT)
    Q_PROPERTY(QColor textStrong MEMBER m_textStrong CONSTANT)
    Q_PROPERTY(QColor textSecondary MEMBER m_textSecondary CONSTANT)
    Q_PROPERTY(QColor textBody MEMBER m_textBody CONSTANT)
    Q_PROPERTY(QColor textMuted MEMBER m_textMuted CONSTANT)
    Q_PROPERTY(QColor textCaption MEMBER m_textCaption CONSTANT)
    Q_PROPERTY(QColor textFaint MEMBER m_textFaint CONSTANT)

    // Type sizes in pixels.
    Q_PROPERTY(int fontHeadline MEMBER m_fontHeadline CONSTANT)
    Q_PROPERTY(int fontTitle MEMBER m_fontTitle CONSTANT)
    Q_PROPERTY(int fontLarge MEMBER m_fontLarge CONSTANT)
    Q_PROPERTY(int fontBody MEMBER m_fontBody CONSTANT)
    Q_PROPERTY(int fontSmall MEMBER m_fontSmall CONSTANT)
    Q_PROPERTY(int fontCaption MEMBER m_fontCaption CONSTANT)

public:
    explicit Theme(QColor seed, QObject* parent = nullptr) : ColorScheme(seed, parent) {}

    // The process's theme, from the brand's seed colour.
    static Theme& instance();
    // The QML singleton: the process's theme, kept by C++, for every engine
    // (the screen tests build one per window).
    static Theme* create(QQmlEngine*, QJSEngine*);

private:
    QColor m_brandPressed{0x1B, 0x5E, 0x20};

    QColor m_paper{0xFF, 0xFF, 0xFF};
    QColor m_homeBackground{0xFA, 0xFA, 0xFA};
    QColor m_loginBackground{0xF1, 0xF3, 0xF1};
    QColor m_cardShadow{0, 0, 0, 0x14};
    QColor m_cardEdge{0, 0, 0, 0x0F};
    QColor m_dialogEdge{0, 0, 0, 0x1F};
    QColor m_scrim{0, 0, 0, 0x66};
    QColor m_panel{0xF5, 0xF5, 0xF5};
    QColor m_idPanel{0xF5, 0xF7, 0xF5};
    QColor m_divider{0xE0, 0xE0, 0xE0};
    QColor m_separator{0xBD, 0xBD, 0xBD};

    QColor m_connected = QColor::fromRgb(brand::connected);
    QColor m_danger{0xE5, 0x39, 0x35};
    QColor m_alertIcon{0xD3, 0x2F, 0x2F};
    QColor m_startupErrorTitle{0xB3, 0x26, 0x1E};

    QColor m_successContainer{0xE8, 0xF5, 0xE9};
    QColor m_successOutline{0xA5, 0xD6, 0xA7};
    QColor m_infoText{0x15, 0x65, 0xC0};
    QColor m_infoContainer{0xE3, 0xF2, 0xFD};
    QColor m_infoOutline{0x90, 0xCA, 0xF9};
    QColor m_noticeText{0xE6, 0x51, 0x00};
    QColor m_noticeBody{0x5D, 0x40, 0x37};
    QColor m_noticeContainer{0xFF, 0xF3, 0xE0};
    QColor m_noticeOutline{0xFF, 0xB7, 0x4D};

    QColor m_focusRing{0x15, 0x65, 0xC0};
    QColor m_fieldOutline{0x79, 0x74, 0x7E};
    QColor m_selection{0xA5, 0xD6, 0xA7};
    QColor m_sliderTrack{0xC8, 0xE6, 0xC9};
    QColor m_fastIcon = QColor::fromRgb(brand::amber);

    QColor m_textTitle{0x1C, 0x1B, 0x1F};
    QColor m_textStrong{0x21, 0x21, 0x21};
    QColor m_textSecondary{0x42, 0x42, 0x42};
    QColor m_textBody{0x49, 0x45, 0x4F};
    QColor m_textMuted{0x61, 0x61, 0x61};
    QColor m_textCaption{0x75, 0x75, 0x75};
    QColor m_textFaint = QColor::fromRgb(brand::grey);

    int m_fontHeadline = 24;
    int m_fontTitle = 20;
    int m_fontLarge = 16;
    int m_fontBody = 14;
    int m_fontSmall = 13;
    int m_fontCaption = 12;
};

}  // namespace scriva
