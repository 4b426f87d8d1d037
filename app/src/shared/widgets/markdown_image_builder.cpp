/*
 * Turns the image references of a markdown text into inline widgets. An address is first resolved
 * to a ViewerImage; a view then decodes it in a coroutine started from its constructor, and a tap
 * target around the view opens the full picture. An address that resolves to nothing yields the
 * bare view with the broken-image box. While the decode runs the view reports a placeholder size,
 * so the arrival of the picture has to trigger a new layout pass.
 */
#include "shared/widgets/markdown_image_builder.h"

#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/image_viewer_tap_target.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QUrl>

namespace pelto {

namespace {

constexpr int kMaxHeight = 420;
constexpr qreal kRadius = 8;

// Decodes the payload of a data address: "data:[<type>][;base64],<data>".
std::optional<QByteArray> dataAddressBytes(const QString &address) {
    // Only the first comma separates header from data: "data:,a,b" gives the header "data:" and
    // the payload "a,b".
    const qsizetype comma = address.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    const QString header = address.left(comma);
    const QByteArray payload = address.mid(comma + 1).toUtf8();
    if (header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
        // Percent escapes are undone before the base64 step, so padding written as "%3D" counts as
        // "=". The abort flag makes a stray character fail the decode; by default it would be
        // skipped.
        auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromPercentEncoding(payload),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return *decoded;
    }
    return QByteArray::fromPercentEncoding(payload);
}

// The broken-image box: a small framed row with the glyph and the alternative text.
class BrokenImageBox : public QWidget {
public:
    BrokenImageBox(const QString &alt, QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("brokenImage"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 12, 6);
        row->setSpacing(8);
        auto *glyph = new QLabel(this);
        const AppColorScheme &s = AppTheme::current().scheme();
        glyph->setPixmap(AppIcons::pixmap(AppIcons::brokenImage, 16, s.onSurfaceVariant, devicePixelRatioF()));
        row->addWidget(glyph);
        if (!alt.isEmpty()) {
            auto *text = new QLabel(alt, this);
            text->setObjectName(QStringLiteral("alt"));
            text->setFont(AppTheme::current().text(TextRole::bodySmall).font);
            text->setStyleSheet(QStringLiteral("color: %1;").arg(s.onSurfaceVariant.name()));
            row->addWidget(text);
        }
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const AppColorScheme &s = AppTheme::current().scheme();
        AppTheme::paintContinuous(p, QRectF(rect()), 8, s.surfaceContainerLow, s.outlineVariant);
    }
};

}  // namespace

std::optional<ViewerImage> markdownImage(const QString &address, const QString &title, const QString &alt,
                                         const std::optional<QString> &baseFolder) {
    const QUrl url(address);
    // The name falls back from the alternative text to the title and then to the file name, so
    // "pics/cat.png" without either is called "cat.png".
    QString name = alt;
    if (name.isEmpty())
        name = title;
    if (name.isEmpty())
        name = QFileInfo(url.path()).fileName();
    const QString scheme = url.scheme().toLower();
    // A one-letter scheme is a Windows drive, not a scheme.
    const bool noScheme = scheme.isEmpty() || scheme.size() == 1;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return ViewerImage::fromWeb(url, name);
    if (scheme == QLatin1String("data")) {
        auto bytes = dataAddressBytes(address);
        // An empty payload counts as no image, which leads to the broken-image box without a
        // decode being started.
        if (!bytes || bytes->isEmpty())
            return std::nullopt;
        return ViewerImage::fromBytes(*bytes, name);
    }
    QString path;
    if (scheme == QLatin1String("file"))
        path = url.toLocalFile();
    else if (noScheme && (baseFolder || address.startsWith(QLatin1Char('/'))))
        path = QUrl::fromPercentEncoding(address.toUtf8());
    else
        return std::nullopt;
    // An absolute path ignores the base folder. With the base "/docs/x", "../a.png" becomes
    // "/docs/x/../a.png", which cleanPath folds to "/docs/a.png" by text alone.
    if (baseFolder && QFileInfo(path).isRelative())
        path = QDir(*baseFolder).filePath(path);
    ViewerImage image = ViewerImage::fromFile(QDir::cleanPath(path));
    image.name = name;
    return image;
}

MarkdownImageRenderer markdownImageBuilder(std::optional<QString> baseFolder) {
    return
        [baseFolder](const QString &address, const QString &title, const QString &alt, QWidget *parent) -> QWidget * {
            auto image = markdownImage(address, title, alt, baseFolder);
            auto *view = new MarkdownImageView(image, alt);
            if (!image) {
                // With no picture to open there is no tap target, so the view itself goes under
                // the parent.
                view->setParent(parent);
                return view;
            }
            auto *target = new ImageViewerTapTarget({*image}, 0, kRadius, true, view, parent);
            target->setAccessibleName(alt);
            return target;
        };
}

MarkdownImageView::MarkdownImageView(std::optional<ViewerImage> image, const QString &alt, QWidget *parent)
    : QWidget(parent), alt_(alt) {
    setAccessibleName(alt);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (image)
        load(*image);
    else
        showBroken();
}

// The image is taken by value, so the coroutine frame keeps its own copy after the constructor has
// returned.
QCoro::Task<> MarkdownImageView::load(ViewerImage image) {
    // The widget can be destroyed while the decode is pending. The guard then turns null, and no
    // member may be touched after the await until it has been checked.
    QPointer<MarkdownImageView> self(this);
    auto awaited = decodeViewerImage(image);
    const QImage picture = co_await awaited;
    if (!self)
        co_return;
    if (picture.isNull()) {
        showBroken();
        co_return;
    }
    picture_ = picture;
    // Layouts have only seen the 48-high placeholder so far and must ask for the size again.
    updateGeometry();
    update();
}

// Runs at most once per view, from the constructor or from a failed load, as the widget can take
// only one layout. Setting `broken_` and `box_` together matters: the size methods use the box
// whenever the flag is set.
void MarkdownImageView::showBroken() {
    broken_ = true;
    box_ = new BrokenImageBox(alt_, this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(box_, 0, Qt::AlignLeft);
    // The box has one fixed height, so the height no longer follows the width.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    updateGeometry();
}

bool MarkdownImageView::hasHeightForWidth() const { return !broken_; }

int MarkdownImageView::heightForWidth(int width) const {
    if (broken_)
        return box_->sizeHint().height();
    if (picture_.isNull())
        return 48;
    // The smallest ratio wins and 1.0 keeps small pictures from being enlarged. An 800 by 600
    // picture at width 400 has the ratios 0.5 and 0.7, so it is 300 high.
    const qreal fit = std::min({1.0, qreal(width) / picture_.width(), qreal(kMaxHeight) / picture_.height()});
    return int(std::ceil(picture_.height() * fit));
}

QSize MarkdownImageView::sizeHint() const {
    if (broken_)
        return box_->sizeHint();
    if (picture_.isNull())
        return {120, 48};
    // No width is known here, so only the height cap applies: 1000 by 840 becomes 500 by 420.
    const qreal fit = std::min(1.0, qreal(kMaxHeight) / picture_.height());
    return QSize(int(picture_.width() * fit), int(picture_.height() * fit));
}

void MarkdownImageView::paintEvent(QPaintEvent *) {
    if (broken_ || picture_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The actual height joins the ratios because a layout may grant less than was asked. An 800 by
    // 600 picture in a 400 by 150 widget scales by 0.25 to 200 by 150 and is centred with 100 free
    // on both sides.
    const qreal fit = std::min({1.0, qreal(width()) / picture_.width(), qreal(kMaxHeight) / picture_.height(),
                                qreal(height()) / picture_.height()});
    const QSizeF size(picture_.width() * fit, picture_.height() * fit);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    p.setClipPath(AppTheme::continuous(target, kRadius));
    p.drawImage(target, picture_);
}

}  // namespace pelto
