// The image viewer's chrome: the top bar, the previous and next buttons and the thumbnail strip.
#include "shared/widgets/image_viewer.h"

#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/image_viewer_geometry.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/viewer_thumbnail_strip.h"
#include "shared/widgets/window_drag_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace pelto {

namespace {

// The bar ends 12 above the image rectangle, so a picture that fills its rectangle stands clear of it.
constexpr int kBarHeight = 52;
// Pixels between the strip and the lower edge of the window.
constexpr int kStripBottom = 4;
const QColor kWhite(255, 255, 255);
const QColor kHover(255, 255, 255, 36);

// The bar's backdrop: a gradient that keeps white text readable over any picture.
class ViewerBar : public WindowDragArea {
public:
    using WindowDragArea::WindowDragArea;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        // Dense behind the name and buttons and fading out only below them, so light pages and
        // pictures under the bar never read through.
        QLinearGradient fade(0, 0, 0, height());
        // At the bar height of 52 the middle stop falls near 36, so the last 16 pixels or so carry
        // the fade to nothing.
        fade.setColorAt(0, QColor(0, 0, 0, 200));
        fade.setColorAt(0.7, QColor(0, 0, 0, 150));
        fade.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(rect(), fade);
    }
};

// The tooltip starts empty because callers set their own, some with a key added. The object name
// is what button() searches for, so renaming one breaks that lookup.
IconButton *barButton(char16_t glyph, const QString &name, QWidget *parent) {
    auto *button = new IconButton(glyph, QString(), parent, 20);
    button->setObjectName(name);
    button->setFixedSize(36, 36);
    button->setFixedColors(kWhite, kHover);
    return button;
}

}  // namespace

// Creates the chrome once, from the constructor, before it is laid out or refreshed. With fewer
// than two images the arrows and the strip are not made and their pointers stay null, which
// layOutChrome() and refreshChrome() test for.
void ImageViewer::buildBar() {
    const ThemeData &theme = AppTheme::current();
    const AppLocalizations &l = AppLocalizations::current();

    bar_ = new ViewerBar(this);
    bar_->setObjectName(QStringLiteral("topBar"));
    auto *row = new QHBoxLayout(bar_);
    row->setContentsMargins(20 + windowButtonsInset(this), 8, 14, 8);
    row->setSpacing(4);

    name_ = new QLabel(bar_);
    name_->setObjectName(QStringLiteral("name"));
    name_->setFont(theme.text(TextRole::titleSmall).font);
    name_->setStyleSheet(QStringLiteral("color: white;"));
    name_->setMinimumWidth(40);
    name_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    info_ = new QLabel(bar_);
    info_->setObjectName(QStringLiteral("info"));
    info_->setFont(theme.text(TextRole::bodySmall).font);
    info_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 170);"));
    row->addWidget(name_, 0);
    row->addSpacing(12);
    row->addWidget(info_, 0);
    // Takes up the spare width, which pushes the controls added later to the far end.
    row->addStretch(1);

    zoomOutButton_ = barButton(AppIcons::zoomOut, QStringLiteral("zoomOut"), bar_);
    // The key shown in brackets repeats a binding in keyPressEvent(), so the two must change
    // together.
    zoomOutButton_->setToolTip(l.zoomOut() + QStringLiteral(" (\u2212)"));
    connect(zoomOutButton_, &IconButton::clicked, this, [this] { zoomOut(); });
    percent_ = new QPushButton(bar_);
    percent_->setObjectName(QStringLiteral("percent"));
    percent_->setToolTip(l.fitToWindow() + QStringLiteral(" (0)"));
    percent_->setCursor(Qt::PointingHandCursor);
    QFont percentFont = theme.text(TextRole::labelLarge).font;
    percent_->setFont(percentFont);
    // A width fitted to the widest reading keeps the bar from shifting while the number changes.
    percent_->setFixedSize(QFontMetrics(percentFont).horizontalAdvance(QStringLiteral("800%")) + 20, 32);
    percent_->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: transparent; border: none; border-radius: 8px; padding: 0;"
        " min-width: 0; min-height: 0; }"
        "QPushButton:hover { background: rgba(255, 255, 255, 36); }"
        "QPushButton:disabled { color: rgba(255, 255, 255, 110); }"));
    // Scale 1 means fitted to the window, not 100% of the image's own pixels.
    connect(percent_, &QPushButton::clicked, this, [this] { zoomTo(1); });
    zoomInButton_ = barButton(AppIcons::zoomIn, QStringLiteral("zoomIn"), bar_);
    zoomInButton_->setToolTip(l.zoomIn() + QStringLiteral(" (+)"));
    connect(zoomInButton_, &IconButton::clicked, this, [this] { zoomIn(); });
    saveButton_ = barButton(AppIcons::save, QStringLiteral("save"), bar_);
    saveButton_->setToolTip(l.saveImage());
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // anyone awaiting it.
    connect(saveButton_, &IconButton::clicked, this, [this] { save(); });
    closeButton_ = barButton(AppIcons::close, QStringLiteral("close"), bar_);
    closeButton_->setToolTip(l.close() + QStringLiteral(" (Esc)"));
    connect(closeButton_, &IconButton::clicked, this, [this] { close(); });
    row->addWidget(zoomOutButton_);
    row->addWidget(percent_);
    row->addWidget(zoomInButton_);
    row->addSpacing(8);
    row->addWidget(saveButton_);
    row->addWidget(closeButton_);

    if (count() >= 2) {
        auto round = [this](char16_t glyph, const QString &name, const QString &tip) {
            auto *button = new IconButton(glyph, tip, this, 22);
            button->setObjectName(name);
            button->setFixedSize(44, 44);
            button->setRadius(999);
            button->setMirrored(true);
            button->setBackground(QColor(0, 0, 0, 110));
            button->setFixedColors(kWhite, QColor(255, 255, 255, 40));
            return button;
        };
        previous_ = round(AppIcons::previous, QStringLiteral("previous"), l.previousImage());
        next_ = round(AppIcons::next, QStringLiteral("next"), l.nextImage());
        connect(previous_, &IconButton::clicked, this, [this] { goTo(index_ - 1); });
        connect(next_, &IconButton::clicked, this, [this] { goTo(index_ + 1); });
        strip_ = new ViewerThumbnailStrip(images_, index_, this);
        // The choice goes through goTo(), whose load refreshes the chrome and so marks the new
        // thumbnail; choosing the image already shown does nothing.
        connect(strip_, &ViewerThumbnailStrip::chosen, this, [this](int i) { goTo(i); });
    }

    // Made last, so it stacks above the siblings created before it.
    spinner_ = new ProgressSpinner(this, 32, 3);
    spinner_->setColor(QColor(255, 255, 255, 220));
}

// Places the chrome by hand, as these children of the viewer are in no layout; hostResized() calls
// it again for each new size.
void ImageViewer::layOutChrome() {
    if (!bar_)
        return;
    bar_->setGeometry(0, 0, width(), kBarHeight);
    if (previous_) {
        previous_->move(16, (height() - previous_->height()) / 2);
        next_->move(width() - 16 - next_->width(), (height() - next_->height()) / 2);
    }
    // The strip sits in the band below the image rectangle with a gap to spare, so it never touches
    // the picture even when the picture fills its rectangle.
    if (strip_)
        strip_->move((width() - strip_->width()) / 2, height() - kStripBottom - strip_->height());
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

// Derives the whole chrome from the current state, so it can be called at any time and as often as
// needed. Loading, scale changes and resizes all end here.
void ImageViewer::refreshChrome() {
    if (!bar_)
        return;
    const ViewerImage *image = currentImage();
    const QString name = image ? image->name.value_or(QString()) : QString();
    name_->setVisible(!name.isEmpty());
    // The name may take a third of the window but at least 80 pixels: 1200 wide gives 400. The
    // tooltip keeps the full name.
    const int room = std::max(80, width() / 3);
    name_->setText(QFontMetrics(name_->font()).elidedText(name, Qt::ElideRight, room));
    name_->setToolTip(name);
    const QString info = infoText();
    info_->setVisible(!info.isEmpty());
    info_->setText(info);
    const bool zoomable = !failed_;
    zoomOutButton_->setVisible(zoomable);
    percent_->setVisible(zoomable);
    zoomInButton_->setVisible(zoomable);
    // The limits lie just inside 1 and 8, so a scale that misses either end by a rounding error
    // still disables its button.
    zoomOutButton_->setEnabled(scale_ > 1.01);
    percent_->setEnabled(scale_ > 1.01);
    zoomInButton_->setEnabled(scale_ < 7.99);
    percent_->setText(percentText());
    // Without an image the test stops at the null pointer and the button hides.
    saveButton_->setVisible(image && image->canSave());
    // The arrows and the strip are created together, so testing one pointer covers all three.
    if (previous_) {
        previous_->setEnabled(index_ >= 1);
        next_->setEnabled(index_ < count() - 1);
        strip_->setCurrent(index_);
    }
    // Spins until either a size or a failure is known, which covers the whole time of a load.
    spinner_->setVisible(!pixelSize_ && !failed_);
    update();
}

// Searches nested children too, so it finds buttons inside the bar; an unknown name gives null.
IconButton *ImageViewer::button(const QString &name) const { return findChild<IconButton *>(name); }

QString ImageViewer::infoText() const { return ImageViewerGeometry::infoLine(pixelSize_, byteSize_, index_, count()); }

QString ImageViewer::percentText() const {
    // The zoom times the fit: how large image pixels show on screen, not how far the zoom went.
    const qreal fit = pixelSize_ ? ImageViewerGeometry::fitScale(size(), *pixelSize_, count() >= 2) : 1.0;
    // An image fitted at 0.25 and zoomed to 2 reads as 50%. Before the size is known the fit
    // counts as 1, so the unzoomed view reads as 100%.
    return ImageViewerGeometry::percentText(scale_ * fit);
}

}  // namespace pelto
